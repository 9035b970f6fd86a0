// Pointing as a person does it, with input through the X server, on the real
// zolt.exe and the mail editor:
//   cover   - from the mode command until the cover over the screen is up
//   first   - from the left button's release over the editor until ZOLT has
//             taken the choice (the cover is gone: the checks and the operation
//             come next)
//   CPU     - zolt.exe's processor time over two seconds: idle, pointing with the
//             mouse still, and pointing with the mouse moving every 10 ms
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "driver.h"
#include "../timing.h"

using namespace driver;

namespace {

const DWORD kLimit = 30000;
const UINT kEncrypt = 1002;

HWND Cover() { return FindWindowA("ZoltPointingCover", nullptr); }

double CpuMs(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    auto ms = [](FILETIME t) { return (double)(((ULONGLONG)t.dwHighDateTime << 32) | t.dwLowDateTime) / 10000.0; };
    return ms(kernel) + ms(user);
}

// zolt.exe's CPU over two seconds, with `meanwhile` called every 10 ms.
double CpuOverTwoSeconds(HANDLE process, const std::function<void(int)> &meanwhile)
{
    double before = CpuMs(process);
    LONGLONG start = Now();
    for (int i = 0; Ms(Now() - start) < 2000; ++i) {
        if (meanwhile)
            meanwhile(i);
        Sleep(10);
    }
    return CpuMs(process) - before;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 20;
    WorkFolder folder;
    folder.WriteIni("zolt", "ExecPath", "C:\\BIN\\PGP.EXE");   // no first-start setup
    Process zolt, mailer;
    StartOptions options;
    options.environment = folder.Env();
    options.workDir = folder.Path();
    if (!zolt.Start(options)) {
        printf("zolt.exe did not start: %s\n", zolt.Error().c_str());
        return 1;
    }
    HWND main = WaitForWindow(zolt, "zolt", kLimit);
    StartOptions editor;
    editor.program = ProgramFolder() + "\\mailer.exe";
    if (!main || !mailer.Start(editor)) {
        printf("no main window or no mail editor\n");
        return 1;
    }
    HWND frame = WaitForWindow(mailer, "ZoltMailer", kLimit);
    if (!frame) {
        printf("no mail editor\n");
        return 1;
    }
    SetWindowPos(frame, HWND_TOP, 300, 200, 500, 360, SWP_SHOWWINDOW);
    WaitUntil([&] { return WindowRect(frame).left == 300; }, kLimit);
    HWND edit = ChildWindows(frame).front();
    RECT r = WindowRect(edit);
    POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};

    std::vector<double> cover, first;
    for (int round = 0; round <= rounds; ++round) {
        FocusWindow(main, kLimit);
        MouseMove(at.x, at.y);
        LONGLONG start = Now();
        PostMessageA(main, WM_COMMAND, kEncrypt, 0);
        if (!WaitUntil([&] { return CaptureOf(main) == main; }, kLimit, 1)) {
            printf("no cover in round %d\n", round);
            return 1;
        }
        double coverMs = Ms(Now() - start);
        MouseDown();
        start = Now();
        MouseUp();
        bool gone = WaitUntil([] { return Cover() == nullptr; }, kLimit, 1);
        double firstMs = Ms(Now() - start);
        // The empty editor: "No selected text found", answered.
        HWND box = WaitForMessageBox(zolt, kLimit);
        if (box) {
            PressButton(box, IDOK);
            WaitForWindowGone(box, kLimit);
        }
        WaitUntil([&] { return CaptureOf(main) == nullptr; }, kLimit);
        if (!gone) {
            printf("the cover stayed in round %d\n", round);
            return 1;
        }
        if (round > 0) {   // the first round loads what the others find loaded
            cover.push_back(coverMs);
            first.push_back(firstMs);
        }
    }
    printf("pointing, %d rounds, medians (ms): cover up %.1f, release to first step %.1f\n", rounds, Median(cover),
           Median(first));
    printf("  (the release's time includes the X server's round trip: xdotool returns once X has the event)\n");

    double idle = CpuOverTwoSeconds(zolt.Handle(), nullptr);
    FocusWindow(main, kLimit);
    PostMessageA(main, WM_COMMAND, kEncrypt, 0);
    WaitUntil([&] { return CaptureOf(main) == main; }, kLimit, 1);
    double still = CpuOverTwoSeconds(zolt.Handle(), nullptr);
    double moving = CpuOverTwoSeconds(zolt.Handle(), [&](int i) { MouseMove(at.x + (i % 40) - 20, at.y); });
    RealKeys("Escape");
    WaitUntil([] { return Cover() == nullptr; }, kLimit, 1);
    printf("zolt.exe CPU over 2 s (ms): idle %.1f, pointing still %.1f, pointing with the mouse moving %.1f\n", idle,
           still, moving);
    mailer.Close();
    zolt.Close();
    return 0;
}
