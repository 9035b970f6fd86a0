// Entry points whose subsystems have not landed yet. Each does nothing and says so
// by its result; the subsystem that implements one removes it from here.
#include "core/parts.h"

int ShowAbout(HWND, int) { return 0; }
int OpenSetupDialog(HWND) { return 0; }
void AttachToolbar(HWND) {}
void AddWindowDressingSwitches(HWND) {}
void HandleWindowDressingSwitch(HWND, WPARAM) {}
void PaintIdleStatus(HWND, HDC) {}
void LoadMemorizedClasses() {}
int EditGlobalConventions(HWND) { return 0; }
int EditClassConventions(HWND) { return 0; }
void LoadZones() {}
int EditZone(HWND, int) { return 0; }
void RunZone(HWND, HDROP, int) {}
void RebuildProgramsMenu(HWND) {}
int ShowProgramsDialog(HWND) { return 0; }
void RunProgramEntry(int) {}
void PointerMove(HWND, int, int) {}
void PointerLeftRelease(HWND, int, int) {}
void PointerRightRelease(HWND, int, int) {}
int ShowKeyManagement(HWND) { return 0; }
int ShowKeyServerSettings(HWND) { return 0; }
int ShowCertificationRequest(HWND) { return 0; }
void LookForMissingKey(HWND) {}
void RequestMissingKey(HWND) {}
int ShowProcessWindow(HWND) { return 0; }
int ShowSnapSetup(HWND) { return 0; }
