#include "zolt_session.h"

#include <cstdio>

using namespace driver;

namespace {

const DWORD kStartTimeout = 60000;
const DWORD kTimeout = 20000;

} // namespace

void ZoltTest::SetUp()
{
    // A copy left running would make every start here a second copy.
    ASSERT_EQ("", ZoltWindowLeftOpen());
}

void ZoltTest::TearDown()
{
    if (HasFailure() && zolt.Running())
        std::printf("windows of zolt.exe:\n%s", DescribeWindows(zolt.Id()).c_str());
    zolt.Close();
}

void ZoltTest::SeedSettings(const WorkFolder &where) { where.WriteIni("zolt", "ExecPath", "C:\\BIN\\PGP.EXE"); }

StartOptions ZoltTest::Options(const WorkFolder &where, const std::string &arguments) const
{
    StartOptions options;
    options.environment = where.Env();
    if (!ringFolder.empty())
        options.environment.Set("PGPPATH", ringFolder);
    options.workDir = where.Path();
    options.arguments = arguments;
    return options;
}

void ZoltSession::SetUp()
{
    ZoltTest::SetUp();
    if (HasFatalFailure())
        return;
    Prepare();
    if (HasFatalFailure())
        return;
    StartZolt();
}

void ZoltSession::UseCompanion()
{
    ringFolder = folder.File("ring");
    pgpFolder = folder.File("pgp");
    CreateDirectoryA(ringFolder.c_str(), nullptr);
    CreateDirectoryA(pgpFolder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\pgp.exe").c_str(), (pgpFolder + "\\pgp.exe").c_str(), FALSE));
    folder.WriteIni("zolt", "ExecPath", (pgpFolder + "\\pgp.exe").c_str());
}

void ZoltSession::StartZolt(const std::vector<std::pair<const char *, std::string>> &environment)
{
    StartOptions options = Options(folder);
    for (const auto &variable : environment)
        options.environment.Set(variable.first, variable.second);
    ASSERT_TRUE(zolt.Start(options)) << zolt.Error();
    WaitForMainWindow();
}

// The main window shows before zolt.exe has written its window's place and size to
// the settings file; a test that wrote there meanwhile could lose both writes (each
// writer rewrites the whole file), so the wait lasts until zolt.exe waits for input.
// Should it show something else instead (the setup dialog of a settings file that
// lost its keys, say), its windows and its settings file tell why.
void ZoltSession::WaitForMainWindow()
{
    main = WaitForWindow(zolt, "zolt", kStartTimeout);
    if (!main && zolt.Running()) {
        std::printf("windows of zolt.exe without its main window:\n%s",
                    DescribeWindows(zolt.Id()).c_str());
        std::printf("its settings file:\n%s\n", ReadFileBytes(folder.IniPath()).c_str());
    }
    ASSERT_NE(main, nullptr) << (zolt.Running() ? "zolt.exe runs without its main window"
                                                : "zolt.exe has ended");
    ASSERT_EQ(WaitForInputIdle(zolt.Handle(), kStartTimeout), 0u) << "zolt.exe never waited for input";
}

bool ZoltSession::Command(UINT command)
{
    // As a user who picked the command in ZOLT's menu: ZOLT is in front, so that its
    // capture gets the mouse.
    if (!FocusWindow(main, kTimeout))
        return false;
    DWORD_PTR done = 0;
    return SendMessageTimeoutA(main, WM_COMMAND, command, 0, SMTO_NORMAL, kTimeout, &done) != 0;
}

void ZoltSession::PostCommand(UINT command) { PostMessageA(main, WM_COMMAND, command, 0); }

HWND ZoltSession::StartMailer(Process &mailer, const std::string &switches, int x, int y)
{
    StartOptions options;
    options.program = ProgramFolder() + "\\mailer.exe";
    options.arguments = switches;
    if (!mailer.Start(options))
        return nullptr;
    HWND frame = WaitForWindow(mailer, "ZoltMailer", kTimeout);
    if (!frame)
        return nullptr;
    SetWindowPos(frame, HWND_TOP, x, y, 480, 320, SWP_SHOWWINDOW);
    WaitUntil([&] { return WindowRect(frame).left == x && WindowRect(frame).top == y; }, 5000);
    std::vector<HWND> children = ChildWindows(frame);
    return children.empty() ? nullptr : children.front();
}

bool ZoltSession::NoBoxShown()
{
    for (HWND window : TopLevelWindows(zolt.Id()))
        if (IsMessageBox(window))
            return false;
    return true;
}
