// Entry points of this subsystem that have not landed yet: each does nothing and
// says so by its result. The code that lands one removes it from here.
#include "windows/output_windows.h"

int ShowProcessWindow(HWND) { return 0; }
int ShowSnapSetup(HWND) { return 0; }
