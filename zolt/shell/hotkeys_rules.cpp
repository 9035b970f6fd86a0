/*
 * Turns the text of a hot-key setting into RegisterHotKey's modifier bits and virtual-key code,
 * and back into text. ParseHotKey trims the text and splits it at each "+". Every part but the
 * last must be a modifier word, and the last part is the key, which KeyCode maps to a code.
 * HotKeyName writes the parts back in a fixed order. HotKeyCommands holds the static table of
 * setting names, their defaults and the commands they run.
 */
#include "shell/hotkeys_rules.h"

#include <cctype>
#include <cstdlib>

#include "resources/resource.h"

namespace {

// Only blanks and tabs are trimmed. An all-blank text comes back empty, which ParseHotKey reads as
// off.
std::string Trimmed(const std::string &text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string Upper(std::string text)
{
    for (char &c : text)
        c = (char)std::toupper((unsigned char)c);
    return text;
}

// The key's virtual-key code, 0 when it is none we take.
unsigned KeyCode(const std::string &name)
{
    if (name.size() == 1 && std::isalnum((unsigned char)name[0]))
        return (unsigned char)name[0];   // 'A'-'Z' and '0'-'9' are their own codes
    // Example: "F9" has digits only after the F, so number is 9 and the code is 0x70 + 8 = 0x78.
    // "F0" and "F05" are refused by the leading-zero test, and "F25" by the range. A lone "F"
    // never gets here: the size-1 branch above takes it as the letter.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        for (size_t i = 1; i < name.size(); ++i)
            if (!std::isdigit((unsigned char)name[i]))
                return 0;
        int number = std::atoi(name.c_str() + 1);
        if (number >= 1 && number <= 24 && name[1] != '0')
            return 0x70u + (unsigned)(number - 1);   // VK_F1 onwards
    }
    return 0;
}

} // namespace

HotKeyText ParseHotKey(const std::string &text, HotKey *key)
{
    std::string whole = Trimmed(text);
    if (whole.empty())
        return HotKeyText::Off;
    HotKey parsed;
    size_t start = 0;
    for (;;) {
        size_t plus = whole.find('+', start);
        // Example: "ctrl + shift+f9" gives "CTRL", then "SHIFT", then "F9", which has no "+" after
        // it and becomes the key. A trailing "+" leaves an empty last part; KeyCode gives 0 for
        // it, and the text is invalid.
        std::string part = Upper(Trimmed(whole.substr(start, plus == std::string::npos ? std::string::npos
                                                                                       : plus - start)));
        if (plus == std::string::npos) {
            parsed.virtualKey = KeyCode(part);
            break;
        }
        unsigned bit = part == "CTRL" ? HotKeyControl : part == "SHIFT" ? HotKeyShift : part == "ALT" ? HotKeyAlt
                     : part == "WIN" ? HotKeyWin : 0;
        // An unknown word or a modifier named twice, as in "Ctrl+Ctrl+A", makes the whole text
        // invalid.
        if (!bit || (parsed.modifiers & bit))
            return HotKeyText::Invalid;
        parsed.modifiers |= bit;
        start = plus + 1;
    }
    if (!parsed.virtualKey)
        return HotKeyText::Invalid;
    // Letters and digits all have codes below 0x70; function keys start there.
    bool typing = parsed.virtualKey < 0x70u;
    // Shift alone is not enough, because Shift+A would still take a character the user types.
    if (typing && !(parsed.modifiers & (HotKeyControl | HotKeyAlt | HotKeyWin)))
        return HotKeyText::Invalid;
    if (key)
        *key = parsed;
    return HotKeyText::Valid;
}

std::string HotKeyName(const HotKey &key)
{
    std::string name;
    if (key.modifiers & HotKeyControl)
        name += "Ctrl+";
    if (key.modifiers & HotKeyAlt)
        name += "Alt+";
    if (key.modifiers & HotKeyShift)
        name += "Shift+";
    if (key.modifiers & HotKeyWin)
        name += "Win+";
    // Codes from 0x70 up are written back as function keys, so 0x78 gives "F9".
    if (key.virtualKey >= 0x70u)
        name += "F" + std::to_string(key.virtualKey - 0x70u + 1);
    else
        name += (char)key.virtualKey;
    return name;
}

const HotKeyCommand *HotKeyCommands(int *count)
{
    static const HotKeyCommand commands[] = {
        {"Encrypt", "Ctrl+Shift+F9", IDM_ENCRYPT},
        {"Decrypt", "Ctrl+Shift+F10", IDM_DECRYPT},
        {"Sign", "Ctrl+Shift+F11", IDM_SIGN},
    };
    *count = (int)(sizeof commands / sizeof commands[0]);
    return commands;
}
