// sendkeys.dll typing into a window of another process (the key recorder), bound by
// ordinal as the program binds it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "driver.h"

namespace {
// Entry signatures for the library's exports at ordinals 2, 4 and 5, bound in SetUp.
typedef int(WINAPI *SendEntry)(const char *);
typedef int(WINAPI *ArmEntry)(HINSTANCE);
typedef int(WINAPI *DisarmEntry)();

// Bound on every wait in this file, in milliseconds.
const DWORD kBoundMs = 10000;

// The buffer starts empty, so a failed or timed-out WM_GETTEXT yields "". SMTO_ABORTIFHUNG keeps a
// hung recorder from blocking the test. At most 4095 characters come back.
std::wstring EditText(HWND edit)
{
    wchar_t buf[4096] = L"";
    SendMessageTimeoutW(edit, WM_GETTEXT, 4096, (LPARAM)buf, SMTO_ABORTIFHUNG, kBoundMs, nullptr);
    return buf;
}

// process owns the started program, window is its top-level window, and edit is that window's
// first "Edit" child. All three are set only by Start.
class SendKeysTest : public ::testing::Test {
protected:
    HMODULE library = nullptr;
    SendEntry send = nullptr;
    ArmEntry arm = nullptr;
    DisarmEntry disarm = nullptr;
    driver::Process process;
    HWND window = nullptr;
    HWND edit = nullptr;

    void SetUp() override
    {
        library = LoadLibraryA((driver::ProgramFolder() + "\\sendkeys.dll").c_str());
        ASSERT_NE(nullptr, library);
        // The detour through void* converts the FARPROC that GetProcAddress returns to the typed
        // entry pointer.
        send = (SendEntry)(void *)GetProcAddress(library, MAKEINTRESOURCEA(2));
        arm = (ArmEntry)(void *)GetProcAddress(library, MAKEINTRESOURCEA(4));
        disarm = (DisarmEntry)(void *)GetProcAddress(library, MAKEINTRESOURCEA(5));
        ASSERT_TRUE(send && arm && disarm);
    }

    void TearDown() override
    {
        // An unmodified text: notepad then closes without asking to save.
        if (edit)
            Clear();
        // The program is closed before the library is freed. FreeLibrary is skipped when loading
        // failed.
        process.Close(kBoundMs);
        if (library)
            FreeLibrary(library);
    }

    void StartRecorder() { Start(driver::ProgramFolder() + "\\keyrecorder.exe", "ZoltKeyRecorder"); }

    // The ASSERTs here only leave this helper, so tests call it inside ASSERT_NO_FATAL_FAILURE.
    // Every later step needs window and edit to be set.
    void Start(const std::string &exe, const char *className)
    {
        driver::StartOptions options;
        options.program = exe;
        ASSERT_TRUE(process.Start(options)) << process.Error();
        window = driver::WaitForWindow(process, className, kBoundMs);
        ASSERT_NE(nullptr, window);
        edit = FindWindowExA(window, nullptr, "Edit", nullptr);
        ASSERT_NE(nullptr, edit);
        ASSERT_NO_FATAL_FAILURE(Focus());
    }

    // SetForegroundWindow takes effect asynchronously: type only once the recorder's
    // edit control really holds the focus.
    void Focus() { ASSERT_TRUE(driver::FocusWindow(edit, kBoundMs)) << "the window never got the focus"; }

    void Clear()
    {
        SendMessageTimeoutW(edit, WM_SETTEXT, 0, (LPARAM)L"", SMTO_ABORTIFHUNG, kBoundMs, nullptr);
    }

    // Keys are processed after the call returns: wait for the expected text, then
    // report what arrived when it never came.
    void ExpectText(const std::wstring &expected, const char *keys)
    {
        bool arrived = driver::WaitUntil([&] { return EditText(edit) == expected; }, kBoundMs);
        EXPECT_TRUE(arrived) << "keys \"" << keys << "\" gave \"" << Narrow(EditText(edit)) << "\"";
    }

    void ExpectTitle(const char *title)
    {
        bool arrived = driver::WaitUntil([&] { return driver::WindowText(window) == title; }, kBoundMs);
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

// Each case starts from an empty, focused edit control. Expected results show that "{TAB 2}" and
// "{TAB3}" both repeat a key, that braces escape the special characters, and that "+(...)" shifts
// a whole group.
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
    ASSERT_NO_FATAL_FAILURE(Start(std::string(system) + "\\notepad.exe", "Notepad"));
    // "+world" shifts only the w, which gives "World".
    EXPECT_EQ(0, send("Hello{ENTER}+world{TAB}!"));
    ExpectText(L"Hello\r\nWorld\t!", "Hello{ENTER}+world{TAB}!");
}

TEST_F(SendKeysTest, AltKeysReachTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(StartRecorder());
    EXPECT_EQ(0, send("Hello"));
    ExpectText(L"Hello", "Hello");
    // The recorder shows the menu command it received in its title. Focus is taken again before
    // keys meant for the edit control, after the menu commands have run.
    EXPECT_EQ(0, send("%EA"));
    ExpectTitle("Key Recorder - Select All");
    EXPECT_EQ(0, send("%EC"));
    ExpectTitle("Key Recorder - Copy");
    ASSERT_NO_FATAL_FAILURE(Focus());
    EXPECT_EQ(0, send("{END}%EP"));
    ExpectText(L"HelloHello", "{END}%EP");
    ExpectTitle("Key Recorder - Paste");
    ASSERT_NO_FATAL_FAILURE(Focus());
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
    // 1025 characters is one too many and gives code 5.
    std::string tooLong(1025, 'x');
    EXPECT_EQ(5, send(tooLong.c_str()));
    // Keys arrive in order, so once "ok" is there anything typed before it would be too.
    EXPECT_EQ(0, send("ok"));
    ExpectText(L"ok", "ok");
}

TEST_F(SendKeysTest, ArmingAndDisarmingNeverFailAndSendsWorkEitherWay)
{
    ASSERT_NO_FATAL_FAILURE(StartRecorder());
    // Both calls return 0 whether or not the library is already in that state, and sending works
    // in each state.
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
