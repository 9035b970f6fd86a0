// Driving this process's own modal dialogs from a second thread while the test's
// thread runs them.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <thread>

#include "driver.h"

// The visible dialog of this process with the title, or null when none came in time.
inline HWND WaitForOwnDialog(const std::string &title, DWORD timeoutMs = 10000)
{
    HWND found = nullptr;
    driver::WaitUntil(
        [&]() {
            for (HWND w : driver::TopLevelWindows(GetCurrentProcessId()))
                if (driver::ClassName(w) == "#32770" && driver::WindowText(w) == title) {
                    found = w;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

// Ends whatever dialog of this process is open, so that a script that lost its
// way does not leave the test's thread in a modal loop for ever.
inline void CancelOwnDialogs()
{
    for (HWND w : driver::TopLevelWindows(GetCurrentProcessId()))
        if (driver::ClassName(w) == "#32770")
            PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// Runs `script` on its own thread; joined on destruction.
class Operator {
public:
    explicit Operator(std::function<void()> script) : thread_(std::move(script)) {}
    ~Operator() { Join(); }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::thread thread_;
};

inline std::string CharUpperString(std::string text)
{
    CharUpperA(&text[0]);
    return text;
}

inline std::string ControlText(HWND dialog, int id) { return driver::WindowText(GetDlgItem(dialog, id)); }
inline void SetControlText(HWND dialog, int id, const std::string &text)
{
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, (LPARAM)text.c_str());
}
inline void SetCheck(HWND dialog, int id, bool checked)
{
    SendMessageA(GetDlgItem(dialog, id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
