// Entry points of this subsystem that have not landed yet: each does nothing and
// says so by its result. The code that lands one removes it from here.
#include "keys/keys.h"

int ShowKeyManagement(HWND) { return 0; }
int ShowKeyServerSettings(HWND) { return 0; }
int ShowCertificationRequest(HWND) { return 0; }
void LookForMissingKey(HWND) {}
void RequestMissingKey(HWND) {}
