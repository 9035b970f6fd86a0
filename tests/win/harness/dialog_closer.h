// Watches one thread of this process for dialogs (the report window, message
// boxes), notes what each showed and presses its OK button, so that a test can run
// code that opens modal windows on its own thread.
#pragma once
#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"

// One record per dialog: the report fields are filled only when the dialog has control 102;
// otherwise only caption and field are set, the flags stay false and fieldFont stays empty.
struct SeenDialog {
    std::string caption;
    std::string field;          // the report field (102), or a message box's text
    bool scanShown = false;     // "&Scan" (101)
    bool requestShown = false;  // "&Request" (103)
    bool isReport = false;
    std::string fieldFont;
};

class DialogCloser {
public:
    // worker_ is declared last, so threadId_, stop_, mutex_ and seen_ are built before the thread
    // started in this initializer list runs Watch.
    explicit DialogCloser(DWORD threadId = GetCurrentThreadId())
        : threadId_(threadId), worker_([this] { Watch(); })
    {
    }
    // Watch looks at stop_ only between passes, so a pass under way still presses OK on every
    // dialog it found before join returns.
    ~DialogCloser()
    {
        stop_ = true;
        worker_.join();
    }
    // A copy taken under the lock, so the caller can read it while the worker keeps appending.
    std::vector<SeenDialog> Seen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_.size();
    }

private:
    static BOOL CALLBACK Collect(HWND window, LPARAM list)
    {
        // Keeps only visible windows of the system dialog class; returning TRUE lets the
        // enumeration visit every window of the thread.
        if (IsWindowVisible(window) && driver::ClassName(window) == "#32770")
            ((std::vector<HWND> *)list)->push_back(window);
        return TRUE;
    }

    void Watch()
    {
        while (!stop_) {
            std::vector<HWND> dialogs;
            EnumThreadWindows(threadId_, Collect, (LPARAM)&dialogs);
            for (HWND dialog : dialogs) {
                SeenDialog seen;
                seen.caption = driver::WindowText(dialog);
                HWND field = GetDlgItem(dialog, 102);
                seen.isReport = field != nullptr;
                if (field) {
                    seen.field = driver::WindowText(field);
                    HWND scan = GetDlgItem(dialog, 101), request = GetDlgItem(dialog, 103);
                    seen.scanShown = scan && IsWindowVisible(scan);
                    seen.requestShown = request && IsWindowVisible(request);
                    LOGFONTA font = {};
                    // WM_GETFONT answers null for a control on the system font; GetObjectA then
                    // fails, the zeroed LOGFONTA stays and fieldFont is empty.
                    GetObjectA((HFONT)SendMessageA(field, WM_GETFONT, 0, 0), sizeof font, &font);
                    seen.fieldFont = font.lfFaceName;
                } else {
                    seen.field = driver::WindowText(GetDlgItem(dialog, 0xFFFF));
                }
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    seen_.push_back(seen);
                }
                // Sent, so the worker waits until the dialog's thread has handled OK; a dialog
                // still visible on the next pass, ten milliseconds later, is recorded again.
                SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            }
            Sleep(10);
        }
    }

    DWORD threadId_;
    volatile bool stop_ = false;
    std::mutex mutex_;
    std::vector<SeenDialog> seen_;
    std::thread worker_;
};
