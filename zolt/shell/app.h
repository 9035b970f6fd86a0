// The core's own start-up steps: the program entry split so that tests can run
// them in their own process, and the version resource.
#pragma once
#include <windows.h>

#include "core/core.h"

bool LoadOutsideLibraries();        // bwcc.dll and Winctl.dll, with their failure boxes
bool LoadKeySenderLibrary();        // sendkeys.dll
void FreeOutsideLibraries();
bool RegisterMainWindowClass(HINSTANCE instance);
HWND CreateMainWindow(HINSTANCE instance);
int RunMessageLoop();

// The creation steps of the main window; WM_CREATE and WM_REINITIALIZE run them.
BOOL RunCreationSteps(HWND window);

// The version resource of the program (the about box shows it).
struct VersionInfo {
    char VersionText[20];
    char ProductText[80];
    char LegalNoticeText[80];
};
extern VersionInfo g_version;
bool ReadVersionInfo();

// Test hook: each text the about box draws, as it draws it.
extern void (*g_aboutTextHook)(const char *text);

LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
