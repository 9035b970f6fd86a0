// Target-window text exchange as the other subsystems see it: the keystroke
// sender, the cut-and-paste conventions with section "Keydefs", and the small
// routines that the whole program shares.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "exchange/conventions_rules.h"

// ---- Keystroke sender (sendkeys.dll, bound by ordinals 2, 4, 5) ----
// Binds the entries of a loaded sendkeys.dll; nullptr unbinds.
void BindKeySender(HMODULE library);
// Types the key string into the window with the focus: 0 or an error code 1 to 6.
// Without the library nothing is typed and the result is 6.
int SendKeyString(const char *keys);
void ArmKeySender(HINSTANCE instance);
void DisarmKeySender();

// ---- Cut-and-paste conventions: sections "Keydefs" and "ClassInfo" ----
struct ConventionsState {
    Conventions CutPasteConventions;        // the convention in force for the target
    bool ClipboardRoute = true;             // off while the method in force is capture mode
    std::vector<std::string> memorizedClasses;
};
extern ConventionsState g_conventions;

// "Keydefs" into the convention in force, with its defaults; the route stays.
void LoadGlobalConventions();
// "Keydefs" as it stands, leaving the convention in force alone.
Conventions ReadGlobalConventions();
// The start-up's reads: the global convention, then the route from its method.
void ReadKeyDefinitions();
int ReadCutPasteMethod();
// The global convention, with the class's record laid over it when memorize is
// on and the class has a record that reads whole; the route follows the method.
void ApplyClassConventions(const char *className);
// The editor window switches the route while it is its own target.
// "EDIT" (any case): the window's read-only style; other classes: their record's
// flag, whatever memorize says; false without a record.
bool IsReadOnlyTarget(const char *className, HWND window);
// The names of "ClassInfo", seeded from memorize.ini beside the program when the
// section is empty.
void LoadMemorizedClasses();
// Exact and case-sensitive, as the pointer over a target shows.
bool IsMemorizedClass(const char *className);
// Dialog 1500 "Cut/Paste conventions" (command 1026) and dialog 2000 "Store
// Keystrokes by Class" (command 1027).
int EditGlobalConventions(HWND owner);
int EditClassConventions(HWND owner);

// ---- Taking text out of the target and putting it back ----
// Texts cross as ZOLT's bytes: a window's Unicode text becomes the ANSI bytes when
// every character has its place in the ANSI code page, UTF-8 otherwise, and comes
// back by the same rule (charset_rules.h).
std::string TextForPgp(const std::wstring &text);
std::wstring TextForWindow(const std::string &bytes);
// The clipboard's text as bytes; false when it cannot be opened (then *busy) or
// holds no text. Another program holding it open gets two seconds to let go, here
// and in the calls below.
bool ReadClipboardText(HWND owner, std::string &bytes, bool *busy = nullptr);
// Empties the clipboard and puts the text on it; false when it cannot be opened.
bool PutClipboardText(HWND owner, const std::string &bytes);
bool EmptyClipboardOf(HWND owner);

// The target's selection (or, with select all, its whole text) to the clipboard,
// by the convention in force. The wait for the clipboard ends once the target has
// filled it, after 500 ms at most.
void CutFromTarget(HWND target);
void CopyFromTarget(HWND target);
// The clipboard's text into the target.
void PasteIntoTarget(HWND target);
// Typed paste keys land when the target gets round to them, and the clipboard
// must hold its text until then: a window that tells its length (answersLength,
// as it did before the text went out) is watched until it changes, bounded (false
// when it never did); one that answers nothing from another program gets half a
// second.
bool SettlePaste(HWND target, bool answersLength, LRESULT before);
// The text onto the clipboard (owned by owner), pasted into the target, settled,
// and the clipboard emptied again, unless the paste never arrived: the text then
// stays on the clipboard.
enum class PasteEnd { Arrived, ClipboardBusy, NotArrived };
PasteEnd PasteAndSettle(HWND owner, HWND target, const std::string &text, bool answersLength);
// The target's whole text replaced, by edit messages.
void ReplaceTargetText(HWND target, const std::string &text);
// The target's whole text by edit messages; false when there was no memory for
// it (the caller says "Memory allocation failure").
bool ReadWholeText(HWND target, std::string &text);
// Benchmark hook: how long the last cut or copy waited for the clipboard.
extern DWORD g_lastClipboardWaitMs;
