// Entry points of this subsystem that have not landed yet: each does nothing and
// says so by its result. The code that lands one removes it from here.
#include "windows/output_windows.h"

// Nothing fills it before the editor window lands.
ReplySenderState g_replySender;

int ShowProcessWindow(HWND) { return 0; }
int ShowSnapSetup(HWND) { return 0; }
