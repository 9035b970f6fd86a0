// The last copy of a user's text when it can go neither back into its window nor
// onto the clipboard: shown in a window of ZOLT's own, from which the user copies
// it. It lives in memory only, never in a file.
#include <windows.h>

#include <string>

#include "core/core.h"
#include "exchange/exchange.h"
#include "operations/operations.h"

namespace {

const wchar_t kKeeperClass[] = L"ZoltTextKeeper";

LRESULT CALLBACK KeeperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (HWND edit = GetWindow(window, GW_CHILD))
            MoveWindow(edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (HWND edit = GetWindow(window, GW_CHILD))
            SetFocus(edit);
        return 0;
    case WM_CLOSE:
        // The control's copy goes with the window.
        if (HWND edit = GetWindow(window, GW_CHILD))
            SetWindowTextW(edit, L"");
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

void KeepUserText(HWND owner, const std::string &text)
{
    WNDCLASSW kind = {};
    kind.lpfnWndProc = KeeperProc;
    kind.hInstance = g_app.instance;
    kind.hCursor = LoadCursor(nullptr, IDC_ARROW);
    kind.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    kind.lpszClassName = kKeeperClass;
    RegisterClassW(&kind);  // fails harmlessly when registered before
    HWND window = CreateWindowExW(WS_EX_TOPMOST, kKeeperClass, L"ZOLT kept your text: copy it before you close this",
                                  WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 420, nullptr, nullptr,
                                  g_app.instance, nullptr);
    if (!window)
        return;
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                    ES_AUTOHSCROLL | ES_NOHIDESEL,
                                0, 0, 0, 0, window, (HMENU)101, g_app.instance, nullptr);
    SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    SetWindowTextW(edit, TextForWindow(text).c_str());
    SendMessageW(edit, EM_SETSEL, 0, -1);
    RECT client;
    GetClientRect(window, &client);
    MoveWindow(edit, 0, 0, client.right, client.bottom, FALSE);
    // Modal to the window that was working on it, like a box.
    bool ownerEnabled = owner && IsWindowEnabled(owner);
    if (ownerEnabled)
        EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOWNORMAL);
    BringToForeground(edit);
    WaitWhile([window] { return IsWindow(window) != FALSE; }, INFINITE);
    if (IsWindow(window))
        SendMessageW(window, WM_CLOSE, 0, 0);
    if (ownerEnabled)
        EnableWindow(owner, TRUE);
}
