// A stand-in for a mail editor: a top-level window around a multi-line edit control,
// with an "&Edit" menu reachable by Alt+E. Tests type into it from another process and
// read back what arrived with WM_GETTEXT; the caption names the last menu command, so
// that a test can see that a menu key reached the menu.
#include <windows.h>

namespace {
const char kClassName[] = "ZoltKeyRecorder";
const char kTitle[] = "Key Recorder";

enum Command { IDM_CUT = 101, IDM_COPY, IDM_PASTE, IDM_SELECTALL };

struct RecorderState {
    HWND edit = nullptr;
} g_recorder;

HMENU BuildMenu()
{
    HMENU edit = CreatePopupMenu();
    AppendMenuA(edit, MF_STRING, IDM_CUT, "Cu&t");
    AppendMenuA(edit, MF_STRING, IDM_COPY, "&Copy");
    AppendMenuA(edit, MF_STRING, IDM_PASTE, "&Paste");
    AppendMenuA(edit, MF_STRING, IDM_SELECTALL, "Select &All");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)edit, "&Edit");
    return bar;
}

void OnCommand(HWND hwnd, int id)
{
    const char *name = nullptr;
    switch (id) {
    case IDM_CUT: SendMessageA(g_recorder.edit, WM_CUT, 0, 0); name = "Cut"; break;
    case IDM_COPY: SendMessageA(g_recorder.edit, WM_COPY, 0, 0); name = "Copy"; break;
    case IDM_PASTE: SendMessageA(g_recorder.edit, WM_PASTE, 0, 0); name = "Paste"; break;
    case IDM_SELECTALL: SendMessageA(g_recorder.edit, EM_SETSEL, 0, -1); name = "Select All"; break;
    default: return;
    }
    char title[64];
    wsprintfA(title, "%s - %s", kTitle, name);
    SetWindowTextA(hwnd, title);
}

LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        g_recorder.edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
            WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
            0, 0, 0, 0, hwnd, (HMENU)1, ((LPCREATESTRUCTA)lp)->hInstance, nullptr);
        return g_recorder.edit ? 0 : -1;
    case WM_SIZE:
        MoveWindow(g_recorder.edit, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
    case WM_SETFOCUS:
        SetFocus(g_recorder.edit);
        return 0;
    case WM_COMMAND:
        OnCommand(hwnd, LOWORD(wp));
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RecorderProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    if (!RegisterClassA(&wc))
        return 1;
    HWND hwnd = CreateWindowExA(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW, 100, 100, 480, 320,
        nullptr, BuildMenu(), instance, nullptr);
    if (!hwnd)
        return 1;
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    SetForegroundWindow(hwnd);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
