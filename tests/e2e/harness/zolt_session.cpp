#include "zolt_session.h"

#include <cstdio>

using namespace driver;

void ZoltSession::SetUp()
{
    ASSERT_EQ("", ZoltWindowLeftOpen());
    folder.WriteIni("zolt", "ExecPath", "C:\\BIN\\PGP.EXE");   // no first-start setup
    StartOptions options;
    options.environment = folder.Env();
    options.workDir = folder.Path();
    ASSERT_TRUE(zolt.Start(options)) << zolt.Error();
    main = WaitForWindow(zolt, "zolt", kTimeout);
    ASSERT_NE(main, nullptr) << DescribeWindows(zolt.Id());
}

void ZoltSession::TearDown()
{
    if (HasFailure() && zolt.Running())
        std::printf("windows of zolt.exe:\n%s", DescribeWindows(zolt.Id()).c_str());
    zolt.Close();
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
