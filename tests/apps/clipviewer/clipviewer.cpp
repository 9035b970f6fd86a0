// A clipboard viewer for the tests: joins the viewer chain, counts the clipboard
// changes it is told about and passes both notifications on, as a well-behaved
// viewer does. Its title reads "clipviewer <name> <count>", which a test reads
// from outside. The name comes from the command line.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
struct ViewerState {
    HWND next = nullptr;
    int changes = 0;
    char name[32] = "";
} g_viewer;

void ShowCount(HWND window)
{
    char title[64];
    std::snprintf(title, sizeof title, "clipviewer %s %d", g_viewer.name, g_viewer.changes);
    SetWindowTextA(window, title);
}

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        g_viewer.next = SetClipboardViewer(window);
        return 0;
    case WM_DRAWCLIPBOARD:
        ++g_viewer.changes;
        ShowCount(window);
        if (g_viewer.next)
            SendMessageA(g_viewer.next, message, wParam, lParam);
        return 0;
    case WM_CHANGECBCHAIN:
        if ((HWND)wParam == g_viewer.next)
            g_viewer.next = (HWND)lParam;
        else if (g_viewer.next)
            SendMessageA(g_viewer.next, message, wParam, lParam);
        return 0;
    case WM_DESTROY:
        ChangeClipboardChain(window, g_viewer.next);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand)
{
    std::snprintf(g_viewer.name, sizeof g_viewer.name, "%s", commandLine && *commandLine ? commandLine : "A");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ViewerProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "ZoltClipViewer";
    if (!RegisterClassA(&wc))
        return 1;
    HWND window = CreateWindowA("ZoltClipViewer", "", WS_OVERLAPPEDWINDOW, 10, 400, 240, 80, nullptr, nullptr,
                                instance, nullptr);
    if (!window)
        return 1;
    ShowCount(window);
    ShowWindow(window, showCommand);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
