// Help as a user asks for it: Help -> Contents by keys, a dialog's Help button
// clicked, and what a user is told when the help file or the viewer is missing.
// The viewer's window belongs to zolt.exe; its caption names the page ZOLT asked
// for, which is what shows where the viewer cannot draw pages (Wine without its
// HTML engine).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver.h"

#include <commctrl.h>
#include "ringmaker.h"

using namespace driver;

namespace {

const DWORD kTimeout = 30000;
const UINT kCommandShowKeys = 1031;

class HelpEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ("", ZoltWindowLeftOpen()); }

    void TearDown() override
    {
        if (HasFailure() && zolt.Running())
            std::printf("windows of zolt.exe:\n%s", DescribeWindows(zolt.Id()).c_str());
        zolt.Close();
    }

    // ZOLT (the program given, or the one beside the tests) up to its main window.
    void Start(const std::string &program = std::string(), const Environment *environment = nullptr)
    {
        if (folder.ReadIni("zolt", "ExecPath").empty())
            folder.WriteIni("zolt", "ExecPath", "C:\\BIN\\PGP.EXE");   // no first-start setup
        StartOptions options;
        options.program = program;
        options.environment = environment ? *environment : folder.Env();
        options.workDir = folder.Path();
        ASSERT_TRUE(zolt.Start(options)) << zolt.Error();
        main = WaitForWindow(zolt, "zolt", kTimeout);
        ASSERT_NE(main, nullptr) << DescribeWindows(zolt.Id());
    }

    // Keys pressed on ZOLT's main window, as a user at the keyboard. Without a
    // window manager the X server gives keys to the window under the pointer, so
    // the pointer rests over the drop zones, where it does nothing.
    void Keys(const std::string &keys)
    {
        RECT r = WindowRect(main);
        ASSERT_TRUE(MouseMove((r.left + r.right) / 2, r.bottom - 8));
        ASSERT_TRUE(FocusWindow(main, kTimeout));
        ASSERT_TRUE(RealKeys(keys));
    }

    HWND HelpWindow(const std::string &caption)
    {
        return WaitForWindow(zolt, "HH Parent", kTimeout, [&](HWND w) { return WindowText(w) == caption; });
    }

    HWND Dialog(const char *caption)
    {
        return WaitForWindow(zolt, "#32770", kTimeout, [&](HWND w) { return WindowText(w) == caption; });
    }

    void ClickButton(HWND dialog, const char *text)
    {
        HWND button = FindButton(dialog, text);
        ASSERT_NE(button, nullptr) << text;
        RECT r = WindowRect(button);
        ASSERT_TRUE(MouseClick((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }

    WorkFolder folder;
    Process zolt;
    HWND main = nullptr;
};

// The viewer's contents tree, a descendant of its window.
HWND ContentsTree(HWND help)
{
    for (HWND child : ChildWindows(help))
        if (ClassName(child) == WC_TREEVIEWA)
            return child;
    return nullptr;
}

} // namespace

TEST_F(HelpEndToEnd, ContentsFromTheHelpMenuOpensTheFirstPageAndExitTakesTheWindowAlong)
{
    Start();
    Keys("alt+h");
    ASSERT_TRUE(RealKeys("c"));
    HWND help = HelpWindow("ZOLT Help - ZOLT at a glance");
    ASSERT_NE(help, nullptr) << DescribeWindows(zolt.Id());
    EXPECT_TRUE(IsWindowVisible(help));
    HWND tree = ContentsTree(help);
    ASSERT_NE(tree, nullptr) << "no contents beside the page";
    // The pages and their books, as zolt.hhc lists them.
    EXPECT_GT(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 30);

    // Shift+F1 asks for the page of what is under way: the main window's now.
    Keys("shift+F1");
    EXPECT_TRUE(WaitUntil([&] { return WindowText(help) == "ZOLT Help - The main window"; }, kTimeout))
        << WindowText(help);

    Keys("alt+s");
    ASSERT_TRUE(RealKeys("x"));
    DWORD code = 99;
    ASSERT_TRUE(zolt.WaitForExit(kTimeout, &code)) << DescribeWindows(zolt.Id());
    EXPECT_EQ(code, 0u);
}

TEST_F(HelpEndToEnd, TheSetupDialogsHelpButtonShowsItsPageWhichOutlivesTheDialog)
{
    Start();
    Keys("alt+o");
    ASSERT_TRUE(RealKeys("s"));
    HWND setup = Dialog("Setup for ZOLT");
    ASSERT_NE(setup, nullptr) << DescribeWindows(zolt.Id());
    ClickButton(setup, "Help");
    HWND help = HelpWindow("ZOLT Help - Setup");
    ASSERT_NE(help, nullptr) << DescribeWindows(zolt.Id());
    EXPECT_TRUE(IsWindowEnabled(help)) << "the page must be usable while the dialog is open";

    // The main window owns it: the page stays while the user finishes the dialog.
    ASSERT_TRUE(PressButton(setup, IDCANCEL));
    ASSERT_TRUE(WaitForWindowGone(setup, kTimeout));
    EXPECT_TRUE(IsWindow(help) && IsWindowVisible(help));
}

TEST_F(HelpEndToEnd, TheKeyListsHelpButtonShowsTheKeyListPage)
{
    std::string ring = folder.File("ring"), pgp = folder.File("pgp");
    ASSERT_TRUE(CreateDirectoryA(ring.c_str(), nullptr) && CreateDirectoryA(pgp.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\pgp.exe").c_str(), (pgp + "\\pgp.exe").c_str(), FALSE));
    std::vector<uint8_t> keys = ringmaker::MakeRing(3);
    ASSERT_TRUE(WriteFileBytes(ring + "\\pubring.pgp", std::string(keys.begin(), keys.end())));
    folder.WriteIni("zolt", "ExecPath", (pgp + "\\pgp.exe").c_str());
    Environment environment = folder.Env();
    environment.Set("PGPPATH", ring);
    Start(std::string(), &environment);

    PostMessageA(main, WM_COMMAND, kCommandShowKeys, 0);
    HWND list = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND window : TopLevelWindows(zolt.Id())) {
                // The work folder's long paths make the runner ask first.
                if (IsMessageBox(window) && WindowText(window) == "WARNING!")
                    PressButton(window, IDYES);
                if (WindowText(window) == "Key listing")
                    list = window;
            }
            return list != nullptr;
        },
        kTimeout))
        << DescribeWindows(zolt.Id());
    ClickButton(list, "Help");
    EXPECT_NE(HelpWindow("ZOLT Help - The key list"), nullptr) << DescribeWindows(zolt.Id());
}

// A copy of ZOLT without its help file beside it: F1 says where it looked.
TEST_F(HelpEndToEnd, WithoutItsHelpFileZoltSaysWhereItLooked)
{
    std::string copy = folder.File("bare");
    ASSERT_TRUE(CreateDirectoryA(copy.c_str(), nullptr));
    for (const char *name : {"zolt.exe", "bwcc.dll", "Winctl.dll", "sendkeys.dll"})
        ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\" + name).c_str(), (copy + "\\" + name).c_str(), FALSE)) << name;
    Start(copy + "\\zolt.exe");
    Keys("F1");
    HWND box = WaitForMessageBox(zolt, kTimeout);
    ASSERT_NE(box, nullptr) << DescribeWindows(zolt.Id());
    MessageBoxInfo info = ReadMessageBox(box);
    EXPECT_EQ(info.text, "Help cannot be shown: the help file zolt.chm is not in ZOLT's folder (" + copy +
                             "\\).\n\nInstall ZOLT again, or copy zolt.chm beside zolt.exe.");
    EXPECT_EQ(info.icon, Icon::Exclamation);
    PressButton(box, IDOK);
    ASSERT_TRUE(WaitForWindowGone(box, kTimeout));
    EXPECT_EQ(WaitForWindow(zolt, "HH Parent", 0), nullptr);
}

// Wine's per-program switch takes the viewer away from a copy of ZOLT under a
// name of its own; the help file lies beside that copy.
TEST_F(HelpEndToEnd, WithoutTheViewerZoltSaysItIsMissing)
{
    const char *program = "zoltnoviewer.exe";
    std::string key = std::string("Software\\Wine\\AppDefaults\\") + program + "\\DllOverrides";
    HKEY overrides = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &overrides, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(overrides, "hhctrl.ocx", 0, REG_SZ, (const BYTE *)"", 1);
    RegCloseKey(overrides);
    struct Removal {
        std::string key;
        ~Removal() { RegDeleteTreeA(HKEY_CURRENT_USER, key.substr(0, key.rfind('\\')).c_str()); }
    } removal{key};

    std::string copy = folder.File("noviewer");
    ASSERT_TRUE(CreateDirectoryA(copy.c_str(), nullptr));
    for (const char *name : {"zolt.chm", "bwcc.dll", "Winctl.dll", "sendkeys.dll"})
        ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\" + name).c_str(), (copy + "\\" + name).c_str(), FALSE)) << name;
    ASSERT_TRUE(CopyFileA(ZoltPath().c_str(), (copy + "\\" + program).c_str(), FALSE));
    Start(copy + "\\" + program);
    Keys("F1");
    HWND box = WaitForMessageBox(zolt, kTimeout);
    ASSERT_NE(box, nullptr) << DescribeWindows(zolt.Id());
    EXPECT_EQ(ReadMessageBox(box).text,
              "Help cannot be shown: the HTML Help viewer (hhctrl.ocx) is not installed on this system.");
    PressButton(box, IDOK);
    EXPECT_TRUE(WaitForWindowGone(box, kTimeout));
}
