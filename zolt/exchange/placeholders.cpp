// Entry points of this subsystem that have not landed yet: each does nothing and
// says so by its result. The code that lands one removes it from here.
#include "exchange/exchange.h"

void LoadMemorizedClasses() {}
int EditGlobalConventions(HWND) { return 0; }
int EditClassConventions(HWND) { return 0; }
