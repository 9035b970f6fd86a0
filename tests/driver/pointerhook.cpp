// Loaded into another program by the driver's message hook, to tell which pointer
// that program's thread shows. Pointer handles mean nothing across processes under
// Wine, but inside the program a named pointer loads as the very handle it shows.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "pointerhook.h"

namespace {

HCURSOR PointerByName(const char *name)
{
    // "#32514" names a system pointer; any other name a resource of the program.
    if (name[0] == '#')
        return LoadCursorA(nullptr, MAKEINTRESOURCEA(std::atoi(name + 1)));
    return LoadCursorA(GetModuleHandleA(nullptr), name);
}

void Answer(PointerQuery *query)
{
    HCURSOR current = GetCursor();
    query->answer[0] = '\0';
    for (const char *name = query->names; *name; name += std::strlen(name) + 1) {
        if (PointerByName(name) == current) {
            lstrcpynA(query->answer, name, sizeof query->answer);
            break;
        }
    }
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK PointerQueryHook(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG *msg = (const MSG *)lParam;
    if (code == HC_ACTION && wParam == PM_REMOVE && msg && msg->hwnd == nullptr &&
        msg->message == kPointerQueryMessage) {
        char name[64];
        wsprintfA(name, "%s%lu", kPointerQueryMapping, (unsigned long)msg->wParam);
        HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
        if (mapping) {
            auto *query = (PointerQuery *)MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(PointerQuery));
            if (query) {
                Answer(query);
                InterlockedExchange(&query->answered, 1);
                UnmapViewOfFile(query);
            }
            CloseHandle(mapping);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
