// Entry points of this subsystem that have not landed yet: each does nothing and
// says so by its result. The code that lands one removes it from here.
#include "zones/zones.h"

void LoadZones() {}
int EditZone(HWND, int) { return 0; }
void RunZone(HWND, HDROP, int) {}
