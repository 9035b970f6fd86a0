// The editor window (dialog 900) opened in this process for a new message, driven
// from a second thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <shellapi.h>
#include <shlobj.h>
#include <string>
#include <thread>

#include "core/core.h"
#include "driver.h"
#include "passphrase/passphrase.h"
#include "resource.h"
#include "windows/output_windows.h"

namespace {

// Upper bound, in milliseconds, on every wait for a window or a state change in these tests.
const DWORD kBoundMs = 30000;

// State passed between WaitForWindowOf and the Look callback through the LPARAM: the thread and
// predicate go in, and the first match comes out.
struct Search {
    DWORD thread;
    std::function<bool(HWND)> wanted;
    HWND found = nullptr;
};

BOOL CALLBACK Look(HWND window, LPARAM data)
{
    Search *search = (Search *)data;
    // Hidden windows are skipped, so a dialog that exists but is not yet shown is not matched.
    if (IsWindowVisible(window) && search->wanted(window)) {
        search->found = window;
        // Returning FALSE stops EnumThreadWindows at the first match.
        return FALSE;
    }
    return TRUE;
}

HWND WaitForWindowOf(DWORD thread, const std::function<bool(HWND)> &wanted)
{
    Search search{thread, wanted};
    driver::WaitUntil([&] {
        // Reset on each poll, so a window matched on an earlier pass is not reported once it is
        // gone.
        search.found = nullptr;
        EnumThreadWindows(thread, Look, (LPARAM)&search);
        return search.found != nullptr;
    }, kBoundMs);
    // Null when the bound ran out with no match; callers assert on it.
    return search.found;
}

HWND WaitForCaption(DWORD thread, const std::string &caption)
{
    return WaitForWindowOf(thread, [&](HWND w) { return driver::WindowText(w) == caption; });
}

// Posted rather than sent, so the actor thread does not block while the dialog's thread handles
// the command.
void Command(HWND window, int id) { PostMessageA(window, WM_COMMAND, id, 0); }

// What the File Manager hands over when a file is dropped.
HDROP DropOf(const std::string &path)
{
    // GHND zero-fills the block, so the two bytes after the path are the name's terminating nul
    // and the nul ending the list. fWide stays zero, so the name is read as ANSI.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + path.size() + 2);
    DROPFILES *drop = (DROPFILES *)GlobalLock(memory);
    // pFiles is the offset from the block's start to the name list, which begins right after the
    // header.
    drop->pFiles = sizeof(DROPFILES);
    memcpy((char *)(drop + 1), path.c_str(), path.size());
    GlobalUnlock(memory);
    // The block is not freed here; it goes to the window with WM_DROPFILES.
    return (HDROP)memory;
}

std::string MenuText(HWND window, int id)
{
    char text[64] = "";
    // If the item is missing, the buffer stays empty and the caller's comparison fails. Captions
    // longer than 63 characters are cut short.
    GetMenuStringA(GetMenu(window), id, text, sizeof text, MF_BYCOMMAND);
    return text;
}

class ProcessWindow : public ::testing::Test {
protected:
    driver::WorkFolder work;
    HWND owner = nullptr;

    void SetUp() override
    {
        // Set before ShowProcessWindow runs: the settings file lies in the work folder, and
        // AskPass is set to "FALSE".
        g_app.instance = GetModuleHandleA(nullptr);
        g_settings.SettingsPath = work.IniPath();
        g_passphraseSettings.AskPass = "FALSE";
        // An invisible popup serves as owner and as g_app.mainWindow; TearDown destroys it.
        owner = CreateWindowA("STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        g_app.mainWindow = owner;
    }
    void TearDown() override { DestroyWindow(owner); }

    // A new message's editor; `act` runs on its own thread and must close it.
    void OpenNewMessage(const std::function<void(HWND window, HWND editor)> &act)
    {
        SetOperationMode(ModeNewMessage);
        DWORD me = GetCurrentThreadId();
        std::thread actor([&] {
            HWND window = WaitForCaption(me, "Enter your changes and click on OK");
            // A failing ASSERT_NE only leaves the lambda, so act never runs and ShowProcessWindow
            // is left waiting.
            ASSERT_NE(nullptr, window);
            act(window, GetDlgItem(window, IDC_PROC_EDIT));
        });
        // Returns only once the editor is closed, which is why act must close it; the join comes
        // after.
        ShowProcessWindow(owner);
        actor.join();
        // Closing the editor must leave the operation mode idle again.
        EXPECT_EQ(ModeIdle, g_main.OperationMode);
    }
};

} // namespace

TEST_F(ProcessWindow, ADroppedFileGoesInAtTheCaretAndOnTopSwitches)
{
    std::string path = work.File("dropped.txt");
    driver::WriteFileBytes(path, "second line\r\n");
    std::string text, onTopText, backText, status;
    bool topmost = false;
    OpenNewMessage([&](HWND window, HWND editor) {
        status = g_main.StatusText;
        SetWindowTextA(editor, "first\r\n");
        // The caret goes to offset 7, right after "first\r\n" (five letters plus CR LF), so the
        // dropped text lands at the end.
        SendMessageA(editor, EM_SETSEL, 7, 7);
        PostMessageA(window, WM_DROPFILES, (WPARAM)DropOf(path), 0);
        // The drop was posted, so the test waits for the text to grow past its 7 characters.
        driver::WaitUntil([&] { return GetWindowTextLengthA(editor) > 7; }, kBoundMs);
        text = driver::WindowText(editor);

        Command(window, IDM_ED_ONTOP);
        // The menu caption shows the current state; it is awaited because the command was posted.
        driver::WaitUntil([&] { return MenuText(window, IDM_ED_ONTOP) == "Make NOT OnTop"; }, kBoundMs);
        onTopText = MenuText(window, IDM_ED_ONTOP);
        topmost = (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        Command(window, IDM_ED_ONTOP);
        driver::WaitUntil([&] { return MenuText(window, IDM_ED_ONTOP) == "Move OnTop"; }, kBoundMs);
        backText = MenuText(window, IDM_ED_ONTOP);

        // Marks the text unchanged before Cancel is posted.
        SendMessageA(editor, EM_SETMODIFY, FALSE, 0);
        Command(window, IDCANCEL);
    });
    EXPECT_EQ("first\r\nsecond line\r\n", text);
    EXPECT_EQ("Creating a new message (CAPTURE MODE)", status) << "a new message is no reply";
    EXPECT_EQ("Make NOT OnTop", onTopText);
    EXPECT_TRUE(topmost);
    EXPECT_EQ("Move OnTop", backText);
}

TEST_F(ProcessWindow, TheFontComesFromTheSettingsFileAndTheFontDialogWritesItBack)
{
    // As the 16-bit program wrote it: 13-pixel bold italic, the face name in the
    // record beyond the 78 characters read, and again in ProcFontName.
    work.WriteIni("zolt", "ProcFont", "\"243 255 0 0 0 0 0 0 188 2 1 0 0 0 3 2 1 34 84 97 104 111 109 97 0 0 0 0 0 0 "
                                      "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \"");
    work.WriteIni("zolt", "ProcFontName", "Tahoma");
    LOGFONTA opened = {};
    OpenNewMessage([&](HWND window, HWND editor) {
        GetObjectA((HFONT)SendMessageA(editor, WM_GETFONT, 0, 0), sizeof opened, &opened);
        Command(window, IDM_ED_FONT);
        // The font dialog is found on the editor's thread as a visible standard dialog ("#32770")
        // with an OK button, other than the editor itself.
        HWND dialog = WaitForWindowOf(GetWindowThreadProcessId(window, nullptr), [&](HWND w) {
            return w != window && GetDlgItem(w, IDOK) && driver::ClassName(w) == "#32770";
        });
        ASSERT_NE(nullptr, dialog);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        // Waits for the font dialog to go before cancelling the editor, so the settings are
        // written before the checks below.
        driver::WaitUntil([&] { return !IsWindow(dialog); }, kBoundMs);
        Command(window, IDCANCEL);
    });
    // A negative lfHeight is a character height in pixels, so -13 is the 13-pixel font; a weight
    // of 700 is bold.
    EXPECT_EQ(-13, opened.lfHeight);
    EXPECT_EQ(700, opened.lfWeight);
    EXPECT_EQ(1, opened.lfItalic);
    EXPECT_STREQ("Tahoma", opened.lfFaceName);

    // Whatever the dialog chose is written in the record's layout, with quotes
    // (the profile calls take them off a quoted value; the file keeps them).
    std::string procFont = work.ReadIni("zolt", "ProcFont");
    std::string file = driver::ReadFileBytes(work.IniPath());
    EXPECT_NE(std::string::npos, file.find("ProcFont=\"")) << file;
    // Counting blanks checks the record's field layout rather than its values, which depend on the
    // dialog's choice.
    EXPECT_EQ(50, (int)std::count(procFont.begin(), procFont.end(), ' ')) << procFont;
    EXPECT_FALSE(work.ReadIni("zolt", "ProcFontName").empty());
    // The text color is written back too, as "0".
    EXPECT_EQ("0", work.ReadIni("zolt", "ProcTextColor"));
}
