// The main window's procedure.
#include <windows.h>

#include "core/app.h"
#include "core/parts.h"
#include "core/settings.h"
#include "resources/resource.h"

static void OnMove(HWND window)
{
    if (IsIconic(window))
        return;
    RECT rect;
    GetWindowRect(window, &rect);
    WriteWindowPosition(rect.left, rect.top);
}

static void OnSize(HWND window, UINT state)
{
    if (state == SIZE_MINIMIZED || IsIconic(window))
        return;
    RECT rect;
    GetWindowRect(window, &rect);
    WriteWindowSize(rect.right - rect.left, rect.bottom - rect.top);
}

static void OnCommand(HWND window, int command)
{
    switch (command) {
    case IDM_SETUP:
        OpenSetupDialog(window);
        break;
    case IDM_EXIT:
        SendMessageA(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

static void OnDestroy(HWND window)
{
    WinHelpA(window, "zolt.hlp", HELP_QUIT, 0);
    LeaveClipboardChain(window);
    PostQuitMessage(0);
}

LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return RunCreationSteps(window) ? 0 : -1;
    case WM_REINITIALIZE:
        return RunCreationSteps(window);
    case WM_MOVE:
        OnMove(window);
        break;
    case WM_SIZE:
        OnSize(window, (UINT)wParam);
        return 0;
    case WM_COMMAND:
        if (lParam == 0)  // commands from a control window are not ours
            OnCommand(window, LOWORD(wParam));
        return 0;
    case WM_DESTROY:
        OnDestroy(window);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
