// The small routines the whole program shares.
#include <windows.h>

#include <cstdio>
#include <string>

#include "shell/app.h"
#include "exchange/exchange.h"
#include "harness.h"

namespace {

// Byte statistics for one wipe pass. lowest starts at 256 and highest at -1, so the first byte
// read replaces both. An empty or unreadable file keeps {0, 256, -1}.
struct PassRecord {
    long size;
    int lowest, highest;
};
std::vector<PassRecord> g_passes;

// Installed as g_wipePassHook. The expectation checks that passes arrive numbered 1, 2, 3 and so
// on, with no gap or repeat.
void RecordPass(const char *path, int pass)
{
    FILE *file = fopen(path, "rb");
    PassRecord record = {0, 256, -1};
    if (file) {
        int c;
        while ((c = fgetc(file)) != EOF) {
            ++record.size;
            record.lowest = c < record.lowest ? c : record.lowest;
            record.highest = c > record.highest ? c : record.highest;
        }
        fclose(file);
    }
    EXPECT_EQ((int)g_passes.size() + 1, pass);
    g_passes.push_back(record);
}

// Writes size bytes of 'p' and returns the same content.
std::string MakeFile(const std::string &path, size_t size)
{
    FILE *file = fopen(path.c_str(), "wb");
    std::string content(size, 'p');
    fwrite(content.data(), 1, size, file);
    fclose(file);
    return content;
}

}  // namespace

using SharedRoutinesTest = MainWindowTest;

// The expected pattern is pass 1 all zero bytes, pass 2 all 0xFF, and passes 3 and 4 varying bytes
// no higher than 254. Each pass covers all 100000 bytes, and the file is gone afterwards.
TEST_F(SharedRoutinesTest, WipeFileOverwritesTheWholeFileFourTimesThenDeletesIt)
{
    std::string path = folder + "\\plain.txt";
    MakeFile(path, 100000);
    g_passes.clear();
    g_wipePassHook = RecordPass;
    WipeFile(path.c_str());
    g_wipePassHook = nullptr;
    ASSERT_EQ(g_passes.size(), 4u);
    for (const PassRecord &p : g_passes)
        EXPECT_EQ(p.size, 100000);
    EXPECT_EQ(g_passes[0].lowest, 0);
    EXPECT_EQ(g_passes[0].highest, 0);
    EXPECT_EQ(g_passes[1].lowest, 255);
    EXPECT_EQ(g_passes[1].highest, 255);
    for (int pass : {2, 3}) {
        EXPECT_LE(g_passes[pass].highest, 254);
        EXPECT_LT(g_passes[pass].lowest, g_passes[pass].highest) << "random bytes vary";
    }
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The watcher would answer a message box with IDOK. found staying false shows that no box
// appeared.
TEST_F(SharedRoutinesTest, WipeFileIsSilentAboutAMissingFile)
{
    BoxWatcher watcher(IDOK);
    WipeFile((folder + "\\never-there.txt").c_str());
    watcher.Stop();
    EXPECT_FALSE(watcher.Result().found);
}

// A file that cannot be opened for writing (here: held by another handle that
// shares nothing; a read-only attribute does not stop root under Wine).
TEST_F(SharedRoutinesTest, WipeFileReportsAFileItCannotOpenAndLeavesIt)
{
    std::string path = folder + "\\locked.txt";
    MakeFile(path, 10);
    // Share mode 0 keeps WipeFile from opening the file while holder is open. The box is read
    // before the handle is closed.
    HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    BoxWatcher watcher(IDOK);
    WipeFile(path.c_str());
    BoxInfo box = watcher.Result();
    CloseHandle(holder);
    ASSERT_TRUE(box.found);
    EXPECT_EQ(box.caption, path);
    EXPECT_FALSE(box.text.empty());
    EXPECT_EQ(box.icon, SystemIcon(IDI_HAND));
    EXPECT_EQ(GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES, true);
    DeleteFileA(path.c_str());
}

TEST_F(SharedRoutinesTest, FindWindowByTitleMatchesAnyPartOfATitle)
{
    HWND mail = CreateWindowA("STATIC", "Inbox - Mail Reader 3", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              g_app.instance, nullptr);
    // Matching takes any substring of the title, in the same letter case.
    EXPECT_EQ(FindWindowByTitle("Mail Reader"), mail);
    EXPECT_EQ(FindWindowByTitle("Inbox"), mail);
    EXPECT_EQ(FindWindowByTitle("Reader 3"), mail);
    EXPECT_EQ(FindWindowByTitle("mail reader"), nullptr) << "letter case matters";
    EXPECT_EQ(FindWindowByTitle("No such title anywhere 42"), nullptr);
    DestroyWindow(mail);
}

TEST_F(SharedRoutinesTest, LockMenusLeavesHelpEnabledAndUnlockEnablesAll)
{
    // The window-dressing switch hides the bar; an operation still locks it, so
    // that it is locked when the bar comes back.
    HMENU menu = GetMenu(window);
    ASSERT_EQ(menu, g_app.menuBar);
    // The check runs once with the bar shown and once with it hidden. Each lock must leave only
    // "&Help" enabled, and each unlock must enable every item.
    for (bool hidden : {false, true}) {
        SetMenu(window, hidden ? nullptr : menu);
        LockMenus(window);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[80] = "";
            GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
            bool enabled = !(GetMenuState(menu, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
            EXPECT_EQ(enabled, std::string(text) == "&Help") << text << (hidden ? " (bar hidden)" : "");
        }
        UnlockMenus(window);
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            EXPECT_FALSE(GetMenuState(menu, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) << hidden;
    }
    SetMenu(window, menu);
}

TEST_F(SharedRoutinesTest, CentreOnScreenKeepsTheSize)
{
    MoveWindow(window, 5, 5, 301, 77, FALSE);
    CentreOnScreen(window);
    RECT screen, rect;
    GetWindowRect(GetDesktopWindow(), &screen);
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.right - rect.left, 301);
    EXPECT_EQ(rect.bottom - rect.top, 77);
    // The window is centred on the desktop window's rectangle with integer division. A 1024-wide
    // screen gives left = (1024 - 301) / 2 = 361.
    EXPECT_EQ(rect.left, (screen.right - 301) / 2);
    EXPECT_EQ(rect.top, (screen.bottom - 77) / 2);
}

TEST_F(SharedRoutinesTest, OwnProgramWindowsAreRecognised)
{
    EXPECT_TRUE(IsOwnProgramWindow(window));
    HWND desktop = GetDesktopWindow();
    DWORD desktopProcess = 0;
    GetWindowThreadProcessId(desktop, &desktopProcess);
    // The desktop is checked only when it belongs to another process, since otherwise it could
    // count as this program's own window.
    if (desktopProcess != GetCurrentProcessId()) {
        EXPECT_FALSE(IsOwnProgramWindow(desktop));
    }
    EXPECT_FALSE(IsOwnProgramWindow(nullptr));
}
