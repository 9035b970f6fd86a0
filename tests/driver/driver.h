// A small UI driver for the Windows test programs: starts a program with its own
// environment and folder, finds its windows, reads message boxes, presses buttons,
// moves the mouse and types keys, the way a user would.
//
// Every wait is bounded: a function that waits takes a timeout in milliseconds and
// reports failure (a null window, false) when the time runs out.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace driver {

// Polls the condition until it holds or the time runs out; true when it held.
bool WaitUntil(const std::function<bool()> &condition, DWORD timeoutMs, DWORD pollMs = 20);

// ---------------------------------------------------------------- environment

// An environment block for a new process. Starts as a copy of this process's
// environment; names compare without regard to case, as Windows does.
class Environment {
public:
    Environment();                      // copy of the current environment
    static Environment Empty();

    void Set(const std::string &name, const std::string &value);   // value may be empty
    void Unset(const std::string &name);
    bool Has(const std::string &name) const;
    std::string Get(const std::string &name) const;                 // "" when missing

    // "NAME=value\0...\0\0", sorted as CreateProcess expects.
    std::string Block() const;

private:
    struct NoCase {
        bool operator()(const std::string &a, const std::string &b) const;
    };
    std::map<std::string, std::string, NoCase> vars_;
};

// ---------------------------------------------------------------- files and folders

// The folder of the running test program: the bin folder, where zolt.exe lies.
std::string ProgramFolder();
std::string ZoltPath();                 // ProgramFolder() + "\\zolt.exe"
std::string SystemCommandInterpreter(); // the system's cmd.exe

bool FileExists(const std::string &path);
std::string ReadFileBytes(const std::string &path);     // "" when missing
bool WriteFileBytes(const std::string &path, const std::string &bytes);
FILETIME FileWriteTime(const std::string &path);        // zero when missing
void RemoveTree(const std::string &path);

// Reads and writes an INI file through the platform's own profile calls.
std::string ReadIni(const std::string &file, const char *section, const char *key,
                    const char *fallback = "");
void WriteIni(const std::string &file, const char *section, const char *key, const char *value);

// A fresh folder for one test, removed again at the end (set ZOLT_KEEP_WORK to keep
// it). It holds the settings file path (ZOLTINIFILE), a TEMP folder and names the
// system's command interpreter as COMSPEC. The paths are kept short: the program
// holds paths in 80-byte buffers.
class WorkFolder {
public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    const std::string &Path() const { return path_; }       // no trailing backslash
    const std::string &IniPath() const { return iniPath_; } // Path()\zolt.ini, not created
    const std::string &TempDir() const { return tempDir_; } // Path()\temp, created
    std::string File(const std::string &name) const { return path_ + "\\" + name; }

    // The current environment with ZOLTINIFILE, TEMP, TMP and COMSPEC pointing here
    // and ZOLTDEBUG removed.
    Environment Env() const;

    std::string ReadIni(const char *section, const char *key, const char *fallback = "") const;
    void WriteIni(const char *section, const char *key, const char *value) const;

private:
    std::string path_, iniPath_, tempDir_;
};

// ---------------------------------------------------------------- processes

struct StartOptions {
    std::string program;            // empty: zolt.exe beside the test program
    std::string arguments;          // the text after the program name and one blank, as typed
    std::string workDir;            // empty: the test's current directory
    Environment environment;        // the child's whole environment
    int showCommand = SW_SHOWNORMAL;
};

// A started program. The destructor stops it if it still runs, so that no test
// leaves a process behind.
class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    // The child gets NUL standard handles: Wine's children would otherwise hold the
    // test runner's pipes open. False when the program could not be started.
    bool Start(const StartOptions &options);
    const std::string &Error() const { return error_; }

    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_; }
    bool Running() const;
    // True when the process ended within the time; exitCode receives its exit code.
    bool WaitForExit(DWORD timeoutMs, DWORD *exitCode = nullptr);
    // Asks politely (WM_CLOSE to its windows), then terminates after the time.
    void Close(DWORD timeoutMs = 3000);
    // Terminates at once and waits until it is gone.
    void Stop();

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
    std::string error_;
};

// ---------------------------------------------------------------- windows

std::string ClassName(HWND window);
std::string WindowText(HWND window);    // WM_GETTEXT, which also works across processes
LONG Style(HWND window);
LONG ExStyle(HWND window);
RECT WindowRect(HWND window);           // screen coordinates
DWORD WindowProcess(HWND window);

// Top-level windows of a process, visible ones only unless asked otherwise.
std::vector<HWND> TopLevelWindows(DWORD processId, bool visibleOnly = true);
std::vector<HWND> ChildWindows(HWND parent);

// Waits for a visible top-level window of the process with the class (nullptr:
// any class) for which the test (if given) holds. Gives up early when the process
// ends. Null when none appeared in time.
HWND WaitForWindow(const Process &process, const char *className, DWORD timeoutMs,
                   const std::function<bool(HWND)> &test = nullptr);
// Waits until the window no longer exists or is hidden.
bool WaitForWindowGone(HWND window, DWORD timeoutMs);

// ---------------------------------------------------------------- message boxes

enum class Icon { None, Stop, Exclamation, Information, Question, Unknown };
const char *IconName(Icon icon);

struct MessageBoxInfo {
    std::string caption;
    std::string text;
    Icon icon = Icon::Unknown;
    std::vector<std::string> buttons;   // button texts, "&" removed
};

bool IsMessageBox(HWND window);
// Waits for a message box of the process (a dialog of class #32770 made of a text,
// an icon and buttons).
HWND WaitForMessageBox(const Process &process, DWORD timeoutMs);
// Reads caption, text, buttons and the icon. The icon is recognised by its picture
// on the screen, compared with the system's own icons, because icon handles mean
// nothing across processes under Wine; the box should be on top and unobscured.
MessageBoxInfo ReadMessageBox(HWND box, DWORD iconTimeoutMs = 3000);
Icon ReadMessageBoxIcon(HWND box, DWORD timeoutMs = 3000);

// Presses the button with the id (IDOK, IDCANCEL...) as a click would: the dialog
// receives the button's WM_COMMAND. False when the box has no such button.
bool PressButton(HWND dialog, int id);
// Presses the button whose text (with "&" removed) equals the given one.
bool PressButton(HWND dialog, const std::string &text);
HWND FindButton(HWND dialog, const std::string &text);

// ---------------------------------------------------------------- input

// Brings the window's top-level window to the foreground, gives the window itself
// the keyboard focus and waits until it really has it.
bool FocusWindow(HWND window, DWORD timeoutMs = 3000);
HWND FocusedWindow();   // the focused window of the foreground thread
HWND CaptureOf(HWND window);  // the window holding the mouse capture in that window's thread
HWND FocusOf(HWND window);    // the window holding the keyboard focus in that window's thread

// The mouse, through the X server (XTest) as a person's hand drives it: the input
// goes wherever the system sends it. Each returns once X has the events; what
// the programs make of them is for the caller to wait for.
enum class Button { Left, Right, Middle };
bool MouseMove(int x, int y);   // screen coordinates; waits until the pointer is there
bool MouseDown(Button button = Button::Left);
bool MouseUp(Button button = Button::Left);
bool MouseClick(int x, int y, Button button = Button::Left);
POINT CursorPosition();
// Keys through the X server in xdotool's words: "Escape", "ctrl+shift+F9". For
// what only real keys reach, such as hot keys held by another program.
bool RealKeys(const std::string &keys);

// The pointer that the thread of the window shows now, as the first of the names
// that loads as it in that program: a pointer resource of its program file, or
// "#32514" and the like for the system's own pointers. "" when it is none of them
// or the thread did not answer in time (it answers when it next takes a message).
std::string PointerName(HWND window, const std::vector<std::string> &names, DWORD timeoutMs = 3000);

// Types text as characters into the window with the focus.
bool TypeText(const std::wstring &text);
bool TypeText(const std::string &text);
// Presses one virtual key with the modifiers held (VK_CONTROL, VK_MENU, VK_SHIFT).
bool PressKey(WORD virtualKey, const std::vector<WORD> &modifiers = {});
// Focuses the window first, then types / presses.
bool TypeTextInto(HWND window, const std::string &text, DWORD timeoutMs = 3000);
bool PressKeyIn(HWND window, WORD virtualKey, const std::vector<WORD> &modifiers = {},
                DWORD timeoutMs = 3000);

// ---------------------------------------------------------------- diagnostics

// One line per top-level window of the process (class, title, style, rectangle)
// and its children: printed by tests when something unexpected shows.
std::string DescribeWindows(DWORD processId);
// Empty when no ZOLT main window is open, waiting a while for one that an earlier
// test's copy is still closing; otherwise says whose window stayed.
std::string ZoltWindowLeftOpen();
// Writes the whole screen as a BMP file.
bool SaveScreenshot(const std::string &path);

} // namespace driver
