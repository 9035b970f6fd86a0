// The main window as a user meets it: the real zolt.exe, driven from outside.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <future>
#include <memory>

#include "driver.h"
#include "zolt_session.h"

using namespace driver;

namespace {

const DWORD kTimeout = 20000;
const UINT kCommandLooking = 1002;
const UINT kCommandDecrypt = 1001;
const UINT kCommandReadReply = 1004;
const UINT kCommandClearPass = 1013;
const UINT kCommandSysMenu = 1014;
const UINT kCommandExit = 1015;

class MainWindowEndToEnd : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        if (HasFatalFailure())
            return;
        SeedSettings(folder);
        main = Start(zolt, ZoltPath());
        ASSERT_NE(main, nullptr) << zolt.Error();
    }

    // Starts a program in the work folder and waits for its main window. A box on
    // the way (a library that is not built) is answered and noted.
    HWND Start(Process &process, const std::string &program, const std::string &arguments = "",
               const char *mainClass = "zolt")
    {
        StartOptions options = Options(folder, arguments);
        options.program = program;
        if (!process.Start(options))
            return nullptr;
        HWND found = nullptr;
        WaitUntil(
            [&] {
                for (HWND window : TopLevelWindows(process.Id())) {
                    if (ClassName(window) == mainClass) {
                        found = window;
                        return true;
                    }
                    if (IsMessageBox(window)) {
                        MessageBoxInfo box = ReadMessageBox(window, 0);
                        std::printf("on the way: %s / %s\n", box.caption.c_str(), box.text.c_str());
                        PressButton(window, IDOK);
                    }
                }
                return false;
            },
            kTimeout);
        return found;
    }

    // Windows besides the main window and the cover that lies over the screen
    // while the user points.
    std::vector<HWND> OtherWindows()
    {
        std::vector<HWND> others;
        for (HWND window : TopLevelWindows(zolt.Id()))
            if (window != main && ClassName(window) != "ZoltPointingCover")
                others.push_back(window);
        return others;
    }

    size_t CoverParts()
    {
        size_t parts = 0;
        for (HWND window : TopLevelWindows(zolt.Id()))
            parts += ClassName(window) == "ZoltPointingCover";
        return parts;
    }
};

int ViewerCount(HWND viewer)
{
    std::string title = WindowText(viewer);
    size_t blank = title.rfind(' ');
    return blank == std::string::npos ? -1 : std::atoi(title.c_str() + blank + 1);
}

bool PutOnClipboard(const char *text)
{
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::strcpy((char *)GlobalLock(memory), text);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
    return CloseClipboard() != 0;
}

}  // namespace

TEST_F(MainWindowEndToEnd, AModeCommandTakesTheCaptureAndASecondOneKeepsIt)
{
    EXPECT_EQ(CaptureOf(main), nullptr);
    DWORD_PTR done = 0;
    ASSERT_TRUE(SendMessageTimeoutA(main, WM_COMMAND, kCommandLooking, 0, SMTO_NORMAL, kTimeout, &done));
    EXPECT_EQ(CaptureOf(main), main);
    ASSERT_TRUE(SendMessageTimeoutA(main, WM_COMMAND, kCommandDecrypt, 0, SMTO_NORMAL, kTimeout, &done));
    EXPECT_EQ(CaptureOf(main), main);
    EXPECT_TRUE(OtherWindows().empty());
    EXPECT_EQ(CoverParts(), 2u) << "one cover, whatever the number of mode commands";
}

TEST_F(MainWindowEndToEnd, ShutdownDuringReadAndReplyAsksAndNoKeepsRunning)
{
    // Sent, not posted: the question must find the mode already entered.
    DWORD_PTR done = 0;
    ASSERT_TRUE(SendMessageTimeoutA(main, WM_COMMAND, kCommandReadReply, 0, SMTO_NORMAL, kTimeout, &done));
    auto answer = std::async(std::launch::async, [&] {
        DWORD_PTR result = 99;
        SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, kTimeout, &result);
        return result;
    });
    HWND box = WaitForMessageBox(zolt, kTimeout);
    ASSERT_NE(box, nullptr);
    MessageBoxInfo info = ReadMessageBox(box);
    EXPECT_EQ(info.caption, "OOPS!");
    EXPECT_EQ(info.text, "You have an outstanding message in ZOLT\nDo you really want to shut down Windows?");
    EXPECT_EQ(info.icon, Icon::None);
    EXPECT_EQ(info.buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_TRUE(PressButton(box, IDNO));
    EXPECT_EQ(answer.get(), 0u);
    EXPECT_TRUE(zolt.Running());
}

TEST_F(MainWindowEndToEnd, ShutdownWhileIdleIsAllowedWithoutAQuestion)
{
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, kTimeout, &result));
    EXPECT_NE(result, 0u);
    EXPECT_TRUE(OtherWindows().empty());
}

TEST_F(MainWindowEndToEnd, ClearPassphraseSaysSoWithoutCaption)
{
    PostMessageA(main, WM_COMMAND, kCommandClearPass, 0);
    HWND box = WaitForMessageBox(zolt, kTimeout);
    ASSERT_NE(box, nullptr);
    MessageBoxInfo info = ReadMessageBox(box);
    EXPECT_EQ(info.text, "Passphrase has been cleared");
    EXPECT_EQ(info.caption, "");
    EXPECT_EQ(info.icon, Icon::Exclamation);
    EXPECT_TRUE(PressButton(box, IDOK));
    EXPECT_TRUE(WaitForWindowGone(box, kTimeout));
}

// The editor's keys (Alt+I, Ctrl+S ...) reach the main window too: nothing comes
// up, and Alt+F4 afterwards closes the window at once. (The help keys open the
// help window: tests/e2e/help.)
TEST_F(MainWindowEndToEnd, EditorKeysShowNothing)
{
    ASSERT_TRUE(FocusWindow(main));
    EXPECT_TRUE(PressKey('I', {VK_MENU}));
    for (WORD key : {'S', 'P', 'Z', 'X', 'C', 'V', 'F', 'A'})
        EXPECT_TRUE(PressKey(key, {VK_CONTROL}));
    // The keys arrive in order but after SendInput returns: once the system menu
    // that Alt+Space opens is up, every key before it has had its effect.
    EXPECT_TRUE(PressKey(VK_SPACE, {VK_MENU}));
    HWND menu = WaitForWindow(zolt, "#32768", kTimeout);
    ASSERT_NE(menu, nullptr) << DescribeWindows(zolt.Id());
    std::vector<HWND> others = OtherWindows();
    EXPECT_TRUE(others.size() == 1 && others[0] == menu) << DescribeWindows(zolt.Id());
    EXPECT_TRUE(PressKey(VK_ESCAPE));
    EXPECT_TRUE(WaitForWindowGone(menu, kTimeout));
    EXPECT_TRUE(PressKey(VK_F4, {VK_MENU}));
    EXPECT_TRUE(zolt.WaitForExit(kTimeout));
}

// "S&ys Menu" types Alt+Space through the key sender: the system menu opens.
TEST_F(MainWindowEndToEnd, SysMenuCommandOpensTheSystemMenu)
{
    ASSERT_TRUE(FocusWindow(main));
    PostMessageA(main, WM_COMMAND, kCommandSysMenu, 0);
    HWND menu = WaitForWindow(zolt, "#32768", kTimeout);
    ASSERT_NE(menu, nullptr) << DescribeWindows(zolt.Id());
    EXPECT_TRUE(PressKey(VK_ESCAPE));
    EXPECT_TRUE(WaitForWindowGone(menu, kTimeout));
}

TEST_F(MainWindowEndToEnd, ClipboardViewersBeforeAndAfterKeepTheirChain)
{
    // This test's own viewers surround ZOLT: one joins before, one after.
    zolt.Close();
    Process before, after;
    std::string viewer = ProgramFolder() + "\\clipviewer.exe";
    HWND first = Start(before, viewer, "before", "ZoltClipViewer");
    ASSERT_NE(first, nullptr);
    main = Start(zolt, ZoltPath());
    ASSERT_NE(main, nullptr);
    HWND last = Start(after, viewer, "after", "ZoltClipViewer");
    ASSERT_NE(last, nullptr);

    int seenFirst = ViewerCount(first), seenLast = ViewerCount(last);
    ASSERT_TRUE(PutOnClipboard("while ZOLT runs"));
    EXPECT_TRUE(WaitUntil([&] { return ViewerCount(first) > seenFirst && ViewerCount(last) > seenLast; }, kTimeout))
        << WindowText(first) << " / " << WindowText(last);

    PostMessageA(main, WM_COMMAND, kCommandExit, 0);
    ASSERT_TRUE(zolt.WaitForExit(kTimeout));
    seenFirst = ViewerCount(first), seenLast = ViewerCount(last);
    ASSERT_TRUE(PutOnClipboard("after ZOLT"));
    EXPECT_TRUE(WaitUntil([&] { return ViewerCount(first) > seenFirst && ViewerCount(last) > seenLast; }, kTimeout))
        << WindowText(first) << " / " << WindowText(last);
    after.Close();
    before.Close();
}

namespace {

// The screen's resolution as Wine takes it at each program's start, put back to
// its default when the test ends.
struct ScreenResolution {
    explicit ScreenResolution(DWORD dpi)
    {
        HKEY key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) == ERROR_SUCCESS) {
            RegSetValueExA(key, "LogPixels", 0, REG_DWORD, (const BYTE *)&dpi, sizeof dpi);
            RegCloseKey(key);
        }
    }
    ~ScreenResolution() { RegDeleteKeyValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop", "LogPixels"); }
};

} // namespace

TEST_F(MainWindowEndToEnd, TheFirstWindowShowsEveryButtonWholeAndTheZones)
{
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        std::unique_ptr<ScreenResolution> resolution;
        if (dpi != 96) {
            zolt.Close();
            ASSERT_TRUE(WaitUntil([] { return FindWindowA("zolt", nullptr) == nullptr; }, kTimeout));
            folder.WriteIni("zolt", "Width", nullptr);   // a first start again
            folder.WriteIni("zolt", "Height", nullptr);
            resolution.reset(new ScreenResolution((DWORD)dpi));
            main = Start(zolt, ZoltPath());
            ASSERT_NE(main, nullptr);
        }
        RECT client;
        GetClientRect(main, &client);
        MapWindowPoints(main, nullptr, (POINT *)&client, 2);
        // The toolbar's font as ZOLT makes it, to measure the captions here.
        HFONT font = CreateFontA(-MulDiv(7, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_ROMAN, "MS Serif");
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        int buttons = 0;
        LONG lowest = client.top;
        for (HWND child : ChildWindows(main)) {
            if (ClassName(child) != "Button")
                continue;
            ++buttons;
            RECT r = WindowRect(child);
            std::string caption = WindowText(child);
            EXPECT_TRUE(r.left >= client.left && r.right <= client.right && r.top >= client.top &&
                        r.bottom <= client.bottom)
                << caption << " lies outside the client area";
            SIZE text = {};
            GetTextExtentPoint32A(dc, caption.c_str(), (int)caption.size(), &text);
            EXPECT_LE(text.cx + 2 * GetSystemMetrics(SM_CXEDGE), r.right - r.left) << caption << " is cut";
            lowest = std::max(lowest, r.bottom);
        }
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        DeleteObject(font);
        EXPECT_EQ(buttons, 19);
        // Two rows of zones, each with room for two lines of its text.
        EXPECT_GE(client.bottom - lowest, 2 * 2 * MulDiv(9, dpi, 72)) << "no room for the zones";
        EXPECT_NE(folder.ReadIni("zolt", "Width"), "") << "the size is remembered";
    }
}
