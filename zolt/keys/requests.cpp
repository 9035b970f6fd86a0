// Key-server settings (dialog 2300), the report window's key requests and the
// certification request (dialog 2500): prepared mails typed into the user's
// own mailer.
#include <windowsx.h>

#include <cstdio>

#include "core/core.h"
#include "exchange/exchange.h"
#include "keys/keys.h"
#include "keys/requests_rules.h"
#include "passphrase/passphrase.h"
#include "pgp/pgp.h"
#include "resources/resource.h"
#include "views/views.h"

namespace {

// Holds the key-server settings while the dialog edits them; ShowKeyServerSettings writes all four
// back to the file after the dialog closes.
struct KeyServerValues {
    std::string MailerBar, ServAdd, AttPath;
    int AutoDel = 0;
};

// The fields live from ShowCertificationRequest through the dialog's handlers: pasteKey is set
// before the dialog opens, and mailer is found in OnCertificationInit, used by OnCertificationOk,
// and cleared once the dialog has ended.
struct CertificationState {
    HWND mailer = nullptr;   // found as the dialog opened, kept until it closes
    PasteKey pasteKey = nullptr;
} g_certification;

HFONT PopupFont(int points)
{
    HDC dc = GetDC(nullptr);
    // A negative height asks for character height and converts points through the screen's
    // vertical DPI: 12 points at 96 dpi gives -MulDiv(12, 96, 72) = -16.
    int height = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_ROMAN, "Times New Roman");
}

// A popup of the dialog layer over the window's upper left part, with its font.
struct Popup {
    HWND window = nullptr;
    HFONT font = nullptr;
    Popup(HWND over, const char *text, int points)
    {
        font = PopupFont(points);
        RECT r = {};
        GetWindowRect(over, &r);
        // Placed in screen coordinates, 20 pixels right of and 30 below the owner's upper left
        // corner.
        window = ShowPopup(over, text, font, r.left + 20, r.top + 30);
    }
    ~Popup() { Remove(); }
    void Remove()
    {
        // Nulling both handles lets the destructor call Remove again after an explicit call
        // without deleting the font a second time.
        RemovePopup(window);
        window = nullptr;
        if (font)
            DeleteObject(font);
        font = nullptr;
    }
};

void Pause(DWORD ms)
{
    // The condition never ends the wait early, so only the limit ms ends it.
    WaitWhile([] { return true; }, ms);
}

BOOL OnKeyServerInit(HWND dialog, HWND, LPARAM)
{
    CentreOnScreen(dialog);
    return TRUE;
}

// Either ending hands control back to ShowKeyServerSettings, which writes the bound values
// whatever the result.
void OnKeyServerCommand(HWND dialog, int id, HWND, UINT)
{
    switch (id) {
    case IDOK: EndDialog(dialog, 1); break;
    case IDCANCEL: EndDialog(dialog, 0); break;
    case IDC_HELPBUTTON: RequestHelp(dialog, HELP_CONTEXT, (ULONG_PTR)g_main.HelpContext); break;
    }
}

// The question of a missing or inactive mailer; true to go on.
bool MailerQuestion(HWND owner, int stringNumber)
{
    char caption[32] = "Warning!";
    LoadStringA(g_app.instance, IDS_WARNING, caption, sizeof caption);
    return ShowStringMessage(owner, stringNumber, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ShowCertificationPair(HWND dialog, int n, bool shown)
{
    // n indexes CertificationPairs, so it must lie in 0 to 7; the label and its field are shown or
    // hidden together.
    const CertificationPair &pair = CertificationPairs[n];
    ShowWindow(GetDlgItem(dialog, pair.label), shown ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dialog, pair.field), shown ? SW_SHOW : SW_HIDE);
}

std::string CertificationValue(const char *key, const char *fallback, size_t room)
{
    // Reads the "CertKey" section of the certification settings file; room bounds the length read.
    return ReadSetting("CertKey", key, fallback, room, g_settings.CertificationPath);
}

std::vector<std::string> CertificationLineValues()
{
    std::vector<std::string> values;
    // Keys Line1 to Line8 become indexes 0 to 7, and an absent key gives an empty string, so the
    // vector always has eight entries.
    for (int n = 1; n <= 8; n++) {
        char key[16];
        snprintf(key, sizeof key, "Line%d", n);
        values.push_back(CertificationValue(key, "", 79));
    }
    return values;
}

std::string ItemText(HWND dialog, int id, size_t room)
{
    // One extra character of room holds the terminator: room 78 makes a 79-byte buffer and at most
    // 78 characters of text.
    std::string text(room + 1, '\0');
    int length = GetDlgItemTextA(dialog, id, &text[0], (int)text.size());
    // GetDlgItemTextA returns the copied length without the terminator; 0 on an empty or failed
    // read leaves an empty string.
    text.resize(length > 0 ? (size_t)length : 0);
    return text;
}

BOOL OnCertificationInit(HWND dialog, HWND, LPARAM)
{
    CentreOnScreen(dialog);
    g_certification.mailer = nullptr;
    std::string mailer = CertificationValue("Mailer", "", 79);
    // All eight pairs are hidden first, so only the pairs shown further down are visible.
    for (int n = 0; n < 8; n++)
        ShowCertificationPair(dialog, n, false);
    // With no mailer setting, or one whose window isn't found, the user is asked; No ends the
    // dialog with 0. Yes leaves mailer null, and OK then ends the dialog with 1 without typing
    // anything.
    if (mailer.empty()) {
        if (!MailerQuestion(dialog, IDS_NOMAILER)) {
            EndDialog(dialog, 0);
            return TRUE;
        }
    } else {
        g_certification.mailer = FindMailerWindow(mailer);
        if (!g_certification.mailer && !MailerQuestion(dialog, IDS_MAILERINACTIVE)) {
            EndDialog(dialog, 0);
            return TRUE;
        }
    }
    SetWindowTextA(dialog, CertificationValue("Bar", "Certification", 79).c_str());
    std::vector<std::string> values = CertificationLineValues();
    for (int n : ShownCertificationPairs(values)) {
        ShowCertificationPair(dialog, n, true);
        // The label shows the setting's own text, and OnCertificationOk later types that label
        // back, so the settings decide the form's wording.
        SetDlgItemTextA(dialog, CertificationPairs[n].label, values[n].c_str());
        SetDlgItemTextA(dialog, CertificationPairs[n].field, "");
    }
    return TRUE;
}

// The window with the keyboard focus, in whichever program it is.
HWND FocusedWindowAnywhere()
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    // Thread 0 asks about the foreground thread; when it reports no focus window, the foreground
    // window itself is used.
    if (GetGUIThreadInfo(0, &info) && info.hwndFocus)
        return info.hwndFocus;
    return GetForegroundWindow();
}

// Typed keys reach the mailer when it gets round to them, and the key that the
// get-key operation pastes by message would overtake the form's last lines: wait
// until the text has stopped growing (bounded; a window that tells nothing from
// another program stays at 0 and ends the wait after the quiet spell).
void WaitForTypedKeys(HWND target)
{
    const double quietMs = 150;
    LRESULT length = SendMessageW(target, WM_GETTEXTLENGTH, 0, 0);
    double changed = PreciseMs();
    WaitWhile(
        [&] {
            // Each change of length restarts the quiet spell: text that keeps growing until 900 ms
            // ends the wait at about 1050 ms, and the 3000 ms limit ends it in any case.
            LRESULT now = SendMessageW(target, WM_GETTEXTLENGTH, 0, 0);
            if (now != length) {
                length = now;
                changed = PreciseMs();
            }
            return PreciseMs() - changed < quietMs;
        },
        3000);
}

// Disarms the sender and removes the popup but leaves the dialog open, so the user can try again
// or cancel.
void CertificationSendFailed(HWND dialog, Popup &popup, int code)
{
    char text[40];
    snprintf(text, sizeof text, "SendKeys error %d", code);
    MessageBoxA(dialog, text, "", MB_OK | MB_ICONSTOP);
    DisarmKeySender();
    popup.Remove();
}

void OnCertificationOk(HWND dialog)
{
    HWND mailer = g_certification.mailer;
    if (!mailer) {
        EndDialog(dialog, 1);
        return;
    }
    // An empty macro leaves the dialog open with nothing sent.
    if (CertificationValue("MailerMacro", "", 79).empty())
        return;
    ClearOperationCancelled();
    // A cancelled key choice also leaves the dialog open, before anything is typed into the
    // mailer.
    if (!ShowKeyList(dialog, SelectKeyForWindow) || OperationCancelled)
        return;

    Popup popup(dialog, "Building certification request message", 12);
    // The sender is armed before the first SendKeyString; every failing path below disarms it
    // through CertificationSendFailed, and the successful path disarms it at the end.
    ArmKeySender(g_app.instance);
    BringToForeground(mailer);
    int code = SendKeyString(CertificationValue("MailerStartMessage", "", 19).c_str());
    if (code) {
        CertificationSendFailed(dialog, popup, code);
        return;
    }
    // A second passes between the start keys and the macro's keys.
    Pause(1000);
    code = SendKeyString(CertificationValue("MailerMacro", "", 79).c_str());
    if (code) {
        CertificationSendFailed(dialog, popup, code);
        return;
    }
    std::vector<std::string> values = CertificationLineValues();
    // Lines are typed in Line1 to Line8 order, skipping empty ones, 200 ms apart; each line is the
    // label and the user's field text, both cut to 78 characters.
    for (int n : ShownCertificationPairs(values)) {
        Pause(200);
        const CertificationPair &pair = CertificationPairs[n];
        SendKeyString(CertificationLine(ItemText(dialog, pair.label, 78), ItemText(dialog, pair.field, 78)).c_str());
    }
    // Two ENTERs close the typed form with an empty line before the key.
    SendKeyString("{ENTER 2}");

    // Nobody pointed at this target: without its own conventions the key would be
    // pasted with the keys of whatever window was pointed at last.
    HWND target = FocusedWindowAnywhere();
    WaitForTypedKeys(target);
    char className[79] = "";
    GetClassNameA(target, className, sizeof className);
    ApplyClassConventions(className);
    g_certification.pasteKey(dialog, target);
    EnterIdleState(g_app.mainWindow);
    ReleaseCapture();
    // After the key is pasted, the mailer is brought back to the front so that the end message's
    // keys go to it.
    BringToForeground(mailer);
    std::string endMessage = CertificationValue("MailerEndMessage", "", 19);
    code = SendKeyString(endMessage.c_str());
    if (code) {
        CertificationSendFailed(dialog, popup, code);
        return;
    }
    // The pause is needed only when an end message was actually typed.
    if (!endMessage.empty())
        Pause(1000);   // the mailer reads its keys before our dialog takes the focus
    DisarmKeySender();
    popup.Remove();
    EndDialog(dialog, 1);
}

void OnCertificationCommand(HWND dialog, int id, HWND, UINT)
{
    switch (id) {
    case IDOK: OnCertificationOk(dialog); break;
    case IDCANCEL: EndDialog(dialog, 0); break;
    case IDC_HELPBUTTON: RequestHelp(dialog, HELP_CONTEXT, 21); break;
    }
}

}  // namespace

// The setting is tried as an exact window title, then as a class name, then through
// FindWindowByTitle; an empty setting finds nothing.
HWND FindMailerWindow(const std::string &text)
{
    if (text.empty())
        return nullptr;
    if (HWND window = FindWindowA(nullptr, text.c_str()))
        return window;
    if (HWND window = FindWindowA(text.c_str(), nullptr))
        return window;
    return FindWindowByTitle(text.c_str());
}

INT_PTR CALLBACK FNKEYSERVWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(window, WM_INITDIALOG, OnKeyServerInit);
        HANDLE_MSG(window, WM_COMMAND, OnKeyServerCommand);
    }
    // FALSE for unhandled messages leaves them to the dialog manager's default handling.
    return FALSE;
}

int ShowKeyServerSettings(HWND owner)
{
    const std::string &file = g_settings.KeyServerPath;
    // The default macro is Ctrl+N, the default server address, a TAB, MGET plus the placeholder,
    // two TABs and the placeholder again; SubstituteKeyId fills both, so ID 1A2B3C4D types
    // MGET1A2B3C4D.
    std::string macro = std::string("^n") + DefaultKeyServerAddress + "{TAB}MGETXXXXXXXX{TAB 2}XXXXXXXX";
    KeyServerValues v;
    v.MailerBar = ReadSetting("KeyServ", "MailerBar", "", 81, file);
    v.ServAdd = ReadSetting("KeyServ", "ServAdd", macro.c_str(), 201, file);
    v.AttPath = ReadSetting("KeyServ", "AttPath", "", 81, file);
    v.AutoDel = ReadSettingInt("KeyServ", "AutoDel", 0, file);

    View *view = CreateView(owner, IDD_KEYSERV, FNKEYSERVWNDPROC, g_app.instance);
    // When the view can't be made, 0 is returned and nothing is written back.
    if (!view)
        return 0;
    // Edits are bound one character shorter than the room they were read with (81/80, 201/200).
    BindEdit(view, IDC_KEYSERV_MAILER, &v.MailerBar, 80);
    BindEdit(view, IDC_KEYSERV_MACRO, &v.ServAdd, 200);
    BindEdit(view, IDC_KEYSERV_ATTPATH, &v.AttPath, 80);
    BindCheck(view, IDC_KEYSERV_AUTODEL, &v.AutoDel);
    int result = (int)OpenDialogView(view);

    WriteSetting("KeyServ", "MailerBar", v.MailerBar.c_str(), file);
    WriteSetting("KeyServ", "ServAdd", v.ServAdd.c_str(), file);
    WriteSetting("KeyServ", "AttPath", v.AttPath.c_str(), file);
    WriteSettingInt("KeyServ", "AutoDel", v.AutoDel, file);
    // Called after the writes, so the reread sees the values just saved.
    RereadKeyServerValues();
    return result;
}

void LookForMissingKey(HWND reportWindow)
{
    Popup popup(reportWindow, "Searching for keys", 18);
    // The scan is owned by the popup when it exists, so its windows sit over the message being
    // shown.
    int found = ScanAttachments(popup.window ? popup.window : reportWindow, g_report.ExpectedKeyId);
    // The popup goes before any question so it doesn't cover the message box.
    popup.Remove();
    if (found) {
        if (ShowStringMessage(reportWindow, IDS_KEYHERE, "FOUND!", MB_YESNO | MB_ICONQUESTION) == IDYES) {
            // A found key with Yes asks for the operation to be repeated and ends the report with
            // 1; No ends it with 0.
            RaiseRepeatOperation();
            EndDialog(reportWindow, 1);
        } else {
            EndDialog(reportWindow, 0);
        }
        return;
    }
    // Not found with Yes goes straight on to the mail request in the same report window.
    if (ShowStringMessage(reportWindow, IDS_KEYNOTFOUND, "OOPS", MB_YESNO | MB_ICONSTOP) == IDYES)
        RequestMissingKey(reportWindow);
    else
        EndDialog(reportWindow, 0);
}

void RequestMissingKey(HWND reportWindow)
{
    Popup popup(reportWindow, "Sending key request", 18);
    // The macro comes from g_report's copy, while MailerBar below is read fresh from the file.
    std::string macro = SubstituteKeyId(g_report.ServAdd, g_report.ExpectedKeyId);
    Pause(500);
    std::string mailerBar = ReadSetting("KeyServ", "MailerBar", "", 79, g_settings.KeyServerPath);
    HWND mailer = nullptr;
    if (mailerBar.empty()) {
        if (!MailerQuestion(reportWindow, IDS_NOMAILER)) {
            popup.Remove();
            EndDialog(reportWindow, 0);
            return;
        }
    } else {
        mailer = FindMailerWindow(mailerBar);
        if (!mailer && !MailerQuestion(reportWindow, IDS_MAILERINACTIVE)) {
            popup.Remove();
            EndDialog(reportWindow, 0);
            return;
        }
    }
    // Without a mailer window, after the user agreed to go on, the keys go to whichever window is
    // in front.
    if (mailer)
        BringToForeground(mailer);
    int code = SendKeyString(macro.c_str());
    if (code) {
        MessageBoxA(reportWindow, KeySenderErrorText(code), "There is an error in your mailer string",
                    MB_OK | MB_ICONSTOP);
        // A bad macro shows the sender's error text and then opens the settings so the macro can
        // be corrected.
        ShowKeyServerSettings(reportWindow);
    } else {
        // After a successful send the Request button is disabled.
        EnableWindow(GetDlgItem(reportWindow, IDC_REPORT_REQUEST), FALSE);
        // The keys are only queued: taking the focus back at once would leave the
        // mailer's unread ones with no window to go to, and they would be lost.
        Pause(1000);
    }
    popup.Remove();
    // The report window comes back to the front on both the error path and the success path.
    BringToForeground(reportWindow);
}

INT_PTR CALLBACK FNCERTKEYWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(window, WM_INITDIALOG, OnCertificationInit);
        HANDLE_MSG(window, WM_COMMAND, OnCertificationCommand);
    }
    return FALSE;
}

int ShowCertificationRequest(HWND owner, PasteKey pasteKey)
{
    // Stored before the dialog opens, since OnCertificationOk calls it while the dialog is up.
    g_certification.pasteKey = pasteKey;
    int result = (int)OpenDialogView(CreateView(owner, IDD_CERTKEY, FNCERTKEYWNDPROC, g_app.instance));
    g_certification.mailer = nullptr;
    return result;
}
