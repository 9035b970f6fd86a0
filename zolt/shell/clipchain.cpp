// The main window's place in the clipboard-viewer chain.
#include <windows.h>

#include "shell/app.h"
#include "shell/mainwnd.h"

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
