// The control library the program loads at start. It only has to load: nothing
// in the program calls into it.
#include <windows.h>

extern "C" __declspec(dllexport) int WINAPI WinctlVersion()
{
    return 0x0100;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
