// Entry points whose subsystems have not landed yet. Each does nothing and says so
// by its result; the subsystem that implements one removes it from here.
#include "core/parts.h"

int ShowAbout(HWND, int) { return 0; }
int OpenSetupDialog(HWND) { return 0; }
void AttachToolbar(HWND) {}
void AddWindowDressingSwitches(HWND) {}
void LoadMemorizedClasses() {}
void LoadZones() {}
void RebuildProgramsMenu(HWND) {}
void LoadModePointers() {}
void LoadStatusPicture() {}
void SetStatus(HWND, int) {}
void JoinClipboardChain(HWND) {}
void LeaveClipboardChain(HWND) {}
