// Key management (dialog 1700).
#include <windowsx.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "exchange/exchange.h"
#include "keys/keyman_rules.h"
#include "keys/keys.h"
#include "passphrase/passphrase.h"
#include "pgp/pgp.h"
#include "resources/resource.h"
#include "views/views.h"

namespace {

// Run type 2: the runner shows whatever PGP printed in the report window.


HWND g_keyManagement = nullptr;

std::string Fragment(HWND dialog)
{
    // The buffer matches the EM_LIMITTEXT set in OnInitDialog, so the whole typed text fits.
    char text[KeyArgumentRoom + 1] = "";
    GetDlgItemTextA(dialog, IDC_KEYMAN_FRAGMENT, text, sizeof text);
    return text;
}

// When needsFragment is set, an empty box runs nothing. Otherwise an empty fragment leaves the
// format's option text alone. A result longer than KeyArgumentRoom is refused with a message, not
// cut.
void RunKeyCommand(HWND dialog, const char *format, const char *passphrase, bool needsFragment)
{
    std::string fragment = Fragment(dialog);
    if (needsFragment && fragment.empty())
        return;
    std::string arguments;
    if (!ComposeKeyArguments(format, fragment, arguments)) {
        ShowStringMessage(dialog, IDS_FRAGMENTTOOLONG, "Key Management", MB_OK | MB_ICONSTOP);
        return;
    }
    RunPgp(arguments.c_str(), passphrase, dialog, RunType::OutputReported);
}

void ListKeys(HWND dialog)
{
    // Clearing first means a cancelled or failed list puts empty text into the fragment box, not
    // the previous choice.
    g_keys.SelectionText.clear();
    ClearOperationCancelled();
    ShowKeyList(dialog, ShowKeys);
    SetDlgItemTextA(dialog, IDC_KEYMAN_FRAGMENT, SelectionText().c_str());
}

void SignKey(HWND dialog)
{
    std::string fragment = Fragment(dialog);
    if (fragment.empty())
        return;
    // If AskPass is not "TRUE", the cached passphrase is cleared, so every signing asks again.
    if (g_passphraseSettings.AskPass != "TRUE")
        ClearCachedPassphrase();
    ClearOperationCancelled();
    CheckPassphraseTimeout();
    // The loop ends only when the cache holds a passphrase. Any answer other than Ok leaves
    // without signing.
    while (CachedPassphrase().empty()) {
        // A dialog that could not be shown would be asked for again for ever.
        if (AskPassphrase(dialog, PassphraseAndKey, FillSecretKeyList) != PassphraseAnswer::Ok)
            return;
    }
    std::string arguments;
    if (!ComposeSignArguments(fragment, g_passphraseSettings.DefKey, arguments)) {
        ShowStringMessage(dialog, IDS_FRAGMENTTOOLONG, "Key Management", MB_OK | MB_ICONSTOP);
        return;
    }
    RunPgp(arguments.c_str(), CachedPassphrase().c_str(), dialog, RunType::OutputReported);
}

BOOL OnInitDialog(HWND dialog, HWND, LPARAM)
{
    // Remembered so that ShowKeyManagement can bring this dialog forward; OnDestroy clears it.
    g_keyManagement = dialog;
    CentreOnScreen(dialog);
    SendDlgItemMessageA(dialog, IDC_KEYMAN_FRAGMENT, EM_LIMITTEXT, KeyArgumentRoom, 0);
    return TRUE;
}

void OnCommand(HWND dialog, int id, HWND, UINT)
{
    switch (id) {
    case IDC_KEYMAN_LIST: ListKeys(dialog); break;
    case IDC_KEYMAN_SIGN: SignKey(dialog); break;
    case IDC_KEYMAN_REMOVE: RunKeyCommand(dialog, "-kr %s", "", true); break;
    case IDC_KEYMAN_CERTSIGS: RunKeyCommand(dialog, " -kvv %s", "-", true); break;
    case IDC_KEYMAN_SHOWSIGS: RunKeyCommand(dialog, " -kc %s", "-", false); break;
    case IDC_KEYMAN_FINGER: RunKeyCommand(dialog, " -kvc %s", "-", false); break;
    case IDC_KEYMAN_MAKEKEY:
        if (MakeKey(dialog))
            ListKeys(dialog);
        break;
    case IDC_HELPBUTTON: RequestHelp(dialog, HELP_CONTEXT, 25); break;
    case IDOK:
    // The dialog is modeless, so it is closed with DestroyWindow, not EndDialog.
    case IDCANCEL: DestroyWindow(dialog); break;
    }
}

void OnDestroy(HWND dialog)
{
    // Only the remembered dialog clears the handle.
    if (g_keyManagement == dialog)
        g_keyManagement = nullptr;
}



}  // namespace

// HANDLE_MSG returns the handler's result. OnInitDialog's TRUE lets the dialog manager set the
// focus.
INT_PTR CALLBACK FNKEYMANWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(window, WM_INITDIALOG, OnInitDialog);
        HANDLE_MSG(window, WM_COMMAND, OnCommand);
        HANDLE_MSG(window, WM_DESTROY, OnDestroy);
    }
    return FALSE;
}

int ShowKeyManagement(HWND owner)
{
    // One is enough: a second command brings the open one forward.
    if (g_keyManagement && IsWindow(g_keyManagement)) {
        SetForegroundWindow(g_keyManagement);
        return 1;
    }
    return OpenModelessDialogView(CreateView(owner, IDD_KEYMAN, FNKEYMANWNDPROC, g_app.instance));
}
