// Entry points of this subsystem that have not landed yet: each does nothing and
// says so by its result. The code that lands one removes it from here.
#include "exchange/exchange.h"
#include "windows/output_windows.h"

// Nothing fills it before the editor window lands.
ReplySenderState g_replySender;

// The editor window returns the program to idle when it closes.
int ShowProcessWindow(HWND mainWindow)
{
    ReturnToIdle(mainWindow);
    return 0;
}
