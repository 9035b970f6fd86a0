// The hot keys that run an operation on the window with the keyboard focus: their
// settings, as the user writes them ("Ctrl+Shift+F9"), and what each one runs.
#pragma once
#include <string>

// The modifier bits as RegisterHotKey takes them.
constexpr unsigned HotKeyAlt = 0x1, HotKeyControl = 0x2, HotKeyShift = 0x4, HotKeyWin = 0x8;

struct HotKey {
    unsigned modifiers = 0;
    unsigned virtualKey = 0;
};

enum class HotKeyText { Off, Valid, Invalid };

// Modifiers (Ctrl, Shift, Alt, Win, in any order and case) joined by "+" to one
// key: F1 to F24, a letter or a digit. Blanks are allowed around the parts. An
// empty text switches the hot key off. A letter or a digit needs Ctrl, Alt or Win,
// or it would take a character the user types.
HotKeyText ParseHotKey(const std::string &text, HotKey *key);

// The text ParseHotKey reads back, in the canonical order Ctrl, Alt, Shift, Win.
std::string HotKeyName(const HotKey &key);

struct HotKeyCommand {
    const char *setting;        // key in section "Hotkeys"
    const char *defaultKeys;    // its value when the key is missing
    int command;                // the mode command it stands for
};
// Encrypt, Decrypt and Sign. Function keys with Ctrl+Shift type no character on
// any keyboard layout, unlike Ctrl+Alt (AltGr on many: Ctrl+Alt+E is the euro
// sign on a German one), and the system reserves none of them (it holds F12 and
// the Windows key's combinations).
const HotKeyCommand *HotKeyCommands(int *count);
