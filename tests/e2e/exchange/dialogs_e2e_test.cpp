// Dialogs 1500 and 2000 as a user meets them: values in and out of "Keydefs" and
// "ClassInfo", a class added by pointing at the mail editor.
#include <gtest/gtest.h>

#include "driver.h"
#include "zolt_session.h"

using namespace driver;

namespace {

const DWORD kTimeout = 20000;

const UINT kSelectKeystrokes = 1026, kMemorize = 1027;

HWND WaitForDialog(const Process &zolt, const char *caption)
{
    return WaitForWindow(zolt, "#32770", kTimeout, [&](HWND w) { return WindowText(w) == caption; });
}

// The dialog is gone and ZOLT has done what follows its closing: a message sent
// now is answered only once ZOLT is back in its main loop.
bool Closed(HWND main, HWND dialog)
{
    if (!WaitUntil([&] { return !IsWindow(dialog); }, kTimeout))
        return false;
    DWORD_PTR done = 0;
    return SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, kTimeout, &done) != 0;
}

void Click(HWND dialog, int control) { SendMessageA(GetDlgItem(dialog, control), BM_CLICK, 0, 0); }
bool IsChecked(HWND dialog, int control)
{
    return SendMessageA(GetDlgItem(dialog, control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Asked by text: the list's lines are not readable from another process.
bool Holds(HWND list, const char *line)
{
    return SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)line) != LB_ERR;
}

// Chooses a line of the list as a click would: the dialog hears of the change.
void ChooseLine(HWND dialog, HWND list, int index)
{
    SendMessageA(list, LB_SETCURSEL, index, 0);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), (LPARAM)list);
}

using ConventionDialogs = ZoltSession;

} // namespace

TEST_F(ConventionDialogs, GlobalConventionsGoInAndOutOfKeydefs)
{
    folder.WriteIni("Keydefs", "CutKeys", "+{DEL}");
    PostCommand(kSelectKeystrokes);
    HWND dialog = WaitForDialog(zolt, "Cut/Paste conventions");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsChecked(dialog, 103));
    EXPECT_EQ(WindowText(GetDlgItem(dialog, 104)), "%EC");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, 105)), "+{DEL}");
    EXPECT_FALSE(IsChecked(dialog, 107));
    EXPECT_TRUE(IsChecked(dialog, 109));

    Click(dialog, 101);
    Click(dialog, 107);
    SendMessageA(GetDlgItem(dialog, 104), WM_SETTEXT, 0, (LPARAM) "^c");
    SendMessageA(GetDlgItem(dialog, 108), WM_SETTEXT, 0, (LPARAM) "^a");
    PressButton(dialog, IDOK);
    ASSERT_TRUE(Closed(main, dialog));
    const struct {
        const char *key, *value;
    } written[] = {{"cutpaste", "101"}, {"selall", "1"},     {"memorize", "1"}, {"CopyKeys", "^c"},
                   {"CutKeys", "+{DEL}"}, {"PasteKeys", "%EV"}, {"selkeys", "^a"}};
    for (const auto &w : written)
        EXPECT_EQ(folder.ReadIni("Keydefs", w.key, "(none)"), w.value) << w.key;

    // Cancel keeps them as they are.
    PostCommand(kSelectKeystrokes);
    dialog = WaitForDialog(zolt, "Cut/Paste conventions");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsChecked(dialog, 101));
    Click(dialog, 103);
    SendMessageA(GetDlgItem(dialog, 104), WM_SETTEXT, 0, (LPARAM) "x");
    PressButton(dialog, IDCANCEL);
    ASSERT_TRUE(Closed(main, dialog));
    EXPECT_EQ(folder.ReadIni("Keydefs", "cutpaste"), "101");
    EXPECT_EQ(folder.ReadIni("Keydefs", "CopyKeys"), "^c");
}

TEST_F(ConventionDialogs, AClassIsAddedByPointingOnceAndDeletingAllReseeds)
{
    Process mailer;
    HWND edit = StartMailer(mailer, "/keysonly", 20, 200);
    ASSERT_NE(edit, nullptr);
    RECT r = WindowRect(edit);
    POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};

    PostCommand(kMemorize);
    HWND dialog = WaitForDialog(zolt, "Store Keystrokes by Class");
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, 109);
    EXPECT_TRUE(Holds(list, "Edit"));   // seeded from memorize.ini at start-up

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        PressButton(dialog, 113);
        ASSERT_TRUE(WaitUntil([&] { return CaptureOf(dialog) == dialog; }, kTimeout));
        // Arriving from beside it: a move onto the spot where the pointer already is
        // would be no move at all.
        ASSERT_TRUE(MouseMove(at.x - 5, at.y) && MouseMove(at.x, at.y));
        EXPECT_TRUE(WaitUntil([&] { return WindowText(GetDlgItem(dialog, 110)) == "ZoltMailText"; }, kTimeout));
        ASSERT_TRUE(MouseClick(at.x, at.y));
        if (attempt == 0) {
            EXPECT_TRUE(WaitUntil([&] { return Holds(list, "ZoltMailText"); }, kTimeout));
            continue;
        }
        HWND box = WaitForMessageBox(zolt, kTimeout);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(ReadMessageBox(box).text, "That window type has already been memorized");
        PressButton(box, IDOK);
        ASSERT_TRUE(WaitForWindowGone(box, kTimeout));
    }
    EXPECT_EQ(WindowText(GetDlgItem(dialog, 110)), "");
    PressButton(dialog, IDOK);
    ASSERT_TRUE(Closed(main, dialog));
    EXPECT_EQ(folder.ReadIni("ClassInfo", "ZoltMailText"), "ZoltMailText,103,0,0,\"%EC\",\"%EX\",\"%EV\",\"%ES\"");
    EXPECT_EQ(folder.ReadIni("ClassInfo", "Edit"), "Edit,101,1,0,\"^c\",\"^x\",\"^v\",\"^a\"");

    // Every class deleted: the section is empty, and the reload seeds it again.
    PostCommand(kMemorize);
    dialog = WaitForDialog(zolt, "Store Keystrokes by Class");
    ASSERT_NE(dialog, nullptr);
    list = GetDlgItem(dialog, 109);
    for (int count; (count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0)) > 0;) {
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        PressButton(dialog, 114);
        ASSERT_TRUE(WaitUntil([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) < count; }, kTimeout));
    }
    PressButton(dialog, IDOK);
    ASSERT_TRUE(Closed(main, dialog));
    EXPECT_TRUE(WaitUntil([&] { return folder.ReadIni("ClassInfo", "Edit") != ""; }, kTimeout));
    EXPECT_EQ(folder.ReadIni("ClassInfo", "ZoltMailText"), "");
}

TEST_F(ConventionDialogs, AKeyStringThatCannotBeStoredIsRefused)
{
    const int kCopyKeys = 104;
    PostCommand(kMemorize);
    HWND dialog = WaitForDialog(zolt, "Store Keystrokes by Class");
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, 109);
    const std::string stored = folder.ReadIni("ClassInfo", "Edit");
    ASSERT_EQ(stored, "Edit,101,1,0,\"^c\",\"^x\",\"^v\",\"^a\"");
    int edit = (int)SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Edit");
    ASSERT_NE(edit, LB_ERR);
    ChooseLine(dialog, list, edit);
    ASSERT_TRUE(WaitUntil([&] { return WindowText(GetDlgItem(dialog, kCopyKeys)) == "^c"; }, kTimeout));

    // Refused at OK, and on the way to another class, where the record would
    // otherwise be kept in a form that no longer reads back.
    const struct {
        const char *keys;
        bool byOk;
    } attempts[] = {{"^{,}", true}, {"say \"hi\"", false}};
    for (const auto &a : attempts) {
        SCOPED_TRACE(a.keys);
        SendMessageA(GetDlgItem(dialog, kCopyKeys), WM_SETTEXT, 0, (LPARAM)a.keys);
        if (a.byOk)
            PressButton(dialog, IDOK);
        else
            ChooseLine(dialog, list, edit == 0 ? 1 : 0);
        HWND box = WaitForMessageBox(zolt, kTimeout);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(ReadMessageBox(box).text, "A key string cannot hold a comma or a double quote.");
        PressButton(box, IDOK);
        ASSERT_TRUE(WaitForWindowGone(box, kTimeout));
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(dialog) == GetDlgItem(dialog, kCopyKeys); }, kTimeout));
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_TRUE(WaitUntil([&] { return SendMessageA(list, LB_GETCURSEL, 0, 0) == edit; }, kTimeout));
        EXPECT_EQ(WindowText(GetDlgItem(dialog, kCopyKeys)), a.keys);
        EXPECT_EQ(folder.ReadIni("ClassInfo", "Edit"), stored);
    }
    PressButton(dialog, IDCANCEL);
    ASSERT_TRUE(Closed(main, dialog));
    EXPECT_EQ(folder.ReadIni("ClassInfo", "Edit"), stored);
}
