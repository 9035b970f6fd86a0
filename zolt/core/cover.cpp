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

// Two halves, each short of the whole screen: Wine hands a window that covers the
// work area to the window manager, which then takes a click on it for the user's
// own and refuses ZOLT's later handing of the focus to the target.
constexpr int kParts = 2;

struct Cover {
    HWND parts[kParts] = {};
    POINT origin[kParts] = {};  // each part's place in the picture
    HWND owner = nullptr;       // the main window, which holds the Esc hot key
    HBITMAP picture = nullptr;
    bool seeThrough = false;    // raised while asking what lies beneath
} g_cover;

int PartIndex(HWND window)
{
    for (int i = 0; i < kParts; ++i)
        if (g_cover.parts[i] == window)
            return i;
    return -1;
}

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
        int part = PartIndex(window);
        if (g_cover.picture && part >= 0) {
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, g_cover.picture);
            BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                   ps.rcPaint.bottom - ps.rcPaint.top, memory, g_cover.origin[part].x + ps.rcPaint.left,
                   g_cover.origin[part].y + ps.rcPaint.top, SRCCOPY);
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

HINSTANCE Instance() { return g_app.instance ? g_app.instance : GetModuleHandleA(nullptr); }

bool RegisterCoverClass()
{
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CoverProc;
    wc.hInstance = Instance();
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
    if (PointingCoverShown() || !RegisterCoverClass())
        return;
    int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    g_cover.picture = PictureOfScreen(left, top, width, height);
    RECT own = {};
    bool cutOut = mainWindow && IsWindowVisible(mainWindow) && !IsIconic(mainWindow) && GetWindowRect(mainWindow, &own);
    for (int i = 0; i < kParts; ++i) {
        int y = height * i / kParts, h = height * (i + 1) / kParts - y;
        g_cover.origin[i] = {0, y};
        HWND part = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_LAYERED, kCoverClass,
                                    "", WS_POPUP, left, top + y, width, h, nullptr, nullptr, Instance(), nullptr);
        g_cover.parts[i] = part;
        if (!part)
            continue;
        SetLayeredWindowAttributes(part, 0, 1, LWA_ALPHA);
        if (cutOut) {
            HRGN all = CreateRectRgn(0, 0, width, h);
            HRGN hole = CreateRectRgn(own.left - left, own.top - top - y, own.right - left, own.bottom - top - y);
            CombineRgn(all, all, hole, RGN_DIFF);
            DeleteObject(hole);
            SetWindowRgn(part, all, FALSE);  // the window owns the region now
        }
    }
    if (!PointingCoverShown()) {
        HidePointingCover();
        return;
    }
    // Esc reaches the main window wherever the keyboard focus is.
    if (mainWindow && RegisterHotKey(mainWindow, kCancelPointingHotKey, 0, VK_ESCAPE))
        g_cover.owner = mainWindow;
    for (HWND part : g_cover.parts) {
        if (!part)
            continue;
        SetWindowPos(part, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        UpdateWindow(part);
    }
}

void HidePointingCover()
{
    if (g_cover.owner)
        UnregisterHotKey(g_cover.owner, kCancelPointingHotKey);
    g_cover.owner = nullptr;
    for (HWND &part : g_cover.parts) {
        HWND window = part;
        part = nullptr;
        if (window)
            DestroyWindow(window);
    }
    if (g_cover.picture)
        DeleteObject(g_cover.picture);
    g_cover.picture = nullptr;
}

bool PointingCoverShown()
{
    for (HWND part : g_cover.parts)
        if (part)
            return true;
    return false;
}

HWND WindowBeneathCover(POINT screen)
{
    g_cover.seeThrough = true;
    HWND found = WindowFromPoint(screen);
    g_cover.seeThrough = false;
    // Where nothing else is, the query gives the last window it passed over.
    return PartIndex(found) >= 0 ? nullptr : found;
}
