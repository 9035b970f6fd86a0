// In-process harness: the main window created in the test program itself, and a
// watcher that reads and answers the message boxes the code under test shows.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

struct BoxInfo {
    bool found = false;
    std::string caption, text;
    HICON icon = nullptr;       // the system icon shown, or null
    int defaultButton = 0;
    std::vector<int> buttons;
};

// Waits on its own thread (bounded) for a message box of this process, reads it
// and presses `press`. Start it before the call that shows the box.
class BoxWatcher {
public:
    explicit BoxWatcher(int press, DWORD timeoutMs = 10000);
    ~BoxWatcher();
    BoxInfo Result();   // waits until the box was handled or the time ran out
    void Stop();        // for calls that must show no box: stop looking

private:
    std::atomic<bool> stop_{false};
    BoxInfo info_;
    std::thread thread_;
};

HICON SystemIcon(LPCSTR id);

// A fresh folder with the settings file, TEMP and COMSPEC set for the main window.
class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    void Command(int command, WORD source = 0) { SendMessageA(window, WM_COMMAND, MAKEWPARAM(command, source), 0); }
    std::string IniValue(const char *key);
    // Handles what is queued for this thread; used where the system notifies late.
    static void Pump();

    std::string folder;
    HWND window = nullptr;
};

// Polls (pumping this thread's messages) until the condition holds or time runs out.
template <class Condition>
bool WaitFor(Condition condition, DWORD timeoutMs = 5000)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (condition())
            return true;
        if (GetTickCount() - start > timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}
