/*
 * Implements the in-process harness. A polling thread finds this process's message box, copies its
 * caption, text, buttons, default button and icon into a BoxInfo, then posts a click. The
 * main-window fixture gives each test its own folder, settings file and environment, and creates
 * the hidden main window. In TearDown it destroys that window, drains the queue and removes the
 * folder.
 */
#include "harness.h"

#include <cstdlib>

#include "shell/app.h"
#include "shell/mainwnd.h"
#include "core/settings.h"
#include "exchange/exchange.h"

// Returns the first visible window of this process with the dialog class and a control of id
// 0xFFFF; returning FALSE from the callback ends the enumeration there.
static HWND FindOwnMessageBox()
{
    struct Search {
        HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND w, LPARAM data) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            char cls[16] = "";
            GetClassNameA(w, cls, sizeof cls);
            if (pid == GetCurrentProcessId() && IsWindowVisible(w) && std::string(cls) == "#32770" &&
                GetDlgItem(w, 0xFFFF)) {
                ((Search *)data)->found = w;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&search);
    return search.found;
}

BoxWatcher::BoxWatcher(int press, DWORD timeoutMs)
{
    thread_ = std::thread([this, press, timeoutMs] {
        DWORD start = GetTickCount();
        HWND box = nullptr;
        // Unsigned tick subtraction keeps the timeout right across the counter's wrap; Stop ends
        // the search early.
        while (!stop_ && !(box = FindOwnMessageBox()) && GetTickCount() - start < timeoutMs)
            Sleep(10);
        if (!box)
            return;
        info_.found = true;
        char text[512] = "";
        GetWindowTextA(box, text, sizeof text);
        info_.caption = text;
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        info_.text = text;
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char cls[16] = "";
            GetClassNameA(child, cls, sizeof cls);
            if (std::string(cls) == "Button") {
                info_.buttons.push_back(GetDlgCtrlID(child));
                // Should several buttons carry this style, the last one in child order wins.
                if ((GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                    info_.defaultButton = GetDlgCtrlID(child);
            }
            else if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                info_.icon = (HICON)SendMessageA(child, STM_GETICON, 0, 0);
        }
        // Posted, so this thread does not wait for the box's modal loop to handle the click.
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), (LPARAM)GetDlgItem(box, press));
    });
}

BoxWatcher::~BoxWatcher() { Stop(); }

void BoxWatcher::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

BoxInfo BoxWatcher::Result()
{
    // info_ is written only by the thread, so it is read after the join.
    if (thread_.joinable())
        thread_.join();
    return info_;
}

HICON SystemIcon(LPCSTR id) { return LoadIconA(nullptr, id); }

// g_app.terminate points here; the call ignores its argument and returns without ending anything.
static void KeepRunning(UINT) {}

static void SetVariable(const char *name, const std::string &value)
{
    // Both copies: the start-up reads the C library's, started programs the system's.
    SetEnvironmentVariableA(name, value.c_str());
    _putenv_s(name, value.c_str());
}

// Taken once: each test points TEMP into its own folder.
static std::string g_baseTemp;

void MainWindowTest::SetUpTestSuite()
{
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    // Only the value read by the first suite is kept for every later suite.
    if (g_baseTemp.empty())
        g_baseTemp = temp;
    g_app.instance = GetModuleHandleA(nullptr);
    g_app.terminate = KeepRunning;
    RegisterMainWindowClass(g_app.instance);
}

void MainWindowTest::SetUp()
{
    static int serial = 0;
    // Unique per test: base C:\T\, process 42 and the third test give C:\T\zmw42-3.
    folder = g_baseTemp + "zmw" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\temp").c_str(), nullptr);
    std::string ini = folder + "\\zolt.ini";
    // A known program path keeps the first-start setup out of the way.
    WritePrivateProfileStringA("zolt", "ExecPath", "C:\\BIN\\PGP.EXE", ini.c_str());
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, sizeof system);
    SetVariable("ZOLTINIFILE", ini);
    SetVariable("TEMP", folder + "\\temp");
    SetVariable("COMSPEC", std::string(system) + "\\cmd.exe");
    SetVariable("ZOLTDEBUG", "");

    // Globals are reset so that no state from an earlier test carries over.
    g_main = MainWindowState();
    g_helpRequestHook = nullptr;
    window = CreateMainWindow(g_app.instance);
    // Left hidden: a shown window costs seconds to destroy under a display
    // without a window manager. Tests that need it on the screen show it.
    ASSERT_NE(window, nullptr);
}

void MainWindowTest::TearDown()
{
    g_helpRequestHook = nullptr;
    // Releases any mouse capture this thread holds before the window is destroyed.
    ReleaseCapture();
    if (IsWindow(window))
        DestroyWindow(window);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);  // drops the quit message the destroy posted
    g_app.mainWindow = nullptr;
    DeleteFileA((folder + "\\zolt.ini").c_str());
    RemoveDirectoryA((folder + "\\temp").c_str());
    // RemoveDirectoryA fails on a folder that still holds files, so files a test left in temp keep
    // both folders.
    RemoveDirectoryA(folder.c_str());
}

std::string MainWindowTest::IniValue(const char *key)
{
    char value[128] = "";
    // A missing key or file gives an empty string; values beyond 127 characters are cut.
    GetPrivateProfileStringA("zolt", key, "", value, sizeof value, (folder + "\\zolt.ini").c_str());
    return value;
}

void MainWindowTest::Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
