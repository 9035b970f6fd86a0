// A small program for the driver's own checks.
//   probe box <stop|exclamation|information|question|none> <caption> <text>
//       shows one message box (OK and Cancel) and exits with the button's id;
//   probe window
//       shows a window with an edit control; clicks and keys on the window itself
//       are written into its title.
//   probe capture
//       the same window, 1000 pixels wide, holding the mouse capture: over the
//       left half of the screen it shows the cross pointer, elsewhere the hourglass.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    char title[64];
    switch (message) {
    case WM_CREATE:
        CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 24, window,
                      (HMENU)100, nullptr, nullptr);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == window) {
            POINT p = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
            ClientToScreen(window, &p);
            SetCursor(LoadCursor(nullptr, p.x < GetSystemMetrics(SM_CXSCREEN) / 2 ? IDC_CROSS : IDC_WAIT));
            std::snprintf(title, sizeof title, "move %ld,%ld", p.x, p.y);
            SetWindowTextA(window, title);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        std::snprintf(title, sizeof title, "%s %d,%d", message == WM_LBUTTONUP ? "left" : "right",
                      (short)LOWORD(lParam), (short)HIWORD(lParam));
        SetWindowTextA(window, title);
        return 0;
    case WM_KEYDOWN:
        std::snprintf(title, sizeof title, "key %u%s", (unsigned)wParam,
                      GetKeyState(VK_CONTROL) < 0 ? " ctrl" : "");
        SetWindowTextA(window, title);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

static int ShowWindowProbe(HINSTANCE instance, bool capture)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "DriverProbe";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("DriverProbe", "probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, capture ? 1000 : 400, 300,
                                nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    if (capture)
        SetCapture(window);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (__argc >= 2 && std::strcmp(__argv[1], "window") == 0)
        return ShowWindowProbe(instance, false);
    if (__argc >= 2 && std::strcmp(__argv[1], "capture") == 0)
        return ShowWindowProbe(instance, true);
    if (__argc < 5 || std::strcmp(__argv[1], "box") != 0)
        return 255;
    static const struct {
        const char *name;
        UINT flag;
    } icons[] = {{"stop", MB_ICONSTOP}, {"exclamation", MB_ICONEXCLAMATION},
                 {"information", MB_ICONINFORMATION}, {"question", MB_ICONQUESTION}, {"none", 0}};
    UINT flag = 0;
    for (const auto &i : icons)
        if (std::strcmp(__argv[2], i.name) == 0)
            flag = i.flag;
    return MessageBoxA(nullptr, __argv[4], __argv[3], MB_OKCANCEL | flag);
}
