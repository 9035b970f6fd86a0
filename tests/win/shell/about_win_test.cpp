// The about box: what it draws, its OK button, and the start-up display that
// closes by itself after starting the AutoExec programs.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "dialogs.h"
#include "harness.h"

#include "shell/app.h"
#include "shell/mainwnd.h"
#include "core/core.h"
#include "passphrase/passphrase.h"
#include "resources/resource.h"
#include "setup/setup.h"

using namespace driver;

namespace {

// The dialog draws on the test's main thread while the Operator thread polls Drawn(), so both
// sides go through this lock.
std::mutex g_drawnLock;
std::vector<std::string> g_drawn;

// Installed as g_aboutTextHook: records each string the about box draws, in drawing order.
void NoteDrawn(const char *text)
{
    std::lock_guard<std::mutex> hold(g_drawnLock);
    g_drawn.push_back(text);
}

// Returns a copy taken under the lock, so callers can walk it without holding the lock.
std::vector<std::string> Drawn()
{
    std::lock_guard<std::mutex> hold(g_drawnLock);
    return g_drawn;
}

bool Contains(const std::vector<std::string> &texts, const std::string &text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The about box: the one dialog of this process without a caption.
HWND WaitForAboutBox(DWORD timeoutMs = 10000)
{
    HWND found = nullptr;
    WaitUntil(
        [&]() {
            for (HWND w : TopLevelWindows(GetCurrentProcessId()))
                if (ClassName(w) == "#32770" && !(Style(w) & WS_CAPTION))
                    found = w;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// Fixture that records the about box's drawn text through the hook and writes its Apps entries
// into the test folder's zolt.ini.
class AboutBox : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Cleared without the lock: no Operator thread is running yet.
        g_drawn.clear();
        g_aboutTextHook = NoteDrawn;
    }
    void TearDown() override
    {
        g_aboutTextHook = nullptr;
        MainWindowTest::TearDown();
        RemoveTree(folder);
    }
    std::string Ini() const { return folder + "\\zolt.ini"; }
};

} // namespace

TEST_F(AboutBox, CommandShowsVersionProductAndNoticeWithOk)
{
    std::string record = folder + "\\started.txt";
    // The Apps entry's trailing 1 marks it to be started; the recorder appends one line to the
    // record file if it is ever run.
    WriteIni(Ini(), "Apps", "&Rec", (ProgramFolder() + "\\startrecorder.exe," + record + " rec,,1").c_str());
    LoadProgramList(nullptr);
    Operator user([&]() {
        HWND box = WaitForAboutBox();
        if (!box)
            return CancelOwnDialogs();
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, IDOK)));
        // OK is pressed only after the version text has been drawn, so the checks below see a
        // complete paint.
        EXPECT_TRUE(WaitUntil([]() { return Contains(Drawn(), "Version 1.6.1.6"); }, 5000));
        PressButton(box, IDOK);
    });
    // Sent, so this returns only after the box has closed.
    SendMessageA(window, WM_COMMAND, IDM_ABOUT, 0);
    std::vector<std::string> drawn = Drawn();
    for (const char *text : {"ZOLT", "PGP for any window", "Version 1.6.1.6", "Copyright (c) ZOLT developers"})
        EXPECT_TRUE(Contains(drawn, text)) << text;
    EXPECT_TRUE(Contains(drawn, "Settings: " + Ini()));
    // The command neither asks nor starts anything.
    EXPECT_FALSE(driver::FileExists(record));
}

TEST_F(AboutBox, StartupDisplayStartsAutoExecProgramsInMenuOrderAndCloses)
{
    std::string record = folder + "\\started.txt";
    std::string recorder = ProgramFolder() + "\\startrecorder.exe,";
    // Entries are written out of name order, Second before First, and the recorder lines must
    // follow that same order; Skipped ends in 0 and must not run.
    WriteIni(Ini(), "Apps", "&Second", (recorder + record + " second,,1").c_str());
    WriteIni(Ini(), "Apps", "&Skipped", (recorder + record + " skipped,,0").c_str());
    WriteIni(Ini(), "Apps", "&First", (recorder + record + " first,,1").c_str());
    WriteIni(Ini(), "zolt", "AskPass", "FALSE");
    LoadProgramList(nullptr);
    // Enabled beforehand so the check at the end shows that nothing grayed it.
    EnableMenuItem(g_app.menuBar, IDM_CLEARPASS, MF_BYCOMMAND | MF_ENABLED);

    HWND buttonSeen = nullptr;
    // Starts true, so the check below passes only if the watcher really found the box and saw OK
    // hidden.
    bool buttonVisible = true;
    Operator watcher([&]() {
        HWND box = WaitForAboutBox();
        if (box) {
            buttonSeen = GetDlgItem(box, IDOK);
            buttonVisible = IsWindowVisible(buttonSeen) != FALSE;
        }
    });
    DWORD started = GetTickCount();
    ShowAbout(window, 1);
    // The start-up display stays up for at least 900 ms before it closes itself.
    EXPECT_GE(GetTickCount() - started, 900u);
    EXPECT_TRUE(buttonSeen);
    EXPECT_FALSE(buttonVisible);

    char here[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof here, here);
    // Each program records its argument, the working directory it got, and that it was started
    // hidden.
    std::string expected = "second|" + std::string(here) + "|hidden\nfirst|" + here + "|hidden\n";
    // The programs run on their own, so the file is polled until it holds both lines.
    EXPECT_TRUE(WaitUntil([&]() { return ReadFileBytes(record) == expected; }, 10000)) << ReadFileBytes(record);
    // AskPass FALSE: nothing asked, the menu as it was.
    EXPECT_EQ(0u, GetMenuState(g_app.menuBar, IDM_CLEARPASS, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(AboutBox, StartupDisplayWithAskPassTakesPgppassOrAsks)
{
    WriteIni(Ini(), "zolt", "AskPass", "TRUE");
    ReadPassphraseSettings();
    const struct {
        std::string pgppass;
        bool asks;
    } cases[] = {
        {"open sesame", false},
        {"", true},
        {std::string(80, 'p'), true},   // more than a PGP run can carry: asked for instead
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pgppass.size());
        ClearCachedPassphrase();
        // _putenv_s with an empty value removes PGPPASS, which is the "no variable" case.
        _putenv_s("PGPPASS", c.pgppass.c_str());
        std::atomic<bool> asked{false}, finished{false};
        Operator user([&]() {
            // Whatever the passphrase step shows (its dialog, or the box about a
            // missing secret ring that stands for it) is cancelled.
            DWORD start = GetTickCount();
            // Runs until ShowAbout has returned, with a 20 s cap, answering any window that the
            // passphrase step brings up.
            while (!finished && GetTickCount() - start < 20000) {
                for (HWND w : TopLevelWindows(GetCurrentProcessId())) {
                    bool box = IsMessageBox(w);
                    if (box || WindowText(w) == "PGP Passphrase") {
                        asked = true;
                        // A message box can only be closed with OK; the passphrase dialog is
                        // cancelled.
                        PostMessageA(w, WM_COMMAND, MAKEWPARAM(box ? IDOK : IDCANCEL, BN_CLICKED), 0);
                        WaitForWindowGone(w, 5000);
                    }
                }
                Sleep(20);
            }
        });
        ShowAbout(window, 1);
        // Set only after ShowAbout returns, so the loop cannot stop while the passphrase step is
        // still showing something.
        finished = true;
        user.Join();
        EXPECT_EQ(c.asks, asked.load());
        // The cache holds PGPPASS only when nothing was asked; an asked and cancelled step leaves
        // it empty.
        EXPECT_EQ(c.asks ? "" : c.pgppass, CachedPassphrase());
        // A cancelled ask leaves Clear Passphrase grayed; a taken PGPPASS enables it.
        EXPECT_EQ(c.asks, (GetMenuState(g_app.menuBar, IDM_CLEARPASS, MF_BYCOMMAND) & MF_GRAYED) != 0);
    }
    _putenv_s("PGPPASS", "");
    ClearCachedPassphrase();
}
