// sendkeys.dll typing into a window of another process (the key recorder), bound by
// ordinal as the program binds it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {
// The entry types are WINAPI, so each must match the DLL's own calling convention: on 32-bit
// Windows a mismatch unbalances the stack. The send entry takes the key string and returns 0 when
// it typed it, or a nonzero code that the malformed cases below check.
typedef int(WINAPI *SendEntry)(const char *);
typedef int(WINAPI *ArmEntry)(HINSTANCE);
typedef int(WINAPI *DisarmEntry)();

// This one 10-second bound serves the polling, the message timeouts and the wait for the child
// process to exit.
const DWORD kBoundMs = 10000;

// The path comes from the running test executable, cut after its last backslash or slash. For
// example, "C:\b\t.exe" with "sendkeys.dll" gives "C:\b\sendkeys.dll". With no separator,
// find_last_of gives npos, and npos + 1 wraps to 0, so only the file name is left.
std::string BinPath(const char *file)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    return dir.substr(0, dir.find_last_of("\\/") + 1) + file;
}

// Polls a condition until it holds or the bound runs out.
template <typename Condition> bool WaitFor(Condition condition, DWORD boundMs = kBoundMs)
{
    // Subtracting unsigned tick counts stays correct when GetTickCount wraps. The condition is
    // checked before the bound, so a bound of 0 still gives it one look.
    DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount() - start > boundMs)
            return false;
        Sleep(10);
    }
}

// These are the in/out arguments for FindTopLevel; found stays null until a window matches.
struct FindArgs {
    DWORD pid;
    const char *className;
    HWND found;
};

// Returning FALSE stops EnumWindows at the first visible top-level window of the process whose
// class name matches exactly. Hidden windows are skipped, so a window that has not been shown yet
// is not taken.
BOOL CALLBACK FindTopLevel(HWND hwnd, LPARAM lp)
{
    FindArgs *args = (FindArgs *)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    if (pid == args->pid && lstrcmpA(cls, args->className) == 0 && IsWindowVisible(hwnd)) {
        args->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// WM_GETTEXT ourselves: GetWindowText does not ask another process's control.
std::wstring WindowText(HWND hwnd)
{
    // Text past 4096 wide characters is cut off. If the call times out or fails, the zeroed buffer
    // stays empty, so WaitFor keeps polling instead of matching stale text.
    wchar_t buf[4096] = L"";
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 4096, (LPARAM)buf, SMTO_ABORTIFHUNG, kBoundMs, nullptr);
    return buf;
}

// Each test loads the DLL afresh and may start one target process, keeping its top-level window
// and Edit child. TearDown undoes both, the process first.
class SendKeysTest : public ::testing::Test {
protected:
    HMODULE library = nullptr;
    SendEntry send = nullptr;
    ArmEntry arm = nullptr;
    DisarmEntry disarm = nullptr;
    PROCESS_INFORMATION process = {};
    HWND window = nullptr;
    HWND edit = nullptr;

    void SetUp() override
    {
        library = LoadLibraryA(BinPath("sendkeys.dll").c_str());
        ASSERT_NE(nullptr, library);
        // The entries are bound by ordinal (2, 4 and 5), not by name. The cast goes through void *
        // to get from FARPROC to the typed pointer.
        send = (SendEntry)(void *)GetProcAddress(library, MAKEINTRESOURCEA(2));
        arm = (ArmEntry)(void *)GetProcAddress(library, MAKEINTRESOURCEA(4));
        disarm = (DisarmEntry)(void *)GetProcAddress(library, MAKEINTRESOURCEA(5));
        ASSERT_TRUE(send && arm && disarm);
    }

    void TearDown() override
    {
        // Cleanup runs only for a process that Start created. If Start failed before it found the
        // window, nothing is posted and the process is waited on, then terminated.
        if (process.hProcess) {
            if (window) {
                // An unmodified text: notepad then closes without asking to save.
                if (edit)
                    Clear();
                PostMessageA(window, WM_CLOSE, 0, 0);
            }
            // A process that does not exit within the bound is killed, so no test leaves it
            // running; both handles are closed either way.
            if (WaitForSingleObject(process.hProcess, kBoundMs) != WAIT_OBJECT_0)
                TerminateProcess(process.hProcess, 1);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        if (library)
            FreeLibrary(library);
    }

    void StartRecorder() { Start(BinPath("keyrecorder.exe"), "ZoltKeyRecorder"); }

    void Start(const std::string &exe, const char *className)
    {
        // NUL for the child's standard handles: Wine would keep ctest's pipe open.
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        // The handle is created inheritable and CreateProcess inherits handles, so the child
        // receives it as all three standard handles. The parent's copy is closed right after.
        HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &sa, OPEN_EXISTING, 0, nullptr);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = si.hStdOutput = si.hStdError = nul;
        // Quoting keeps a path that contains spaces as one argument. CreateProcessA may write to
        // the command line, so it gets a writable buffer.
        std::string cmd = "\"" + exe + "\"";
        BOOL ok = CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                                 &process);
        CloseHandle(nul);
        ASSERT_TRUE(ok) << GetLastError();
        WaitForInputIdle(process.hProcess, kBoundMs);
        FindArgs args = {process.dwProcessId, className, nullptr};
        ASSERT_TRUE(WaitFor([&] {
            EnumWindows(FindTopLevel, (LPARAM)&args);
            return args.found != nullptr;
        }));
        window = args.found;
        // This takes the first child window of class Edit; the typing tests read and clear it.
        edit = FindWindowExA(window, nullptr, "Edit", nullptr);
        ASSERT_NE(nullptr, edit);
        ASSERT_NO_FATAL_FAILURE(Focus());
    }

    // SetForegroundWindow takes effect asynchronously: type only once the recorder's
    // edit control really holds the focus.
    void Focus()
    {
        // The window's thread is needed so that GetGUIThreadInfo can report which control has the
        // focus.
        DWORD thread = GetWindowThreadProcessId(window, nullptr);
        int tries = 0;
        ASSERT_TRUE(WaitFor([&] {
            // SetForegroundWindow is called on the first check and every 20th after it, about
            // every 200 ms at 10 ms sleeps, rather than on every poll.
            if (tries++ % 20 == 0)
                SetForegroundWindow(window);
            GUITHREADINFO info = {};
            info.cbSize = sizeof info;
            return GetForegroundWindow() == window && GetGUIThreadInfo(thread, &info) &&
                   info.hwndFocus == edit;
        })) << "the recorder never got the focus";
    }

    void Clear()
    {
        SendMessageTimeoutW(edit, WM_SETTEXT, 0, (LPARAM)L"", SMTO_ABORTIFHUNG, kBoundMs, nullptr);
    }

    // Keys are processed after the call returns: wait for the expected text, then
    // report what arrived when it never came.
    void ExpectText(const std::wstring &expected, const char *keys)
    {
        bool arrived = WaitFor([&] { return WindowText(edit) == expected; });
        EXPECT_TRUE(arrived) << "keys \"" << keys << "\" gave \"" << Narrow(WindowText(edit)) << "\"";
    }

    void ExpectTitle(const char *title)
    {
        bool arrived = WaitFor([&] {
            char buf[128] = "";
            // Only the top-level caption is read here, and it is capped at 127 characters.
            GetWindowTextA(window, buf, sizeof buf);
            return lstrcmpA(buf, title) == 0;
        });
        EXPECT_TRUE(arrived) << title;
    }

    static std::string Narrow(const std::wstring &w)
    {
        std::string s;
        for (wchar_t c : w)
            s += c < 128 ? (char)c : '?';
        return s;
    }
};

// Cases cover counts with and without a space ("{TAB 2}", "{TAB3}"), shift applied to a whole
// group ("+(ab)c" gives "ABc"), and braces that escape special characters.
TEST_F(SendKeysTest, TypesKeyStringsIntoTheFocusedWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartRecorder());
    struct Case {
        const char *keys;
        const wchar_t *text;
    } cases[] = {
        {"Hello{ENTER}", L"Hello\r\n"},
        {"a~b", L"a\r\nb"},
        {"+a", L"A"},
        {"+(ab)c", L"ABc"},
        {"a{TAB 2}b", L"a\t\tb"},
        {"{TAB3}", L"\t\t\t"},
        {"abc{LEFT}{LEFT}X", L"aXbc"},
        {"abc{BS}", L"ab"},
        {"abc{HOME}+{END}z", L"z"},
        {"{%}{^}{+}{~}{(}{)}{{}{}}", L"%^+~(){}"},
        {"Tom & Jerry \"1 < 2\" ; |x| @ # $ *", L"Tom & Jerry \"1 < 2\" ; |x| @ # $ *"},
        {"{a 3}", L"aaa"},
        // No key types it on this layout: it goes as the character itself.
        {"caf\xE9 \xA7", L"caf\u00E9 \u00A7"},
    };
    for (const Case &c : cases) {
        // Each case clears the edit and refocuses it, so texts never pile up and a focus lost in
        // one case cannot spoil the next.
        Clear();
        ASSERT_NO_FATAL_FAILURE(Focus());
        EXPECT_EQ(0, send(c.keys)) << c.keys;
        ExpectText(c.text, c.keys);
    }
}

TEST_F(SendKeysTest, TypesIntoNotepad)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    // Notepad comes from the system folder. In "+world", shift applies only to the next key, which
    // gives "World".
    ASSERT_NO_FATAL_FAILURE(Start(std::string(system) + "\\notepad.exe", "Notepad"));
    EXPECT_EQ(0, send("Hello{ENTER}+world{TAB}!"));
    ExpectText(L"Hello\r\nWorld\t!", "Hello{ENTER}+world{TAB}!");
}

// The recorder shows its last menu command in its title, so each Alt sequence is checked through
// ExpectTitle.
TEST_F(SendKeysTest, AltKeysReachTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(StartRecorder());
    EXPECT_EQ(0, send("Hello"));
    ExpectText(L"Hello", "Hello");
    EXPECT_EQ(0, send("%EA"));
    ExpectTitle("Key Recorder - Select All");
    EXPECT_EQ(0, send("%EC"));
    ExpectTitle("Key Recorder - Copy");
    // The edit is refocused before typing again. {END} then puts the caret after "Hello", and
    // pasting the copied "Hello" gives "HelloHello".
    ASSERT_NO_FATAL_FAILURE(Focus());
    EXPECT_EQ(0, send("{END}%EP"));
    ExpectText(L"HelloHello", "{END}%EP");
    ExpectTitle("Key Recorder - Paste");
    ASSERT_NO_FATAL_FAILURE(Focus());
    // Select All followed by Cut leaves the edit empty.
    EXPECT_EQ(0, send("%EA%ET"));
    ExpectText(L"", "%EA%ET");
    ExpectTitle("Key Recorder - Cut");
}

TEST_F(SendKeysTest, MalformedStringsTypeNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartRecorder());
    struct Case {
        const char *keys;
        int code;
    } cases[] = {
        {"ab{ENTER", 1}, {"ab}", 1}, {"ab{ENTRE}", 2}, {"ab%", 2},
        {"+(ab", 3},     {"ab)", 3}, {"ab{TAB x}", 4}, {"ab{TAB 1000}", 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.code, send(c.keys)) << c.keys;
    // A 1025-character string is refused with code 5.
    std::string tooLong(1025, 'x');
    EXPECT_EQ(5, send(tooLong.c_str()));
    // Keys arrive in order, so once "ok" is there anything typed before it would be too.
    EXPECT_EQ(0, send("ok"));
    ExpectText(L"ok", "ok");
}

// The edit is never cleared here, so each check expects the earlier letters too: "a", then "ab",
// then "abc". Arming is given the test executable's module handle.
TEST_F(SendKeysTest, ArmingAndDisarmingNeverFailAndSendsWorkEitherWay)
{
    ASSERT_NO_FATAL_FAILURE(StartRecorder());
    EXPECT_EQ(0, disarm());
    EXPECT_EQ(0, send("a"));
    ExpectText(L"a", "a (not armed)");
    EXPECT_EQ(0, arm(GetModuleHandleA(nullptr)));
    EXPECT_EQ(0, arm(GetModuleHandleA(nullptr)));
    EXPECT_EQ(0, send("b"));
    ExpectText(L"ab", "b (armed twice)");
    EXPECT_EQ(0, disarm());
    EXPECT_EQ(0, disarm());
    EXPECT_EQ(0, send("c"));
    ExpectText(L"abc", "c (disarmed twice)");
}
}
