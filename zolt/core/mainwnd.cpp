// The main window's procedure: one small handler per message.
#include <windows.h>
#include <windowsx.h>
#include <shellapi.h>

#include <ctime>

#include "core/app.h"
#include "core/mainwnd.h"
#include "core/settings.h"
#include "exchange/exchange.h"
#include "resources/resource.h"
#include "views/views.h"
#include "zones/zones.h"

static void OnMove(HWND window)
{
    // A minimized window's rectangle is not a place to restore, so only a normal or maximized
    // window's position is saved; the docked view is told of every move.
    if (!IsIconic(window)) {
        RECT rect;
        GetWindowRect(window, &rect);
        WriteWindowPosition(rect.left, rect.top);
    }
    if (HWND toolbar = DockedView(window))
        SendMessageA(toolbar, WM_TOOLBARREFRESH, 0, 0);
}

static void OnSize(HWND window, UINT state)
{
    // The outer size, frame included, is saved, never a minimized one; the docked view is fitted
    // in every state.
    if (state != SIZE_MINIMIZED && !IsIconic(window)) {
        RECT rect;
        GetWindowRect(window, &rect);
        WriteWindowSize(rect.right - rect.left, rect.bottom - rect.top);
    }
    FitDockedView(window);
}

static void OnDestroy(HWND window)
{
    // HELP_QUIT becomes CloseAll in PlanHelpRequest and closes the help windows this window owns;
    // help and the clipboard chain are let go while the window still exists, and only then is the
    // message loop told to end.
    RequestHelp(window, HELP_QUIT, 0);
    LeaveClipboardChain(window);
    PostQuitMessage(0);
}

// Windows asks before it shuts down; a reply or a new message in the editor would be lost.
static bool MayEndSession(HWND window)
{
    if (g_main.OperationMode != ModeReadReply && g_main.OperationMode != ModeNewMessage)
        return true;
    // No, the default button, refuses; any other answer lets the session end.
    return ShowStringMessage(window, IDS_SHUTDOWN, "OOPS!", MB_YESNO | MB_DEFBUTTON2) != IDNO;
}

static void OnRightButtonUp(HWND window, int x, int y)
{
    int zone = ZoneAtPoint(g_main.zoneRects, x, y);
    if (zone >= 0)
        EditZone(window, zone);
}

static void OnDropFiles(HWND window, HDROP drop)
{
    POINT point = {};
    // DragQueryPoint gives client coordinates, the same ones the zone rectangles are checked
    // against for clicks.
    DragQueryPoint(drop, &point);
    int zone = ZoneAtPoint(g_main.zoneRects, point.x, point.y);
    if (zone >= 0)
        RunZone(window, drop, zone);
    // The drop handle is released whether or not a zone took the files.
    DragFinish(drop);
    NoteUserActivity();
}

LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Pointer messages go to the pointing handlers only while this window holds the capture that
    // BeginLooking takes.
    bool captured = GetCapture() == window;
    switch (message) {
    case WM_CREATE:
        // Returning -1 makes the window's creation fail.
        return RunCreationSteps(window) ? 0 : -1;
    case WM_REINITIALIZE:
        return RunCreationSteps(window);
    case WM_DESTROY:
        OnDestroy(window);
        break;
    case WM_MOVE:
        OnMove(window);
        break;
    case WM_SIZE:
        OnSize(window, (UINT)wParam);
        return 0;
    case WM_PAINT:
        PaintStatus(window);
        return 0;
    case WM_QUERYENDSESSION:
        // Returning 0 refuses the shutdown; otherwise DefWindowProcA agrees to it.
        if (!MayEndSession(window))
            return 0;
        break;
    case WM_COMMAND:
        if (lParam == 0)  // commands from a control window are not ours
            DispatchCommand(window, LOWORD(wParam));
        return 0;
    case WM_SYSCOMMAND:
        HandleWindowDressingSwitch(window, wParam);
        break;
    case WM_MOUSEMOVE:
        if (captured)
            PointerMove(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        break;
    case WM_LBUTTONUP:
        if (captured)
            PointerLeftRelease(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        break;
    case WM_RBUTTONUP:
        // Without the capture, a right-button release over a drop zone opens that zone for
        // editing.
        if (captured)
            PointerRightRelease(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        else
            OnRightButtonUp(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        break;
    case WM_DROPFILES:
        OnDropFiles(window, (HDROP)wParam);
        return 0;
    case WM_CHANGECBCHAIN:
        OnClipboardChainChange((HWND)wParam, (HWND)lParam);
        break;
    case WM_DRAWCLIPBOARD:
        OnClipboardChange(wParam, lParam);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
