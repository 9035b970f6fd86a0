/*
 * Runs Win32 dialogs through View records that hold the caller's dialog procedure and its control
 * bindings, with ViewProc in front of every such procedure. ViewProc keeps the View as a window
 * property from WM_INITDIALOG on, fills the bound controls before the caller sees that message,
 * and copies them back at WM_DESTROY when OK was the last button clicked. Modal views are freed
 * when DialogBoxParamA returns; modeless and docked ones are freed at WM_NCDESTROY, and until then
 * they are listed for keyboard handling. Popups and list box helpers sit beside them.
 */
#include "views/views.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

namespace {

enum class BindingKind { Edit, Check, Radio };

// One bound control: Edit uses text, room and allowed, while Check and Radio use value, and only
// Radio's last differs from control; LoadValues and SaveValues walk them in the order the Bind
// calls came.
struct Binding {
    BindingKind kind;
    int control;          // the edit or check box; the first radio button
    int last;             // the last radio button
    std::string *text;    // edit
    int room;
    int *value;           // check box or radio index
    // LoadValues hands this string's address to the edit's subclass, which reads it on every
    // keystroke and paste.
    std::string allowed;  // edit: empty means anything
};

const char kViewProperty[] = "zolt.view";
const char kDockProperty[] = "zolt.docked";
const char kPopupClass[] = "ZoltPopup";

// The view a dialog is being created for: the messages that come before
// WM_INITDIALOG (WM_SETFONT) find it here.
View *g_viewInCreation = nullptr;

// The open modeless views (docked ones too): the message loops offer them each
// message, so that Tab, Enter, Esc and the mnemonics work in them.
std::vector<HWND> g_modelessViews;

}  // namespace

// Everything ViewProc needs to run one dialog; purpose reaches the caller's procedure as
// WM_INITDIALOG's lParam, and modeless decides whether ViewProc or RunViewModal frees it.
struct View {
    HWND owner;
    int dialog;
    DLGPROC procedure;
    HINSTANCE instance;
    LPARAM purpose;
    bool modeless = false;
    bool lastButtonWasOk = false;
    std::vector<Binding> bindings;
};

// Until WM_INITDIALOG sets the property, the lookup falls back to the view in creation; after that
// the property wins, even while another view is being created.
static View *ViewOf(HWND dialog)
{
    View *view = (View *)GetPropA(dialog, kViewProperty);
    return view ? view : g_viewInCreation;
}

// Keeps out of a bound edit field every character the binding does not allow,
// whether typed or pasted.
static LRESULT CALLBACK FilterEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR data)
{
    const std::string &allowed = *(const std::string *)data;
    // Only characters from 0x20 up are filtered, so Backspace, Tab and the Ctrl shortcuts still
    // reach the edit.
    if (message == WM_CHAR && wParam >= 0x20 && !std::strchr(allowed.c_str(), (int)wParam))
        return 0;
    if (message == WM_PASTE) {
        // The paste becomes the allowed characters of the clipboard text; with no clipboard or no
        // text, kept stays empty and the selection is replaced by nothing.
        std::string kept;
        if (OpenClipboard(edit)) {
            HANDLE clip = GetClipboardData(CF_TEXT);
            const char *text = clip ? (const char *)GlobalLock(clip) : nullptr;
            for (const char *p = text; p && *p; ++p)
                if (std::strchr(allowed.c_str(), *p))
                    kept += *p;
            if (text)
                GlobalUnlock(clip);
            CloseClipboard();
        }
        SendMessageA(edit, EM_REPLACESEL, TRUE, (LPARAM)kept.c_str());
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(edit, FilterEditProc, 1);
    return DefSubclassProc(edit, message, wParam, lParam);
}

static void LoadValues(HWND dialog, View *view)
{
    for (Binding &b : view->bindings) {
        switch (b.kind) {
        case BindingKind::Edit: {
            HWND edit = GetDlgItem(dialog, b.control);
            // room caps what the user can type, not the initial text set on the next line.
            SendMessageA(edit, EM_LIMITTEXT, (WPARAM)b.room, 0);
            SetWindowTextA(edit, b.text->c_str());
            if (!b.allowed.empty())
                SetWindowSubclass(edit, FilterEditProc, 1, (DWORD_PTR)&b.allowed);
            break;
        }
        case BindingKind::Check:
            CheckDlgButton(dialog, b.control, *b.value ? BST_CHECKED : BST_UNCHECKED);
            break;
        case BindingKind::Radio:
            // The value is an offset from the first id: first 201, last 204 and value 2 check 203
            // and clear the others.
            CheckRadioButton(dialog, b.control, b.last, b.control + *b.value);
            break;
        }
    }
}

static void SaveValues(HWND dialog, View *view)
{
    for (Binding &b : view->bindings) {
        switch (b.kind) {
        case BindingKind::Edit:
        {
            HWND edit = GetDlgItem(dialog, b.control);
            // One extra slot for the terminator; the resize keeps only the characters
            // GetWindowTextA reports copied.
            std::string text((size_t)GetWindowTextLengthA(edit) + 1, '\0');
            text.resize((size_t)GetWindowTextA(edit, &text[0], (int)text.size()));
            *b.text = text;
            break;
        }
        case BindingKind::Check:
            *b.value = IsDlgButtonChecked(dialog, b.control) == BST_CHECKED;
            break;
        case BindingKind::Radio:
            // If no button is checked the value keeps what it held; if several are, the highest id
            // wins.
            for (int id = b.control; id <= b.last; ++id)
                if (IsDlgButtonChecked(dialog, id) == BST_CHECKED)
                    *b.value = id - b.control;
            break;
        }
    }
}

static INT_PTR CALLBACK ViewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // lParam is the View passed at creation; the caller's procedure gets purpose in its place,
        // after the controls are filled.
        View *view = (View *)lParam;
        SetPropA(dialog, kViewProperty, view);
        LoadValues(dialog, view);
        return view->procedure(dialog, message, wParam, view->purpose);
    }
    View *view = ViewOf(dialog);
    if (!view)
        return FALSE;
    // The procedure may refuse OK (a mismatch, a missing file) and stay open, so
    // the values move out only as the view closes, and only when the last button
    // pressed was OK. Its controls are still there while the dialog hears of its
    // own destruction.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        view->lastButtonWasOk = LOWORD(wParam) == IDOK;
    if (message == WM_DESTROY && view->lastButtonWasOk)
        SaveValues(dialog, view);
    INT_PTR result = view->procedure(dialog, message, wParam, lParam);
    // As the last message, this removes the property and frees a modeless view after its procedure
    // has seen it; RunViewModal frees modal ones.
    if (message == WM_NCDESTROY) {
        RemovePropA(dialog, kViewProperty);
        if (view->modeless) {
            g_modelessViews.erase(std::remove(g_modelessViews.begin(), g_modelessViews.end(), dialog),
                                  g_modelessViews.end());
            delete view;
        }
    }
    return result;
}

View *CreateView(HWND owner, int dialog, DLGPROC procedure, HINSTANCE instance, LPARAM purpose)
{
    if (!procedure || !FindResourceA(instance, MAKEINTRESOURCEA(dialog), (LPCSTR)RT_DIALOG))
        return nullptr;
    return new View{owner, dialog, procedure, instance, purpose};
}

void DestroyView(View *view) { delete view; }

void BindEdit(View *view, int control, std::string *text, int room, const char *allowed)
{
    // A null allowed becomes an empty string, which LoadValues reads as no filtering.
    view->bindings.push_back({BindingKind::Edit, control, control, text, room, nullptr, allowed ? allowed : ""});
}

void BindCheck(View *view, int control, int *value)
{
    view->bindings.push_back({BindingKind::Check, control, control, nullptr, 0, value, ""});
}

void BindRadio(View *view, int first, int last, int *value)
{
    view->bindings.push_back({BindingKind::Radio, first, last, nullptr, 0, value, ""});
}

INT_PTR RunViewModal(View *view)
{
    // The outer value is restored afterwards, so a view opened from inside another view's creation
    // leaves the outer one findable.
    View *outer = g_viewInCreation;
    g_viewInCreation = view;
    INT_PTR result = DialogBoxParamA(view->instance, MAKEINTRESOURCEA(view->dialog), view->owner, ViewProc,
                                     (LPARAM)view);
    g_viewInCreation = outer;
    // Freed whether the dialog ran or DialogBoxParamA failed with -1.
    delete view;
    return result;
}

static HWND CreateModeless(View *view, HWND owner)
{
    // Marks the view as one that ViewProc frees at WM_NCDESTROY rather than the caller.
    view->modeless = true;
    View *outer = g_viewInCreation;
    g_viewInCreation = view;
    HWND dialog = CreateDialogParamA(view->instance, MAKEINTRESOURCEA(view->dialog), owner, ViewProc,
                                     (LPARAM)view);
    g_viewInCreation = outer;
    if (!dialog)
        delete view;  // WM_NCDESTROY never came
    else
        g_modelessViews.push_back(dialog);
    return dialog;
}

HWND RunViewModeless(View *view)
{
    HWND dialog = CreateModeless(view, view->owner);
    if (dialog)
        ShowWindow(dialog, SW_SHOW);
    return dialog;
}

bool OfferToModelessViews(MSG *msg)
{
    // A copy: the message may close a view and so change the list.
    std::vector<HWND> views = g_modelessViews;
    for (HWND view : views)
        if (IsWindow(view) && IsDialogMessageA(view, msg))
            return true;
    return false;
}

void LoadViewValues(HWND dialog)
{
    if (View *view = (View *)GetPropA(dialog, kViewProperty))
        LoadValues(dialog, view);
}

void SaveViewValues(HWND dialog)
{
    if (View *view = (View *)GetPropA(dialog, kViewProperty))
        SaveValues(dialog, view);
}

HWND DockView(HWND frame, int dialog, DLGPROC procedure, HINSTANCE instance)
{
    // Any earlier docked view is destroyed first, which keeps one per frame.
    UndockView(frame);
    View *view = CreateView(frame, dialog, procedure, instance);
    if (!view)
        return nullptr;
    HWND docked = CreateModeless(view, frame);
    if (!docked)
        return nullptr;
    // The templates are pop-ups; a docked view is a child that moves with the frame.
    LONG style = GetWindowLongA(docked, GWL_STYLE);
    // Caption and sizing border go too, so the child draws no title bar or frame of its own.
    style = (style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME)) | WS_CHILD;
    SetWindowLongA(docked, GWL_STYLE, style);
    SetParent(docked, frame);
    SetPropA(frame, kDockProperty, docked);
    FitDockedView(frame);
    ShowWindow(docked, SW_SHOWNA);
    return docked;
}

void UndockView(HWND frame)
{
    HWND docked = DockedView(frame);
    // The property goes before DestroyWindow, so DockedView already returns nullptr during
    // destruction; the dialog's WM_NCDESTROY frees the View.
    RemovePropA(frame, kDockProperty);
    if (docked)
        DestroyWindow(docked);
}

HWND DockedView(HWND frame)
{
    HWND docked = (HWND)GetPropA(frame, kDockProperty);
    // The property can outlive the dialog when the view closes itself; IsWindow turns such a
    // handle into nullptr.
    return IsWindow(docked) ? docked : nullptr;
}

int DockedViewHeight(HWND frame)
{
    HWND docked = DockedView(frame);
    if (!docked)
        return 0;
    RECT rect;
    GetWindowRect(docked, &rect);
    return rect.bottom - rect.top;
}

void FitDockedView(HWND frame)
{
    HWND docked = DockedView(frame);
    if (!docked)
        return;
    RECT client;
    GetClientRect(frame, &client);
    // Pinned to the frame's client origin at full client width, keeping its own height;
    // SWP_FRAMECHANGED applies DockView's style change.
    SetWindowPos(docked, nullptr, 0, 0, client.right, DockedViewHeight(frame),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

static LRESULT CALLBACK PopupProc(HWND popup, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Paints the window text centred on one line in the font stored in the property, restoring the
    // DC's previous font before EndPaint.
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(popup, &ps);
        char text[256] = "";
        GetWindowTextA(popup, text, sizeof text);
        HFONT font = (HFONT)GetPropA(popup, "zolt.font");
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        RECT rect;
        GetClientRect(popup, &rect);
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (old)
            SelectObject(dc, old);
        EndPaint(popup, &ps);
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemovePropA(popup, "zolt.font");
    return DefWindowProcA(popup, message, wParam, lParam);
}

// The class is registered on first use only; later calls find it with GetClassInfoA.
HWND ShowPopup(HWND owner, const char *text, HFONT font, int x, int y)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    if (!GetClassInfoA(instance, kPopupClass, &wc)) {
        wc.lpfnWndProc = PopupProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_INFOBK + 1);
        wc.lpszClassName = kPopupClass;
        RegisterClassA(&wc);
    }
    // The text is measured on the screen DC in the popup's font, then padded: a 100 by 16 extent
    // gives a 112 by 24 window.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size = {};
    GetTextExtentPoint32A(dc, text, (int)std::strlen(text), &size);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupClass, text,
                                 WS_POPUP | WS_BORDER, x, y, size.cx + 12, size.cy + 8, owner, nullptr, instance,
                                 nullptr);
    if (!popup)
        return nullptr;
    if (font)
        SetPropA(popup, "zolt.font", font);
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    UpdateWindow(popup);
    return popup;
}

void RemovePopup(HWND popup)
{
    if (IsWindow(popup))
        DestroyWindow(popup);
}

void SetListTabStops(HWND list, const std::vector<int> &stops)
{
    SendMessageA(list, LB_SETTABSTOPS, stops.size(), (LPARAM)(stops.empty() ? nullptr : stops.data()));
}

int AddListLine(HWND list, const char *text)
{
    LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)text);
    return index < 0 ? -1 : (int)index;
}

std::string ListLine(HWND list, int index)
{
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
    // An index out of range gives LB_ERR, returned as an empty string.
    if (length < 0)
        return std::string();
    std::string text((size_t)length + 1, '\0');
    SendMessageA(list, LB_GETTEXT, index, (LPARAM)&text[0]);
    text.resize((size_t)length);
    return text;
}

static bool HasMultipleSelection(HWND list)
{
    return (GetWindowLongA(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

std::vector<int> SelectedListLines(HWND list)
{
    std::vector<int> lines;
    // A single-selection list has at most one line selected, which LB_GETCURSEL reports as -1 when
    // there is none.
    if (!HasMultipleSelection(list)) {
        LRESULT current = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (current >= 0)
            lines.push_back((int)current);
        return lines;
    }
    LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    if (count <= 0)
        return lines;
    lines.resize((size_t)count);
    count = SendMessageA(list, LB_GETSELITEMS, lines.size(), (LPARAM)lines.data());
    lines.resize(count < 0 ? 0 : (size_t)count);
    return lines;
}

void SelectListLine(HWND list, int index, bool selected)
{
    // In a multiple-selection list only the given line changes; in a single-selection one,
    // deselecting sends -1 and clears whatever was selected.
    if (HasMultipleSelection(list))
        SendMessageA(list, LB_SETSEL, selected, index);
    else
        SendMessageA(list, LB_SETCURSEL, selected ? index : -1, 0);
}
