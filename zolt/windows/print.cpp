// Printing the editor window's text: one print record for the run, the print
// loop with its abort dialog (1300).
#include "windows/print.h"

#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/core.h"
#include "exchange/exchange.h"
#include "resources/resource.h"
#include "views/views.h"
#include "windows/output_windows.h"
#include "windows/print_rules.h"

namespace {

const int kEditorControl = 102;
const int kOpenAbortDialogCommand = 103;

struct PrintState {
    int lineHeight = 0;
    int linesPerPage = 0;
    int currentLine = 0;
    int y = 0;
    bool abortRequested = false;
    HWND abortDialog = nullptr;
};
PrintState g_print;

// Shared by Print Setup and Print, so the printer chosen in one is used by the other.
PRINTDLGA g_printRecord;

// Wide, as the editor holds it: the ANSI calls would print "?" or a look-alike
// for every character outside the code page.
std::wstring WholeText(HWND editor)
{
    std::wstring text((size_t)GetWindowTextLengthW(editor) + 1, L'\0');
    text.resize((size_t)GetWindowTextW(editor, &text[0], (int)text.size()));
    return text;
}

struct LineSpan {
    size_t start, length;
};

// Where each line the editor shows begins and how long it is, however long: the
// count of EM_GETLINE is 16 bits.
std::vector<LineSpan> EditorLines(HWND editor, const std::wstring &text)
{
    std::vector<LineSpan> lines;
    int count = (int)SendMessageW(editor, EM_GETLINECOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        LRESULT start = SendMessageW(editor, EM_LINEINDEX, (WPARAM)i, 0);
        if (start < 0 || (size_t)start > text.size())
            start = (LRESULT)text.size();
        size_t length = (size_t)SendMessageW(editor, EM_LINELENGTH, (WPARAM)start, 0);
        lines.push_back({(size_t)start, std::min(length, text.size() - (size_t)start)});
    }
    return lines;
}

BOOL OnAbortInitDialog(HWND dialog, HWND, LPARAM)
{
    g_print.abortDialog = dialog;
    CentreOnScreen(dialog);
    return TRUE;
}

void OnAbortCommand(HWND, int id, HWND, UINT)
{
    if (id == IDC_PRTABORT_ABORT)
        g_print.abortRequested = true;
}

} // namespace

INT_PTR CALLBACK FNPRTABORTWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return HANDLE_WM_INITDIALOG(dialog, wParam, lParam, OnAbortInitDialog);
    case WM_COMMAND:
        HANDLE_WM_COMMAND(dialog, wParam, lParam, OnAbortCommand);
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(dialog);
        return TRUE;
    case WM_DESTROY:
        if (g_print.abortDialog == dialog)
            g_print.abortDialog = nullptr;
        return FALSE;
    }
    return FALSE;
}

void OpenPrintAbortDialog(HWND editorWindow)
{
    OpenModelessDialogView(CreateView(editorWindow, IDD_PRTABORT, FNPRTABORTWNDPROC, g_app.instance));
}

HWND PrintAbortWindow() { return g_print.abortDialog; }

void PrepareDefaultPrinter()
{
    // A printer chosen in Print Setup counts as prepared too.
    if (g_printRecord.hDevMode || g_printRecord.hDevNames)
        return;
    g_printRecord.lStructSize = sizeof g_printRecord;
    g_printRecord.Flags = PD_RETURNDEFAULT;
    g_printRecord.hDC = nullptr;
    // Without a printer the record stays empty and the print dialog says so later;
    // the next opening tries again.
    PrintDlgA(&g_printRecord);
}

void ShowPrintSetup(HWND editorWindow)
{
    PrepareDefaultPrinter();
    g_printRecord.lStructSize = sizeof g_printRecord;
    g_printRecord.Flags = PD_PRINTSETUP;
    g_printRecord.hwndOwner = editorWindow;
    g_printRecord.hDC = nullptr;
    PrintDlgA(&g_printRecord);
}

HFONT MakePrinterFont(HDC printer, int screenDpi, const LOGFONTA &fontRecord, HFONT editorFont, int *lineHeight)
{
    // The editor's font taken literally on the printer is as many printer dots as
    // it had screen pixels; its measured height scaled up by the two resolutions
    // gives the size the user sees.
    HGDIOBJ original = SelectObject(printer, editorFont ? (HGDIOBJ)editorFont : GetStockObject(SYSTEM_FONT));
    TEXTMETRICA metrics = {};
    GetTextMetricsA(printer, &metrics);
    LOGFONTA printerRecord = fontRecord;
    printerRecord.lfHeight = PrinterFontHeight(GetDeviceCaps(printer, LOGPIXELSY), metrics.tmHeight, screenDpi);
    printerRecord.lfWidth = 0;
    HFONT font = CreateFontIndirectA(&printerRecord);
    SelectObject(printer, font);
    GetTextMetricsA(printer, &metrics);
    *lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    SelectObject(printer, original);
    return font;
}

PrintOutcome PrintEditorLines(HWND editorWindow, PrintDevice &device, const LOGFONTA &fontRecord, HFONT editorFont)
{
    PrintOutcome outcome;
    HWND editor = GetDlgItem(editorWindow, kEditorControl);
    HDC dc = device.dc;
    HDC screen = GetDC(editor);
    int screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(editor, screen);

    HFONT printerFont = MakePrinterFont(dc, screenDpi, fontRecord, editorFont, &g_print.lineHeight);
    int pageHeight = device.pageHeight ? device.pageHeight : GetDeviceCaps(dc, VERTRES);
    int pageWidth = device.pageWidth ? device.pageWidth : GetDeviceCaps(dc, HORZRES);
    g_print.linesPerPage = LinesPerPage(pageHeight, g_print.lineHeight);
    g_print.y = g_print.lineHeight;
    g_print.abortRequested = false;
    HGDIOBJ original = SelectObject(dc, printerFont);
    auto width = [dc](const std::wstring &piece) {
        return (int)LOWORD(GetTabbedTextExtentW(dc, piece.c_str(), (int)piece.size(), 0, nullptr));
    };

    SendMessageA(editorWindow, WM_COMMAND, MAKEWPARAM(kOpenAbortDialogCommand, BN_CLICKED), 0);
    // What is printed is the text as the job began; the user may go on typing,
    // or close the window.
    std::wstring text = WholeText(editor);
    std::vector<LineSpan> lines = EditorLines(editor, text);
    int count = (int)lines.size();

    DOCINFOA document = {};
    document.cbSize = sizeof document;
    document.lpszDocName = "ZOLT";
    if (device.startDoc(dc, &document) > 0) {
        outcome.started = true;
        outcome.aborted = device.startPage(dc) <= 0;
        outcome.pages = 1;
        int row = 0;
        for (int i = 0; i < count && !outcome.aborted; ++i) {
            g_print.currentLine = i;
            // A cancelled wait ends the job like the abort button: a job left
            // open would hold the printer.
            if (!PumpOneMessage() || g_print.abortRequested) {
                outcome.aborted = true;
                break;
            }
            if (g_print.abortDialog)
                SetDlgItemTextA(g_print.abortDialog, IDC_PRTABORT_PROGRESS, ProgressText(i, count).c_str());
            // A line wider than the page goes on over the next rows instead of
            // running off the paper.
            for (const std::wstring &piece : WrapToWidth(text.substr(lines[i].start, lines[i].length), pageWidth, width)) {
                if (StartsNewPage(row, g_print.linesPerPage)) {
                    if (device.endPage(dc) <= 0 || device.startPage(dc) <= 0) {
                        outcome.aborted = true;
                        break;
                    }
                    ++outcome.pages;
                    SelectObject(dc, printerFont);
                    g_print.y = g_print.lineHeight;
                }
                TabbedTextOutW(dc, 0, g_print.y, piece.c_str(), (int)piece.size(), 0, nullptr, 0);
                g_print.y += g_print.lineHeight;
                ++row;
            }
        }
        if (outcome.aborted)
            device.abortDoc(dc);
        else if (device.endPage(dc) <= 0 || device.endDoc(dc) <= 0)
            outcome.aborted = true;
    }

    SelectObject(dc, original);
    DeleteObject(printerFont);
    SendMessageA(editor, EM_SETSEL, (WPARAM)-1, 0);
    if (g_print.abortDialog)
        SendMessageA(g_print.abortDialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessageA(editor, EM_SETSEL, (WPARAM)-1, 0);
    return outcome;
}

void PrintEditorText(HWND editorWindow, const LOGFONTA &fontRecord, HFONT editorFont)
{
    PrepareDefaultPrinter();
    g_printRecord.lStructSize = sizeof g_printRecord;
    g_printRecord.Flags = PD_NOSELECTION | PD_NOPAGENUMS | PD_RETURNDC | PD_HIDEPRINTTOFILE;
    g_printRecord.hwndOwner = editorWindow;
    g_printRecord.hDC = nullptr;
    if (!PrintDlgA(&g_printRecord) || !g_printRecord.hDC)
        return;
    PrintDevice device;
    device.dc = g_printRecord.hDC;
    PrintEditorLines(editorWindow, device, fontRecord, editorFont);
    DeleteDC(device.dc);
    g_printRecord.hDC = nullptr;
}
