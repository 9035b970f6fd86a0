// Small routines that the whole program shares.
#pragma once
#include <windows.h>

#include <string>

// Overwrites the file four times (zeros, ones, two pseudo-random passes), then
// deletes it. Silent when the file does not exist.
void WipeFile(const char *path);

// A message box with a string-table text; a null caption gives the system's "Error".
int ShowStringMessage(HWND owner, int stringNumber, const char *caption, UINT style);

void CentreOnScreen(HWND window);

// The first top-level window, from the top of the Z order down, whose title
// (its first 99 characters) contains the text.
HWND FindWindowByTitle(const char *text);

// Disables every top-level menu item whose text does not contain "Help".
void LockMenus(HWND window);
void UnlockMenus(HWND window);

// The window belongs to this program (same module file).
bool IsOwnProgramWindow(HWND window);

// Gives the input focus to a window, also to one of another program.
void GiveFocusToWindow(HWND window);

// The end of every operation: mode idle, capture released, menus unlocked, status
// "Idle", focus back to the target, key sender disarmed, activity time noted.
void ReturnToIdle(HWND mainWindow);

// Reads a file whole, whatever its length. On failure it tells the user (the C
// library's text captioned with the path, in a box owned by owner; or string 6
// captioned memoryCaption, without owner) and returns false.
bool ReadWholeFile(HWND owner, const std::string &path, const char *memoryCaption, std::string &text);

// Test hook: called after each of WipeFile's passes with the pass number (1 to 4).
extern void (*g_wipePassHook)(const char *path, int pass);
