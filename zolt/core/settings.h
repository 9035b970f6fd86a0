// The core's own settings: where the settings file lies, the main window's keys
// of section "zolt" and section "Menus". Other subsystems keep their own keys.
#pragma once
#include <string>

#include "core/core.h"

struct CoreSettings {
    std::string OnTop;
    std::string Left, Top, Width, Height;
    bool sizeStored = false;   // Width and Height were in the file at start-up
    // Section "Menus".
    int menubar = 1, toolbar = 1, Caption = 1;
};
extern CoreSettings g_coreSettings;

// Works out SettingsPath, KeyServerPath and CertificationPath once.
void ComputeSettingsPaths();
void ComputeSideFilePaths();

void WriteVersionSetting(const char *versionText);
void ReadMainWindowSettings();
void ReadMenuSwitches();

// Window geometry: the main window records where the user put it.
void WriteWindowPosition(int left, int top);
void WriteWindowSize(int width, int height);
