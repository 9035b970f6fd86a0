#include "keys/keys.h"

#include <windowsx.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "exchange/exchange.h"
#include "keys/report_rules.h"
#include "resources/resource.h"
#include "views/views.h"

namespace {

// Each window keeps its own font: a report opened from within another (Scan runs
// PGP, whose report opens on top) must neither take nor free the outer one's.
const char kFontProperty[] = "zolt.reportfont";
// When the window showed, in tenths of a millisecond: its time up is the reader's.
const char kShownProperty[] = "zolt.reportshown";
// What Scan and Request do, as the opener gave it.
const char kActionsProperty[] = "zolt.reportactions";

void SetCourierFont(HWND field)
{
    HDC dc = GetDC(field);
    int height = -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(field, dc);
    HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier");
    SetPropA(GetParent(field), kFontProperty, font);
    SendMessageA(field, WM_SETFONT, (WPARAM)font, FALSE);
}

BOOL OnInitDialog(HWND window, HWND, LPARAM actions)
{
    SetPropA(window, kActionsProperty, (HANDLE)actions);
    CentreOnScreen(window);
    g_report.ExpectedKeyId.clear();

    std::string output;
    if (!ReadWholeFile(window, WorkFilePath("pgpout", ""), "Error Display", output)) {
        EndDialog(window, 0);
        return TRUE;
    }
    g_report.ExpectedKeyId = ExpectedKeyIdFrom(output);
    // The key-server values serve Scan and Request only, which show only when a
    // key is missing: most reports need no settings file read.
    const ReportActions *given = (const ReportActions *)actions;
    if (g_report.ExpectedKeyId.empty() || !given) {
        ShowWindow(GetDlgItem(window, IDC_REPORT_SCAN), SW_HIDE);
        ShowWindow(GetDlgItem(window, IDC_REPORT_REQUEST), SW_HIDE);
    } else {
        RereadKeyServerValues();
    }
    if (HasBell(output))
        SetWindowTextA(window, "Something unusual happened");
    HWND field = GetDlgItem(window, IDC_REPORT_TEXT);
    SetCourierFont(field);
    SetWindowTextA(field, ReportFieldText(output).c_str());
    SetFocus(window);
    return FALSE;
}

void OnShowWindow(HWND window, BOOL showing, UINT)
{
    if (showing)
        SetPropA(window, kShownProperty, (HANDLE)(INT_PTR)(PreciseMs() * 10));
}

void OnCommand(HWND window, int id, HWND, UINT)
{
    switch (id) {
    case IDOK:
    case IDCANCEL:
        if (HANDLE shown = RemovePropA(window, kShownProperty))
            CountOthersTime(OthersTime::Reading, (double)(INT_PTR)shown / 10);
        EndDialog(window, 0);
        break;
    case IDC_REPORT_SCAN:
        if (auto *actions = (const ReportActions *)GetPropA(window, kActionsProperty))
            actions->scan(window);
        break;
    case IDC_REPORT_REQUEST:
        if (auto *actions = (const ReportActions *)GetPropA(window, kActionsProperty))
            actions->request(window);
        break;
    }
}

void OnDestroy(HWND window)
{
    RemovePropA(window, kShownProperty);
    RemovePropA(window, kActionsProperty);
    if (HFONT font = (HFONT)RemovePropA(window, kFontProperty)) {
        SendDlgItemMessageA(window, IDC_REPORT_TEXT, WM_SETFONT, 0, FALSE);
        DeleteObject(font);
    }
}

}  // namespace

INT_PTR CALLBACK FNVIEWERRWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(window, WM_INITDIALOG, OnInitDialog);
        HANDLE_MSG(window, WM_COMMAND, OnCommand);
        HANDLE_MSG(window, WM_SHOWWINDOW, OnShowWindow);
        HANDLE_MSG(window, WM_DESTROY, OnDestroy);
    }
    return FALSE;
}

int ShowReportWindowWith(HWND owner, const ReportActions *actions)
{
    return (int)OpenDialogView(CreateView(owner, IDD_VIEWERR, FNVIEWERRWNDPROC, g_app.instance, (LPARAM)actions));
}
