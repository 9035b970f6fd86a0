// The main window's procedure: one small handler per message.
#include <windows.h>
#include <shellapi.h>  // before windowsx.h, which has the WM_DROPFILES cracker only then
#include <windowsx.h>

#include <cstring>
#include <ctime>

#include "shell/app.h"
#include "shell/mainwnd.h"
#include "core/settings.h"
#include "exchange/exchange.h"
#include "resources/resource.h"
#include "views/views.h"
#include "zones/zones.h"

static BOOL OnCreate(HWND window, LPCREATESTRUCT)
{
    return RunCreationSteps(window);
}

// The position is stored only when the window is not minimized, since a minimized window's
// rectangle is not where it will be restored. The docked view gets WM_TOOLBARREFRESH on every
// move, minimized or not.
static void OnMove(HWND window, int, int)
{
    if (!IsIconic(window)) {
        RECT rect;
        GetWindowRect(window, &rect);
        WriteWindowPosition(rect.left, rect.top);
    }
    if (HWND toolbar = DockedView(window))
        SendMessageA(toolbar, WM_TOOLBARREFRESH, 0, 0);
}

static void OnSize(HWND window, UINT state, int, int)
{
    // The minimized rectangle would otherwise overwrite the stored size. The docked view is fitted
    // in every state.
    if (state != SIZE_MINIMIZED && !IsIconic(window)) {
        RECT rect;
        GetWindowRect(window, &rect);
        WriteWindowSize(rect.right - rect.left, rect.bottom - rect.top);
    }
    FitDockedView(window);
}

static void OnPaint(HWND window)
{
    PaintStatus(window);
}

static void OnDestroy(HWND window)
{
    // Pointing and help end first. Leaving the clipboard chain comes before WM_QUIT is posted, and
    // posting it is the last step.
    HidePointingCover();
    RequestHelp(window, HELP_QUIT, 0);
    LeaveClipboardChain(window);
    PostQuitMessage(0);
}

// Windows asks before it shuts down; a reply or a new message in the editor would be lost.
static BOOL OnQueryEndSession(HWND window)
{
    // Only the two editor modes hold text that could be lost. In any other mode the session may
    // end at once.
    if (g_main.OperationMode != ModeReadReply && g_main.OperationMode != ModeNewMessage)
        return TRUE;
    // MB_DEFBUTTON2 makes No the default button. Returning FALSE on No keeps Windows from ending
    // the session; any other answer lets it end.
    return ShowStringMessage(window, IDS_SHUTDOWN, "OOPS!", MB_YESNO | MB_DEFBUTTON2) != IDNO;
}

static void OnCommand(HWND window, int id, HWND control, UINT)
{
    // Menus and accelerators send no control window. Notifications from child controls carry their
    // window and are left alone.
    if (!control)  // commands from a control window are not ours
        DispatchCommand(window, id);
}

static void OnSysCommand(HWND window, UINT command, int x, int y)
{
    // Every system command still reaches DefWindowProcA afterwards, so moving, sizing and closing
    // work as usual.
    HandleWindowDressingSwitch(window, command);
    FORWARD_WM_SYSCOMMAND(window, command, x, y, DefWindowProcA);
}

// While the main window holds the capture the mouse points at a target.
static bool Pointing(HWND window)
{
    // Pointing has no flag of its own; holding the capture is the flag. Losing the capture
    // therefore has to end the pointing, which OnCaptureChanged does.
    return GetCapture() == window;
}

static void OnMouseMove(HWND window, int x, int y, UINT)
{
    if (Pointing(window))
        PointerMove(window, x, y);
}

static void OnLeftButtonUp(HWND window, int x, int y, UINT)
{
    if (Pointing(window))
        PointerLeftRelease(window, x, y);
}

static void OnRightButtonUp(HWND window, int x, int y, UINT keys)
{
    if (Pointing(window)) {
        PointerRightRelease(window, x, y);
    } else {
        // Outside pointing, a right click on a zone opens it for editing. ZoneAtPoint gives a
        // negative value outside every zone.
        int zone = ZoneAtPoint(g_main.zoneRects, x, y);
        if (zone >= 0)
            EditZone(window, zone);
    }
    FORWARD_WM_RBUTTONUP(window, x, y, keys, DefWindowProcA);
}

// Whoever takes the capture while the user points (a menu, another program's
// drag, a switch of task) ends the pointing as the right button would: nothing
// may stay covered or grabbed.
static void OnCaptureChanged(HWND window, HWND taker)
{
    // This acts only while the cover is shown and only when another window takes the capture. The
    // main window taking it back does not end the pointing.
    if (PointingCoverShown() && taker != window)
        PointerRightRelease(window, 0, 0);
}

static void OnHotKey(HWND window, int id, UINT, UINT)
{
    // The cancel id is checked first. Every other id goes to OnOperationHotKey, which ignores ids
    // outside its table.
    if (id == kCancelPointingHotKey) {
        if (PointingCoverShown())
            PointerRightRelease(window, 0, 0);
        return;
    }
    OnOperationHotKey(window, id);
}

static void OnDropFiles(HWND window, HDROP drop)
{
    POINT point = {};
    // The drop point comes in client coordinates, the same space as the mouse positions that
    // OnRightButtonUp hands to ZoneAtPoint.
    DragQueryPoint(drop, &point);
    int zone = ZoneAtPoint(g_main.zoneRects, point.x, point.y);
    if (zone >= 0)
        RunZone(window, drop, zone);
    // The drop handle is freed whether or not a zone took the drop, so RunZone must be done with
    // it before this line.
    DragFinish(drop);
    NoteUserActivity();
}

static void OnChangeClipboardChain(HWND, HWND removed, HWND next)
{
    OnClipboardChainChange(removed, next);
}

static void OnDrawClipboard(HWND)
{
    OnClipboardChange(0, 0);
}

LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(window, WM_CREATE, OnCreate);
        HANDLE_MSG(window, WM_DESTROY, OnDestroy);
        HANDLE_MSG(window, WM_MOVE, OnMove);
        HANDLE_MSG(window, WM_SIZE, OnSize);
        HANDLE_MSG(window, WM_PAINT, OnPaint);
        HANDLE_MSG(window, WM_QUERYENDSESSION, OnQueryEndSession);
        HANDLE_MSG(window, WM_COMMAND, OnCommand);
        HANDLE_MSG(window, WM_SYSCOMMAND, OnSysCommand);
        HANDLE_MSG(window, WM_MOUSEMOVE, OnMouseMove);
        HANDLE_MSG(window, WM_LBUTTONUP, OnLeftButtonUp);
        HANDLE_MSG(window, WM_RBUTTONUP, OnRightButtonUp);
        HANDLE_MSG(window, WM_DROPFILES, OnDropFiles);
        HANDLE_MSG(window, WM_HOTKEY, OnHotKey);
    // The window that takes the capture arrives in lParam.
    case WM_CAPTURECHANGED:
        OnCaptureChanged(window, (HWND)lParam);
        return 0;
        HANDLE_MSG(window, WM_CHANGECBCHAIN, OnChangeClipboardChain);
        HANDLE_MSG(window, WM_DRAWCLIPBOARD, OnDrawClipboard);
    // The creation steps run again on this message, so each of them has to bear repeating, as
    // JoinClipboardChain does with its own guard.
    case WM_REINITIALIZE:
        return RunCreationSteps(window);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Draws the picture at its own size in the bottom-right corner of the client area. Nothing is
// drawn when no picture is loaded or its size cannot be read.
static void DrawStatusPicture(HDC dc, const RECT &client)
{
    BITMAP info;
    if (!g_main.statusPicture || !GetObjectA(g_main.statusPicture, sizeof info, &info))
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, g_main.statusPicture);
    BitBlt(dc, client.right - info.bmWidth, client.bottom - info.bmHeight, info.bmWidth, info.bmHeight, memory, 0,
           0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void PaintStatus(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    // The picture appears only with the IDS_LOOKING status.
    if (g_main.StatusNumber == IDS_LOOKING)
        DrawStatusPicture(dc, client);
    RECT area = client;
    // The text area starts below the docked view, so the status line is centred in the space that
    // remains.
    area.top += DockedViewHeight(window);
    if (g_main.StatusNumber != IDS_IDLE) {
        std::string line = ComposeStatusLine(g_main.StatusText, g_main.PointedClassName);
        // A class name is shown as it is: an ampersand in it is no mnemonic.
        DrawTextA(dc, line.c_str(), (int)line.size(), &area,
                  DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_EXPANDTABS | DT_NOPREFIX);
    } else {
        // The idle status is drawn on the same device context, inside BeginPaint and EndPaint.
        PaintIdleStatus(window, dc);
    }
    EndPaint(window, &ps);
}

bool RegisterMainWindowClass(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    // Every size change repaints the whole client area, which keeps the centred status line and
    // the corner picture in place.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.hInstance = instance;
    // The module name serves as the icon, the menu and the class name. WinMain finds a running
    // copy through FindWindowA with that class name.
    wc.hIcon = LoadIconA(instance, g_app.ModuleName);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszMenuName = g_app.ModuleName;
    wc.lpszClassName = g_app.ModuleName;
    return RegisterClassA(&wc) != 0;
}

HWND CreateMainWindow(HINSTANCE instance)
{
    // The style has no WS_VISIBLE, so the window starts hidden; WinMain shows it after the toolbar
    // and size are set.
    return CreateWindowA(g_app.ModuleName, "ZOLT", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                         nullptr, nullptr, instance, nullptr);
}
