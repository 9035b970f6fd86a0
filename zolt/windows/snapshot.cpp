// Section "Snapit": the snapshot file and command, their setup dialog (2700) and
// the editor window's Snap button.
#include <windowsx.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "exchange/exchange.h"
#include "resources/resource.h"
#include "views/views.h"
#include "windows/output_windows.h"
#include "windows/print_rules.h"

SnapshotSettings g_snapshotSettings;

void ReadSnapshotSettings()
{
    g_snapshotSettings.SnapFile = ReadSetting("Snapit", "SnapFile", "SNAPFILE", 132);
    g_snapshotSettings.SnapComm = ReadSetting("Snapit", "SnapComm", "", 132);
    g_snapshotSettings.Sync = ReadSettingInt("Snapit", "Sync", 0);
}

namespace {

void OnSnapCommand(HWND dialog, int id, HWND, UINT)
{
    switch (id) {
    case IDOK:
        EndDialog(dialog, 1);
        break;
    case IDCANCEL:
        EndDialog(dialog, 0);
        break;
    case IDC_HELPBUTTON:
        RequestHelp(dialog, HELP_CONTEXT, 35);
        break;
    }
}

BOOL OnSnapInitDialog(HWND, HWND, LPARAM) { return TRUE; }

} // namespace

INT_PTR CALLBACK FNSNAPITWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return HANDLE_WM_INITDIALOG(dialog, wParam, lParam, OnSnapInitDialog);
    case WM_COMMAND:
        HANDLE_WM_COMMAND(dialog, wParam, lParam, OnSnapCommand);
        return TRUE;
    }
    return FALSE;
}

int ShowSnapSetup(HWND owner)
{
    ReadSnapshotSettings();
    SnapshotSettings &s = g_snapshotSettings;
    int result = 0;
    if (View *view = CreateView(owner, IDD_SNAPIT, FNSNAPITWNDPROC, g_app.instance)) {
        BindEdit(view, IDC_SNAP_FILE, &s.SnapFile, 132);
        BindEdit(view, IDC_SNAP_COMMAND, &s.SnapComm, 132);
        BindCheck(view, IDC_SNAP_SYNC, &s.Sync);
        result = (int)OpenDialogView(view) == 1 ? 1 : 0;
    } else {
        ShowViewFailure();
    }
    WriteSetting("Snapit", "SnapFile", s.SnapFile.c_str());
    WriteSetting("Snapit", "SnapComm", s.SnapComm.c_str());
    WriteSettingInt("Snapit", "Sync", s.Sync);
    return result;
}

bool AgreesToPlaintextFile(HWND owner)
{
    return ShowStringMessage(owner, IDS_SAVEPLAIN, "HEY!", MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES;
}

bool WriteEditorLines(HANDLE file, HWND editor)
{
    // The text goes out as it stands, however long its lines: the file is the
    // user's copy of it, not a picture of the screen. Its bytes are the ones PGP
    // would get from the window. No byte-order mark: PGP and Import read these
    // bytes by the same rule without one, and a mark would come back from either
    // as a stray character at the start of the text.
    int length = GetWindowTextLengthW(editor);
    std::wstring wide((size_t)length + 1, L'\0');
    wide.resize((size_t)GetWindowTextW(editor, &wide[0], length + 1));
    std::string text = TextForPgp(wide);
    size_t done = 0;
    while (done < text.size()) {
        DWORD chunk = (DWORD)std::min<size_t>(text.size() - done, 1 << 20), written = 0;
        if (!WriteFile(file, text.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

void TakeSnapshot(HWND processWindow, HWND editor)
{
    SnapshotSettings &s = g_snapshotSettings;
    // The snapshot is plaintext on disk as much as a saved file is.
    if (!s.PlaintextAgreed) {
        if (!AgreesToPlaintextFile(processWindow))
            return;
        s.PlaintextAgreed = true;
    }
    // A bare name would land in whatever the current folder happens to be.
    std::string temp = EnvironmentValue("TEMP");
    if (temp.empty()) {
        char folder[MAX_PATH] = "";
        GetTempPathA(sizeof folder, folder);
        temp = folder;
    }
    const std::string path = SnapshotFilePath(s.SnapFile, temp);
    const char *name = path.c_str();
    int fd = _open(name, _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        MessageBoxA(processWindow, strerror(errno), name, MB_OK | MB_ICONSTOP);
        return;
    }
    bool written = WriteEditorLines((HANDLE)_get_osfhandle(fd), editor);
    DWORD error = GetLastError();
    if (_close(fd) != 0 && written) {
        written = false;
        error = GetLastError();
    }
    if (!written) {
        // A half-written snapshot is handed to nobody.
        MessageBoxA(processWindow, SystemErrorText(error).c_str(), name, MB_OK | MB_ICONSTOP);
        return;
    }
    if (s.SnapComm.empty())
        return;

    std::string commandLine = SnapshotCommandLine(s.SnapComm, path);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        // The program start's old results: below 32, the system's error number.
        DWORD failure = GetLastError();
        char text[40];
        snprintf(text, sizeof text, "Exec failed: %d", failure && failure < 32 ? (int)failure : (int)ERROR_FILE_NOT_FOUND);
        MessageBoxA(processWindow, text, s.SnapComm.c_str(), MB_OK | MB_ICONSTOP);
        return;
    }
    CloseHandle(started.hThread);
    if (s.Sync) {
        ShowWindow(processWindow, SW_MINIMIZE);
        // The rest of the program stays alive meanwhile; a cancelled wait stops
        // waiting and the program runs on.
        HANDLE process = started.hProcess;
        // Only a command that has ended is done with the file.
        if (WaitWhile([process] { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }, INFINITE) ==
            WaitEnd::Done)
            WipeFile(name);
        ShowWindow(processWindow, SW_RESTORE);
    }
    CloseHandle(started.hProcess);
}
