// Pointing at a target: the mouse messages while the main window holds the
// capture after a mode command, and the start of the mode's operation.
#include "core/core.h"
#include "operations/operations.h"
#include "shell/mainwnd.h"
#include "shell/pointing_rules.h"
#include "core/settings.h"
#include "exchange/exchange.h"
#include "keys/keys.h"
#include "passphrase/passphrase.h"
#include "pgp/pgp.h"
#include "resources/resource.h"
#include "windows/output_windows.h"

#include <cstring>



namespace {

// The topmost window at the point and, inside it, its child there; `inFirst` gets
// the point in the first window's client coordinates.
HWND WindowAtPoint(HWND mainWindow, int x, int y, POINT *inFirst)
{
    POINT screen = {x, y};
    ClientToScreen(mainWindow, &screen);
    HWND first = WindowBeneathCover(screen);
    if (!first)
        return nullptr;
    POINT client = screen;
    ScreenToClient(first, &client);
    if (inFirst)
        *inFirst = client;
    HWND child = ChildWindowFromPoint(first, client);
    return child ? child : first;
}

bool IsMinimized(HWND window)
{
    HWND top = GetAncestor(window, GA_ROOT);
    return IsIconic(window) || (top && IsIconic(top));
}

HCURSOR Hourglass() { return LoadCursor(nullptr, IDC_WAIT); }

TargetGeometry MeasureTarget(HWND target, POINT inFirst)
{
    TargetGeometry g;
    HDC dc = GetDC(target);
    TEXTMETRICA metrics = {};
    if (dc) {
        GetTextMetricsA(dc, &metrics);
        ReleaseDC(target, dc);
    }
    RECT client = {};
    GetClientRect(target, &client);
    g.charWidth = metrics.tmAveCharWidth;
    g.charHeight = metrics.tmHeight;
    g.clientWidth = client.right - client.left;
    g.clientHeight = client.bottom - client.top;
    g.pointY = inFirst.y;
    g.minimized = IsMinimized(target);
    return g;
}

// One press and release at the screen point (where the pointer is, when the user
// pointed), so that the target takes the select-all keys that follow.
void ClickAt(HWND target, POINT point)
{
    ScreenToClient(target, &point);
    double since = PreciseMs();
    SendMessageA(target, WM_LBUTTONDOWN, 0, MAKELPARAM(point.x, point.y));
    SendMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    CountOthersTime(OthersTime::Target, since);
    HWND top = GetAncestor(target, GA_ROOT);
    SetForegroundWindow(top ? top : target);
}

void RunDecryptOperation(HWND mainWindow, HWND target, bool repeatable)
{
    if (repeatable)
        RepeatOperation = false;
    OperationRequest request = RequestFor(g_main.OperationMode, target);
    DecryptText(mainWindow, request);
    if (repeatable && RepeatOperation)
        DecryptText(mainWindow, request);
}

void StartOperation(HWND mainWindow, HWND target)
{
    ModeStart start = StartOfMode(g_main.OperationMode);
    if (start.helpContext >= 0)
        g_main.HelpContext = start.helpContext;
    switch (start.operation) {
    case TargetOperation::Encrypt:
        EncryptText(mainWindow, RequestFor(g_main.OperationMode, target));
        break;
    case TargetOperation::Decrypt:
        RunDecryptOperation(mainWindow, target, start.repeatable);
        break;
    case TargetOperation::ConvDecrypt:
        if (IsReadOnlyTarget(g_main.PointedClassName, target))
            ShowProcessWindow(mainWindow);
        else
            DecryptText(mainWindow, RequestFor(g_main.OperationMode, target));
        break;
    case TargetOperation::Sign:
        SignText(mainWindow, RequestFor(g_main.OperationMode, target));
        break;
    case TargetOperation::GetKey:
        // A list that could not be made leaves the last choice behind: nothing to paste.
        if (ShowKeyList(mainWindow, SelectKeyForWindow) && !OperationCancelled)
            GetKey(mainWindow, RequestFor(g_main.OperationMode, target));
        break;
    case TargetOperation::Browse:
    case TargetOperation::NewMessage:
        SetStatus(mainWindow, start.status);
        ShowProcessWindow(mainWindow);
        g_main.OperationBusy = false;
        return;
    case TargetOperation::ReadReply:
        SetStatus(mainWindow, start.status);
        ShowProcessWindow(mainWindow);
        if (g_coreSettings.OnTop == "TRUE")
            SetWindowPos(mainWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    case TargetOperation::None:
        return;
    }
    ReturnToIdle(mainWindow);
}

// The target is chosen: the checks, the conventions of its class, and the start of
// the mode's operation. `clickAt` is the screen point where select all clicks.
void ChooseTarget(HWND mainWindow, HWND target, POINT inFirst, POINT clickAt)
{
    if (target)
        g_main.TargetWindow = target;
    if (!target || !IsValidTarget(MeasureTarget(target, inFirst))) {
        MessageBoxA(mainWindow, "That is not a valid window", nullptr, MB_OK | MB_ICONSTOP);
        ReturnToIdle(mainWindow);
        return;
    }
    GetClassNameA(target, g_main.PointedClassName, sizeof g_main.PointedClassName);
    ApplyClassConventions(g_main.PointedClassName);

    switch (ReadOnlyRule(g_main.OperationMode, IsReadOnlyTarget(g_main.PointedClassName, target))) {
    case ReadOnlyOutcome::Browse:
        g_main.OperationMode = ModeBrowse;
        break;
    case ReadOnlyOutcome::Refuse:
        ShowStringMessage(mainWindow, IDS_READONLY, g_app.ModuleName, MB_OK | MB_ICONSTOP);
        ReturnToIdle(mainWindow);
        return;
    case ReadOnlyOutcome::Proceed:
        break;
    }

    g_main.OperationBusy = true;
    if (g_conventions.CutPasteConventions.selectAll)
        ClickAt(target, clickAt);
    g_main.ModeCursor = Hourglass();
    SetCursor(g_main.ModeCursor);
    SetCapture(mainWindow);
    StartOperation(mainWindow, target);
}

} // namespace

void PointerMove(HWND mainWindow, int x, int y)
{
    if (g_main.ModeCursor == Hourglass()) {
        SetCursor(g_main.ModeCursor);
        return;
    }
    HWND target = WindowAtPoint(mainWindow, x, y, nullptr);
    if (!target)
        return;
    g_main.TargetWindow = target;
    char previous[sizeof g_main.PointedClassName];
    std::memcpy(previous, g_main.PointedClassName, sizeof previous);
    GetClassNameA(target, g_main.PointedClassName, sizeof g_main.PointedClassName);
    if (std::strcmp(previous, g_main.PointedClassName) != 0)
        InvalidateRect(mainWindow, nullptr, TRUE);
    if (IsMinimized(target))
        SetCursor(g_pointers.nope);
    else if (IsMemorizedClass(g_main.PointedClassName) && !g_main.OperationBusy)
        SetCursor(g_main.ModeCursor);
    else
        SetCursor(g_pointers.fingers);
}

void PointerLeftRelease(HWND mainWindow, int x, int y)
{
    if (g_main.OperationBusy)
        return;
    HidePointingCover();
    ReleaseCapture();
    POINT inFirst = {};
    HWND target = WindowAtPoint(mainWindow, x, y, &inFirst);
    POINT pointer;
    GetCursorPos(&pointer);
    ChooseTarget(mainWindow, target, inFirst, pointer);
}

void StartModeOnFocus(HWND mainWindow, int mode)
{
    HWND front = GetForegroundWindow();
    DWORD process = 0;
    DWORD thread = front ? GetWindowThreadProcessId(front, &process) : 0;
    // Busy, pointing already, or nothing of another program's in front.
    if (g_main.OperationBusy || PointingCoverShown() || !front || process == GetCurrentProcessId()) {
        MessageBeep(MB_OK);
        return;
    }
    GUITHREADINFO focus = {};
    focus.cbSize = sizeof focus;
    HWND target = front;
    if (GetGUIThreadInfo(thread, &focus) && focus.hwndFocus)
        target = focus.hwndFocus;
    // Select all clicks where the caret is, else in the middle of the target: a
    // click where the pointer happens to be could land anywhere.
    RECT client = {};
    GetClientRect(target, &client);
    POINT clickAt = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    if (focus.hwndCaret == target && !IsRectEmpty(&focus.rcCaret))
        clickAt = {focus.rcCaret.left, (focus.rcCaret.top + focus.rcCaret.bottom) / 2};
    ClientToScreen(target, &clickAt);
    if (!ArmMode(mode))
        return;
    LockMenus(mainWindow);
    // The focus is in the client area: no caption-bar refusal.
    ChooseTarget(mainWindow, target, POINT{0, 0}, clickAt);
}

void PointerRightRelease(HWND mainWindow, int x, int y)
{
    DisarmKeySender();
    EnterIdleState(mainWindow);
    PostMessageA(mainWindow, WM_CANCELWAIT, 0, 0);
}

void ReturnToIdle(HWND mainWindow)
{
    SetOperationMode(ModeIdle);
    EnterIdleState(mainWindow);
    SetHelpContext(2);
    UpdateWindow(mainWindow);
    if (IsWindow(g_main.TargetWindow))
        BringToForeground(g_main.TargetWindow);
    DisarmKeySender();
    NoteUserActivity();
    ReportWaitStats();
}
