// The editors the primitives work on: Wine's notepad and our mail editor, started
// for one test and read and written from outside.
#pragma once
#include <windows.h>

#include <string>

#include "driver.h"

extern const std::wstring kLatin1Text;
extern const std::wstring kWorldText;      // Greek, CJK and emoji
std::wstring HundredKilobytes();

std::string Utf8(const std::wstring &text);
std::wstring FromUtf8(const std::string &bytes);

class Editor {
public:
    // "notepad", or the mail editor's switches ("/keysonly", "/class:RichEdit20W").
    explicit Editor(const std::string &kind);
    ~Editor();
    bool Started() const { return edit_ != nullptr; }
    HWND Frame() const { return frame_; }
    HWND Edit() const { return edit_; }
    std::string Class() const { return driver::ClassName(edit_); }

    bool SetText(const std::wstring &text);
    size_t Length();
    std::wstring Text();
    // Waits until the editor holds the text.
    bool WaitForText(const std::wstring &text, DWORD timeoutMs = 10000);
    // Puts the frame where no other test window lies, and on top.
    void Place(int x, int y, int width = 480, int height = 320);
    // The pointer over the middle of the editor, where a user would point.
    void PointAt();

private:
    driver::Process process_;
    HWND frame_ = nullptr, edit_ = nullptr;
    std::string file_;          // the mail editor's text file
};
