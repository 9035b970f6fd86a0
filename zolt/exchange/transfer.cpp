// Cut, copy and paste by the convention in force, and the whole text by edit
// messages. Windows are read and written in Unicode.
#include "core/core.h"
#include "exchange/exchange.h"

#include "resources/resource.h"

#include <new>
#include <vector>

DWORD g_lastClipboardWaitMs = 0;

namespace {

// Three presses and releases where the pointer is, as a user's clicks would land.
void ClickThreeTimes(HWND target)
{
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(target, &point);
    LPARAM at = MAKELPARAM(point.x, point.y);
    for (int i = 0; i < 3; ++i) {
        double since = PreciseMs();
        SendMessageW(target, WM_LBUTTONDOWN, 0, at);
        SendMessageW(target, WM_LBUTTONUP, 0, at);
        CountOthersTime(OthersTime::Target, since);
        HWND top = GetAncestor(target, GA_ROOT);
        SetForegroundWindow(top ? top : target);
    }
}

void Send(HWND target, TransferStep step)
{
    const Conventions &c = g_conventions.CutPasteConventions;
    // A sent message returns when the target has done the work.
    double since = PreciseMs();
    switch (step) {
    case TransferStep::FocusAgain: BringToForeground(target); break;
    case TransferStep::SelectAllKeys: SendKeyString(c.selectAllKeys.c_str()); break;
    case TransferStep::SelectAllMessage: SendMessageW(target, EM_SETSEL, 0, -1); break;
    case TransferStep::CutKeys: SendKeyString(c.cutKeys.c_str()); break;
    case TransferStep::CopyKeys: SendKeyString(c.copyKeys.c_str()); break;
    case TransferStep::PasteKeys: SendKeyString(c.pasteKeys.c_str()); break;
    case TransferStep::CutMessage: SendMessageW(target, WM_CUT, 0, 0); break;
    case TransferStep::CopyMessage: SendMessageW(target, WM_COPY, 0, 0); break;
    case TransferStep::PasteMessage: SendMessageW(target, WM_PASTE, 0, 0); break;
    case TransferStep::ThreeClicks: ClickThreeTimes(target); return;
    }
    if (step == TransferStep::SelectAllMessage || step == TransferStep::CutMessage ||
        step == TransferStep::CopyMessage || step == TransferStep::PasteMessage)
        CountOthersTime(OthersTime::Target, since);
}

// The clipboard has changed and its writer has closed it again.
bool ClipboardFilledSince(DWORD sequence)
{
    if (GetClipboardSequenceNumber() == sequence)
        return false;
    if (!OpenClipboard(nullptr))
        return false;
    CloseClipboard();
    return true;
}

// At most 500 ms, keeping the program alive; over as soon as the target has
// filled the clipboard. A right-click cancel meanwhile is handed on to the wait
// that follows (for PGP), which would otherwise never hear of it.
void WaitForClipboard(DWORD sequence)
{
    DWORD start = GetTickCount();
    double since = PreciseMs();
    WaitEnd end = WaitWhile([sequence] { return !ClipboardFilledSince(sequence); }, 500);
    g_lastClipboardWaitMs = GetTickCount() - start;
    if (end == WaitEnd::Done)
        CountOthersTime(OthersTime::Target, since);
    if (end == WaitEnd::CutShort && g_app.mainWindow)
        PostMessageA(g_app.mainWindow, WM_CANCELWAIT, 0, 0);
}

void RunPrimitive(HWND target, Primitive primitive)
{
    const Conventions &c = g_conventions.CutPasteConventions;
    std::vector<TransferStep> steps = TransferSteps(primitive, c.method, g_conventions.ClipboardRoute, c.selectAll);
    HWND captured = GetCapture();
    ReleaseCapture();
    BringToForeground(target);
    DWORD sequence = GetClipboardSequenceNumber();
    for (TransferStep step : steps)
        Send(target, step);
    if (WaitsForClipboard(primitive))
        WaitForClipboard(sequence);
    if (captured)
        SetCapture(captured);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

} // namespace

void CutFromTarget(HWND target) { RunPrimitive(target, Primitive::Cut); }
void CopyFromTarget(HWND target) { RunPrimitive(target, Primitive::Copy); }
void PasteIntoTarget(HWND target) { RunPrimitive(target, Primitive::Paste); }

void ReplaceTargetText(HWND target, const std::string &text)
{
    SendMessageW(target, EM_FMTLINES, FALSE, 0);
    std::wstring wide = TextForWindow(text);
    double since = PreciseMs();
    SendMessageW(target, WM_SETTEXT, 0, (LPARAM)wide.c_str());
    CountOthersTime(OthersTime::Target, since);
}

bool ReadWholeText(HWND target, std::string &text)
{
    SendMessageW(target, EM_FMTLINES, FALSE, 0);
    LRESULT length = SendMessageW(target, WM_GETTEXTLENGTH, 0, 0);
    if (length < 0)
        length = 0;
    try {
        std::wstring wide((size_t)length + 1, L'\0');
        double since = PreciseMs();
        LRESULT got = SendMessageW(target, WM_GETTEXT, (WPARAM)length + 1, (LPARAM)&wide[0]);
        CountOthersTime(OthersTime::Target, since);
        wide.resize(got < 0 ? 0 : (size_t)got < wide.size() ? (size_t)got : wide.size() - 1);
        text = TextForPgp(wide);
    } catch (const std::bad_alloc &) {
        text.clear();
        return false;
    }
    return true;
}

static LRESULT TextLength(HWND target) { return SendMessageW(target, WM_GETTEXTLENGTH, 0, 0); }

bool SettlePaste(HWND target, bool answersLength, LRESULT before)
{
    if (answersLength) {
        double since = PreciseMs();
        if (WaitWhile([target, before] { return TextLength(target) == before; }, 3000) != WaitEnd::Done)
            return false;
        CountOthersTime(OthersTime::Target, since);
        return true;
    }
    // Nothing to watch: the same half second that a cut or copy may take.
    WaitWhile([] { return true; }, 500);
    return true;
}

PasteEnd PasteAndSettle(HWND owner, HWND target, const std::string &text, bool answersLength)
{
    LRESULT before = TextLength(target);
    if (!PutClipboardText(owner, text))
        return PasteEnd::ClipboardBusy;
    PasteIntoTarget(target);
    // A paste that never arrived leaves the text where the user can still get it.
    if (!text.empty() && !SettlePaste(target, answersLength, before))
        return PasteEnd::NotArrived;
    EmptyClipboardOf(owner);
    return PasteEnd::Arrived;
}
