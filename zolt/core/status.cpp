// The main window's state and its status line.
#include <windows.h>

#include <cstdio>
#include <ctime>

#include "core/core.h"
#include "resources/resource.h"
#include "views/views.h"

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

bool RepeatOperation = false;
void RaiseRepeatOperation() { RepeatOperation = true; }

void SetStatus(HWND window, int stringNumber)
{
    g_main.StatusText[0] = '\0';
    LoadStringA(g_app.instance, stringNumber, g_main.StatusText, sizeof g_main.StatusText);
    g_main.StatusNumber = stringNumber;
    InvalidateStatusArea(window);
}

void BeginLooking(HWND mainWindow)
{
    // The cover first: whoever sees the capture may click at once.
    ShowPointingCover(mainWindow);
    SetCapture(mainWindow);
    LockMenus(mainWindow);
    SetStatus(mainWindow, IDS_LOOKING);
}

void EnterIdleState(HWND mainWindow)
{
    HidePointingCover();
    ReleaseCapture();
    UnlockMenus(mainWindow);
    g_main.OperationBusy = false;
    SetStatus(mainWindow, IDS_IDLE);
}

void SetStatusText(HWND window, const char *text)
{
    snprintf(g_main.StatusText, sizeof g_main.StatusText, "%s", text);
    g_main.StatusNumber = 0;
    InvalidateStatusArea(window);
    UpdateWindow(window);
}
