#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/core.h"
#include "resources/resource.h"

void (*g_wipePassHook)(const char *path, int pass) = nullptr;

// false when the pass could not write the whole file (a full disk, a lost drive).
static bool WritePass(FILE *file, long length, int (*byteAt)())
{
    if (fseek(file, 0, SEEK_SET) != 0)
        return false;
    char buffer[4096];
    for (long done = 0; done < length;) {
        long piece = length - done < (long)sizeof buffer ? length - done : (long)sizeof buffer;
        for (long i = 0; i < piece; ++i)
            buffer[i] = (char)byteAt();
        if (fwrite(buffer, 1, (size_t)piece, file) != (size_t)piece)
            return false;
        done += piece;
    }
    return fflush(file) == 0;
}

static int ZeroByte() { return 0; }
static int FullByte() { return 255; }
// 32-bit arithmetic as the C library's generator gives it: 0 to 254.
static int RandomByte() { return (int)((long)rand() * 255 / 32768); }

void WipeFile(const char *path)
{
    FILE *file = fopen(path, "r+b");
    if (!file) {
        if (errno != ENOENT)
            MessageBoxA(nullptr, strerror(errno), path, MB_OK | MB_ICONSTOP);
        return;
    }
    fseek(file, 0, SEEK_END);
    long length = ftell(file);
    bool overwritten = WritePass(file, length, ZeroByte);
    if (g_wipePassHook)
        g_wipePassHook(path, 1);
    overwritten = WritePass(file, length, FullByte) && overwritten;
    if (g_wipePassHook)
        g_wipePassHook(path, 2);
    srand((unsigned)time(nullptr));
    for (int pass = 3; pass <= 4; ++pass) {
        overwritten = WritePass(file, length, RandomByte) && overwritten;
        if (g_wipePassHook)
            g_wipePassHook(path, pass);
    }
    int error = errno;
    fclose(file);
    remove(path);
    // Deleted all the same, but its text may still be readable on the disk: the
    // user should know.
    if (!overwritten) {
        std::string text = std::string("The file was deleted but could not be overwritten first: ") +
                           strerror(error ? error : EIO);
        MessageBoxA(nullptr, text.c_str(), path, MB_OK | MB_ICONSTOP);
    }
}

int ShowStringMessage(HWND owner, int stringNumber, const char *caption, UINT style)
{
    char text[200] = "";
    LoadStringA(g_app.instance, stringNumber, text, sizeof text);
    return MessageBoxA(owner, text, caption, style);
}

void CentreOnScreen(HWND window)
{
    RECT screen, rect;
    GetWindowRect(GetDesktopWindow(), &screen);
    GetWindowRect(window, &rect);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // Windows are centred as they open, before they show; activating a hidden one
    // does nothing but costs a round with the display.
    SetWindowPos(window, HWND_TOP, (screen.right - width) / 2, (screen.bottom - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE);
}

HWND FindWindowByTitle(const char *text)
{
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char title[100] = "";
        GetWindowTextA(w, title, sizeof title);
        if (std::strstr(title, text))
            return w;
    }
    return nullptr;
}

// GetMenu finds nothing while the menu bar is hidden; the main window remembers
// its bar for that time.
static HMENU MenuBarOf(HWND window)
{
    return window == g_app.mainWindow && g_app.menuBar ? g_app.menuBar : GetMenu(window);
}

void LockMenus(HWND window)
{
    HMENU menu = MenuBarOf(window);
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[80] = "";
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        if (!std::strstr(text, "Help"))
            EnableMenuItem(menu, i, MF_BYPOSITION | MF_DISABLED | MF_GRAYED);
    }
    DrawMenuBar(window);
}

void UnlockMenus(HWND window)
{
    HMENU menu = MenuBarOf(window);
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        EnableMenuItem(menu, i, MF_BYPOSITION | MF_ENABLED);
    DrawMenuBar(window);
}

bool IsOwnProgramWindow(HWND window)
{
    // Win32 windows carry no module of their own; the owning process's main module
    // stands in for the instance that owns the window.
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (!processId)
        return false;
    if (processId == GetCurrentProcessId())
        return true;
    char own[MAX_PATH] = "", theirs[MAX_PATH] = "";
    if (!GetModuleFileNameA(nullptr, own, sizeof own))
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    DWORD size = sizeof theirs;
    BOOL ok = QueryFullProcessImageNameA(process, 0, theirs, &size);
    CloseHandle(process);
    return ok && std::strcmp(own, theirs) == 0;
}

bool ReadWholeFile(HWND owner, const std::string &path, const char *memoryCaption, std::string &text)
{
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) {
        MessageBoxA(owner, strerror(errno), path.c_str(), MB_OK);
        return false;
    }
    fseek(file, 0, SEEK_END);
    long length = ftell(file);
    fseek(file, 0, SEEK_SET);
    // The whole length: a 16-bit count would cut a long output short and lose its BEL.
    HGLOBAL memory = length >= 0 ? GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)length + 1) : nullptr;
    if (!memory) {
        ShowStringMessage(nullptr, IDS_NOMEMORY, memoryCaption, MB_OK);
        fclose(file);
        return false;
    }
    char *bytes = (char *)GlobalLock(memory);
    size_t got = fread(bytes, 1, (size_t)length, file);
    fclose(file);
    text.assign(bytes, got);
    GlobalUnlock(memory);
    GlobalFree(memory);
    return true;
}
