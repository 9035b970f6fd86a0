// The passphrase dialogs and the passphrase kept between operations.
#include "passphrase/passphrase.h"

#include <windowsx.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "core/core.h"
#include "exchange/exchange.h"
#include "resources/resource.h"
#include "views/views.h"

namespace {

// Dialog 400's height in dialog units: to below the buttons (form 0), and with the
// signing-key list (forms 1 and 2), as laid out in passphrase.rc.
const int PassphraseShortHeight = 66;
const int PassphraseFullHeight = 100;

// The dialog procedures get no context of their own: AskPassphrase sets form and fillSecretKeys
// before opening the dialog and OnPassphraseInit reads them. cached is the passphrase kept between
// runs; conventional holds the last conventional passphrase.
struct PassphraseState {
    std::string cached;
    std::string conventional;
    int form = PassphraseOnly;
    SecretKeyFill fillSecretKeys = nullptr;
};
PassphraseState g_passphrase;

// Room enough up front that assigning a passphrase never moves it and leaves an
// old copy behind in freed memory.
void MakeRoom(std::string &secret)
{
    // The swap moves the old text into roomy, which is wiped before it goes out of scope.
    if (secret.capacity() < 256) {
        std::string roomy;
        roomy.reserve(256);
        secret.swap(roomy);
        WipeSecret(roomy);
    }
}

// Any earlier passphrase is wiped in place before the new one is written into the same buffer.
void Store(std::string &secret, const char *text, size_t length)
{
    MakeRoom(secret);
    WipeSecret(secret);
    secret.assign(text, length);
}

bool AskPassOn()
{
    return g_passphraseSettings.AskPass == "TRUE";
}

// A passphrase held while AskPass is off does not count as stored, so the dialog still asks and
// the Clear command stays grey.
bool PassphraseStored()
{
    return AskPassOn() && !g_passphrase.cached.empty();
}

// The main window keeps its menu bar also while the bar is hidden.
void EnableClearPassphraseCommand(bool enabled)
{
    if (g_app.menuBar)
        EnableMenuItem(g_app.menuBar, IDM_CLEARPASS, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void ApplyPasswordLook(HWND dialog, int control)
{
    // A password character of 0 shows the typed text plainly; otherwise each character shows as an
    // asterisk.
    SendDlgItemMessageA(dialog, control, EM_SETPASSWORDCHAR, g_passphraseSettings.ShowPassword ? 0 : '*', 0);
}

// Empties the dialog's passphrase fields, so their text does not outlive the
// dialog in the controls' memory.
void EmptyFields(HWND dialog, std::initializer_list<int> controls)
{
    // Writing blanks of the same length first overwrites the old characters in the control's
    // buffer before it is emptied.
    for (int control : controls) {
        HWND edit = GetDlgItem(dialog, control);
        int length = GetWindowTextLengthA(edit);
        if (length > 0) {
            std::string blanks((size_t)length, ' ');
            SetWindowTextA(edit, blanks.c_str());
        }
        SetWindowTextA(edit, "");
    }
}

void Show(HWND dialog, int control, bool shown)
{
    ShowWindow(GetDlgItem(dialog, control), shown ? SW_SHOW : SW_HIDE);
}

// Form 0 ends below the buttons; forms 1 and 2 show the key area under them.
void FitToForm(HWND dialog, int form)
{
    // Maps the form's height from dialog units to pixels and adds the frame, window height minus
    // client height, so the client area ends exactly there; width and position stay. A 150-pixel
    // window with a 120-pixel client area adds a 30-pixel frame to the mapped height.
    RECT units = {0, 0, 0, form == PassphraseOnly ? PassphraseShortHeight : PassphraseFullHeight};
    MapDialogRect(dialog, &units);
    RECT client, window;
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &window);
    int frame = (window.bottom - window.top) - client.bottom;
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, units.bottom + frame,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowStoredState(HWND dialog)
{
    // While a passphrase is stored the edit field is hidden and OK uses the stored one; otherwise
    // the field is shown and focused.
    if (PassphraseStored()) {
        SetDlgItemTextA(dialog, IDC_PASS_FRAME, "Passphrase is stored");
        Show(dialog, IDC_PASS_CLEAR, true);
        Show(dialog, IDC_PASS_EDIT, false);
    } else {
        Show(dialog, IDC_PASS_CLEAR, false);
        Show(dialog, IDC_PASS_EDIT, true);
        SetFocus(GetDlgItem(dialog, IDC_PASS_EDIT));
    }
}

// Returns FALSE because focus is set by hand. The key list is filled last; a null filler or a
// failed fill ends the dialog at once.
BOOL OnPassphraseInit(HWND dialog, HWND, LPARAM)
{
    int form = g_passphrase.form;
    CentreOnScreen(dialog);
    SendDlgItemMessageA(dialog, IDC_PASS_EDIT, EM_LIMITTEXT, PassphraseDialogRoom, 0);
    FitToForm(dialog, form);
    // The short form hides the key list, its label, No Sig and the Clear button, and never shows
    // the stored state.
    if (form == PassphraseOnly) {
        for (int control : {IDC_PASS_NOSIG, IDC_PASS_KEYS, IDC_PASS_KEYLABEL, IDC_PASS_CLEAR})
            Show(dialog, control, false);
        SetFocus(GetDlgItem(dialog, IDC_PASS_EDIT));
    } else {
        // No Sig is enabled and shown only for PassphraseKeyAndNoSig.
        if (form == PassphraseKeyAndNoSig) {
            EnableWindow(GetDlgItem(dialog, IDC_PASS_NOSIG), TRUE);
            Show(dialog, IDC_PASS_NOSIG, true);
        }
        ShowStoredState(dialog);
    }
    // Opened while another program is in front: make sure the typing lands here.
    UpdateWindow(dialog);
    BringWindowToTop(dialog);
    SetForegroundWindow(dialog);
    SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(dialog, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    SetActiveWindow(dialog);
    ApplyPasswordLook(dialog, IDC_PASS_EDIT);
    if (!g_passphrase.fillSecretKeys || !g_passphrase.fillSecretKeys(dialog, g_passphraseSettings.DefKey)) {
        // Without a secret ring nothing can be signed or decrypted; the operation
        // is abandoned like a cancel, so it puts the user's text back.
        RaiseOperationCancelled();
        // Result 2 is read by AskPassphrase as Cancelled.
        EndDialog(dialog, 2);
    }
    return FALSE;
}

// DefKey stays as it was when nothing is selected. The buffer has one byte more than the reported
// length for the terminator and is cut back to the text actually copied.
void CopyChosenKey(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, IDC_PASS_KEYS);
    int chosen = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (chosen < 0)
        return;
    int length = (int)SendMessageA(combo, CB_GETLBTEXTLEN, (WPARAM)chosen, 0);
    std::string entry((size_t)(length > 0 ? length : 0) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, (WPARAM)chosen, (LPARAM)&entry[0]);
    entry.resize(strlen(entry.c_str()));
    g_passphraseSettings.DefKey = entry;
}

// A stored passphrase is used as is and the field is not read. A too-long entry is wiped and the
// dialog stays open for another try. The chosen key is copied either way, and result 1 means Ok.
void OnPassphraseOk(HWND dialog)
{
    if (!PassphraseStored()) {
        // EM_LIMITTEXT in init caps the field at PassphraseDialogRoom characters, so the text and
        // its terminator fit this buffer.
        char typed[PassphraseDialogRoom + 1] = "";
        int length = GetDlgItemTextA(dialog, IDC_PASS_EDIT, typed, sizeof typed);
        if (!PassphraseFitsRunner(typed)) {
            WipeSecret(typed, sizeof typed);
            char text[160];
            snprintf(text, sizeof text,
                     "This passphrase is longer than the %d characters that can be handed to PGP.",
                     (int)RunnerPassphraseRoom);
            MessageBoxA(dialog, text, "", MB_OK | MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(dialog, IDC_PASS_EDIT));
            return;
        }
        Store(g_passphrase.cached, typed, (size_t)length);
        WipeSecret(typed, sizeof typed);
    }
    CopyChosenKey(dialog);
    // The Clear command is enabled here only while AskPass is on; AskPassphrase afterwards sets it
    // from the stored state.
    if (AskPassOn())
        EnableClearPassphraseCommand(true);
    EmptyFields(dialog, {IDC_PASS_EDIT});
    EndDialog(dialog, 1);
}

// The dialog stays open and now asks for a passphrase; the menu command goes grey as nothing is
// stored.
void OnClearPass(HWND dialog)
{
    ClearCachedPassphrase();
    Show(dialog, IDC_PASS_CLEAR, false);
    SetDlgItemTextA(dialog, IDC_PASS_FRAME, "");
    Show(dialog, IDC_PASS_EDIT, true);
    SetFocus(GetDlgItem(dialog, IDC_PASS_EDIT));
    EnableClearPassphraseCommand(false);
}

void OnPassphraseCommand(HWND dialog, int id, HWND, UINT code)
{
    switch (id) {
    case IDOK:
        OnPassphraseOk(dialog);
        break;
    // Result 0 reads as NoSig; unlike Cancel, the cancel flag is not raised.
    case IDC_PASS_NOSIG:
        EmptyFields(dialog, {IDC_PASS_EDIT});
        EndDialog(dialog, 0);
        break;
    case IDCANCEL:
        RaiseOperationCancelled();
        EmptyFields(dialog, {IDC_PASS_EDIT});
        EndDialog(dialog, 2);
        break;
    case IDC_PASS_KEYS:
        // DefKey follows every selection change, so AskPassphrase saves the last key picked even
        // when the dialog ends with No Sig or Cancel.
        if (code == CBN_SELCHANGE)
            CopyChosenKey(dialog);
        break;
    case IDC_PASS_CLEAR:
        OnClearPass(dialog);
        break;
    }
}

BOOL OnConvInit(HWND dialog, HWND, LPARAM)
{
    CentreOnScreen(dialog);
    for (int control : {IDC_CONV_PASS, IDC_CONV_CONFIRM}) {
        SendDlgItemMessageA(dialog, control, EM_LIMITTEXT, ConventionalPassphraseRoom, 0);
        ApplyPasswordLook(dialog, control);
    }
    SetFocus(GetDlgItem(dialog, IDC_CONV_PASS));
    return FALSE;
}

void CancelConventional(HWND dialog)
{
    RaiseOperationCancelled();
    EmptyFields(dialog, {IDC_CONV_PASS, IDC_CONV_CONFIRM});
    EndDialog(dialog, 0);
}

// The passphrase is stored only when both fields match. On a mismatch Retry keeps the dialog open
// with the fields as typed; any other answer cancels with result 0.
void OnConvEncryptOk(HWND dialog)
{
    char typed[ConventionalPassphraseRoom + 1] = "", confirmed[ConventionalPassphraseRoom + 1] = "";
    int length = GetDlgItemTextA(dialog, IDC_CONV_PASS, typed, sizeof typed);
    GetDlgItemTextA(dialog, IDC_CONV_CONFIRM, confirmed, sizeof confirmed);
    bool same = strcmp(typed, confirmed) == 0;
    if (same)
        Store(g_passphrase.conventional, typed, (size_t)length);
    WipeSecret(typed, sizeof typed);
    WipeSecret(confirmed, sizeof confirmed);
    if (same) {
        EmptyFields(dialog, {IDC_CONV_PASS, IDC_CONV_CONFIRM});
        EndDialog(dialog, 1);
        return;
    }
    if (MessageBoxA(dialog, "Password and confirmation don't match", "", MB_RETRYCANCEL | MB_ICONSTOP) != IDRETRY)
        CancelConventional(dialog);
}

// No confirmation here: whatever was typed, empty included, is stored and the dialog ends with 1.
void OnConvDecryptOk(HWND dialog)
{
    char typed[ConventionalPassphraseRoom + 1] = "";
    int length = GetDlgItemTextA(dialog, IDC_CONV_PASS, typed, sizeof typed);
    Store(g_passphrase.conventional, typed, (size_t)length);
    WipeSecret(typed, sizeof typed);
    EmptyFields(dialog, {IDC_CONV_PASS});
    EndDialog(dialog, 1);
}

// Both conventional dialogs share this; encrypting picks which OK handler runs.
void OnConvCommand(HWND dialog, int id, bool encrypting)
{
    switch (id) {
    case IDOK:
        if (encrypting)
            OnConvEncryptOk(dialog);
        else
            OnConvDecryptOk(dialog);
        break;
    case IDCANCEL:
        CancelConventional(dialog);
        break;
    case IDC_HELPBUTTON:
        RequestHelp(dialog, HELP_CONTEXT, 29);
        break;
    }
}

void OnConvEncryptCommand(HWND dialog, int id, HWND, UINT)
{
    OnConvCommand(dialog, id, true);
}

void OnConvDecryptCommand(HWND dialog, int id, HWND, UINT)
{
    OnConvCommand(dialog, id, false);
}

}  // namespace

// The reference stays valid; its contents change whenever the passphrase is stored or wiped.
const std::string &CachedPassphrase()
{
    return g_passphrase.cached;
}

const std::string &ConventionalPassphrase()
{
    return g_passphrase.conventional;
}

// The Clear Passphrase menu command is left as it is; ForgetCachedPassphrase also greys it.
void ClearCachedPassphrase()
{
    WipeSecret(g_passphrase.cached);
}

void ForgetCachedPassphrase()
{
    ClearCachedPassphrase();
    EnableClearPassphraseCommand(false);
}

// A passphrase longer than RunnerPassphraseRoom is refused and the cache left as it was. It is
// stored even with AskPass off, but then the menu command stays grey.
bool TakeCachedPassphrase(const char *passphrase)
{
    size_t length = std::strlen(passphrase);
    if (length > RunnerPassphraseRoom)
        return false;
    Store(g_passphrase.cached, passphrase, length);
    UpdateClearPassphraseCommand();
    return true;
}

void UpdateClearPassphraseCommand()
{
    EnableClearPassphraseCommand(PassphraseStored());
}

// Every WM_COMMAND is reported handled, including ids the handler ignores.
INT_PTR CALLBACK FNPASSPHRASEWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return HANDLE_WM_INITDIALOG(window, wParam, lParam, OnPassphraseInit);
    case WM_COMMAND:
        HANDLE_WM_COMMAND(window, wParam, lParam, OnPassphraseCommand);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK FNCONVENCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return HANDLE_WM_INITDIALOG(window, wParam, lParam, OnConvInit);
    case WM_COMMAND:
        HANDLE_WM_COMMAND(window, wParam, lParam, OnConvEncryptCommand);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK FNCONVDECWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return HANDLE_WM_INITDIALOG(window, wParam, lParam, OnConvInit);
    case WM_COMMAND:
        HANDLE_WM_COMMAND(window, wParam, lParam, OnConvDecryptCommand);
        return TRUE;
    }
    return FALSE;
}

// DefKey is reread from the settings before the dialog and written back after it, whatever the
// answer. Result 1 is Ok, 2 Cancelled, and any other value NoSig.
PassphraseAnswer AskPassphrase(HWND owner, int form, SecretKeyFill fillSecretKeys)
{
    g_passphrase.fillSecretKeys = fillSecretKeys;
    g_passphraseSettings.DefKey = ReadSetting(g_app.ModuleName, "DefKey", "", 79);
    g_passphrase.form = form;
    int result = (int)OpenDialogView(CreateView(owner, IDD_PASSPHRASE, FNPASSPHRASEWNDPROC, g_app.instance, form));
    WriteSetting(g_app.ModuleName, "DefKey", g_passphraseSettings.DefKey.c_str());
    UpdateClearPassphraseCommand();
    // 0 is also a dialog that could not be shown (after its box): like "No Sig".
    if (result == 1)
        return PassphraseAnswer::Ok;
    return result == 2 ? PassphraseAnswer::Cancelled : PassphraseAnswer::NoSig;
}

void CheckPassphraseTimeout()
{
    // Idle time is the seconds since LastActivityTime; on timeout the passphrase is wiped and the
    // menu command greyed.
    double idle = difftime(time(nullptr), g_app.LastActivityTime);
    if (!PassphraseTimedOut(g_passphraseSettings.PWTimeout, g_passphraseSettings.PWTimeValue, idle))
        return;
    ForgetCachedPassphrase();
}

// Only OK with a matching confirmation returns 1; Cancel, or a mismatch not retried, returns 0.
int AskConvEncryptPassphrase(HWND owner)
{
    int result = (int)OpenDialogView(CreateView(owner, IDD_CONVENC, FNCONVENCWNDPROC, g_app.instance));
    return result == 1 ? 1 : 0;
}

int AskConvDecryptPassphrase(HWND owner)
{
    int result = (int)OpenDialogView(CreateView(owner, IDD_CONVDEC, FNCONVDECWNDPROC, g_app.instance));
    return result == 1 ? 1 : 0;
}

// Turning AskPass off wipes the cached passphrase at once; the menu command then follows the new
// state.
void SetAskPass(const std::string &value)
{
    g_passphraseSettings.AskPass = value;
    if (value != "TRUE")
        ClearCachedPassphrase();
    UpdateClearPassphraseCommand();
}
