// Entry points that the start-up and the main window call in other subsystems.
// Those whose subsystem has not landed yet live in pending.cpp as named no-ops.
#pragma once
#include <windows.h>

// About box (purpose 0: menu command; 1: start-up display).
int ShowAbout(HWND owner, int purpose);
// Setup dialog 200.
int OpenSetupDialog(HWND owner);
// Toolbar: docked at the top of the main window after creation.
void AttachToolbar(HWND mainWindow);
// System-menu switches: add the three items and apply section "Menus".
void AddWindowDressingSwitches(HWND mainWindow);
// Window-class conventions: the memorized classes.
void LoadMemorizedClasses();
// Drop zones: the four zone definitions.
void LoadZones();
// Programs menu, rebuilt from section "Apps".
void RebuildProgramsMenu(HWND mainWindow);
// Main window: pointers and status picture, status line, clipboard chain.
void LoadModePointers();
void LoadStatusPicture();
void SetStatus(HWND window, int stringNumber);
void JoinClipboardChain(HWND mainWindow);
void LeaveClipboardChain(HWND mainWindow);
