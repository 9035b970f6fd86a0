// The print loop behind PrintEditorText, open to a device of the caller's choice:
// the printer the print dialog returned, or any device context that records what
// is drawn (an enhanced metafile) with page calls of its own.
#pragma once
#include <windows.h>

#include <functional>

struct PrintDevice {
    HDC dc = nullptr;
    // The printable page in the device's pixels; 0 asks the device.
    int pageWidth = 0, pageHeight = 0;
    std::function<int(HDC, const DOCINFOA *)> startDoc = [](HDC dc, const DOCINFOA *doc) { return StartDocA(dc, doc); };
    std::function<int(HDC)> startPage = [](HDC dc) { return StartPage(dc); };
    std::function<int(HDC)> endPage = [](HDC dc) { return EndPage(dc); };
    std::function<int(HDC)> endDoc = [](HDC dc) { return EndDoc(dc); };
    std::function<int(HDC)> abortDoc = [](HDC dc) { return AbortDoc(dc); };
};

struct PrintOutcome {
    bool started = false;   // the job began
    bool aborted = false;   // the abort button, a cancelled wait or a failed page ended it
    int pages = 0;
};

// Every line of the editor window's control 102 onto the device, with the abort
// dialog open while it runs. The device context stays the caller's.
PrintOutcome PrintEditorLines(HWND editorWindow, PrintDevice &device, const LOGFONTA &fontRecord, HFONT editorFont);

// The printer font that step makes, and its line height; the caller deletes it.
HFONT MakePrinterFont(HDC printer, int screenDpi, const LOGFONTA &fontRecord, HFONT editorFont, int *lineHeight);

// The abort dialog of the job under way, or null.
HWND PrintAbortWindow();
