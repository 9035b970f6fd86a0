// The keystroke sender's three entries, bound by ordinal from sendkeys.dll.
#pragma once
#include <windows.h>

// Binds the entries (ordinals 2, 4, 5) of a loaded sendkeys.dll; nullptr unbinds.
void BindKeySender(HMODULE library);

// Types the key string into the window with the focus: 0 or an error code 1 to 6.
// Without the library nothing is typed and the result is 6.
int SendKeyString(const char *keys);
void ArmKeySender(HINSTANCE instance);
void DisarmKeySender();
