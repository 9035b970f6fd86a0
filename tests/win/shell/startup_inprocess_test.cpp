// The main window's creation run in this process, where its menu and the settings
// held in memory can be read (another process cannot read a menu under Wine).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "shell/app.h"
#include "core/settings.h"
#include "core/startup_rules.h"
#include "passphrase/passphrase.h"
#include "pgp/pgp.h"
#include "setup/setup.h"
#include "driver.h"
#include "resources/resource.h"

using namespace driver;

namespace {

std::atomic<bool> g_terminated{false};

// Changes this process's own environment, which the main window's creation reads in the same
// process. This is how each test points the settings file and TEMP somewhere else without starting
// a new program.
void SetVariable(const char *name, const std::string &value)
{
    _putenv_s(name, value.c_str());   // an empty value removes the variable
}

// A side file beside the program, removed again at the end of the test.
class SideFile {
public:
    // The file is written as soon as the object is constructed. It therefore exists before the
    // `Create` call that follows its declaration.
    SideFile(const char *name, const std::string &text) : path_(ProgramFolder() + "\\" + name)
    {
        WriteFileBytes(path_, text);
    }
    // Deleting the file on scope exit keeps it out of later cases and tests. For example, a
    // KEYSERV.INI left behind would move `KeyServerPath` away from the settings file in
    // `KeyServerSideFileTakesItsSection`'s first check.
    ~SideFile() { DeleteFileA(path_.c_str()); }
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

// Answers the message boxes that this process shows while the main window is
// created, and notes their texts.
class BoxAnswerer {
public:
    // `Create` shows its message boxes modally on the test thread and would block there. So a
    // second thread polls this process's top-level windows every 20 ms. For each message box it
    // records the text, presses OK, and waits up to 5 s for the box to go, so that the same box is
    // not counted twice.
    BoxAnswerer()
        : thread_([this]() {
              while (!stop_) {
                  for (HWND w : TopLevelWindows(GetCurrentProcessId()))
                      if (IsMessageBox(w)) {
                          texts_.push_back(ReadMessageBox(w, 0).text);
                          PressButton(w, IDOK);
                          WaitForWindowGone(w, 5000);
                      }
                  Sleep(20);
              }
          })
    {
    }
    // Joining here means the polling thread never outlives `stop_` and `texts_`, even when a test
    // never asks for the texts.
    ~BoxAnswerer() { Texts(); }
    // Stops the polling and joins before `texts_` is read, because the vector has no lock. A
    // second call skips the join and returns the same list.
    std::vector<std::string> Texts()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return texts_;
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::string> texts_;
    // Declared last so that `stop_` and `texts_` are already constructed when the thread starts in
    // the constructor's initializer list.
    std::thread thread_;
};

class MainWindowInProcess : public ::testing::Test {
protected:
    // The terminate hook only sets `g_terminated`, so a startup path that gives up is observed
    // instead of ending the test process. A class can be registered only once per process, so the
    // function-static runs `RegisterMainWindowClass` just for the first test. The environment
    // points the settings file and TEMP into `work`, clears ZOLTDEBUG, and gives the settings file
    // an ExecPath before any `Create`.
    void SetUp() override
    {
        g_app.instance = GetModuleHandleA(nullptr);
        g_app.terminate = [](UINT) { g_terminated = true; };
        g_app.DebugMode = false;
        g_terminated = false;
        // Initialized once per process, so later tests reuse the result of the first registration.
        static bool registered = RegisterMainWindowClass(g_app.instance);
        ASSERT_TRUE(registered);
        SetVariable("ZOLTINIFILE", work.IniPath());
        SetVariable("TEMP", work.TempDir());
        SetVariable("COMSPEC", SystemCommandInterpreter());
        SetVariable("ZOLTDEBUG", "");
        work.WriteIni("zolt", "ExecPath", "C:\\BIN\\PGP.EXE");
    }

    void TearDown() override
    {
        // Tests that reset `window` to nullptr after destroying it skip this. `IsWindow` also
        // guards a handle that is already destroyed but was not reset.
        if (window && IsWindow(window))
            DestroyWindow(window);
        // The main window posts the quit message when it goes; it is not ours to see.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    HWND Create()
    {
        window = CreateMainWindow(g_app.instance);
        return window;
    }

    // `GetMenuState` returns (UINT)-1 when no item with that command exists. This therefore
    // reports whether the command is in the menu bar at all, not whether it is enabled.
    bool MenuHas(UINT command)
    {
        return GetMenuState(GetMenu(window), command, MF_BYCOMMAND) != (UINT)-1;
    }

    WorkFolder work;
    HWND window = nullptr;
};

// Each case gets its own settings file through ZOLTINIFILE, so the section written by one case
// cannot leak into the next. The expected `CertificationPath` is the side file whenever one
// exists, even when it lacks the section and the command is dropped. Otherwise it is the settings
// file.
TEST_F(MainWindowInProcess, CertifyKeyNeedsACertKeySection)
{
    const struct {
        const char *name;
        const char *settingsSection;  // written into the settings file
        const char *sideFile;         // CERTKEY.INI beside the program, nullptr: none
        bool kept;
    } cases[] = {
        {"nowhere", nullptr, nullptr, false},
        {"in the settings file", "CertKey", nullptr, true},
        {"in CERTKEY.INI", nullptr, "[CertKey]\r\nMailer=Mail\r\n", true},
        {"CERTKEY.INI without the section", nullptr, "[Other]\r\nMailer=Mail\r\n", false},
        {"empty section in CERTKEY.INI", nullptr, "[CertKey]\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WorkFolder folder;
        SetVariable("ZOLTINIFILE", folder.IniPath());
        folder.WriteIni("zolt", "ExecPath", "C:\\BIN\\PGP.EXE");
        if (c.settingsSection)
            folder.WriteIni(c.settingsSection, "Bar", "Certification");
        std::unique_ptr<SideFile> side;
        if (c.sideFile)
            side.reset(new SideFile("CERTKEY.INI", c.sideFile));

        ASSERT_TRUE(Create());
        EXPECT_EQ(c.kept, MenuHas(IDM_CERTIFYKEY));
        if (c.kept) {
            char text[40] = "";
            GetMenuStringA(GetMenu(window), IDM_CERTIFYKEY, text, sizeof text, MF_BYCOMMAND);
            EXPECT_STREQ("&Certify Key", text);
        }
        EXPECT_EQ(c.sideFile ? side->Path() : folder.IniPath(), g_settings.CertificationPath);
        // Reset to nullptr so that TearDown does not destroy a stale handle and the next case
        // starts from a new window.
        DestroyWindow(window);
        window = nullptr;
    }
}

// Without KEYSERV.INI the key server settings are read from the settings file. With it,
// `KeyServerPath` moves to the side file while `SettingsPath` stays on the settings file.
TEST_F(MainWindowInProcess, KeyServerSideFileTakesItsSection)
{
    ASSERT_TRUE(Create());
    EXPECT_EQ(work.IniPath(), g_settings.KeyServerPath);
    DestroyWindow(window);

    SideFile side("KEYSERV.INI", "[KeyServ]\r\nMailerBar=Mail\r\n");
    ASSERT_TRUE(Create());
    EXPECT_EQ(side.Path(), g_settings.KeyServerPath);
    EXPECT_EQ("Mail", ReadSetting("KeyServ", "MailerBar", "", 80, g_settings.KeyServerPath));
    EXPECT_EQ(work.IniPath(), g_settings.SettingsPath);
}

TEST_F(MainWindowInProcess, LongValuesAreCutToTheirRoom)
{
    // `field` points into whichever settings structure holds the key, so one loop checks them all.
    // For example, 300 'k's under DistList come back as 248 'k's.
    const struct {
        const char *key;
        size_t length;
        const std::string *field;
        size_t kept;
    } cases[] = {
        {"DistList", 300, &g_pgpSettings.DistList, 248},
        {"DefKey", 100, &g_passphraseSettings.DefKey, 78},
        {"ExecPath", 100, &g_pgpSettings.ExecPath, 79},
        {"Me", 100, &g_pgpSettings.Me, 79},
        {"DistFile", 100, &g_setupSettings.DistFile, 78},
        {"Cols", 100, &g_pgpSettings.Cols, 79},
    };
    for (const auto &c : cases)
        work.WriteIni("zolt", c.key, std::string(c.length, 'k').c_str());
    // All six long values are written before one creation, so a single `Create` reads every one of
    // them.
    ASSERT_TRUE(Create());
    for (const auto &c : cases)
        EXPECT_EQ(std::string(c.kept, 'k'), *c.field) << c.key;

    // OnTop has room for 8 characters: a long value that begins with TRUE is not TRUE.
    DestroyWindow(window);
    // Only "TRUE-and" fits, so the value no longer reads as TRUE and the window is not made
    // topmost.
    work.WriteIni("zolt", "OnTop", "TRUE-and-more");
    ASSERT_TRUE(Create());
    EXPECT_EQ("TRUE-and", g_coreSettings.OnTop);
    EXPECT_FALSE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// (-4, 10) still touches a monitor, so the window keeps that exact place. The test expects the
// other saved places, including numbers too large for an int, to put the window on no monitor, so
// it must be moved onto one.
TEST_F(MainWindowInProcess, ASavedPlaceOnNoMonitorComesBackToThePrimaryOne)
{
    const struct {
        const char *left, *top;
        bool kept;
    } cases[] = {{"-4", "10", true}, {"-99999999999", "0", false}, {"5000", "5000", false},
                 {"0", "-99999999999", false}};
    for (const auto &c : cases) {
        work.WriteIni("zolt", "Left", c.left);
        work.WriteIni("zolt", "Top", c.top);
        ASSERT_TRUE(Create());
        RECT rect;
        GetWindowRect(window, &rect);
        // With `MONITOR_DEFAULTTONULL`, `MonitorFromRect` returns null when the rectangle
        // intersects no monitor.
        EXPECT_NE(nullptr, MonitorFromRect(&rect, MONITOR_DEFAULTTONULL)) << c.left << "," << c.top;
        if (c.kept) {
            EXPECT_EQ(atoi(c.left), rect.left);
            EXPECT_EQ(atoi(c.top), rect.top);
        }
        DestroyWindow(window);
        window = nullptr;
    }
}

TEST_F(MainWindowInProcess, ZoltDebugLeavesDebugModeOff)
{
    SetVariable("ZOLTDEBUG", "yes");
    // Started before `Create` so that the box shown during creation is answered and `Create` can
    // return.
    BoxAnswerer answerer;
    ASSERT_TRUE(Create());
    EXPECT_EQ(std::vector<std::string>{"ZOLT Debugging is active"}, answerer.Texts());
    EXPECT_FALSE(g_app.DebugMode);
    EXPECT_FALSE(g_terminated);
}

TEST_F(MainWindowInProcess, MissingTempEndsTheCreation)
{
    // An empty value removes TEMP altogether (see `SetVariable`).
    SetVariable("TEMP", "");
    BoxAnswerer answerer;
    EXPECT_EQ(nullptr, Create());
    EXPECT_TRUE(g_terminated);
    std::vector<std::string> texts = answerer.Texts();
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ("You must define your work directory through the TEMP environment variable", texts[0]);
    // Creation ended before it saved the settings: either the settings file is absent, or it has
    // no ZOLT Version.
    EXPECT_FALSE(driver::FileExists(work.IniPath()) && !work.ReadIni("ZOLT", "Version").empty());
}

TEST_F(MainWindowInProcess, ReinitializingWithTheMenuBarHiddenKeepsTheMenu)
{
    ASSERT_TRUE(Create());
    HMENU bar = GetMenu(window);
    ASSERT_EQ(bar, g_app.menuBar);
    // With the bar detached, `GetMenu(window)` is null. Reinitializing must keep using the stored
    // `g_app.menuBar` rather than read the bar from the window.
    SetMenu(window, nullptr);   // the bar hidden through the system menu
    SendMessageA(window, WM_REINITIALIZE, 0, 0);
    EXPECT_EQ(bar, g_app.menuBar);
    EXPECT_NE((UINT)-1, GetMenuState(g_app.menuBar, IDM_SETUP, MF_BYCOMMAND));
    // A menu attached to a window is destroyed with it; a detached one is not. Re-attaching lets
    // TearDown's `DestroyWindow` free the bar.
    SetMenu(window, bar);
}

// The program entry compares the command tail as Windows hands it over.
TEST(CommandTail, OnlyExactlyDashDSwitchesDebugMode)
{
    // Only a single space followed by exactly "-D" turns debug mode on. A lower-case d, two
    // spaces, a trailing "x" or a second switch all leave it off. "-S" with text after it sets
    // `deleteKeyTrace`.
    const struct {
        const char *line;
        bool debug;
        bool deleteTrace;
    } cases[] = {
        {"\"C:\\Program Files\\ZOLT\\zolt.exe\" -D", true, false},
        {"C:\\ZOLT\\zolt.exe -D", true, false},
        {"zolt -D", true, false},
        {"\"C:\\Program Files\\ZOLT\\zolt.exe\" -d", false, false},
        {"\"C:\\Program Files\\ZOLT\\zolt.exe\"  -D", false, false},
        {"\"C:\\Program Files\\ZOLT\\zolt.exe\" -Dx", false, false},
        {"\"C:\\Program Files\\ZOLT\\zolt.exe\" -D -S", false, false},
        {"\"C:\\Program Files\\ZOLT\\zolt.exe\" -Sxyz", false, true},
        {"\"C:\\Program Files\\ZOLT\\zolt.exe\"", false, false},
    };
    for (const auto &c : cases) {
        CommandLineSwitches s = ParseCommandLine(CommandTail(c.line).c_str());
        EXPECT_EQ(c.debug, s.debugMode) << c.line;
        EXPECT_EQ(c.deleteTrace, s.deleteKeyTrace) << c.line;
    }
}

} // namespace
