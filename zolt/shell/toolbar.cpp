// The toolbar docked at the top of the main window, the idle status area with the
// four drop zones, and the system-menu switches for menu bar, toolbar and caption.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/app.h"
#include "core/core.h"
#include "core/settings.h"
#include "shell/toolbar_rules.h"
#include "exchange/exchange.h"
#include "resources/resource.h"
#include "views/views.h"
#include "zones/zones.h"

INT_PTR CALLBACK FNTOPTOOLBARWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Declared ahead because InitToolbar, which comes before the definition, subclasses the mode
// buttons.
static void LetModeButtonsDrag(HWND toolbar);

// One entry per child window of the toolbar. After init and after each drag, the list is kept
// sorted by position, left to right.
struct ToolbarButton {
    RECT rectangle;   // screen coordinates, for the hit tests of a drag
    int position;     // x in the toolbar; saved in "ButtonLoc"
    // The 1-based place of the child in the toolbar's child chain when the list was built.
    int viewIndex;
    HWND window;
    // The window text, at most 19 characters. It is also the key the position is saved under, so
    // buttons with equal captions share one saved position.
    std::string caption;
};

static struct {
    std::vector<ToolbarButton> buttons;
    HCURSOR buttonPointer = nullptr;
    HFONT font = nullptr;
    HWND tips = nullptr;
    // Index into buttons of the one being dragged with the right button, or -1 when no drag is
    // under way.
    int dragged = -1;
} g_toolbar;

// Only "Sign" carries a description: the others say what they do, "Sign" does not
// say that it clear-signs.
struct ButtonDescription {
    int control;
    const char *text;
};
static const ButtonDescription kDescriptions[] = {
    {IDC_TB_SIGN, "Clear sign the message"},
};

// What a button does: a main-window command, or the pop-up of a top-level menu.
struct ButtonAction {
    int control;
    int command;
    const char *menu;
};
// Entries with command 0 open the named top-level menu. The names are in capitals, ampersand
// included, because TopLevelMenu upper-cases the bar's text before comparing.
static const ButtonAction kActions[] = {
    {IDC_TB_ENC, IDM_ENCRYPT, nullptr},        {IDC_TB_DEC, IDM_DECRYPT, nullptr},
    {IDC_TB_SIGN, IDM_SIGN, nullptr},          {IDC_TB_REPLY, IDM_READREPLY, nullptr},
    {IDC_TB_NEW, IDM_NEWMESSAGE, nullptr},     {IDC_TB_BROWSE, IDM_BROWSE, nullptr},
    {IDC_TB_GETKEY, IDM_GETKEY, nullptr},      {IDC_TB_PROGS, 0, "&PROGRAMS"},
    {IDC_TB_MAINT, IDM_KEYMANAGEMENT, nullptr}, {IDC_TB_OPTS, 0, "&OPTIONS"},
    {IDC_TB_HELP, 0, "&HELP"},                 {IDC_TB_EXIT, IDM_EXIT, nullptr},
    {IDC_TB_CENC, IDM_CONVENCRYPT, nullptr},   {IDC_TB_CDEC, IDM_CONVDECRYPT, nullptr},
    {IDC_TB_EOENC, IDM_EOENCRYPT, nullptr},    {IDC_TB_EODEC, IDM_EODECRYPT, nullptr},
    {IDC_TB_TESTSIG, IDM_TESTSIG, nullptr},    {IDC_TB_SELECT, 0, "&SELECT"},
};

static HWND MainWindow()
{
    // Looks up the main window by class name on every call, so the result is null when no such
    // window exists.
    return FindWindowA("zolt", nullptr);
}

static bool SwitchChecked(UINT command)
{
    // The check marks in the system menu are the live state of the switches, so g_app.systemMenu
    // must be set before this is asked.
    return (GetMenuState(g_app.systemMenu, command, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

static int PositionOf(HWND toolbar, HWND button)
{
    // The button's left edge, in the toolbar's client coordinates.
    RECT rect;
    GetWindowRect(button, &rect);
    POINT corner = {rect.left, rect.top};
    ScreenToClient(toolbar, &corner);
    return corner.x;
}

static void SetPosition(HWND toolbar, ToolbarButton &b, int position)
{
    RECT rect;
    GetWindowRect(b.window, &rect);
    POINT corner = {rect.left, rect.top};
    ScreenToClient(toolbar, &corner);
    // Moves the button only horizontally and keeps its current y; size and z-order stay.
    SetWindowPos(b.window, nullptr, position, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(b.window, nullptr, TRUE);
    b.position = position;
}

// Reads each button's screen rectangle and x position back from its window. The rectangles go
// stale when the windows move, and the drag hit tests rely on them.
static void Refresh(HWND toolbar)
{
    for (ToolbarButton &b : g_toolbar.buttons) {
        GetWindowRect(b.window, &b.rectangle);
        b.position = PositionOf(toolbar, b.window);
    }
}

static void SortButtons()
{
    // Rebuilds the list in the index order OrderByPosition gives for the x positions, so list
    // order matches left to right. Each entry's window and rectangle travel with it.
    std::vector<int> positions;
    for (const ToolbarButton &b : g_toolbar.buttons)
        positions.push_back(b.position);
    std::vector<ToolbarButton> sorted;
    for (size_t i : OrderByPosition(positions))
        sorted.push_back(g_toolbar.buttons[i]);
    g_toolbar.buttons.swap(sorted);
}

static void SavePositions()
{
    // One integer per caption is written to the ButtonLoc section.
    for (const ToolbarButton &b : g_toolbar.buttons)
        WriteSettingInt("ButtonLoc", b.caption.c_str(), b.position);
}

// The descriptions show as tips while the pointer rests on their buttons.
static void AddDescriptions(HWND toolbar)
{
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_BAR_CLASSES};  // the tip window's class
    InitCommonControlsEx(&classes);
    g_toolbar.tips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, toolbar, nullptr, g_app.instance,
                                     nullptr);
    if (!g_toolbar.tips)
        return;
    for (const ButtonDescription &d : kDescriptions) {
        TOOLINFOA tool = {};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND makes uId the button's handle, and TTF_SUBCLASS lets the tip window watch
        // the button's mouse messages itself, so no messages need relaying.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = toolbar;
        tool.uId = (UINT_PTR)GetDlgItem(toolbar, d.control);
        tool.lpszText = (LPSTR)d.text;
        SendMessageA(g_toolbar.tips, TTM_ADDTOOLA, 0, (LPARAM)&tool);
    }
}

// Every caption whole: the buttons are as wide as the widest caption needs in the
// toolbar's font at this screen's resolution, and never narrower than the template.
static void FitButtonWidths(HWND toolbar)
{
    HDC dc = GetDC(toolbar);
    // Text is measured in the toolbar font, which InitToolbar sets on every button, not in the
    // DC's default font.
    HGDIOBJ old = SelectObject(dc, g_toolbar.font);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    int width = 0;
    for (const ToolbarButton &b : g_toolbar.buttons) {
        SIZE size = {};
        GetTextExtentPoint32A(dc, b.caption.c_str(), (int)b.caption.size(), &size);
        // Caption width plus one average character plus two edges. For example, a 40-pixel caption
        // with a 6-pixel average character and 2-pixel edges needs 40 + 6 + 4 = 50.
        width = std::max(width, (int)(size.cx + metrics.tmAveCharWidth) + 2 * GetSystemMetrics(SM_CXEDGE));
    }
    SelectObject(dc, old);
    ReleaseDC(toolbar, dc);
    // The width never drops below the widest button as it stands, so the template widths are a
    // floor.
    for (const ToolbarButton &b : g_toolbar.buttons) {
        RECT r;
        GetWindowRect(b.window, &r);
        width = std::max(width, (int)(r.right - r.left));
    }
    // Every button gets the same width; heights stay as they are.
    for (const ToolbarButton &b : g_toolbar.buttons) {
        RECT r;
        GetWindowRect(b.window, &r);
        SetWindowPos(b.window, nullptr, 0, 0, width, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

static void InitToolbar(HWND toolbar)
{
    // The list and drag state restart on each init. The font is made once and reused on later
    // inits.
    g_toolbar.buttons.clear();
    g_toolbar.dragged = -1;
    if (!g_toolbar.font) {
        HDC dc = GetDC(toolbar);
        // A 7-point font height; the negative sign asks for the character height. At 96 dpi,
        // MulDiv(7, 96, 72) = 9, so the height is -9.
        int height = -MulDiv(7, GetDeviceCaps(dc, LOGPIXELSY), 72);
        ReleaseDC(toolbar, dc);
        g_toolbar.font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_ROMAN, "MS Serif");
    }
    int index = 1;
    // The child chain is walked in z-order, and index counts every child, starting at 1.
    for (HWND child = GetWindow(toolbar, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT), ++index) {
        SendMessageA(child, WM_SETFONT, (WPARAM)g_toolbar.font, FALSE);
        ToolbarButton b = {};
        b.window = child;
        b.viewIndex = index;
        char caption[20] = "";
        GetWindowTextA(child, caption, sizeof caption);
        b.caption = caption;
        g_toolbar.buttons.push_back(b);
    }
    // Reads the current positions and rectangles before the saved ones are applied.
    Refresh(toolbar);
    g_toolbar.buttonPointer = LoadCursorA(g_app.instance, "button");
    AddDescriptions(toolbar);
    LetModeButtonsDrag(toolbar);

    // A missing saved value reads as 0. How buttons with equal values are ordered is left to
    // OrderByPosition.
    for (ToolbarButton &b : g_toolbar.buttons)
        SetPosition(toolbar, b, ReadSettingInt("ButtonLoc", b.caption.c_str(), 0));
    SortButtons();
    if (g_toolbar.buttons.empty())
        return;

    FitButtonWidths(toolbar);
    // The saved positions give the order; the layout packs the buttons from the left.
    RECT first;
    // After fitting, the first button's client width is the common step. Button i goes to i ×
    // width + 1; with a width of 60 that gives 61, 121, 181. The first button keeps the x it was
    // given.
    GetClientRect(g_toolbar.buttons[0].window, &first);
    int width = first.right;
    for (size_t i = 1; i < g_toolbar.buttons.size(); ++i)
        SetPosition(toolbar, g_toolbar.buttons[i], (int)i * width + 1);
    // The rectangles are read again after the moves, for the drag hit tests.
    Refresh(toolbar);
}

// The menu of the main window's bar (remembered also while the bar is hidden)
// whose item text, in capitals, is `name`.
static HMENU TopLevelMenu(const char *name)
{
    // Uses the remembered bar rather than GetMenu, because GetMenu finds no menu while the bar is
    // hidden.
    HMENU bar = g_app.menuBar;
    int count = bar ? GetMenuItemCount(bar) : 0;
    for (int i = 0; i < count; ++i) {
        char text[80] = "";
        // The text keeps its ampersand, so the names must carry it too, as in "&OPTIONS". Text
        // past 79 characters is cut.
        GetMenuStringA(bar, (UINT)i, text, sizeof text, MF_BYPOSITION);
        CharUpperA(text);
        if (std::strcmp(text, name) == 0)
            return GetSubMenu(bar, i);
    }
    return nullptr;
}

static void ButtonClicked(HWND toolbar, int control)
{
    HWND main = MainWindow();
    if (!main)
        return;
    // The system button types "% " into the main window through the key sender, which is armed for
    // this one string and disarmed right after.
    if (control == IDC_TB_SYS) {
        SetFocus(main);
        ArmKeySender(g_app.instance);
        SendKeyString("% ");
        DisarmKeySender();
        return;
    }
    for (const ButtonAction &a : kActions) {
        if (a.control != control)
            continue;
        if (a.command) {
            // The button sends this before it lets go of the mouse capture; posted,
            // the command runs after, and a mode keeps the capture it takes.
            PostMessageA(main, WM_COMMAND, (WPARAM)a.command, 0);
        } else if (HMENU menu = TopLevelMenu(a.menu)) {
            POINT at;
            GetCursorPos(&at);
            // The main window is passed as the menu's owner, so the chosen command goes there.
            TrackPopupMenu(menu, TPM_CENTERALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, main, nullptr);
        }
        return;
    }
    (void)toolbar;
}

// Pressing an operation's button and dragging off it points with the button held,
// as finder tools do; releasing over the target chooses it. The right button
// rearranges the toolbar instead, so the two drags never meet.
static LRESULT CALLBACK ModeButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR command)
{
    // Acts only while this button holds the capture from its own left press and the left button is
    // still down.
    if (message == WM_MOUSEMOVE && (wParam & MK_LBUTTON) && GetCapture() == button) {
        RECT area;
        POINT at;
        GetWindowRect(button, &area);
        GetCursorPos(&at);
        HWND main = MainWindow();
        // Leaving the button's screen rectangle starts the mode, but not while an operation is
        // busy; then the drag stays an ordinary press.
        if (!PtInRect(&area, at) && main && !g_main.OperationBusy) {
            ReleaseCapture();  // the button pops up and sends no click
            // Sent rather than posted, so the mode command has run, and can take the capture,
            // before this returns.
            SendMessageA(main, WM_COMMAND, (WPARAM)command, 0);
            return 0;
        }
    }
    // Removes the subclass as the button goes away, under the same id 0 it was added with.
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(button, ModeButtonProc, 0);
    return DefSubclassProc(button, message, wParam, lParam);
}

static void LetModeButtonsDrag(HWND toolbar)
{
    // Only buttons whose command maps to a mode (ModeOfCommand >= 0) are subclassed. The command
    // travels as the subclass reference data.
    for (const ButtonAction &a : kActions) {
        HWND button = GetDlgItem(toolbar, a.control);
        if (button && a.command && ModeOfCommand(a.command) >= 0)
            SetWindowSubclass(button, ModeButtonProc, 0, (DWORD_PTR)a.command);
    }
}

// Returns the index of a button whose stored screen rectangle holds the point, or -1 for none.
// With last false it stops at the first match; otherwise the last match wins. The rectangles must
// be current.
static int ButtonAt(POINT at, bool last)
{
    int found = -1;
    for (size_t i = 0; i < g_toolbar.buttons.size(); ++i) {
        if (PtInRect(&g_toolbar.buttons[i].rectangle, at)) {
            found = (int)i;
            if (!last)
                break;
        }
    }
    return found;
}

static BOOL StartDrag(HWND toolbar)
{
    POINT at;
    GetCursorPos(&at);
    int index = ButtonAt(at, false);
    // A right press outside every button starts nothing, and FALSE lets the default cursor
    // handling go on.
    if (index < 0)
        return FALSE;
    SetCapture(toolbar);
    SetCursor(g_toolbar.buttonPointer);
    g_toolbar.dragged = index;
    // The dragged button is disabled while the drag lasts; EndDrag enables it again.
    EnableWindow(g_toolbar.buttons[(size_t)index].window, FALSE);
    return TRUE;
}

static void EndDrag(HWND toolbar)
{
    ReleaseCapture();
    int dragged = g_toolbar.dragged;
    g_toolbar.dragged = -1;
    // Nothing happens on a release with no drag under way, or when the index no longer fits the
    // list.
    if (dragged < 0 || (size_t)dragged >= g_toolbar.buttons.size())
        return;
    EnableWindow(g_toolbar.buttons[(size_t)dragged].window, TRUE);
    POINT at;
    GetCursorPos(&at);
    int target = ButtonAt(at, true);
    // A drop outside every button leaves the order unchanged.
    if (target < 0)
        return;
    std::vector<int> positions;
    for (const ToolbarButton &b : g_toolbar.buttons)
        positions.push_back(b.position);
    // ShiftForDrag rewrites the position values for moving the dragged button onto the target. The
    // list is then re-sorted, each window is moved to its value, and the layout is saved.
    ShiftForDrag(positions, (size_t)dragged, (size_t)target);
    for (size_t i = 0; i < positions.size(); ++i)
        g_toolbar.buttons[i].position = positions[i];
    SortButtons();
    for (ToolbarButton &b : g_toolbar.buttons) {
        SetPosition(toolbar, b, b.position);
        GetWindowRect(b.window, &b.rectangle);
    }
    SavePositions();
}

INT_PTR CALLBACK FNTOPTOOLBARWNDPROC(HWND toolbar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitToolbar(toolbar);
        return FALSE;  // the focus stays where it is
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            ButtonClicked(toolbar, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_SETCURSOR:
        // The high word of lParam carries the mouse message that caused WM_SETCURSOR, so a right
        // press over a button is seen here. The TRUE result, set through DWLP_MSGRESULT as a
        // dialog procedure must, ends the cursor handling.
        if (HIWORD(lParam) == WM_RBUTTONDOWN && GetCapture() != toolbar && StartDrag(toolbar)) {
            SetWindowLongPtrA(toolbar, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        break;
    case WM_MOUSEMOVE:
        // While dragging, the button pointer shows over a button and the "nope" pointer shows
        // elsewhere.
        if (GetCapture() == toolbar) {
            POINT at;
            GetCursorPos(&at);
            SetCursor(ButtonAt(at, false) >= 0 ? g_toolbar.buttonPointer
                                               : LoadCursorA(g_app.instance, "nope"));
            return TRUE;
        }
        break;
    case WM_RBUTTONUP:
        if (GetCapture() == toolbar) {
            EndDrag(toolbar);
            return TRUE;
        }
        break;
    case WM_TOOLBARREFRESH:
        // Sent by RefreshToolbar after the main window's menu bar or docked view changes.
        Refresh(toolbar);
        return TRUE;
    case WM_DESTROY:
        if (GetCapture() == toolbar)
            ReleaseCapture();
        // Clears the shared state so the next InitToolbar starts from nothing.
        g_toolbar.buttons.clear();
        g_toolbar.dragged = -1;
        g_toolbar.buttonPointer = nullptr;  // a resource pointer: the system frees it
        // The tip window is owned by the main window, not the toolbar: it goes by hand.
        if (g_toolbar.tips)
            DestroyWindow(g_toolbar.tips);
        g_toolbar.tips = nullptr;
        break;
    }
    return FALSE;
}

void AttachToolbar(HWND mainWindow)
{
    // Docks only while the toolbar switch is checked, so the check must be set before this is
    // called.
    if (!SwitchChecked(IDM_SHOWBUTTONS))
        return;
    DockView(mainWindow, IDD_TOPTOOLBAR, FNTOPTOOLBARWNDPROC, g_app.instance);
}

void FitFirstWindow(HWND mainWindow)
{
    RECT client;
    GetClientRect(mainWindow, &client);
    int width = client.right;
    // The width is never less than the current client width; it grows to reach past each button's
    // right edge plus two borders.
    if (HWND toolbar = DockedView(mainWindow)) {
        for (const ToolbarButton &b : g_toolbar.buttons) {
            RECT r;
            GetWindowRect(b.window, &r);
            POINT corner = {r.right, r.bottom};
            ScreenToClient(toolbar, &corner);
            width = std::max(width, (int)corner.x + 2 * GetSystemMetrics(SM_CXBORDER) + 1);
        }
    }
    // Two rows of zones, each with room for its text in the zones' font (three
    // quarters of the window's) on two lines and a margin.
    HDC dc = GetDC(mainWindow);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    ReleaseDC(mainWindow, dc);
    // For example, a 16-pixel window font gives 16 × 3 / 4 = 12, then 12 × 3 + 4 = 40 pixels per
    // row.
    int row = metrics.tmHeight * 3 / 4 * 3 + 4;
    int height = DockedViewHeight(mainWindow) + 2 * row;
    RECT want = {0, 0, width, height};
    // Turns the client size into a window size using the current styles and whether a menu is
    // attached, so a hidden bar adds no menu height.
    AdjustWindowRectEx(&want, (DWORD)GetWindowLongA(mainWindow, GWL_STYLE), GetMenu(mainWindow) != nullptr,
                       (DWORD)GetWindowLongA(mainWindow, GWL_EXSTYLE));
    SetWindowPos(mainWindow, nullptr, 0, 0, want.right - want.left, want.bottom - want.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- System-menu switches ----

static void Resize(HWND window, int heightChange, bool frameChanged)
{
    RECT rect;
    GetWindowRect(window, &rect);
    // Keeps the width and place and changes only the height, by heightChange. SWP_FRAMECHANGED
    // makes a style change show in the frame.
    UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (frameChanged ? SWP_FRAMECHANGED : 0);
    SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top + heightChange, flags);
}

static void RefreshToolbar(HWND mainWindow)
{
    if (HWND toolbar = DockedView(mainWindow))
        SendMessageA(toolbar, WM_TOOLBARREFRESH, 0, 0);
}

static void CheckSwitch(UINT command, bool on)
{
    CheckMenuItem(g_app.systemMenu, command, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

static void EnableSwitch(UINT command, bool on)
{
    EnableMenuItem(g_app.systemMenu, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

static void SetCaptionStyle(HWND window, bool on)
{
    LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    // WS_CAPTION is WS_BORDER plus WS_DLGFRAME, so clearing it and setting WS_BORDER again leaves
    // a thin border with no caption.
    style = on ? (style | WS_CAPTION) : (style & ~(LONG_PTR)WS_CAPTION & ~(LONG_PTR)WS_DLGFRAME) | WS_BORDER;
    SetWindowLongPtrA(window, GWL_STYLE, style);
}

void AddWindowDressingSwitches(HWND mainWindow)
{
    HMENU menu = g_app.systemMenu;
    if (!menu)
        return;
    // The creation steps may run again: the items are added once.
    if (GetMenuState(menu, IDM_SHOWMENUS, MF_BYCOMMAND) == (UINT)-1) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, IDM_SHOWMENUS, "Show Men&us");
        AppendMenuA(menu, MF_STRING, IDM_SHOWBUTTONS, "Show Bu&ttons");
        AppendMenuA(menu, MF_STRING, IDM_SHOWCAPTION, "Show Ca&ption");
    }
    bool menubar = g_coreSettings.menubar != 0, toolbar = g_coreSettings.toolbar != 0;
    CheckSwitch(IDM_SHOWMENUS, menubar);
    CheckSwitch(IDM_SHOWBUTTONS, toolbar);
    // Each switch is enabled only while the other one is on, so the menu bar and the toolbar
    // cannot both be hidden.
    EnableSwitch(IDM_SHOWBUTTONS, menubar);
    EnableSwitch(IDM_SHOWMENUS, toolbar);
    if (!menubar)
        SetMenu(mainWindow, nullptr);
    CheckSwitch(IDM_SHOWCAPTION, g_coreSettings.Caption != 0);
    if (g_coreSettings.Caption == 0) {
        SetCaptionStyle(mainWindow, false);
        // A height change of 0 only recomputes the frame without the caption; the outer size
        // stays.
        Resize(mainWindow, 0, true);
    }
}

static void SwitchMenuBar(HWND window)
{
    int height = GetSystemMetrics(SM_CYMENU);
    // Hiding detaches the bar and takes one menu-bar height off the window; showing does the
    // reverse.
    if (SwitchChecked(IDM_SHOWMENUS)) {
        CheckSwitch(IDM_SHOWMENUS, false);
        EnableSwitch(IDM_SHOWBUTTONS, false);
        WriteSetting("Menus", "menubar", "0");
        SetMenu(window, nullptr);
        Resize(window, -height, false);
    } else {
        CheckSwitch(IDM_SHOWMENUS, true);
        EnableSwitch(IDM_SHOWBUTTONS, true);
        WriteSetting("Menus", "menubar", "1");
        SetMenu(window, g_app.menuBar);
        Resize(window, height, false);
    }
    RefreshToolbar(window);
}

static void SwitchToolbar(HWND window)
{
    if (SwitchChecked(IDM_SHOWBUTTONS)) {
        CheckSwitch(IDM_SHOWBUTTONS, false);
        EnableSwitch(IDM_SHOWMENUS, false);
        WriteSetting("Menus", "toolbar", "0");
        // The height is read before undocking, while the view still exists.
        int height = DockedViewHeight(window);
        UndockView(window);
        Resize(window, -height, false);
    } else {
        // The check is set before AttachToolbar, which docks only when it is checked.
        CheckSwitch(IDM_SHOWBUTTONS, true);
        EnableSwitch(IDM_SHOWMENUS, true);
        WriteSetting("Menus", "toolbar", "1");
        AttachToolbar(window);
        Resize(window, DockedViewHeight(window), false);
    }
    RefreshToolbar(window);
}

static void SwitchCaption(HWND window)
{
    int height = GetSystemMetrics(SM_CYCAPTION);
    if (SwitchChecked(IDM_SHOWCAPTION)) {
        // Only hiding the caption asks first; answering No leaves everything as it was.
        if (MessageBoxA(window,
                        "If you hide the caption, you have to use Alt-Space to get a system menu. Hide the caption?",
                        "Are you sure", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        CheckSwitch(IDM_SHOWCAPTION, false);
        WriteSetting("Menus", "Caption", "0");
        SetCaptionStyle(window, false);
        Resize(window, -height, true);
    } else {
        CheckSwitch(IDM_SHOWCAPTION, true);
        WriteSetting("Menus", "Caption", "1");
        SetCaptionStyle(window, true);
        Resize(window, height, true);
    }
}

void HandleWindowDressingSwitch(HWND mainWindow, WPARAM command)
{
    // The low four bits of a system command value belong to the system, so they are masked off
    // before the ids are compared.
    switch (command & 0xFFF0) {
    case IDM_SHOWMENUS:
        SwitchMenuBar(mainWindow);
        break;
    case IDM_SHOWBUTTONS:
        SwitchToolbar(mainWindow);
        break;
    case IDM_SHOWCAPTION:
        SwitchCaption(mainWindow);
        break;
    }
}
