// Key management (dialog 1700) and the attachment scan.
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
#include "resource.h"
#include "views/views.h"
#include "windows/output_windows.h"

namespace {

// Run type 2: the runner shows whatever PGP printed in the report window.
const int RunShowsOutput = 2;

HWND g_keyManagement = nullptr;

std::string Fragment(HWND dialog)
{
    char text[KeyArgumentRoom + 1] = "";
    GetDlgItemTextA(dialog, IDC_KEYMAN_FRAGMENT, text, sizeof text);
    return text;
}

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
    RunPgp(arguments.c_str(), passphrase, dialog, RunShowsOutput);
}

void ListKeys(HWND dialog)
{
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
    if (g_passphraseSettings.AskPass != "TRUE")
        ClearCachedPassphrase();
    ClearOperationCancelled();
    CheckPassphraseTimeout();
    while (CachedPassphrase().empty() && !OperationCancelled) {
        // A dialog that could not be shown would be asked for again for ever.
        if (!AskPassphrase(dialog, PassphraseAndKey) && !OperationCancelled)
            return;
    }
    if (OperationCancelled)
        return;
    std::string arguments;
    if (!ComposeSignArguments(fragment, g_passphraseSettings.DefKey, arguments)) {
        ShowStringMessage(dialog, IDS_FRAGMENTTOOLONG, "Key Management", MB_OK | MB_ICONSTOP);
        return;
    }
    RunPgp(arguments.c_str(), CachedPassphrase().c_str(), dialog, RunShowsOutput);
}

BOOL OnInitDialog(HWND dialog, HWND, LPARAM)
{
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
    case IDCANCEL: DestroyWindow(dialog); break;
    }
}

void OnDestroy(HWND dialog)
{
    if (g_keyManagement == dialog)
        g_keyManagement = nullptr;
}

std::string EnvironmentValue(const char *name)
{
    const char *value = getenv(name);
    return value ? value : "";
}

bool FileExists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> PlainFiles(const std::string &folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// Starts the batch and waits, the owner holding the capture, until it removed
// the flag file. false when the wait was cut short or the batch never ran.
bool RunScanBatch(HWND owner, const std::string &folder, const std::string &flag)
{
    std::string comspec = EnvironmentValue("COMSPEC");
    if (comspec.find(' ') != std::string::npos)
        comspec = "\"" + comspec + "\"";
    // Started in its folder by its bare name: the interpreter expands %NAME% on
    // its own command line, and a TEMP folder may be called so.
    std::string commandLine = comspec + " /e:5120 /c p.bat ";
    HANDLE watch = FindFirstChangeNotificationA(folder.empty() ? "." : folder.c_str(), FALSE,
                                                FILE_NOTIFY_CHANGE_FILE_NAME);
    if (watch == INVALID_HANDLE_VALUE)
        watch = nullptr;
    HANDLE interpreter = nullptr;
    if (StartProgram(commandLine.c_str(), g_app.DebugMode ? SW_SHOWNORMAL : SW_SHOWMINNOACTIVE, &interpreter,
                     folder.empty() ? nullptr : folder.c_str()) < 32) {
        if (watch)
            FindCloseChangeNotification(watch);
        remove(flag.c_str());
        return false;
    }
    SetCapture(owner);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    WaitEnd end = WaitWhile(
        [&] { return FileExists(flag) && WaitForSingleObject(interpreter, 0) == WAIT_TIMEOUT; }, INFINITE, watch);
    ReleaseCapture();
    CloseHandle(interpreter);
    if (watch)
        FindCloseChangeNotification(watch);
    if (end != WaitEnd::Done)
        return false;
    if (FileExists(flag)) {
        remove(flag.c_str());
        return false;
    }
    return true;
}

}  // namespace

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

int ScanAttachments(HWND owner, const std::string &keyId)
{
    // Without a folder there is nothing the user saved to look through.
    if (g_report.AttPath.empty())
        return 0;
    std::string attachments = g_report.AttPath;
    if (attachments.back() != '\\')
        attachments += '\\';
    std::vector<std::string> files = PlainFiles(attachments);
    if (files.empty())
        return 0;

    std::string temp = EnvironmentValue("TEMP");
    std::string folder = ScanFolder(temp);
    std::string flag = folder + "flagfile";
    std::string batchPath = folder + "p.bat";
    std::string outputPath = folder + "pgpout";

    FILE *batch = fopen(batchPath.c_str(), "wb");
    if (!batch) {
        MessageBoxA(nullptr, strerror(errno), batchPath.c_str(), MB_OK);
        return 0;
    }
    ScanBatchInputs in;
    in.debugMode = g_app.DebugMode;
    in.tempValue = temp;
    in.pathValue = EnvironmentValue("PATH");
    in.execPath = g_pgpSettings.ExecPath.empty() ? "C:\\BIN\\PGP.EXE" : g_pgpSettings.ExecPath;
    in.attachmentFolder = attachments;
    in.files = files;
    in.outputFilePath = outputPath;
    in.flagFilePath = flag;
    std::string text = ComposeScanBatch(in);
    fwrite(text.data(), 1, text.size(), batch);
    fclose(batch);
    if (FILE *flagFile = fopen(flag.c_str(), "wb"))
        fclose(flagFile);

    if (!RunScanBatch(owner, folder, flag))
        return 0;

    std::string output;
    if (!ReadWholeFile(nullptr, outputPath, "Error Display", output))
        return 0;
    std::string holder;
    if (!FindKeyInScanOutput(output, keyId, holder))
        return 0;
    // Only a file this scan named is ever deleted, whatever the output says.
    if (g_report.AutoDel != 0)
        for (const std::string &name : files)
            if (attachments + name == holder)
                DeleteFileA(holder.c_str());
    return 1;
}
