// Output windows as the other subsystems see them: the editor window (dialog
// 900), printing and snapshots with section "Snapit".
#pragma once
#include <windows.h>

#include <string>

// ---- Snapshots: section "Snapit" ----
struct SnapshotSettings {
    std::string SnapFile, SnapComm;
    int Sync = 0;
    // The user said Yes to the plaintext warning at a Snap of this run.
    bool PlaintextAgreed = false;
};
extern SnapshotSettings g_snapshotSettings;
void ReadSnapshotSettings();

// ---- Editor window ----
// Dialog 900, modal over the main window, for the mode in force (Browse, Read and
// Reply, New Message, Conv Decryption of a read-only target); every way of closing
// returns the main window to idle. 0 when it could not be shown or the decryption
// at its opening failed.
int ShowProcessWindow(HWND mainWindow);
INT_PTR CALLBACK FNPROCESSWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Printing and snapshots ----
// One print record for the whole run: Print Setup chooses the printer that Print
// uses. The first call fills it for the default printer without showing anything.
void PrepareDefaultPrinter();
// The system's printer setup dialog on that record, owned by the editor window.
void ShowPrintSetup(HWND editorWindow);
// Prints every line of the editor (control 102 of the editor window) with the
// editor's font; the print dialog comes first, the abort dialog opens through the
// editor window's command 103.
void PrintEditorText(HWND editorWindow, const LOGFONTA &fontRecord, HFONT editorFont);
// What the editor window's command 103 does: opens the abort dialog (1300).
void OpenPrintAbortDialog(HWND editorWindow);
// Dialog 2700; section "Snapit" is written back however it ends.
int ShowSnapSetup(HWND owner);
// Save's warning before plaintext goes to a file; true when the user says Yes.
bool AgreesToPlaintextFile(HWND owner);
// The editor's whole text into an open file (Save and the snapshot), encoded as
// the text exchange encodes it for PGP; false when a write failed.
bool WriteEditorLines(HANDLE file, HWND editor);
// The Snap button: the run's first Snap asks as Save does; the editor's text into
// SnapFile (a relative name inside TEMP), then SnapComm started with it. With
// Sync, the file is wiped once the command has ended.
void TakeSnapshot(HWND processWindow, HWND editor);
INT_PTR CALLBACK FNPRTABORTWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FNSNAPITWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
