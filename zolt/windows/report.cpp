#include "windows/report.h"

// Shown once the window's template lands; until then the runner's callers go on.
int ShowReportWindow(HWND) { return 0; }
