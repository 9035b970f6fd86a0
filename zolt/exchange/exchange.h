// Target-window text exchange as the other subsystems see it: the keystroke
// sender, the cut-and-paste conventions with section "Keydefs", and the small
// routines that the whole program shares.
#pragma once
#include <windows.h>

#include <string>

// ---- Keystroke sender (sendkeys.dll, bound by ordinals 2, 4, 5) ----
// Binds the entries of a loaded sendkeys.dll; nullptr unbinds.
void BindKeySender(HMODULE library);
// Types the key string into the window with the focus: 0 or an error code 1 to 6.
// Without the library nothing is typed and the result is 6.
int SendKeyString(const char *keys);
void ArmKeySender(HINSTANCE instance);
void DisarmKeySender();

// ---- Cut-and-paste conventions: section "Keydefs" ----
struct CutPasteConventions {
    int cutpaste = 103;
    int selall = 0;
    int memorize = 1;
    std::string CopyKeys, CutKeys, PasteKeys, selkeys;
};
extern CutPasteConventions g_conventions;
void ReadKeyDefinitions();
int ReadCutPasteMethod();      // `cutpaste` again, as the start-up does

// Not landed yet (placeholders.cpp): the memorized classes and the two dialogs.
void LoadMemorizedClasses();
int EditGlobalConventions(HWND owner);
int EditClassConventions(HWND owner);

// ---- Shared routines ----
// Overwrites the file four times (zeros, ones, two pseudo-random passes), then
// deletes it. Silent when the file does not exist.
void WipeFile(const char *path);
// Test hook: called after each of WipeFile's passes with the pass number (1 to 4).
extern void (*g_wipePassHook)(const char *path, int pass);

// A message box with a string-table text; a null caption gives the system's "Error".
int ShowStringMessage(HWND owner, int stringNumber, const char *caption, UINT style);

void CentreOnScreen(HWND window);

// The first top-level window, from the top of the Z order down, whose title
// (its first 99 characters) contains the text.
HWND FindWindowByTitle(const char *text);

// Disables every top-level item of the main window's menu bar whose text does
// not contain "Help"; the bar remembered at creation, also while it is hidden.
void LockMenus(HWND window);
void UnlockMenus(HWND window);

// The window belongs to this program (same module file).
bool IsOwnProgramWindow(HWND window);

// The end of every operation: mode idle, capture released, menus unlocked, status
// "Idle", focus back to the target, key sender disarmed, activity time noted.
void ReturnToIdle(HWND mainWindow);

// Reads a file whole, whatever its length. On failure it tells the user (the C
// library's text captioned with the path, in a box owned by owner; or string 6
// captioned memoryCaption, without owner) and returns false.
bool ReadWholeFile(HWND owner, const std::string &path, const char *memoryCaption, std::string &text);
