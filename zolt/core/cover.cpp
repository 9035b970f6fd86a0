// The cover: while the user points, a window of ZOLT's own lies over every other
// window on the screen.
//
// Why: a 16-bit capture got every mouse message on the screen. A Win32 capture
// taken while no button is down gets only what happens over the capturing
// thread's own windows; a press over another program goes to that program (its
// caret moves, it activates, it takes the capture away). Windows does so, and
// Wine does too. With the cover under the pointer every press, move and release
// is over a window of this thread, so the main window's capture gets them all, and
// the pointer shown is the one this thread sets. A low-level mouse hook could eat
// the clicks, but the pointer over other programs would stay theirs, and a window
// manager would still activate the window clicked on.
//
// It never activates, is layered with an alpha of 1 (invisible where the system
// composes windows) and paints the picture of the screen taken as it came, for
// displays that draw a layered window opaque (X without a compositor). The main
// window is cut out of it, so its status line stays live.
#include "core/core.h"

namespace {

const char kCoverClass[] = "ZoltPointingCover";

struct Cover {
    HWND window = nullptr;
    HWND owner = nullptr;      // the main window, which holds the Esc hot key
    HBITMAP picture = nullptr;
    bool seeThrough = false;   // raised while asking what lies beneath
} g_cover;

LRESULT CALLBACK CoverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCHITTEST:
        if (g_cover.seeThrough)
            return HTTRANSPARENT;
        return HTCLIENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_CLOSE:  // the pointing ends it, no one else
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (g_cover.picture) {
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, g_cover.picture);
            BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                   ps.rcPaint.bottom - ps.rcPaint.top, memory, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        EndPaint(window, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool RegisterCoverClass()
{
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CoverProc;
    wc.hInstance = g_app.instance ? g_app.instance : GetModuleHandleA(nullptr);
    wc.lpszClassName = kCoverClass;
    registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

HBITMAP PictureOfScreen(int left, int top, int width, int height)
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return nullptr;
    HBITMAP picture = CreateCompatibleBitmap(screen, width, height);
    if (picture) {
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(memory, picture);
        BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    ReleaseDC(nullptr, screen);
    return picture;
}

} // namespace

void ShowPointingCover(HWND mainWindow)
{
    if (g_cover.window || !RegisterCoverClass())
        return;
    int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    g_cover.picture = PictureOfScreen(left, top, width, height);
    g_cover.window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_LAYERED, kCoverClass,
                                     "", WS_POPUP, left, top, width, height, nullptr, nullptr,
                                     g_app.instance ? g_app.instance : GetModuleHandleA(nullptr), nullptr);
    if (!g_cover.window) {
        DeleteObject(g_cover.picture);
        g_cover.picture = nullptr;
        return;
    }
    SetLayeredWindowAttributes(g_cover.window, 0, 1, LWA_ALPHA);
    RECT own;
    if (mainWindow && IsWindowVisible(mainWindow) && !IsIconic(mainWindow) && GetWindowRect(mainWindow, &own)) {
        HRGN all = CreateRectRgn(0, 0, width, height);
        HRGN hole = CreateRectRgn(own.left - left, own.top - top, own.right - left, own.bottom - top);
        CombineRgn(all, all, hole, RGN_DIFF);
        DeleteObject(hole);
        SetWindowRgn(g_cover.window, all, FALSE);  // the window owns the region now
    }
    // Esc reaches the main window wherever the keyboard focus is.
    if (mainWindow && RegisterHotKey(mainWindow, kCancelPointingHotKey, 0, VK_ESCAPE))
        g_cover.owner = mainWindow;
    SetWindowPos(g_cover.window, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(g_cover.window);
}

void HidePointingCover()
{
    if (!g_cover.window)
        return;
    HWND window = g_cover.window;
    g_cover.window = nullptr;
    if (g_cover.owner)
        UnregisterHotKey(g_cover.owner, kCancelPointingHotKey);
    g_cover.owner = nullptr;
    DestroyWindow(window);
    DeleteObject(g_cover.picture);
    g_cover.picture = nullptr;
}

bool PointingCoverShown() { return g_cover.window != nullptr; }

HWND WindowBeneathCover(POINT screen)
{
    g_cover.seeThrough = true;
    HWND found = WindowFromPoint(screen);
    g_cover.seeThrough = false;
    return found;
}
