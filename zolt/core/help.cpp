// Help requests: every Help button and the Help menu come through here.
#include <windows.h>

#include <string>

#include "core/core.h"

void (*g_helpRequestHook)(UINT command, ULONG_PTR data) = nullptr;

// The help engine of this platform starts a viewer of its own when asked about a
// file that is not there and complains in its own window; the help file is an
// optional extra, so without it nothing is asked at all.
static std::string FindHelpFile()
{
    char found[MAX_PATH] = "";
    if (SearchPathA(nullptr, "zolt.hlp", nullptr, sizeof found, found, nullptr))
        return found;
    char helpFolder[MAX_PATH] = "";
    UINT length = GetWindowsDirectoryA(helpFolder, sizeof helpFolder - 16);
    if (length && length < sizeof helpFolder - 16) {
        std::string path = std::string(helpFolder) + "\\help\\zolt.hlp";
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return path;
    }
    return std::string();
}

void RequestHelp(HWND window, UINT command, ULONG_PTR data)
{
    if (g_helpRequestHook)
        g_helpRequestHook(command, data);
    if (command == HELP_QUIT) {
        // Nothing to close unless a help viewer is open; asking never starts one.
        WinHelpA(window, "zolt.hlp", HELP_QUIT, 0);
        return;
    }
    std::string file = FindHelpFile();
    if (file.empty())
        return;
    WinHelpA(window, file.c_str(), command, data);
}
