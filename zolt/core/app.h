// Program-wide start-up state: the instance, the outside libraries, the main window
// and the clock of the last user activity.
#pragma once
#include <windows.h>
#include <ctime>

struct AppState {
    HINSTANCE instance = nullptr;
    const char *ModuleName = "zolt";
    HACCEL accelerators = nullptr;
    HMODULE bwccLibrary = nullptr;
    HMODULE winctlLibrary = nullptr;
    HMODULE sendkeysLibrary = nullptr;
    bool DebugMode = false;
    HWND mainWindow = nullptr;
    HMENU systemMenu = nullptr;
    HMENU menuBar = nullptr;
    time_t LastActivityTime = 0;
    // Ending at once on a bad environment; tests that create the main window in
    // their own process replace it so that they survive.
    void (*terminate)(UINT code) = nullptr;
};

extern AppState g_app;

// The program entry's steps, split so that tests can run them in their own process.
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

LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
