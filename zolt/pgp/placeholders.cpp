// Entry points of this subsystem that have not landed yet: each does nothing and
// says so by its result. The code that lands one removes it from here.
#include "pgp/pgp.h"

int EncryptText(HWND, HWND) { return 0; }
int DecryptText(HWND, HWND) { return 0; }
int SignText(HWND, HWND) { return 0; }
int GetKey(HWND, HWND) { return 0; }
