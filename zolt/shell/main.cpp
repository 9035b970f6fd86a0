// The program entry.
#include <windows.h>

#include <string>

#include "shell/app.h"
#include "shell/mainwnd.h"
#include "core/settings.h"
#include "core/startup_rules.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    LoadOutsideLibraries();
    g_app.instance = instance;
    g_app.accelerators = LoadAcceleratorsA(instance, g_app.ModuleName);
    if (!RegisterMainWindowClass(instance))
        return 0;

    // Win32 has no previous instance to ask; a named mutex tells whether a copy runs.
    HANDLE running = CreateMutexA(nullptr, FALSE, "Local\\zolt-main-window");
    if (running && GetLastError() == ERROR_ALREADY_EXISTS) {
        HWND first = FindWindowA(g_app.ModuleName, nullptr);
        if (first) {
            BringWindowToTop(first);
            SetForegroundWindow(first);
        }
        return 0;
    }

    // Windows strips the blanks after the program name; the switches are compared
    // against the tail exactly as typed.
    CommandLineSwitches switches = ParseCommandLine(CommandTail(GetCommandLineA()).c_str());
    g_app.DebugMode = switches.debugMode;
    LoadKeySenderLibrary();

    g_app.mainWindow = CreateMainWindow(instance);
    if (!g_app.mainWindow)
        return 0;
    if (switches.deleteKeyTrace)
        DeleteFileA("keytrace.txt");
    AttachToolbar(g_app.mainWindow);
    if (!g_coreSettings.sizeStored)
        FitFirstWindow(g_app.mainWindow);
    ShowWindow(g_app.mainWindow, showCommand);
    UpdateWindow(g_app.mainWindow);
    RegisterOperationHotKeys(g_app.mainWindow);

    int exitCode = RunMessageLoop();
    FreeOutsideLibraries();
    if (running)
        CloseHandle(running);
    return exitCode;
}
