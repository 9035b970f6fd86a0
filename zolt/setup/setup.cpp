// Dialog 200: where PGP is, the user's key, the default recipients and the
// switches of the PGP operations. The keys it edits belong to several subsystems:
// it writes them to the settings file and lets each owner read its own again.
#include <windows.h>
#include <windowsx.h>
#include <commdlg.h>

#include <string>

#include "core/core.h"
#include "exchange/exchange.h"
#include "keys/keys.h"
#include "passphrase/passphrase.h"
#include "pgp/pgp.h"
#include "resources/resource.h"
#include "setup/setup.h"
#include "views/views.h"

namespace {

// The values the dialog's controls are bound to while it is open.
struct SetupFields {
    std::string ExecPath, Me, Cols, PWTimeValue;
    int PWTimeout = 0;
    int ShowPassword = 0;
} g_fields;

// The boxes of the other subsystems' boolean settings, with the defaults the
// dialog reads them with.
struct SwitchBox {
    int control;
    const char *key;
    const char *openingDefault;
};
const SwitchBox kSwitches[] = {
    {IDC_SETUP_SIGN, "Sign", "TRUE"},
    {IDC_SETUP_ASKDIST, "AskDist", "TRUE"},
    {IDC_SETUP_ASKPASS, "AskPass", "FALSE"},
    {IDC_SETUP_DEWRAP, "Dewrap", "FALSE"},
};

std::string ReadOwn(const char *key, const char *fallback, size_t room)
{
    return ReadSetting(g_app.ModuleName, key, fallback, room);
}

void WriteOwn(const char *key, const char *value)
{
    WriteSetting(g_app.ModuleName, key, value);
}

// Every subsystem whose keys the dialog touches takes them from the file again.
void OwnersReadAgain()
{
    ReadPgpSettings();
    ReadPassphraseTimeout();
    ReadPassphraseSettings();
    ReadSetupSettings();
}

BOOL OnInitDialog(HWND dialog, HWND, LPARAM)
{
    CentreOnScreen(dialog);
    CheckDlgButton(dialog, IDC_SETUP_ONTOP, ReadOwn("OnTop", "TRUE", 9) == "TRUE" ? BST_CHECKED : BST_UNCHECKED);
    for (const SwitchBox &box : kSwitches)
        CheckDlgButton(dialog, box.control,
                       ReadOwn(box.key, box.openingDefault, 79) == "TRUE" ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void OnOk(HWND dialog)
{
    WriteOwn("DistFile", g_setupSettings.DistFile.c_str());
    WriteOwn("DistList", g_pgpSettings.DistList.c_str());
    SetAlwaysOnTop(IsDlgButtonChecked(dialog, IDC_SETUP_ONTOP) == BST_CHECKED);
    for (const SwitchBox &box : kSwitches)
        WriteOwn(box.key, IsDlgButtonChecked(dialog, box.control) == BST_CHECKED ? "TRUE" : "FALSE");
    // The bound values are taken once the dialog has closed; this one is needed now.
    char cols[80] = "";
    GetDlgItemTextA(dialog, IDC_SETUP_COLS, cols, sizeof cols);
    WriteOwn("Cols", cols);
    EndDialog(dialog, 1);
}

void OnBrowse(HWND dialog)
{
    char file[256] = "";
    char title[40] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = "Executables\0*.EXE\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrTitle = "Locate PGP Program";
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_SHAREAWARE;
    if (GetOpenFileNameA(&ofn))
        SetDlgItemTextA(dialog, IDC_SETUP_EXECPATH, file);
}

// The key list asks the program named in the dialog, which the user may just have
// found with Search or Browse; the setting itself changes only with OK.
int ShowKeyListOfChosenProgram(HWND dialog, int mode)
{
    char path[MAX_PATH] = "";
    GetDlgItemTextA(dialog, IDC_SETUP_EXECPATH, path, sizeof path);
    std::string saved = g_pgpSettings.ExecPath;
    if (path[0])
        g_pgpSettings.ExecPath = path;
    int result = ShowKeyList(dialog, mode);
    g_pgpSettings.ExecPath = saved;
    return result;
}

void OnLookup(HWND dialog)
{
    if (ShowKeyListOfChosenProgram(dialog, IdentifyOwnKey))
        SetDlgItemTextA(dialog, IDC_SETUP_ME, SelectionText().c_str());
}

void OnCommand(HWND dialog, int id, HWND, UINT notify)
{
    switch (id) {
    case IDOK:
        OnOk(dialog);
        break;
    case IDCANCEL:
        EndDialog(dialog, 0);
        break;
    case IDC_SETUP_BROWSE:
        if (notify == BN_CLICKED)
            OnBrowse(dialog);
        break;
    case IDC_SETUP_SEARCH:
        SearchForPgp(dialog);
        break;
    case IDC_SETUP_LOOKUP:
        OnLookup(dialog);
        break;
    case IDC_SETUP_DEFINE:
        ShowKeyListOfChosenProgram(dialog, SelectDefaultRecipients);
        break;
    case IDC_HELPBUTTON:
        RequestHelp(dialog, HELP_CONTEXT, 16);
        break;
    }
}

} // namespace

INT_PTR CALLBACK FNSETUPWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return HANDLE_WM_INITDIALOG(dialog, wParam, lParam, OnInitDialog);
    case WM_COMMAND:
        HANDLE_WM_COMMAND(dialog, wParam, lParam, OnCommand);
        return TRUE;
    }
    return FALSE;
}

// A first start proposes the PGP.EXE beside ZOLT, where the installer puts it, in
// the room the setting has (its short name when the long one is too long).
static std::string ProposedExecPath()
{
    const char *fallback = "C:\\BIN\\PGP.EXE";
    std::string beside = OwnFolder() + "PGP.EXE";
    DWORD attributes = GetFileAttributesA(beside.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fallback;
    if (beside.size() <= 79)
        return beside;
    char shortName[MAX_PATH] = "";
    DWORD length = GetShortPathNameA(beside.c_str(), shortName, sizeof shortName);
    return length && length <= 79 ? std::string(shortName) : std::string(fallback);
}

int ShowSetup(HWND owner)
{
    // At the first start nothing is read yet; DistFile and DistList go back as read.
    OwnersReadAgain();
    g_fields.ExecPath = ReadOwn("ExecPath", ProposedExecPath().c_str(), 80);
    g_fields.Me = ReadOwn("Me", "", 80);
    g_fields.PWTimeout = ReadSettingInt(g_app.ModuleName, "PWTimeout", 0);
    g_fields.PWTimeValue = ReadOwn("PWTimeValue", "10", 80);
    g_fields.ShowPassword = ReadSettingInt(g_app.ModuleName, "ShowPassword", 0);
    g_fields.Cols = ReadOwn("Cols", "69", 80);

    View *view = CreateView(owner, IDD_SETUP, FNSETUPWNDPROC, g_app.instance);
    if (view) {
        BindEdit(view, IDC_SETUP_EXECPATH, &g_fields.ExecPath, 79);
        BindEdit(view, IDC_SETUP_ME, &g_fields.Me, 79);
        BindCheck(view, IDC_SETUP_SHOWPASS, &g_fields.ShowPassword);
        BindEdit(view, IDC_SETUP_COLS, &g_fields.Cols, 79);
        BindCheck(view, IDC_SETUP_PWTIMEOUT, &g_fields.PWTimeout);
        BindEdit(view, IDC_SETUP_PWTIMEVALUE, &g_fields.PWTimeValue, 79, "0123456789");
    }
    int result = (int)OpenDialogView(view);
    // OK saves every field; Cancel leaves the settings file as it was.
    if (result == 1) {
        WriteOwn("ExecPath", g_fields.ExecPath.c_str());
        WriteOwn("Me", g_fields.Me.c_str());
        WriteSettingInt(g_app.ModuleName, "PWTimeout", g_fields.PWTimeout);
        WriteOwn("PWTimevalue", g_fields.PWTimeValue.c_str());
        WriteSettingInt(g_app.ModuleName, "ShowPassword", g_fields.ShowPassword);
    }
    OwnersReadAgain();
    return result;
}
