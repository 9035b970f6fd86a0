// The main window's own workings: the pointers, the mode commands, the status
// line's painting, the help requests and the clipboard chain. Its state is in
// core/core.h.
#pragma once
#include <windows.h>

#include "core/core.h"

// The pointers of the modes and of pointing, loaded at start-up.
struct PointerSet {
    HCURSOR eyese, eyesd, eyesb, eyestc, eyesrr, eyesnew, signing, key;
    HCURSOR fingers, nope, button;
};
extern PointerSet g_pointers;
// A loaded pointer by its resource name; nullptr for an unknown name.
HCURSOR PointerNamed(const char *name);

// Mode commands: arm the key sender (unless `armed`), show the mode's pointer,
// set the mode, look for a target, set the help context.
void EnterMode(HWND window, int mode, bool armed = false);
// The first start's window (no size stored): the whole toolbar and the four zones
// with their texts, at the screen's resolution.
void FitFirstWindow(HWND mainWindow);
// All of that but the looking: false for a mode that has no look.
bool ArmMode(int mode, bool armed = false);
// The global hot keys of section "Hotkeys" (hotkeys.cpp): registered once the main
// window shows, with one box for those that could not be; WM_HOTKEY's id.
void RegisterOperationHotKeys(HWND mainWindow);
void OnOperationHotKey(HWND mainWindow, int id);
// Commands 1001 to 1040 and the few others the main window knows.
void DispatchCommand(HWND window, int command);
// Paints the status line (and the picture while looking for a target).
void PaintStatus(HWND window);

// Test hook: takes each help request instead of the help window.
extern void (*g_helpRequestHook)(UINT command, ULONG_PTR data);

// Main window: pointers and status picture, clipboard chain.
void LoadModePointers();
void LoadStatusPicture();
void JoinClipboardChain(HWND mainWindow);
void LeaveClipboardChain(HWND mainWindow);
// Clipboard-viewer chain notifications.
void OnClipboardChainChange(HWND removed, HWND next);
void OnClipboardChange(WPARAM wParam, LPARAM lParam);
