// The dialog layer: bound fields, modal and modeless runs, the failure box,
// docking, the popup and list helpers.
#include <windows.h>

#include <cstring>
#include <functional>

#include "shell/app.h"
#include "core/core.h"
#include "harness.h"
#include "testdialogs.h"
#include "views/views.h"

namespace {

// The test's dialog procedure runs `g_onOpen` once the dialog is up, so that a test
// can act as the user inside a modal run.
std::function<void(HWND)> g_onOpen;
// Records the `lParam` of WM_INITDIALOG, so a test can check that the value given to `CreateView`
// (42 below) reached the dialog.
LPARAM g_purposeSeen = 0;
// While true, the procedure swallows OK without ending the dialog, like a dialog that refuses its
// input.
bool g_refuseOk = false;
// Posted at WM_INITDIALOG and handled only after initialization has returned, from inside the
// dialog's own message loop. So `g_onOpen` sees the dialog as the user would and can end a modal
// run.
const UINT kOpened = WM_APP + 1;

// OK ends the dialog with 7 and Cancel with 0, so a test can tell the dialog's own result apart
// from other values `OpenDialogView` might return.
INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        g_purposeSeen = lParam;
        PostMessageA(dialog, kOpened, 0, 0);
        return TRUE;
    case kOpened:
        if (g_onOpen)
            g_onOpen(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && g_refuseOk)
            return TRUE;
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam) == IDOK ? 7 : 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Sends WM_COMMAND the way a clicked button would. `SendMessageA` is synchronous, so the dialog
// has handled the click before `Click` returns.
void Click(HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id)); }

}  // namespace

using ViewsTest = MainWindowTest;

// Values go into the controls when the dialog opens: the edit gets the text and a limit of 10 from
// `BindEdit`. They come back on OK. The third radio button gives 2, and choosing the first one in
// the dialog brings back 0.
TEST_F(ViewsTest, BoundValuesGoInAtOpeningAndComeBackOnOk)
{
    std::string name = "Alice";
    int check = 1, radio = 2;
    std::string seenText;
    int seenCheck = -1, seenRadio = -1;
    LRESULT limit = 0;
    g_onOpen = [&](HWND d) {
        char text[64] = "";
        GetDlgItemTextA(d, IDC_TEST_EDIT, text, sizeof text);
        seenText = text;
        seenCheck = IsDlgButtonChecked(d, IDC_TEST_CHECK);
        seenRadio = IsDlgButtonChecked(d, IDC_TEST_RADIO3);
        limit = SendDlgItemMessageA(d, IDC_TEST_EDIT, EM_GETLIMITTEXT, 0, 0);
        SetDlgItemTextA(d, IDC_TEST_EDIT, "Bob");
        CheckDlgButton(d, IDC_TEST_CHECK, BST_UNCHECKED);
        CheckRadioButton(d, IDC_TEST_RADIO1, IDC_TEST_RADIO3, IDC_TEST_RADIO1);
        Click(d, IDOK);
    };
    View *view = CreateView(window, IDD_TEST_FIELDS, TestDialogProc, g_app.instance, 42);
    ASSERT_NE(view, nullptr);
    BindEdit(view, IDC_TEST_EDIT, &name, 10);
    BindCheck(view, IDC_TEST_CHECK, &check);
    BindRadio(view, IDC_TEST_RADIO1, IDC_TEST_RADIO3, &radio);
    EXPECT_EQ(OpenDialogView(view), 7);
    EXPECT_EQ(g_purposeSeen, 42);
    EXPECT_EQ(seenText, "Alice");
    EXPECT_EQ(seenCheck, BST_CHECKED);
    EXPECT_EQ(seenRadio, BST_CHECKED);
    EXPECT_EQ(limit, 10);
    EXPECT_EQ(name, "Bob");
    EXPECT_EQ(check, 0);
    EXPECT_EQ(radio, 0);
}

// The edit and check are changed, then Cancel is pressed. Both bound values must keep their old
// contents, also when a refused OK came before the Cancel.
TEST_F(ViewsTest, CancelLeavesTheBoundValuesAlone)
{
    // Also after an OK that the dialog refused, as a passphrase mismatch is.
    for (bool refusedOkFirst : {false, true}) {
        std::string name = "Alice";
        int check = 1;
        g_onOpen = [refusedOkFirst](HWND d) {
            SetDlgItemTextA(d, IDC_TEST_EDIT, "Mallory");
            CheckDlgButton(d, IDC_TEST_CHECK, BST_UNCHECKED);
            if (refusedOkFirst) {
                g_refuseOk = true;
                Click(d, IDOK);
                // Cleared at once so that the following Cancel, and later tests' OK presses, end
                // the dialog normally.
                g_refuseOk = false;
            }
            Click(d, IDCANCEL);
        };
        View *view = CreateView(window, IDD_TEST_FIELDS, TestDialogProc, g_app.instance);
        BindEdit(view, IDC_TEST_EDIT, &name, 10);
        BindCheck(view, IDC_TEST_CHECK, &check);
        EXPECT_EQ(OpenDialogView(view), 0);
        EXPECT_EQ(name, "Alice") << refusedOkFirst;
        EXPECT_EQ(check, 1) << refusedOkFirst;
    }
}

// "1a2-3 x4" is typed one character at a time through WM_CHAR. With "0123456789" as the allowed
// set, only the digits reach the bound string: "1234".
TEST_F(ViewsTest, AnEditFieldTakesOnlyItsAllowedCharacters)
{
    std::string number;
    g_onOpen = [](HWND d) {
        HWND edit = GetDlgItem(d, IDC_TEST_EDIT);
        for (char c : std::string("1a2-3 x4"))
            SendMessageA(edit, WM_CHAR, (WPARAM)(unsigned char)c, 0);
        Click(d, IDOK);
    };
    View *view = CreateView(window, IDD_TEST_FIELDS, TestDialogProc, g_app.instance);
    BindEdit(view, IDC_TEST_EDIT, &number, 8, "0123456789");
    OpenDialogView(view);
    EXPECT_EQ(number, "1234");
}

// Template 31999 is not among the resources. `CreateView` returns null, and opening a null view
// returns 0 without a message box.
TEST_F(ViewsTest, AMissingTemplateGivesNoViewAndNoBox)
{
    BoxWatcher watcher(IDOK);
    EXPECT_EQ(CreateView(window, 31999, TestDialogProc, g_app.instance), nullptr);
    EXPECT_EQ(OpenDialogView(nullptr), 0);
    watcher.Stop();
    EXPECT_FALSE(watcher.Result().found);
}

// The view is created but cannot be shown. `OpenDialogView` returns 0 after a "System Error" box
// with the hand icon.
TEST_F(ViewsTest, AViewThatCannotBeShownSaysSo)
{
    View *view = CreateView(window, IDD_TEST_BROKEN, TestDialogProc, g_app.instance);
    ASSERT_NE(view, nullptr);
    BoxWatcher watcher(IDOK);
    EXPECT_EQ(OpenDialogView(view), 0);
    BoxInfo box = watcher.Result();
    ASSERT_TRUE(box.found);
    EXPECT_EQ(box.text, "Unable to display view");
    EXPECT_EQ(box.caption, "System Error");
    EXPECT_EQ(box.icon, SystemIcon(IDI_HAND));
}

// The modeless run returns 1 at once. The dialog is then found by the dialog class "#32770" and
// its title, and the test destroys it itself because it stays open.
TEST_F(ViewsTest, ModelessViewsReturnAtOnceAndLiveOn)
{
    g_onOpen = nullptr;
    View *view = CreateView(window, IDD_TEST_FIELDS, TestDialogProc, g_app.instance);
    EXPECT_EQ(OpenModelessDialogView(view), 1);
    HWND dialog = FindWindowA("#32770", "Fields");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    DestroyWindow(dialog);
}

// The docked view is a child of the main window. After the main window is resized, the view starts
// at the client's top-left corner and reaches its right edge. Undocking destroys it and sets the
// docked height back to 0.
TEST_F(ViewsTest, ADockedViewSpansTheTopAndFollowsResizes)
{
    HWND bar = DockView(window, IDD_TEST_BAR, TestDialogProc, g_app.instance);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetParent(bar), window);
    EXPECT_TRUE(GetWindowLongA(bar, GWL_STYLE) & WS_CHILD);
    EXPECT_GT(DockedViewHeight(window), 0);
    MoveWindow(window, 0, 0, 500, 120, TRUE);  // the main window refits its docked view
    RECT client, rect;
    GetClientRect(window, &client);
    GetWindowRect(bar, &rect);
    // A null source means screen coordinates; the RECT is read as its two corner points.
    MapWindowPoints(nullptr, window, (POINT *)&rect, 2);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, client.right);
    UndockView(window);
    EXPECT_FALSE(IsWindow(bar));
    EXPECT_EQ(DockedViewHeight(window), 0);
}

TEST_F(ViewsTest, PopupShowsItsTextWithoutTakingTheFocus)
{
    SetFocus(window);
    // 40 and 50 are screen coordinates, compared below against the popup's window rectangle.
    HWND popup = ShowPopup(window, "Searching...", nullptr, 40, 50);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(IsWindowVisible(popup));
    char text[32] = "";
    GetWindowTextA(popup, text, sizeof text);
    EXPECT_STREQ(text, "Searching...");
    RECT rect;
    GetWindowRect(popup, &rect);
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 50);
    EXPECT_NE(GetFocus(), popup);
    RemovePopup(popup);
    EXPECT_FALSE(IsWindow(popup));
}

TEST_F(ViewsTest, ListLinesSortAndSelectMany)
{
    std::vector<int> selected;
    std::vector<std::string> lines;
    g_onOpen = [&](HWND d) {
        HWND list = GetDlgItem(d, IDC_TEST_LIST);
        SetListTabStops(list, {40});
        for (const char *line : {"Carol\t0x3", "Alice\t0x1", "Bob\t0x2"})
            AddListLine(list, line);
        for (int i = 0; i < 3; ++i)
            lines.push_back(ListLine(list, i));
        SelectListLine(list, 0, true);
        SelectListLine(list, 2, true);
        selected = SelectedListLines(list);
        Click(d, IDCANCEL);
    };
    OpenDialogView(CreateView(window, IDD_TEST_FIELDS, TestDialogProc, g_app.instance));
    EXPECT_EQ(lines, (std::vector<std::string>{"Alice\t0x1", "Bob\t0x2", "Carol\t0x3"}));
    EXPECT_EQ(selected, (std::vector<int>{0, 2}));
}
