/*
 * Runs the report dialog. On opening, it centres the window, reads the key-server settings into
 * g_report and loads the "pgpout" work file. If the file cannot be read, the dialog closes at
 * once. Otherwise it takes the expected key id from that output, hides the scan and request
 * buttons when there is none, and retitles the window when the output holds a bell. The text is
 * then shown in a Courier field whose font lives until WM_DESTROY. OK and Cancel end the dialog
 * with 0, and the other two buttons hand the missing-key work to LookForMissingKey and
 * RequestMissingKey.
 */
#include "windows/output_windows.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "exchange/exchange.h"
#include "keys/keys.h"
#include "resource.h"
#include "views/views.h"
#include "windows/report_rules.h"

ReportState g_report;
const char *const DefaultKeyServerAddress = "pgp-public-keys@keys.example.net";

namespace {

HFONT g_reportFont = nullptr;

void ReadKeyServerValues()
{
    std::string macro = std::string("^n") + DefaultKeyServerAddress + "{TAB}MGET XXXXXXXX{TAB3}MGET XXXXXXXX";
    g_report.ServAdd = ReadSetting("KeyServ", "ServAdd", macro.c_str(), 201, g_settings.KeyServerPath);
    g_report.AttPath = ReadSetting("KeyServ", "AttPath", "", 81, g_settings.KeyServerPath);
    g_report.AutoDel = ReadSettingInt("KeyServ", "AutoDel", 0, g_settings.KeyServerPath);
}

void SetCourierFont(HWND field)
{
    HDC dc = GetDC(field);
    // A negative height asks for a character height of 10 points at the screen's resolution, so at
    // 96 dpi MulDiv gives 13 and the height is -13.
    int height = -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(field, dc);
    g_reportFont = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier");
    SendMessageA(field, WM_SETFONT, (WPARAM)g_reportFont, FALSE);
}

BOOL OnInitDialog(HWND window)
{
    CentreOnScreen(window);
    // Cleared first so that an earlier run's key id is not left behind when the file read fails.
    g_report.ExpectedKeyId.clear();
    ReadKeyServerValues();

    std::string output;
    if (!ReadWholeFile(window, WorkFilePath("pgpout", ""), "Error Display", output)) {
        EndDialog(window, 0);
        return TRUE;
    }
    g_report.ExpectedKeyId = ExpectedKeyIdFrom(output);
    if (g_report.ExpectedKeyId.empty()) {
        ShowWindow(GetDlgItem(window, IDC_REPORT_SCAN), SW_HIDE);
        ShowWindow(GetDlgItem(window, IDC_REPORT_REQUEST), SW_HIDE);
    }
    if (HasBell(output))
        SetWindowTextA(window, "Something unusual happened");
    HWND field = GetDlgItem(window, IDC_REPORT_TEXT);
    SetCourierFont(field);
    SetWindowTextA(field, ReportFieldText(output).c_str());
    SetFocus(window);
    // Returning FALSE tells the dialog manager that focus was already set here.
    return FALSE;
}

void OnCommand(HWND window, int id)
{
    switch (id) {
    case IDOK:
    case IDCANCEL:
        EndDialog(window, 0);
        break;
    case IDC_REPORT_SCAN:
        LookForMissingKey(window);
        break;
    case IDC_REPORT_REQUEST:
        RequestMissingKey(window);
        break;
    }
}

}  // namespace

INT_PTR CALLBACK FNVIEWERRWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(window);
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam));
        return TRUE;
    case WM_DESTROY:
        // The font is owned here and is released only once, because the handle is nulled after
        // DeleteObject.
        if (g_reportFont) {
            DeleteObject(g_reportFont);
            g_reportFont = nullptr;
        }
        return FALSE;
    }
    return FALSE;
}

int ShowReportWindow(HWND owner)
{
    return (int)OpenDialogView(CreateView(owner, IDD_VIEWERR, FNVIEWERRWNDPROC, g_app.instance));
}
