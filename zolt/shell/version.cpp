#include <windows.h>

#include <cstdio>
#include <cstring>

#include "shell/app.h"
#include "resources/resource.h"

VersionInfo g_version;

static void CopyVersionString(void *data, WORD language, WORD codePage, const char *name,
                              char *target, size_t room)
{
    char query[64];
    snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", language, codePage, name);
    char *value = nullptr;
    UINT length = 0;
    target[0] = '\0';
    if (VerQueryValueA(data, query, (void **)&value, &length) && value)
        snprintf(target, room, "%s", value); // longer values are cut to the room
}

bool ReadVersionInfo()
{
    // The program's own path is never shown or stored, so it may be longer than
    // the 79 characters of the paths in the settings; cut, it would name no file.
    char moduleFile[MAX_PATH] = "";
    GetModuleFileNameA(g_app.instance, moduleFile, sizeof moduleFile);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(moduleFile, &handle);
    if (!size)
        return true;   // no version data to read: the texts stay empty
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) {
        char text[80] = "";
        LoadStringA(g_app.instance, IDS_NOMEMORY, text, sizeof text);
        MessageBoxA(nullptr, text, "Version Info", MB_OK);
        return false;
    }
    void *data = GlobalLock(memory);
    GetFileVersionInfoA(moduleFile, handle, size, data);

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueA(data, "\\", (void **)&fixed, &length) && fixed)
        snprintf(g_version.VersionText, sizeof g_version.VersionText, "%d.%d.%d.%d",
                 (int)HIWORD(fixed->dwFileVersionMS), (int)LOWORD(fixed->dwFileVersionMS),
                 (int)HIWORD(fixed->dwFileVersionLS), (int)LOWORD(fixed->dwFileVersionLS));

    WORD *translation = nullptr;
    if (VerQueryValueA(data, "\\VarFileInfo\\Translation", (void **)&translation, &length) && translation &&
        length >= 4) {
        CopyVersionString(data, translation[0], translation[1], "LegalCopyright",
                          g_version.LegalNoticeText, sizeof g_version.LegalNoticeText);
        CopyVersionString(data, translation[0], translation[1], "ProductName",
                          g_version.ProductText, sizeof g_version.ProductText);
    }
    GlobalUnlock(memory);
    GlobalFree(memory);
    return true;
}
