// The main window's state, its status line and its pictures.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/app.h"
#include "core/mainwnd.h"
#include "exchange/exchange.h"
#include "resources/resource.h"
#include "views/views.h"

MainWindowState g_main;

void NoteUserActivity() { g_app.LastActivityTime = time(nullptr); }
void SetOperationMode(int mode) { g_main.OperationMode = mode; }
void SetHelpContext(int context) { g_main.HelpContext = context; }
void SetTargetWindow(HWND target) { g_main.TargetWindow = target; }
void SetOperationBusy(bool busy) { g_main.OperationBusy = busy; }
PointerSet g_pointers;

void LoadModePointers()
{
    HINSTANCE instance = g_app.instance;
    g_pointers.eyese = LoadCursorA(instance, "eyese");
    g_pointers.eyesd = LoadCursorA(instance, "eyesd");
    g_pointers.eyesb = LoadCursorA(instance, "eyesb");
    g_pointers.eyestc = LoadCursorA(instance, "eyestc");
    g_pointers.eyesrr = LoadCursorA(instance, "eyesrr");
    g_pointers.eyesnew = LoadCursorA(instance, "eyesnew");
    g_pointers.signing = LoadCursorA(instance, "signing");
    g_pointers.key = LoadCursorA(instance, "key");
    g_pointers.fingers = LoadCursorA(instance, "fingers");
    g_pointers.nope = LoadCursorA(instance, "nope");
    g_pointers.button = LoadCursorA(instance, "button");
}

HCURSOR PointerNamed(const char *name)
{
    static const struct {
        const char *name;
        HCURSOR PointerSet::*pointer;
    } names[] = {
        {"eyese", &PointerSet::eyese},     {"eyesd", &PointerSet::eyesd},     {"eyesb", &PointerSet::eyesb},
        {"eyestc", &PointerSet::eyestc},   {"eyesrr", &PointerSet::eyesrr},   {"eyesnew", &PointerSet::eyesnew},
        {"signing", &PointerSet::signing}, {"key", &PointerSet::key},         {"fingers", &PointerSet::fingers},
        {"nope", &PointerSet::nope},       {"button", &PointerSet::button},
    };
    for (const auto &entry : names)
        if (name && std::strcmp(name, entry.name) == 0)
            return g_pointers.*entry.pointer;
    return nullptr;
}

void LoadStatusPicture()
{
    if (!g_main.statusPicture)
        g_main.statusPicture = LoadBitmapA(g_app.instance, "view");
}

// The status line and the idle zones live below the docked toolbar. The main
// window does not clip its children, so invalidating all of it would repaint the
// toolbar and every button on it at each change of the status text.
static void InvalidateStatusArea(HWND window)
{
    RECT area;
    GetClientRect(window, &area);
    area.top += DockedViewHeight(window);
    InvalidateRect(window, &area, TRUE);
}

void SetStatus(HWND window, int stringNumber)
{
    g_main.StatusText[0] = '\0';
    LoadStringA(g_app.instance, stringNumber, g_main.StatusText, sizeof g_main.StatusText);
    switch (stringNumber) {
    case IDS_LOOKING:
        // The cover first: whoever sees the capture may click at once.
        ShowPointingCover(window);
        SetCapture(window);
        LockMenus(window);
        break;
    case IDS_IDLE:
        HidePointingCover();
        ReleaseCapture();
        UnlockMenus(window);
        g_main.OperationBusy = false;
        break;
    case IDS_REPLYING:
        g_main.HelpContext = 12;
        break;
    case IDS_BROWSING:
        g_main.HelpContext = 19;
        break;
    case IDS_NEWMESSAGE:
        g_main.HelpContext = 13;
        break;
    default:
        break;
    }
    InvalidateStatusArea(window);
}

void SetStatusText(HWND window, const char *text)
{
    snprintf(g_main.StatusText, sizeof g_main.StatusText, "%s", text);
    InvalidateStatusArea(window);
    UpdateWindow(window);
}

static void DrawStatusPicture(HDC dc, const RECT &client)
{
    BITMAP info;
    if (!g_main.statusPicture || !GetObjectA(g_main.statusPicture, sizeof info, &info))
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, g_main.statusPicture);
    BitBlt(dc, client.right - info.bmWidth, client.bottom - info.bmHeight, info.bmWidth, info.bmHeight, memory, 0,
           0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void PaintStatus(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    if (std::strstr(g_main.StatusText, "Looking"))
        DrawStatusPicture(dc, client);
    RECT area = client;
    area.top += DockedViewHeight(window);
    if (std::strcmp(g_main.StatusText, "Idle") != 0) {
        std::string line = ComposeStatusLine(g_main.StatusText, g_main.PointedClassName);
        // A class name is shown as it is: an ampersand in it is no mnemonic.
        DrawTextA(dc, line.c_str(), (int)line.size(), &area,
                  DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_EXPANDTABS | DT_NOPREFIX);
    } else {
        PaintIdleStatus(window, dc);
    }
    EndPaint(window, &ps);
}

void JoinClipboardChain(HWND mainWindow)
{
    // The creation steps run again on WM_REINITIALIZE; joining twice would make the
    // window its own successor and pass every notification to itself for ever.
    if (g_main.inClipboardChain)
        return;
    g_main.nextViewer = nullptr;
    g_main.nextViewer = SetClipboardViewer(mainWindow);
    g_main.inClipboardChain = true;
}

void LeaveClipboardChain(HWND mainWindow)
{
    if (!g_main.inClipboardChain)
        return;
    ChangeClipboardChain(mainWindow, g_main.nextViewer);
    g_main.nextViewer = nullptr;
    g_main.inClipboardChain = false;
}

void OnClipboardChainChange(HWND removed, HWND next)
{
    if (removed == g_main.nextViewer)
        g_main.nextViewer = next;
    else if (g_main.nextViewer)
        SendMessageA(g_main.nextViewer, WM_CHANGECBCHAIN, (WPARAM)removed, (LPARAM)next);
}

void OnClipboardChange(WPARAM wParam, LPARAM lParam)
{
    if (g_main.nextViewer)
        SendMessageA(g_main.nextViewer, WM_DRAWCLIPBOARD, wParam, lParam);
}
