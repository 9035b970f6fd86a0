// The settings file: its paths, the values the start-up reads, and the only code
// that reads or writes initialization files.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

struct SettingsState {
    std::string SettingsPath;
    std::string KeyServerPath;
    std::string CertificationPath;

    // Section "zolt".
    std::string ExecPath;
    std::string Me;
    int PWTimeout = 0;
    std::string PWTimeValue;
    int ShowPassword = 0;
    std::string DefKey;
    std::string DistList;
    std::string DistFile;
    std::string OnTop, Sign, AskDist, AskPass, Dewrap;
    std::string Cols;
    std::string Left, Top, Width, Height;

    // Section "Keydefs".
    int cutpaste = 103;
    int selall = 0;
    int memorize = 1;
    std::string CopyKeys, CutKeys, PasteKeys, selkeys;

    // Section "Menus".
    int menubar = 1, toolbar = 1, Caption = 1;

    // Section "Snapit".
    std::string SnapFile, SnapComm;
    int Sync = 0;

    // Section "Apps": program names and their values, in file order.
    std::vector<std::string> AppNames;
    std::vector<std::string> AppValues;
};

extern SettingsState g_settings;

// Works out SettingsPath, KeyServerPath and CertificationPath once.
void ComputeSettingsPaths();
void ComputeSideFilePaths();

// Reads and writes in the settings file (or in another initialization file).
std::string ReadSetting(const char *section, const char *key, const char *fallback, size_t room,
                        const std::string &file = std::string());
int ReadSettingInt(const char *section, const char *key, int fallback,
                   const std::string &file = std::string());
void WriteSetting(const char *section, const char *key, const char *value,
                  const std::string &file = std::string());
void WriteSettingInt(const char *section, const char *key, int value,
                     const std::string &file = std::string());
// A key name list of a section, cut to the room, as the names themselves.
std::vector<std::string> ReadSettingKeys(const char *section, size_t room,
                                         const std::string &file = std::string());

// The start-up reads, in their order.
void WriteVersionSetting(const char *versionText);
void ReadKeyDefinitions();
void ReadPassphraseTimeout();
bool ExecPathMissing();                 // ExecPath reads as "EMPTY"
void ReadProgramSection();
void ReadSnapshotAndPrograms();
int ReadCutPasteMethod();
void ReadMenuSwitches();
bool CertificationDataExists();

// Window geometry: the main window records where the user put it.
void WriteWindowPosition(int left, int top);
void WriteWindowSize(int width, int height);
