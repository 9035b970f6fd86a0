// The program entry's steps and the creation of the main window.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "shell/app.h"
#include "shell/mainwnd.h"
#include "core/settings.h"
#include "core/startup_rules.h"
#include "exchange/exchange.h"
#include "keys/keys.h"
#include "passphrase/passphrase.h"
#include "pgp/pgp.h"
#include "resources/resource.h"
#include "setup/setup.h"
#include "views/views.h"
#include "windows/output_windows.h"
#include "zones/zones.h"


// Shows the text with no owner window.
static void SystemError(const char *text)
{
    MessageBoxA(nullptr, text, "System Error", MB_OK | MB_ICONSTOP);
}

// Both libraries are tried even when the first fails, so each failure gets its own message. The
// result is true only when both handles were obtained.
bool LoadOutsideLibraries()
{
    g_app.bwccLibrary = LoadLibraryA("bwcc.dll");
    if (!g_app.bwccLibrary)
        SystemError("Unable to load Borland Controls");
    g_app.winctlLibrary = LoadLibraryA("Winctl.dll");
    if (!g_app.winctlLibrary)
        SystemError("Unable to load WinControl Library");
    return g_app.bwccLibrary && g_app.winctlLibrary;
}

bool LoadKeySenderLibrary()
{
    // BindKeySender is handed the handle even when the load failed, in which case it gets nullptr.
    g_app.sendkeysLibrary = LoadLibraryA("sendkeys.dll");
    if (!g_app.sendkeysLibrary)
        SystemError("Unable to load sendkeys.dll");
    BindKeySender(g_app.sendkeysLibrary);
    return g_app.sendkeysLibrary != nullptr;
}

void FreeOutsideLibraries()
{
    // Unbinds the key sender before its library is freed. Each handle is reset to nullptr, so a
    // second call frees nothing twice.
    BindKeySender(nullptr);
    for (HMODULE *library : {&g_app.bwccLibrary, &g_app.winctlLibrary, &g_app.sendkeysLibrary}) {
        if (*library)
            FreeLibrary(*library);
        *library = nullptr;
    }
}

int RunMessageLoop()
{
    MSG msg;
    // GetMessageA returns 0 on WM_QUIT and -1 on error, and the > 0 test ends the loop on both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Keys meant for the toolbar or a modeless dialog become main-window commands
        // too; what the accelerators leave goes to the modeless views' own keys.
        if (TranslateAcceleratorA(g_app.mainWindow, g_app.accelerators, &msg))
            continue;
        if (!OfferToModelessViews(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // After WM_QUIT, wParam holds the exit code given to PostQuitMessage.
    return (int)msg.wParam;
}

static void EndAtOnce()
{
    // Uses the installed terminate hook when there is one; otherwise the process ends at once with
    // code 0, without returning to the message loop.
    if (g_app.terminate)
        g_app.terminate(0);
    else
        ExitProcess(0);
}

static void StopWithString(HWND window, int stringNumber)
{
    char text[256] = "";
    // If the string is missing, the text stays empty and the box still shows. The null caption
    // gives the system's default title.
    LoadStringA(g_app.instance, stringNumber, text, sizeof text);
    MessageBoxA(window, text, nullptr, MB_OK | MB_ICONSTOP);
    EndAtOnce();
}

static int MenuBarTextWidths(HWND window)
{
    HDC dc = GetDC(window);
    int total = 0;
    int count = GetMenuItemCount(g_app.menuBar);
    for (int i = 0; i < count; ++i) {
        char text[80] = "";
        // At most 75 characters are read (80 less the 4 held back), which leaves room for the
        // three spaces strcat adds and the terminator. Each item is measured with those trailing
        // spaces.
        GetMenuStringA(g_app.menuBar, i, text, sizeof text - 4, MF_BYPOSITION);
        std::strcat(text, "   ");
        SIZE size = {};
        GetTextExtentPoint32A(dc, text, (int)std::strlen(text), &size);
        total += size.cx;
    }
    ReleaseDC(window, dc);
    return total;
}

static void PlaceMainWindow(HWND window)
{
    // The computed default is used only for a dimension that has no saved value.
    DefaultWindowSize size = ComputeDefaultWindowSize(
        GetSystemMetrics(SM_CYCAPTION), GetSystemMetrics(SM_CYMENU), GetSystemMetrics(SM_CXFRAME),
        GetSystemMetrics(SM_CYFRAME), MenuBarTextWidths(window));
    int width = g_coreSettings.Width.empty() ? size.width : DecimalValue(g_coreSettings.Width);
    int height = g_coreSettings.Height.empty() ? size.height : DecimalValue(g_coreSettings.Height);
    int left = DecimalValue(g_coreSettings.Left), top = DecimalValue(g_coreSettings.Top);
    // A saved place on no monitor (a screen since unplugged, a mistyped value)
    // would leave the window where nobody can reach it: then the primary monitor.
    const int reach = 1 << 20;
    // Each saved value is clamped to ±2^20, and width and height to at least 1, so the rectangle
    // is well formed and the additions cannot overflow int. For example, a left of 5000000 becomes
    // 1048576.
    RECT saved = {std::max(-reach, std::min(left, reach)), std::max(-reach, std::min(top, reach)), 0, 0};
    saved.right = saved.left + std::max(1, std::min(width, reach));
    saved.bottom = saved.top + std::max(1, std::min(height, reach));
    // With MONITOR_DEFAULTTONULL, the call finds no monitor only when the rectangle touches none.
    // Only then is the window moved to the primary monitor's work area and shrunk to fit it; a
    // rectangle overlapping any monitor keeps its saved place.
    if (!MonitorFromRect(&saved, MONITOR_DEFAULTTONULL)) {
        MONITORINFO primary = {};
        primary.cbSize = sizeof primary;
        // The screen origin always lies on the primary monitor, so MonitorFromPoint at (0,0) finds
        // it.
        GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary);
        const RECT &work = primary.rcWork;
        left = work.left;
        top = work.top;
        width = std::max(1, std::min(width, (int)(work.right - work.left)));
        height = std::max(1, std::min(height, (int)(work.bottom - work.top)));
    }
    MoveWindow(window, left, top, width, height, TRUE);
}

// The program's own section: each subsystem reads its keys.
static void ReadProgramSection()
{
    ReadPassphraseSettings();
    ReadPgpSettings();
    ReadSetupSettings();
    ReadMainWindowSettings();
}

static void ReadSettingsAndPrepare(HWND window)
{
    // Without version information nothing else here runs, and the settings stay unread.
    if (!ReadVersionInfo())
        return;
    ComputeSettingsPaths();
    WriteVersionSetting(g_version.VersionText);
    ComputeSideFilePaths();
    LoadStatusPicture();

    RemoveMenu(g_app.menuBar, IDM_DISTRIBUTION, MF_BYCOMMAND);
    RemoveMenu(g_app.menuBar, IDM_PGPOUT, MF_BYCOMMAND);
    RemoveMenu(g_app.menuBar, IDM_PROC, MF_BYCOMMAND);

    ReadKeyDefinitions();
    ReadPassphraseTimeout();
    // With no PGP program set, the setup command is sent rather than posted, so its handler runs
    // before the program section below is read.
    if (PgpProgramUnset())
        SendMessageA(window, WM_COMMAND, IDM_SETUP, 0);

    ReadProgramSection();
    if (SettingIsTrue(g_coreSettings.OnTop))
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The window is placed only after the program section is read, from the size and place values
    // in g_coreSettings.
    PlaceMainWindow(window);
    LoadModePointers();
    DragAcceptFiles(window, TRUE);
    ReadSnapshotSettings();
    ReadProgramsSection();
    ReadCutPasteMethod();
    RebuildProgramsMenu(window);
    ShowAbout(window, 1);
    EnterIdleState(window);
    ReadMenuSwitches();
    // This comes last. It reads the menubar, toolbar and Caption values and may hide the menu bar
    // or the caption.
    AddWindowDressingSwitches(window);
}

BOOL RunCreationSteps(HWND window)
{
    g_app.mainWindow = window;
    const char *debug = getenv("ZOLTDEBUG");
    // Any non-empty value of ZOLTDEBUG shows the notice; it changes nothing else here.
    if (debug && *debug)
        MessageBoxA(window, "ZOLT Debugging is active", "Debugging", MB_OK);

    const char *temp = getenv("TEMP");
    if (!temp || !*temp) {
        // The FALSE return matters only if EndAtOnce comes back.
        StopWithString(window, IDS_NOTEMP);
        return FALSE;
    }
    const char *comspec = getenv("COMSPEC");
    // COMSPEC must name an existing path, so a value naming a missing file is refused like an
    // unset one.
    if (!comspec || GetFileAttributesA(comspec) == INVALID_FILE_ATTRIBUTES) {
        StopWithString(window, IDS_BADCOMSPEC);
        return FALSE;
    }

    g_app.systemMenu = GetSystemMenu(window, FALSE);
    // A hidden menu bar is no menu to GetMenu; when the steps run again with the bar
    // hidden, the handle remembered at creation stays.
    if (HMENU bar = GetMenu(window))
        g_app.menuBar = bar;
    ReadSettingsAndPrepare(window);

    LoadMemorizedClasses();
    LoadZones();
    // The item is removed from the remembered bar, so it stays gone when a hidden bar is shown
    // again.
    if (!CertificationDataExists())
        RemoveMenu(g_app.menuBar, IDM_CERTIFYKEY, MF_BYCOMMAND);
    DrawMenuBar(window);
    NoteUserActivity();
    JoinClipboardChain(window);
    return TRUE;
}
