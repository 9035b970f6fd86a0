// The key-string language of sendkeys.dll, parsed without any Windows call so that
// the same rules are tested natively and under Wine.
#pragma once
#include <cstddef>
#include <vector>

namespace keystring {

// Result codes, as the callers show them to the user.
enum Result {
    kNoError = 0,
    kMissingCloseBrace = 1,
    kInvalidKey = 2,
    kMissingCloseParen = 3,
    kInvalidCount = 4,
    kTooLong = 5,
    kSystemError = 6,
};

enum Modifier : unsigned { kShift = 1, kCtrl = 2, kAlt = 4 };

// Virtual-key numbers are fixed by the platform; repeated here to keep this file portable.
enum VirtualKey : unsigned short {
    kVkCancel = 0x03, kVkBack = 0x08, kVkTab = 0x09, kVkClear = 0x0C, kVkReturn = 0x0D,
    kVkCapital = 0x14, kVkEscape = 0x1B, kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23,
    kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28,
    kVkSnapshot = 0x2C, kVkInsert = 0x2D, kVkDelete = 0x2E, kVkHelp = 0x2F,
    kVkF1 = 0x70, kVkF16 = 0x7F, kVkNumLock = 0x90, kVkScroll = 0x91,
};

// One key press: either a named key (virtual key) or a character of the string,
// with the modifiers held around it.
struct KeyStroke {
    bool isChar;
    unsigned char ch;      // the character's byte in the ANSI code page
    unsigned short vk;     // the named key
    unsigned modifiers;    // Modifier bits
};

// Longer strings are refused rather than typed in part; the longest macro the
// program keeps is 200 characters.
const std::size_t kMaxLength = 1024;
// Repeat counts multiply a short string into many keys; beyond this it is a mistake.
const std::size_t kMaxStrokes = 8192;
const unsigned kMaxCount = 999;

// Parses the whole string; on any error `strokes` is left empty, so nothing is typed.
int Parse(const char *keys, std::vector<KeyStroke> &strokes);

// The virtual key of a brace name such as "ENTER" or "f5" (any case); 0 when unknown.
unsigned short NamedKey(const char *name, std::size_t length);

} // namespace keystring
