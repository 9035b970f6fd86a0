// Entry points of this subsystem that have not landed yet: each does nothing and
// says so by its result. The code that lands one removes it from here.
#include "exchange/exchange.h"
#include "windows/output_windows.h"

int ShowSnapSetup(HWND) { return 0; }
void PrepareDefaultPrinter() {}
void ShowPrintSetup(HWND) {}
void PrintEditorText(HWND, const LOGFONTA &, HFONT) {}
void OpenPrintAbortDialog(HWND) {}
bool WriteEditorLines(HANDLE, HWND) { return false; }
void TakeSnapshot(HWND, HWND) {}
