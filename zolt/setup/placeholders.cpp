// Entry points of this subsystem that have not landed yet: each does nothing and
// says so by its result. The code that lands one removes it from here.
#include "setup/setup.h"

int OpenSetupDialog(HWND) { return 0; }
void RebuildProgramsMenu(HWND) {}
int ShowProgramsDialog(HWND) { return 0; }
void RunProgramEntry(int) {}
