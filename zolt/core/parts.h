// Entry points that the start-up and the main window call in other subsystems.
// Those whose subsystem has not landed yet live in pending.cpp as named no-ops.
#pragma once
#include <windows.h>
#include <shellapi.h>

// About box (purpose 0: menu command; 1: start-up display).
int ShowAbout(HWND owner, int purpose);
// Setup dialog 200.
int OpenSetupDialog(HWND owner);
// Toolbar: docked at the top of the main window after creation.
void AttachToolbar(HWND mainWindow);
// System-menu switches: add the three items and apply section "Menus".
void AddWindowDressingSwitches(HWND mainWindow);
// System-menu switches: acts on the three switch commands, ignores the rest.
void HandleWindowDressingSwitch(HWND mainWindow, WPARAM command);
// Idle status area: the four drop zones, laid out into the main window's zone
// rectangles and drawn.
void PaintIdleStatus(HWND mainWindow, HDC dc);
// Window-class conventions: the memorized classes and the two dialogs.
void LoadMemorizedClasses();
int EditGlobalConventions(HWND owner);
int EditClassConventions(HWND owner);
// Drop zones: the four zone definitions, the definition dialog, the run on drops.
void LoadZones();
int EditZone(HWND mainWindow, int zone);
void RunZone(HWND mainWindow, HDROP drop, int zone);
// Programs menu, rebuilt from section "Apps"; its dialog and its entries.
void RebuildProgramsMenu(HWND mainWindow);
int ShowProgramsDialog(HWND mainWindow);
void RunProgramEntry(int index);
// Main window: pointers and status picture, status line, clipboard chain.
void LoadModePointers();
void LoadStatusPicture();
void SetStatus(HWND window, int stringNumber);
void JoinClipboardChain(HWND mainWindow);
void LeaveClipboardChain(HWND mainWindow);
// Pointing at a target: the mouse messages while the main window holds the capture.
void PointerMove(HWND mainWindow, int x, int y);
void PointerLeftRelease(HWND mainWindow, int x, int y);
void PointerRightRelease(HWND mainWindow, int x, int y);
// Passphrase: the cancel flag, the cached passphrase, dialog 400 (form 0:
// passphrase only) and the conventional dialogs.
extern bool OperationCancelled;
void ClearCachedPassphrase();
int AskPassphrase(HWND owner, int form);
int AskConvEncryptPassphrase(HWND owner);
int AskConvDecryptPassphrase(HWND owner);
// Keys: the key list (mode 0 `ShowKeys`), key management, key server, certification.
enum KeyListMode { ShowKeys = 0, SelectRecipients = 1, IdentifyOwnKey = 2, SelectDefaultRecipients = 3,
                   SelectKeyForWindow = 4 };
int ShowKeyList(HWND owner, int mode);
int ShowKeyManagement(HWND owner);
int ShowKeyServerSettings(HWND owner);
int ShowCertificationRequest(HWND owner);
// Output windows: the editor window (dialog 900) and the snapshot setup (2700).
int ShowProcessWindow(HWND mainWindow);
int ShowSnapSetup(HWND owner);
// Key requests from the report window's "&Scan" and "&Request" buttons.
void LookForMissingKey(HWND reportWindow);
void RequestMissingKey(HWND reportWindow);
