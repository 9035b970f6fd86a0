// The about box (dialog 100): the program's name, product, version and legal
// notice in white over our picture. At start-up it stands for about a second,
// asks for the passphrase when the settings want it and starts the programs
// marked AutoExec before it closes.
#include <windows.h>
#include <windowsx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/app.h"
#include "core/core.h"
#include "core/startup_rules.h"
#include "exchange/exchange.h"
#include "keys/keys.h"
#include "passphrase/passphrase.h"
#include "resources/resource.h"
#include "setup/setup.h"
#include "views/views.h"

void (*g_aboutTextHook)(const char *text) = nullptr;

namespace {

const UINT_PTR kStartupTimer = 2;

struct AboutState {
    int AboutPurpose = 0;   // 0: about box; 1: start-up display
    long countdown = 0;
    HBITMAP picture = nullptr;
} g_about;

BOOL OnInitDialog(HWND dialog, HWND, LPARAM)
{
    g_about.picture = (HBITMAP)LoadImageA(g_app.instance, "about", IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
    if (g_about.AboutPurpose == 1) {
        ShowWindow(GetDlgItem(dialog, IDOK), SW_HIDE);
        g_about.countdown = 1;
        SetTimer(dialog, kStartupTimer, 1000, nullptr);
    }
    CentreOnScreen(dialog);
    return TRUE;
}

BOOL OnEraseBackground(HWND dialog, HDC dc)
{
    RECT client;
    GetClientRect(dialog, &client);
    BITMAP info = {};
    if (!g_about.picture || !GetObjectA(g_about.picture, sizeof info, &info)) {
        FillRect(dc, &client, (HBRUSH)GetStockObject(BLACK_BRUSH));
        return TRUE;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, g_about.picture);
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return TRUE;
}

// Draws one line centred on x with its top at y; the next line's y.
void Draw(HDC dc, int x, int y, const char *text)
{
    if (g_aboutTextHook)
        g_aboutTextHook(text);
    TextOutA(dc, x, y, text, (int)std::strlen(text));
}

int DrawLine(HDC dc, int x, int y, const char *text)
{
    Draw(dc, x, y, text);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    return y + tm.tmHeight + tm.tmExternalLeading;
}

HFONT MakeFont(int height, bool italic)
{
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
}

void OnPaint(HWND dialog)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    // Drawn whatever part is repainted: the clip keeps to it, and a partial repaint
    // would otherwise leave the picture without its texts.
    RECT client;
    GetClientRect(dialog, &client);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(dc, RGB(255, 255, 255));
    UINT oldAlign = SetTextAlign(dc, TA_CENTER | TA_TOP);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    int x = client.right / 2;
    int y = 0;

    char name[16];
    std::snprintf(name, sizeof name, "%s", g_app.ModuleName);
    CharUpperA(name);
    HFONT font = MakeFont(2 * tm.tmHeight, true);
    HGDIOBJ previous = SelectObject(dc, font);
    y = DrawLine(dc, x, y, name);
    SelectObject(dc, previous);
    DeleteObject(font);

    font = MakeFont(tm.tmHeight * 15 / 10, false);
    previous = SelectObject(dc, font);
    y = DrawLine(dc, x, y, g_version.ProductText);
    SelectObject(dc, previous);
    DeleteObject(font);

    char version[40];
    std::snprintf(version, sizeof version, "Version %s", g_version.VersionText);
    DrawLine(dc, x, y, version);

    int line = tm.tmHeight + tm.tmExternalLeading;
    int bottom = client.bottom - line;
    Draw(dc, x, bottom, g_version.LegalNoticeText);

    // Which settings file is in use: it is no longer always in the Windows folder.
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    std::string settings = "Settings: " + g_settings.SettingsPath;
    if (g_aboutTextHook)
        g_aboutTextHook(settings.c_str());
    RECT row = {tm.tmAveCharWidth, bottom - line, client.right - tm.tmAveCharWidth, bottom};
    DrawTextA(dc, settings.c_str(), -1, &row, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS);

    SetTextAlign(dc, oldAlign);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    EndPaint(dialog, &ps);
}

// The rest of the start-up, before the main window shows.
void FinishStartup(HWND dialog)
{
    if (SettingIsTrue(g_passphraseSettings.AskPass)) {
        const char *fromEnvironment = std::getenv("PGPPASS");
        if (!fromEnvironment || !TakeCachedPassphrase(fromEnvironment))
            AskPassphrase(dialog, 0, FillSecretKeyList);
        UpdateClearPassphraseCommand();   // grayed while nothing is kept
    }
    StartAutoExecPrograms();
}

void OnTimer(HWND dialog, UINT id)
{
    if (id != kStartupTimer || --g_about.countdown > 0)
        return;
    KillTimer(dialog, kStartupTimer);
    FinishStartup(dialog);
    SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void OnCommand(HWND dialog, int id, HWND, UINT)
{
    if (id == IDOK)
        EndDialog(dialog, 1);
    else if (id == IDCANCEL)
        EndDialog(dialog, 0);
}

void OnDestroy(HWND)
{
    if (g_about.picture)
        DeleteObject(g_about.picture);
    g_about.picture = nullptr;
}

} // namespace

INT_PTR CALLBACK FNABOUTWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return HANDLE_WM_INITDIALOG(dialog, wParam, lParam, OnInitDialog);
    case WM_ERASEBKGND:
        return SetDlgMsgResult(dialog, WM_ERASEBKGND, OnEraseBackground(dialog, (HDC)wParam));
    case WM_PAINT:
        OnPaint(dialog);
        return TRUE;
    case WM_TIMER:
        HANDLE_WM_TIMER(dialog, wParam, lParam, OnTimer);
        return TRUE;
    case WM_COMMAND:
        HANDLE_WM_COMMAND(dialog, wParam, lParam, OnCommand);
        return TRUE;
    case WM_DESTROY:
        HANDLE_WM_DESTROY(dialog, wParam, lParam, OnDestroy);
        return FALSE;
    }
    return FALSE;
}

int ShowAbout(HWND owner, int purpose)
{
    g_about.AboutPurpose = purpose;
    return (int)OpenDialogView(CreateView(owner, IDD_ABOUT, FNABOUTWNDPROC, g_app.instance));
}
