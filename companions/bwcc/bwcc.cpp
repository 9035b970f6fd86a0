// The control classes that the dialog templates name, as thin superclasses of the
// standard controls: a BorBtn is a BUTTON, a BorShade a STATIC.
#include <windows.h>

namespace {
struct Superclass {
    const char *name;
    const char *base;
};
const Superclass kClasses[] = {
    {"BorBtn", "BUTTON"},
    {"BorCheck", "BUTTON"},
    {"BorRadio", "BUTTON"},
    {"BorShade", "STATIC"},
};

void RegisterSuperclasses(HINSTANCE instance)
{
    for (const Superclass &c : kClasses) {
        WNDCLASSA wc;
        if (!GetClassInfoA(nullptr, c.base, &wc))
            continue;
        wc.hInstance = instance;
        wc.lpszClassName = c.name;
        // Global, so that dialogs of the program that loaded us find the classes.
        wc.style |= CS_GLOBALCLASS;
        RegisterClassA(&wc);
    }
}

void UnregisterSuperclasses(HINSTANCE instance)
{
    for (const Superclass &c : kClasses)
        UnregisterClassA(c.name, instance);
}
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        RegisterSuperclasses(instance);
    else if (reason == DLL_PROCESS_DETACH)
        UnregisterSuperclasses(instance);
    return TRUE;
}
