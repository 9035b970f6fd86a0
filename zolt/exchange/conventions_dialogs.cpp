// Dialog 1500 "Cut/Paste conventions" (section "Keydefs") and dialog 2000 "Store
// Keystrokes by Class" (section "ClassInfo").
#include "core/core.h"
#include "exchange/exchange.h"
#include "resources/resource.h"
#include "views/views.h"

#include <string>
#include <vector>

namespace {

// The same room as the readers in the conventions code, so that the dialog loads whole records and
// whole lists.
constexpr size_t kRecordRoom = 1024;
constexpr size_t kListRoom = 64 * 1024;
// Identifies the timer that removes the search hint popup after three seconds.
constexpr UINT_PTR kHintTimer = 123;
// Posted by Add: the search starts once the button has let go of the mouse.
constexpr UINT WM_STARTSEARCH = WM_APP + 0x51;

std::string ControlText(HWND dialog, int control)
{
    HWND edit = GetDlgItem(dialog, control);
    int length = GetWindowTextLengthA(edit);
    // The extra byte holds the terminator that GetWindowTextA writes, and the resize drops it; an
    // empty control gives an empty string.
    std::string text(length + 1, '\0');
    GetWindowTextA(edit, &text[0], length + 1);
    text.resize(length);
    return text;
}

bool Checked(HWND dialog, int control) { return IsDlgButtonChecked(dialog, control) == BST_CHECKED; }

// The method shown by three radio buttons numbered as the methods; -1 for none.
int ShownMethod(HWND dialog, int first)
{
    for (int i = 0; i < 3; ++i)
        if (Checked(dialog, first + i))
            return MethodMessages + i;
    return -1;
}

void ShowMethod(HWND dialog, int first, int method)
{
    for (int i = 0; i < 3; ++i)
        CheckDlgButton(dialog, first + i, method == MethodMessages + i ? BST_CHECKED : BST_UNCHECKED);
}

void LimitKeyFields(HWND dialog, const int (&fields)[4])
{
    for (int field : fields)
        SendDlgItemMessageA(dialog, field, EM_LIMITTEXT, 40, 0);
}

// ---------------------------------------------------------------- dialog 1500

void WriteGlobalConventions(const Conventions &c)
{
    WriteSettingInt("Keydefs", "cutpaste", c.method);
    WriteSettingInt("Keydefs", "selall", c.selectAll ? 1 : 0);
    WriteSettingInt("Keydefs", "memorize", c.memorize ? 1 : 0);
    WriteSetting("Keydefs", "CopyKeys", c.copyKeys.c_str());
    WriteSetting("Keydefs", "CutKeys", c.cutKeys.c_str());
    WriteSetting("Keydefs", "PasteKeys", c.pasteKeys.c_str());
    WriteSetting("Keydefs", "selkeys", c.selectAllKeys.c_str());
}

void OnKeysInit(HWND dialog)
{
    // EditGlobalConventions loads these values just before the dialog opens.
    const Conventions &c = g_conventions.CutPasteConventions;
    CentreOnScreen(dialog);
    LimitKeyFields(dialog, {IDC_KEYS_COPY, IDC_KEYS_CUT, IDC_KEYS_PASTE, IDC_KEYS_SELKEYS});
    ShowMethod(dialog, IDC_KEYS_MESSAGES, c.method);
    SetDlgItemTextA(dialog, IDC_KEYS_COPY, c.copyKeys.c_str());
    SetDlgItemTextA(dialog, IDC_KEYS_CUT, c.cutKeys.c_str());
    SetDlgItemTextA(dialog, IDC_KEYS_PASTE, c.pasteKeys.c_str());
    SetDlgItemTextA(dialog, IDC_KEYS_SELKEYS, c.selectAllKeys.c_str());
    CheckDlgButton(dialog, IDC_KEYS_SELECTALL, c.selectAll ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_KEYS_MEMORIZE, c.memorize ? BST_CHECKED : BST_UNCHECKED);
}

void OnKeysOk(HWND dialog)
{
    Conventions &c = g_conventions.CutPasteConventions;
    int method = ShownMethod(dialog, IDC_KEYS_MESSAGES);
    // With no button checked ShownMethod gives -1 and the method stays as it was.
    if (method > 0)
        c.method = method;
    c.copyKeys = ControlText(dialog, IDC_KEYS_COPY);
    c.cutKeys = ControlText(dialog, IDC_KEYS_CUT);
    c.pasteKeys = ControlText(dialog, IDC_KEYS_PASTE);
    c.selectAllKeys = ControlText(dialog, IDC_KEYS_SELKEYS);
    c.selectAll = Checked(dialog, IDC_KEYS_SELECTALL);
    c.memorize = Checked(dialog, IDC_KEYS_MEMORIZE);
    // 1 marks OK; Cancel ends the dialog with 0 and leaves g_conventions untouched.
    EndDialog(dialog, 1);
}

} // namespace

INT_PTR CALLBACK FNKEYSWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        OnKeysInit(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: OnKeysOk(dialog); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_HELPBUTTON: RequestHelp(dialog, HELP_CONTEXT, 28); return TRUE;
        default: return FALSE;
        }
    default:
        return FALSE;
    }
}

int EditGlobalConventions(HWND owner)
{
    LoadGlobalConventions();
    INT_PTR result = OpenDialogView(CreateView(owner, IDD_KEYS, FNKEYSWNDPROC, g_app.instance));
    // The conventions are written back after either button, so after Cancel the values loaded
    // before the dialog opened go back unchanged.
    WriteGlobalConventions(g_conventions.CutPasteConventions);
    // The route follows the method just saved.
    g_conventions.ClipboardRoute = ClipboardRouteFor(g_conventions.CutPasteConventions.method);
    return (int)result;
}

// ---------------------------------------------------------------- dialog 2000

namespace {

// One open dialog 2000: each list item carries its own copy of its record.
struct ClassDialog {
    // Freed only in OnClassDestroy: deleting a list item leaves its string here until the dialog
    // goes.
    std::vector<std::string *> records;     // owned; list items point at them
    // While this is -1, WriteBackCurrent has nothing to store.
    int current = -1;                       // list index of the item shown, -1 none
    // Set from OnAdd until EndSearch; while it is set, mouse messages drive the search.
    bool searching = false;
    HWND hint = nullptr;
    HFONT hintFont = nullptr;
};

// Null before WM_INITDIALOG has run and after OnClassDestroy.
ClassDialog *DialogState(HWND dialog) { return (ClassDialog *)GetWindowLongPtrA(dialog, DWLP_USER); }
HWND ClassList(HWND dialog) { return GetDlgItem(dialog, IDC_CLASS_LIST); }

std::string *ItemRecord(HWND dialog, int index)
{
    LRESULT data = SendMessageA(ClassList(dialog), LB_GETITEMDATA, index, 0);
    // An index with no item gives LB_ERR and so a null record.
    return data == LB_ERR ? nullptr : (std::string *)data;
}

int AddItem(HWND dialog, const std::string &name, const std::string &record)
{
    ClassDialog *state = DialogState(dialog);
    int index = AddListLine(ClassList(dialog), name.c_str());
    // When the list refuses the line, no record is allocated.
    if (index < 0)
        return -1;
    // The item data holds this heap copy; ownership stays with records.
    auto *copy = new std::string(record);
    state->records.push_back(copy);
    SendMessageA(ClassList(dialog), LB_SETITEMDATA, index, (LPARAM)copy);
    return index;
}

void ClearFields(HWND dialog)
{
    for (int field : {IDC_CLASS_COPY, IDC_CLASS_CUT, IDC_CLASS_PASTE, IDC_CLASS_SELKEYS, IDC_CLASS_NAME})
        SetDlgItemTextA(dialog, field, "");
    ShowMethod(dialog, IDC_CLASS_MESSAGES, -1);
    CheckDlgButton(dialog, IDC_CLASS_SELECTALL, BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_CLASS_READONLY, BST_UNCHECKED);
}

void ShowRecord(HWND dialog, const ClassRecord &r)
{
    ShowMethod(dialog, IDC_CLASS_MESSAGES, r.method);
    SetDlgItemTextA(dialog, IDC_CLASS_COPY, r.copyKeys.c_str());
    SetDlgItemTextA(dialog, IDC_CLASS_CUT, r.cutKeys.c_str());
    SetDlgItemTextA(dialog, IDC_CLASS_PASTE, r.pasteKeys.c_str());
    SetDlgItemTextA(dialog, IDC_CLASS_SELKEYS, r.selectAllKeys.c_str());
    CheckDlgButton(dialog, IDC_CLASS_SELECTALL, r.selectAll ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_CLASS_READONLY, r.readOnly ? BST_CHECKED : BST_UNCHECKED);
}

// A record with an empty key string, or one holding a comma or a double quote,
// does not read back: the user is told and sent to the field instead.
bool KeyFieldsStorable(HWND dialog)
{
    for (int field : {IDC_CLASS_COPY, IDC_CLASS_CUT, IDC_CLASS_PASTE, IDC_CLASS_SELKEYS}) {
        std::string keys = ControlText(dialog, field);
        // Checking stops at the first bad field.
        if (IsStorableKeyString(keys))
            continue;
        const char *text =
            keys.empty() ? "A key string cannot be empty." : "A key string cannot hold a comma or a double quote.";
        MessageBoxA(dialog, text, "", MB_OK | MB_ICONEXCLAMATION);
        SetFocus(GetDlgItem(dialog, field));
        // The field's whole text is selected so the user can retype it at once.
        SendDlgItemMessageA(dialog, field, EM_SETSEL, 0, -1);
        return false;
    }
    return true;
}

// The fields shown go back into the item that is current; false, with nothing
// changed, when one of its key strings could not be stored.
bool WriteBackCurrent(HWND dialog)
{
    ClassDialog *state = DialogState(dialog);
    // With no current item, or one the list no longer holds, there is nothing to store and the
    // call succeeds.
    std::string *record = state->current >= 0 ? ItemRecord(dialog, state->current) : nullptr;
    if (!record)
        return true;
    if (!KeyFieldsStorable(dialog))
        return false;
    ClassRecord r;
    // The class name comes from the list line, not from the name field, which the search uses.
    r.className = ListLine(ClassList(dialog), state->current);
    r.method = ShownMethod(dialog, IDC_CLASS_MESSAGES);
    r.selectAll = Checked(dialog, IDC_CLASS_SELECTALL);
    r.readOnly = Checked(dialog, IDC_CLASS_READONLY);
    r.copyKeys = ControlText(dialog, IDC_CLASS_COPY);
    r.cutKeys = ControlText(dialog, IDC_CLASS_CUT);
    r.pasteKeys = ControlText(dialog, IDC_CLASS_PASTE);
    r.selectAllKeys = ControlText(dialog, IDC_CLASS_SELKEYS);
    *record = FormatClassRecord(r);
    return true;
}

void MakeCurrent(HWND dialog, int index)
{
    // An item whose record fails to parse shows empty fields.
    DialogState(dialog)->current = index;
    SendMessageA(ClassList(dialog), LB_SETCURSEL, index, 0);
    ClassRecord r;
    std::string *record = ItemRecord(dialog, index);
    if (record && ParseClassRecord(*record, r))
        ShowRecord(dialog, r);
    else
        ClearFields(dialog);
}

void OnClassInit(HWND dialog)
{
    // The state stays in DWLP_USER until OnClassDestroy deletes it.
    SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR) new ClassDialog);
    CentreOnScreen(dialog);
    LimitKeyFields(dialog, {IDC_CLASS_COPY, IDC_CLASS_CUT, IDC_CLASS_PASTE, IDC_CLASS_SELKEYS});
    // 99 characters fit the 100-byte buffer that ClassAtPoint fills.
    SendDlgItemMessageA(dialog, IDC_CLASS_NAME, EM_LIMITTEXT, 99, 0);
    SendMessageA(ClassList(dialog), LB_RESETCONTENT, 0, 0);
    // Each ClassInfo key becomes an item that carries its raw record text.
    for (const std::string &name : ReadSettingKeys("ClassInfo", kListRoom))
        AddItem(dialog, name, ReadSetting("ClassInfo", name.c_str(), "", kRecordRoom));
    ClearFields(dialog);
}

void EndSearch(HWND dialog)
{
    ClassDialog *state = DialogState(dialog);
    state->searching = false;
    // Undoes OnAdd: cover, capture, key sender, hint timer and popup, then empties the name field.
    HidePointingCover();
    ReleaseCapture();
    DisarmKeySender();
    KillTimer(dialog, kHintTimer);
    if (state->hint)
        RemovePopup(state->hint);
    state->hint = nullptr;
    SetDlgItemTextA(dialog, IDC_CLASS_NAME, "");
}

void OnAdd(HWND dialog)
{
    ClassDialog *state = DialogState(dialog);
    // The current item's edits must be storable before a search may start; otherwise no search
    // begins.
    if (!WriteBackCurrent(dialog))
        return;
    ArmKeySender(g_app.instance);
    if (!state->hintFont) {
        HDC dc = GetDC(nullptr);
        // A 12-point height in screen pixels, made negative to ask for the character height: at 96
        // dpi this is -MulDiv(12, 96, 72) = -16.
        int height = -MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72);
        ReleaseDC(nullptr, dc);
        state->hintFont = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0,
                                      "Times New Roman");
    }
    state->searching = true;
    ShowPointingCover(dialog);  // before the capture is seen, and before the hint, which must show above it
    SetCapture(dialog);
    POINT at;
    GetCursorPos(&at);
    if (state->hint)
        RemovePopup(state->hint);
    // The hint shows 16 pixels right of and below the cursor.
    state->hint = ShowPopup(dialog, "Click the right mouse button to cancel the search", state->hintFont, at.x + 16,
                            at.y + 16);
    // WM_TIMER removes the hint after 3000 ms.
    SetTimer(dialog, kHintTimer, 3000, nullptr);
    SetCursor(LoadCursor(nullptr, IDC_CROSS));
}

std::string ClassAtPoint(HWND dialog, LPARAM lParam)
{
    // With the capture held, lParam is in the dialog's client coordinates even over other windows;
    // the signed shorts keep points left of or above the dialog negative.
    POINT screen = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    ClientToScreen(dialog, &screen);
    // Looks beneath the pointing cover, so the cover itself is never reported.
    HWND window = WindowBeneathCover(screen);
    if (!window)
        return "";
    POINT client = screen;
    ScreenToClient(window, &client);
    // Only one level of child window is looked into.
    if (HWND child = ChildWindowFromPoint(window, client))
        window = child;
    char name[100] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

void OnSearchMove(HWND dialog, LPARAM lParam)
{
    SetCursor(LoadCursor(nullptr, IDC_CROSS));
    SetDlgItemTextA(dialog, IDC_CLASS_NAME, ClassAtPoint(dialog, lParam).c_str());
}

void OnSearchChoose(HWND dialog, LPARAM lParam)
{
    std::string name = ClassAtPoint(dialog, lParam);
    // The search ends before any message box can show.
    EndSearch(dialog);
    if (name.empty())
        return;
    // LB_FINDSTRINGEXACT is only a quick filter; the loop then looks for an exact match.
    if (SendMessageA(ClassList(dialog), LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name.c_str()) != LB_ERR) {
        // The list box ignores case; the classes do not.
        for (int i = 0, n = (int)SendMessageA(ClassList(dialog), LB_GETCOUNT, 0, 0); i < n; ++i) {
            if (ListLine(ClassList(dialog), i) == name) {
                MessageBoxA(dialog, "That window type has already been memorized", nullptr, MB_OK | MB_ICONHAND);
                return;
            }
        }
    }
    // The previous item's edits are stored before the new item becomes current, or they would be
    // lost.
    if (!WriteBackCurrent(dialog))
        return;
    // The new record takes the global conventions as stored in the settings, plus the read-only
    // box as it stands now.
    ClassRecord record = RecordFromConventions(name, ReadGlobalConventions(), Checked(dialog, IDC_CLASS_READONLY));
    int index = AddItem(dialog, name, FormatClassRecord(record));
    if (index >= 0)
        MakeCurrent(dialog, index);
}

void OnDelete(HWND dialog)
{
    // Deletes the selected item, which may differ from current.
    int index = (int)SendMessageA(ClassList(dialog), LB_GETCURSEL, 0, 0);
    if (index == LB_ERR)
        return;
    // The record string stays in state->records until the dialog is destroyed.
    SendMessageA(ClassList(dialog), LB_DELETESTRING, index, 0);
    DialogState(dialog)->current = -1;
    ClearFields(dialog);
}

void OnClassOk(HWND dialog)
{
    if (!WriteBackCurrent(dialog))
        return;
    // The write is refused, and nothing is saved, if the current item's key strings cannot be
    // stored.
    WriteSetting("ClassInfo", nullptr, nullptr);
    HWND list = ClassList(dialog);
    for (int i = 0, n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
        std::string *record = ItemRecord(dialog, i);
        if (!record)
            continue;
        // The key is the record text before its first comma; a record with nothing before that
        // comma is not written.
        std::string key = record->substr(0, record->find(','));
        if (!key.empty())
            WriteSetting("ClassInfo", key.c_str(), record->c_str());
    }
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EndDialog(dialog, 1);
}

void OnClassDestroy(HWND dialog)
{
    ClassDialog *state = DialogState(dialog);
    if (!state)
        return;
    if (state->searching)
        EndSearch(dialog);
    for (std::string *record : state->records)
        delete record;
    if (state->hintFont)
        DeleteObject(state->hintFont);
    delete state;
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
}

INT_PTR OnClassCommand(HWND dialog, int control, int code)
{
    switch (control) {
    case IDC_CLASS_LIST:
        if (code == LBN_SELCHANGE) {
            int index = (int)SendMessageA(ClassList(dialog), LB_GETCURSEL, 0, 0);
            if (!WriteBackCurrent(dialog)) {
                // The previous item is selected again so that the list and the fields keep showing
                // the same item.
                SendMessageA(ClassList(dialog), LB_SETCURSEL, DialogState(dialog)->current, 0);
                return TRUE;
            }
            if (index != LB_ERR)
                MakeCurrent(dialog, index);
        }
        return TRUE;
    case IDC_CLASS_ADD: PostMessageA(dialog, WM_STARTSEARCH, 0, 0); return TRUE;
    case IDC_CLASS_DEL: OnDelete(dialog); return TRUE;
    case IDOK: OnClassOk(dialog); return TRUE;
    // Cancel writes nothing to ClassInfo, so every change made in the list is dropped.
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDC_HELPBUTTON: RequestHelp(dialog, HELP_CONTEXT, 27); return TRUE;
    default: return FALSE;
    }
}

} // namespace

INT_PTR CALLBACK FNCLASSINFOWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that come before WM_INITDIALOG.
    ClassDialog *state = DialogState(dialog);
    switch (message) {
    case WM_INITDIALOG:
        OnClassInit(dialog);
        return TRUE;
    case WM_COMMAND:
        return OnClassCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_MOUSEMOVE:
        if (state && state->searching)
            OnSearchMove(dialog, lParam);
        // Mouse messages count as handled even when no search is running.
        return TRUE;
    case WM_LBUTTONUP:
        if (state && state->searching)
            OnSearchChoose(dialog, lParam);
        return TRUE;
    case WM_RBUTTONUP:
        if (state && state->searching)
            EndSearch(dialog);
        return TRUE;
    case WM_STARTSEARCH:
        // A second Add during a search is ignored.
        if (state && !state->searching)
            OnAdd(dialog);
        return TRUE;
    case WM_HOTKEY:  // Esc while searching
        if (state && state->searching && wParam == kCancelPointingHotKey)
            EndSearch(dialog);
        return TRUE;
    case WM_CAPTURECHANGED:
        // lParam names the window that takes the capture; losing it to any other window ends the
        // search.
        if (state && state->searching && (HWND)lParam != dialog)
            EndSearch(dialog);
        return TRUE;
    case WM_TIMER:
        if (wParam == kHintTimer && state) {
            KillTimer(dialog, kHintTimer);
            if (state->hint)
                RemovePopup(state->hint);
            state->hint = nullptr;
        }
        return TRUE;
    case WM_DESTROY:
        OnClassDestroy(dialog);
        // FALSE leaves the message to the default dialog processing.
        return FALSE;
    default:
        return FALSE;
    }
}

int EditClassConventions(HWND owner)
{
    INT_PTR result = OpenDialogView(CreateView(owner, IDD_CLASSINFO, FNCLASSINFOWNDPROC, g_app.instance));
    // Reloading resets CutPasteConventions to the global values, dropping any class record applied
    // earlier.
    LoadGlobalConventions();
    return (int)result;
}
