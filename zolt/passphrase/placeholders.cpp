// Entry points of this subsystem that have not landed yet: each does nothing and
// says so by its result. The code that lands one removes it from here.
#include "passphrase/passphrase.h"

void ClearCachedPassphrase() {}
const std::string &CachedPassphrase()
{
    static const std::string none;
    return none;
}
bool TakeCachedPassphrase(const char *) { return false; }
int AskPassphrase(HWND, int) { return 0; }
int AskConvEncryptPassphrase(HWND) { return 0; }
int AskConvDecryptPassphrase(HWND) { return 0; }
