// The report window (dialog 800): PGP's last output, with the way to a missing
// signature key.
#pragma once
#include <windows.h>

// Modal over the owner; 1 only when the user fetched the missing key and asked to
// verify again, else 0 (also when the window cannot be shown).
int ShowReportWindow(HWND owner);
