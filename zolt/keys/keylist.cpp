// The key selection dialog (700): one list of the public keys for five purposes.
#include <windowsx.h>

#include <cstdio>
#include <cstdlib>

#include "core/core.h"
#include "exchange/exchange.h"
#include "keys/keys.h"
#include "passphrase/passphrase.h"
#include "pgp/pgp.h"
#include "resources/resource.h"
#include "views/views.h"

// The key selection dialog, used for showing keys, choosing recipients, identifying the user's own
// key, setting default recipients and choosing a key for a window. ShowKeyList stores the mode in
// g_keys before the dialog opens, because OnInitDialog reads it from there. OnInitDialog fills the
// list from the public key cache and preselects entries in the two recipient modes. Typing in the
// search box selects the first entry that begins with the typed text. OK turns the selected lines
// into "0x" key ID text, refuses it if it is too long, stores it for SelectionText() and, for
// default recipients, also saves it as DistList.
KeysState g_keys;
ReplySenderState g_replySender;

// OnInitDialog reads these values only in SelectRecipients mode. It preselects only when the
// address is non-empty, so a name set without an address preselects nothing.
void SetReplySender(const std::string &address, const std::string &name)
{
    g_replySender.ReplySenderAddress = address;
    g_replySender.ReplySenderName = name;
}

namespace {

HWND List(HWND dialog)
{
    return GetDlgItem(dialog, IDC_KEYLIST_LIST);
}

// Index i of the result is list line i. The rule functions therefore return indexes that can go
// straight back to the list box. The `count > 0` guard keeps LB_ERR (-1) from becoming a huge
// reserve size.
std::vector<std::string> Entries(HWND list)
{
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    std::vector<std::string> entries;
    entries.reserve(count > 0 ? (size_t)count : 0);
    for (int i = 0; i < count; i++)
        entries.push_back(ListLine(list, i));
    return entries;
}

int SelectedCount(HWND list)
{
    return (int)SelectedListLines(list).size();
}

// afterChange chooses CountText's format, which has a blank after "Available:" once the selection
// has changed.
void ShowCount(HWND dialog, bool afterChange)
{
    HWND list = List(dialog);
    std::string text = CountText((int)SendMessageA(list, LB_GETCOUNT, 0, 0), SelectedCount(list), afterChange);
    SetDlgItemTextA(dialog, IDC_KEYLIST_COUNT, text.c_str());
}

// A list box takes its selection style only when it is made, so the modes that
// choose one key get a list made anew without the multiple-selection bits.
void MakeSingleChoiceList(HWND dialog)
{
    HWND old = List(dialog);
    RECT rect;
    GetWindowRect(old, &rect);
    // Converts both corners of the screen rectangle into dialog client coordinates, so the new
    // list takes the old one's place.
    MapWindowPoints(nullptr, dialog, (POINT *)&rect, 2);
    DWORD style = (DWORD)GetWindowLongA(old, GWL_STYLE) & ~(DWORD)(LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
    DWORD exStyle = (DWORD)GetWindowLongA(old, GWL_EXSTYLE);
    HFONT font = (HFONT)SendMessageA(old, WM_GETFONT, 0, 0);
    // The new list keeps the old control ID, so every later List(dialog) call finds it once the
    // old list is destroyed.
    HWND fresh = CreateWindowExA(exStyle, "LISTBOX", "", style, rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top, dialog, (HMENU)(INT_PTR)IDC_KEYLIST_LIST, g_app.instance,
                                 nullptr);
    // If creation fails, the old multiple-selection list stays in use.
    if (!fresh)
        return;
    SendMessageA(fresh, WM_SETFONT, (WPARAM)font, FALSE);
    // The new list is placed right after the old one in Z order, so it takes over the old one's
    // place in the tab order.
    SetWindowPos(fresh, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    DestroyWindow(old);
}

void SelectAll(HWND list, const std::vector<int> &lines)
{
    for (int line : lines)
        SelectListLine(list, line, true);
}

// The list must be swapped before it is filled, because the new list starts empty. If filling
// fails, the dialog ends with 0, the same result as a cancel.
BOOL OnInitDialog(HWND dialog, HWND, LPARAM)
{
    int mode = g_keys.KeyListMode;
    if (KeyListTakesOneKey(mode))
        MakeSingleChoiceList(dialog);
    if (!FillPublicKeyList(dialog)) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    CentreOnScreen(dialog);
    // -1 means no search hit yet, so the first edit in the search box always acts.
    g_keys.lastSearchHit = -1;
    SetWindowTextA(dialog, KeyListCaption(mode));
    HWND list = List(dialog);
    // Limits the search text to the compared width, which matches the buffer in OnSearchChanged.
    SendDlgItemMessageA(dialog, IDC_KEYLIST_SEARCH, EM_LIMITTEXT, EntryCompareRoom, 0);
    if (mode == SelectRecipients) {
        if (!g_replySender.ReplySenderAddress.empty())
            SelectAll(list, EntriesOfReplySender(Entries(list), g_replySender.ReplySenderAddress,
                                                 g_replySender.ReplySenderName));
        ShowCount(dialog, false);
    } else if (mode == SelectDefaultRecipients) {
        SelectAll(list, EntriesOfDistList(Entries(list), g_pgpSettings.DistList));
    }
    if (mode != SelectRecipients)
        ShowWindow(GetDlgItem(dialog, IDC_KEYLIST_COUNT), SW_HIDE);
    SetFocus(GetDlgItem(dialog, IDC_KEYLIST_SEARCH));
    // FALSE tells the dialog manager that focus was already set to the search box.
    return FALSE;
}

// Acts only when the hit changes, so typing more letters of the same entry keeps any extra
// selections the user made. Otherwise it clears every selection and selects only the hit. No hit
// (-1) leaves nothing selected.
void OnSearchChanged(HWND dialog)
{
    char text[EntryCompareRoom + 1] = "";
    GetDlgItemTextA(dialog, IDC_KEYLIST_SEARCH, text, sizeof text);
    HWND list = List(dialog);
    int hit = FirstEntryBeginningWith(Entries(list), text);
    if (hit == g_keys.lastSearchHit)
        return;
    g_keys.lastSearchHit = hit;
    for (int line : SelectedListLines(list))
        SelectListLine(list, line, false);
    if (hit >= 0) {
        SelectListLine(list, hit, true);
        SendMessageA(list, LB_SETCARETINDEX, (WPARAM)hit, FALSE);
    }
    // The list tells nothing of selections made for it; the count must still be true.
    if (g_keys.KeyListMode == SelectRecipients)
        ShowCount(dialog, true);
}

// More keys than one PGP run or the stored default list can carry are refused
// here, while the user can still choose fewer; none is ever dropped silently.
bool SelectionFits(HWND dialog, const std::string &selection)
{
    size_t room = 0;
    const char *what = nullptr;
    if (g_keys.KeyListMode == SelectRecipients) {
        const char *temp = getenv("TEMP");
        // An unset TEMP is passed as "", so no folder text is reserved. The comparison is against
        // selection.size(), which includes each key's trailing blank.
        room = RecipientRoom(temp ? temp : "");
        what = "Too many keys for one PGP run: it can take %d recipients here. Please choose fewer keys.";
    } else if (g_keys.KeyListMode == SelectDefaultRecipients) {
        room = DistListRoom;
        what = "Too many keys for the default recipients: the list holds %d keys. Please choose fewer keys.";
    }
    if (!what || selection.size() <= room)
        return true;
    char text[200];
    // Example: a room of 212 gives 212 / 11 = 19 keys in the message.
    snprintf(text, sizeof text, what, (int)KeysThatFit(room));
    MessageBoxA(dialog, text, "", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// SelectKeyForWindow needs exactly one line. Other modes accept none, which gives an empty
// selection text. Nothing is stored unless SelectionFits passes.
void OnOk(HWND dialog)
{
    HWND list = List(dialog);
    std::vector<int> chosen = SelectedListLines(list);
    if (g_keys.KeyListMode == SelectKeyForWindow && chosen.size() != 1) {
        MessageBoxA(dialog, "Exactly one choice please", "", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::vector<std::string> entries;
    for (int line : chosen)
        entries.push_back(ListLine(list, line));
    std::string selection = SelectionTextOf(entries);
    if (!SelectionFits(dialog, selection))
        return;
    g_keys.SelectionText = selection;
    if (g_keys.KeyListMode == SelectDefaultRecipients)
        SetDistList(selection);
    EndDialog(dialog, 1);
}

void OnCommand(HWND dialog, int id, HWND, UINT code)
{
    switch (id) {
    case IDOK:
        OnOk(dialog);
        break;
    // Cancel raises the cancelled flag, then ends the dialog with 0.
    case IDCANCEL:
        RaiseOperationCancelled();
        EndDialog(dialog, 0);
        break;
    case IDC_HELPBUTTON:
        RequestHelp(dialog, HELP_CONTEXT, (ULONG_PTR)g_main.HelpContext);
        break;
    case IDC_KEYLIST_SEARCH:
        if (code == EN_CHANGE)
            OnSearchChanged(dialog);
        break;
    case IDC_KEYLIST_LIST:
        if (code == LBN_SELCHANGE) {
            if (g_keys.KeyListMode == SelectRecipients)
                ShowCount(dialog, true);
            // Focus goes back to the search box after each click, so typing keeps searching.
            SetFocus(GetDlgItem(dialog, IDC_KEYLIST_SEARCH));
        } else if (code == LBN_DBLCLK) {
            // A double click runs every check that OK runs.
            OnOk(dialog);
        }
        break;
    }
}

}  // namespace

// The WM_INITDIALOG handler's value is passed through, so its FALSE keeps the focus set on the
// search box. Unhandled messages return FALSE for default processing.
INT_PTR CALLBACK FNKEYLISTWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return HANDLE_WM_INITDIALOG(window, wParam, lParam, OnInitDialog);
    case WM_COMMAND:
        HANDLE_WM_COMMAND(window, wParam, lParam, OnCommand);
        return TRUE;
    }
    return FALSE;
}

// Returns 0 when the empty-ring offer is declined or no view is made. Otherwise it returns the
// dialog's result: 1 after OK, 0 after a cancel or a failed fill.
int ShowKeyList(HWND owner, int mode)
{
    // An empty list would leave a new user without a clue; declining is a cancel.
    if (!OfferKeyForEmptyRing(owner)) {
        RaiseOperationCancelled();
        return 0;
    }
    g_keys.KeyListMode = mode;
    View *view = CreateView(owner, IDD_KEYLIST, FNKEYLISTWNDPROC, g_app.instance, mode);
    if (!view)
        return 0;
    return (int)OpenDialogView(view);
}

// Holds the last accepted selection until it is overwritten or cleared, as ListKeys does before it
// opens the list.
const std::string &SelectionText()
{
    return g_keys.SelectionText;
}
