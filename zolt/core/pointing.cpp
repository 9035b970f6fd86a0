// Pointing at a target: the mouse messages while the main window holds the
// capture after a mode command, and the start of the mode's operation.
#include "core/core.h"
#include "core/mainwnd.h"
#include "core/pointing_rules.h"
#include "core/settings.h"
#include "exchange/exchange.h"
#include "keys/keys.h"
#include "passphrase/passphrase.h"
#include "pgp/pgp.h"
#include "resources/resource.h"
#include "windows/output_windows.h"

#include <cstring>

// Cleared before a repeatable decrypt and raised through RaiseRepeatOperation during it; when it
// is up afterwards, the decrypt runs exactly one more time and no more.
bool RepeatOperation = false;

void RaiseRepeatOperation() { RepeatOperation = true; }

namespace {

// The topmost window at the point and, inside it, its child there; `inFirst` gets
// the point in the first window's client coordinates.
HWND WindowAtPoint(HWND mainWindow, int x, int y, POINT *inFirst)
{
    // The message's point is in main-window client coordinates because the main window holds the
    // capture; it becomes screen coordinates for the lookup beneath the cover.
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

// System cursors are shared, so each call yields the same handle and PointerMove can compare
// against it to tell that an operation is running.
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

// One press and release where the pointer is, so that the target takes the
// select-all keys that follow.
void ClickAtPointer(HWND target)
{
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(target, &point);
    // SendMessage returns only after the target has handled each message, so the measured span is
    // the target's own time.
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
    DecryptText(mainWindow, target);
    if (repeatable && RepeatOperation)
        DecryptText(mainWindow, target);
}

void StartOperation(HWND mainWindow, HWND target)
{
    ModeStart start = StartOfMode(g_main.OperationMode);
    if (start.helpContext >= 0)
        g_main.HelpContext = start.helpContext;
    switch (start.operation) {
    case TargetOperation::Encrypt:
        EncryptText(mainWindow, target);
        break;
    case TargetOperation::Decrypt:
        RunDecryptOperation(mainWindow, target, start.repeatable);
        break;
    case TargetOperation::ConvDecrypt:
        // For a target counted as read-only, the process window is opened instead of decrypting
        // into the target.
        if (IsReadOnlyTarget(g_main.PointedClassName, target))
            ShowProcessWindow(mainWindow);
        else
            DecryptText(mainWindow, target);
        break;
    case TargetOperation::Sign:
        SignText(mainWindow, target);
        break;
    case TargetOperation::GetKey:
        // A list that could not be made leaves the last choice behind: nothing to paste.
        if (ShowKeyList(mainWindow, SelectKeyForWindow) && !OperationCancelled)
            GetKey(mainWindow, target);
        break;
    case TargetOperation::Browse:
    case TargetOperation::NewMessage:
        // These modes end through the process window and skip ReturnToIdle; only the busy flag is
        // cleared here.
        SetStatus(mainWindow, start.status);
        ShowProcessWindow(mainWindow);
        g_main.OperationBusy = false;
        return;
    case TargetOperation::ReadReply:
        SetStatus(mainWindow, start.status);
        ShowProcessWindow(mainWindow);
        // Read and reply also skips ReturnToIdle and leaves OperationBusy set; the main window
        // goes back to topmost when OnTop is TRUE.
        if (g_coreSettings.OnTop == "TRUE")
            SetWindowPos(mainWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    case TargetOperation::None:
        return;
    }
    ReturnToIdle(mainWindow);
}

} // namespace

void PointerMove(HWND mainWindow, int x, int y)
{
    // While an operation runs, the mode pointer is the hourglass: it keeps showing and the target
    // is not tracked.
    if (g_main.ModeCursor == Hourglass()) {
        SetCursor(g_main.ModeCursor);
        return;
    }
    HWND target = WindowAtPoint(mainWindow, x, y, nullptr);
    if (!target)
        return;
    g_main.TargetWindow = target;
    // The old class name is kept so the main window is repainted only when the pointed class
    // changes, not on every move.
    char previous[sizeof g_main.PointedClassName];
    std::memcpy(previous, g_main.PointedClassName, sizeof previous);
    GetClassNameA(target, g_main.PointedClassName, sizeof g_main.PointedClassName);
    if (std::strcmp(previous, g_main.PointedClassName) != 0)
        InvalidateRect(mainWindow, nullptr, TRUE);
    // A minimized target gets the nope pointer; the mode's pointer shows only over a memorized
    // class while nothing runs, otherwise the pointing hand shows.
    if (IsMinimized(target))
        SetCursor(g_pointers.nope);
    else if (IsMemorizedClass(g_main.PointedClassName) && !g_main.OperationBusy)
        SetCursor(g_main.ModeCursor);
    else
        SetCursor(g_pointers.fingers);
}

void PointerLeftRelease(HWND mainWindow, int x, int y)
{
    // A release during a running operation is ignored, so one pointing never starts two
    // operations.
    if (g_main.OperationBusy)
        return;
    // The cover and the capture go before the hit test; capture is taken again below so mouse
    // input keeps reaching the main window during the operation.
    HidePointingCover();
    ReleaseCapture();
    POINT inFirst = {};
    HWND target = WindowAtPoint(mainWindow, x, y, &inFirst);
    if (target)
        g_main.TargetWindow = target;
    if (!target || !IsValidTarget(MeasureTarget(target, inFirst))) {
        MessageBoxA(mainWindow, "That is not a valid window", nullptr, MB_OK | MB_ICONSTOP);
        ReturnToIdle(mainWindow);
        return;
    }
    GetClassNameA(target, g_main.PointedClassName, sizeof g_main.PointedClassName);
    ApplyClassConventions(g_main.PointedClassName);

    // ReadOnlyRule may turn the operation into browsing, refuse it with the read-only message, or
    // let it proceed unchanged.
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
        ClickAtPointer(target);
    g_main.ModeCursor = Hourglass();
    SetCursor(g_main.ModeCursor);
    SetCapture(mainWindow);
    StartOperation(mainWindow, target);
}

void PointerRightRelease(HWND mainWindow, int x, int y)
{
    // A right release cancels pointing: the key sender is disarmed, the status returns to idle,
    // and the wait ends through a posted message handled after this one.
    DisarmKeySender();
    SetStatus(mainWindow, IDS_IDLE);
    PostMessageA(mainWindow, WM_CANCELWAIT, 0, 0);
}
