/*
 * Starts either the system notepad or mailer.exe for one test, finds its frame and the frame's
 * first child, and reads and writes the text there. For notepad the text goes straight through
 * edit-control messages; for the mailer it goes through a per-editor UTF-8 file in the temp
 * folder, with numbered WM_COMMAND messages sent to the frame around each file access. Sample
 * texts and the UTF-16 and UTF-8 conversions the file needs are defined alongside.
 */
#include "editors.h"

#include <cstdio>

using namespace driver;

const std::wstring kLatin1Text = L"Gr\u00fc\u00dfe aus K\u00f6ln, \u00e0 bient\u00f4t\r\n\u00ab\u00c7a va?\u00bb \u2013 5 \u20ac\r\n";
const std::wstring kWorldText =
    L"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5\r\n\u65e5\u672c\u8a9e\u306e"
    L"\u30c6\u30ad\u30b9\u30c8\r\nemoji \U0001F600 and \U0001F389, caf\u00e9\r\n";

std::wstring HundredKilobytes()
{
    std::wstring text;
    // The bound counts UTF-16 units, not bytes: the line appended last carries the size past
    // 102400.
    for (int line = 0; text.size() < 100 * 1024; ++line)
        text += L"line " + std::to_wstring(line) + L": the quick brown fox jumps over the lazy dog \u00e9\r\n";
    return text;
}

std::string Utf8(const std::wstring &text)
{
    // Two passes: the first asks for the size, the second fills the buffer; an empty input gives
    // an empty string, and surrogate pairs such as the emoji in kWorldText become single four-byte
    // sequences.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring FromUtf8(const std::string &bytes)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), &out[0], n);
    return out;
}

Editor::Editor(const std::string &kind)
{
    static int serial = 0;
    StartOptions options;
    const char *frameClass = "ZoltMailer";
    if (kind == "notepad") {
        char system[MAX_PATH] = "";
        GetSystemDirectoryA(system, sizeof system);
        options.program = std::string(system) + "\\notepad.exe";
        frameClass = "Notepad";
    } else {
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        // Unique per editor: with temp folder C:\T\, process 7 and the first mailer editor this
        // gives C:\T\zmail7-1.txt.
        file_ = std::string(temp) + "zmail" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++serial) + ".txt";
        options.program = ProgramFolder() + "\\mailer.exe";
        options.arguments = kind + " /file:" + file_;
    }
    // When the start fails or no frame appears within 20 seconds, edit_ stays null, so Started()
    // is false.
    if (!process_.Start(options))
        return;
    frame_ = WaitForWindow(process_, frameClass, 20000);
    if (!frame_)
        return;
    // The editor is the first child (notepad's status bar comes after it).
    std::vector<HWND> children = ChildWindows(frame_);
    if (!children.empty())
        edit_ = children.front();
}

Editor::~Editor()
{
    process_.Close();
    if (!file_.empty())
        DeleteFileA(file_.c_str());
}

bool Editor::SetText(const std::wstring &text)
{
    if (file_.empty())
        return SendMessageW(edit_, WM_SETTEXT, 0, (LPARAM)text.c_str()) != 0;
    // The file is written first; success also needs the frame to answer command 402 with 1.
    return WriteFileBytes(file_, Utf8(text)) && SendMessageW(frame_, WM_COMMAND, 402, 0) == 1;
}

size_t Editor::Length()
{
    if (file_.empty())
        return (size_t)SendMessageW(edit_, WM_GETTEXTLENGTH, 0, 0);
    return (size_t)SendMessageW(frame_, WM_COMMAND, 403, 0);
}

std::wstring Editor::Text()
{
    if (file_.empty()) {
        LRESULT length = SendMessageW(edit_, WM_GETTEXTLENGTH, 0, 0);
        // One more unit for the terminating null that WM_GETTEXT writes; the string is then cut to
        // the count it reports.
        std::wstring text(length + 1, L'\0');
        length = SendMessageW(edit_, WM_GETTEXT, length + 1, (LPARAM)&text[0]);
        text.resize(length);
        return text;
    }
    if (SendMessageW(frame_, WM_COMMAND, 401, 0) != 1)
        return L"(not saved)";
    return FromUtf8(ReadFileBytes(file_));
}

bool Editor::WaitForText(const std::wstring &text, DWORD timeoutMs)
{
    // Our own queue is served while waiting: the primitives' clipboard and focus
    // traffic must not stall.
    return WaitUntil(
        [&] {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            // For the mailer each poll sends command 401 and rereads the whole file.
            return Text() == text;
        },
        timeoutMs, 30);
}

void Editor::PointAt()
{
    RECT r = WindowRect(edit_);
    // Centre of the edit rectangle: for 100,200,580,520 the pointer goes to 340,360.
    MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void Editor::Place(int x, int y, int width, int height)
{
    SetWindowPos(frame_, HWND_TOP, x, y, width, height, SWP_SHOWWINDOW);
    WaitUntil([&] { return WindowRect(frame_).left == x && WindowRect(frame_).top == y; }, 5000);
}
