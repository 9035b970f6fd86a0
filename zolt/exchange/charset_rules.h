// Which bytes a window's text becomes on its way to PGP, and which text PGP's
// bytes become on the way back.
//
// Windows hold UTF-16. PGP 2.x users exchange texts in the ANSI code page, so a
// text whose every character has its own place there goes as those very bytes,
// and the messages stay exactly as they always were. Any other text (Greek beside
// Latin-1, CJK, emoji) would lose characters to "?" in ANSI, so it goes as UTF-8.
// On the way back, bytes that are valid UTF-8 and hold a non-ASCII character are
// read as UTF-8; everything else as ANSI. The two directions are each other's
// inverse: a text whose ANSI bytes happen to be valid UTF-8 goes as UTF-8 too.
#pragma once
#include <functional>
#include <string>

// The system's ANSI code page, handed in so that the rule needs no system call.
struct AnsiCodePage {
    // False when some character has no exact place in the code page (no best fit).
    std::function<bool(const std::u16string &text, std::string &bytes)> encode;
    std::function<std::u16string(const std::string &bytes)> decode;
};

std::string BytesForPgp(const std::u16string &text, const AnsiCodePage &ansi);
std::u16string TextFromPgp(const std::string &bytes, const AnsiCodePage &ansi);

// UTF-8 without overlong forms, surrogates or values beyond U+10FFFF.
bool IsValidUtf8(const std::string &bytes);
bool HasNonAscii(const std::string &bytes);
// A lone surrogate, which UTF-8 cannot carry, becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string &text);
// Only for valid UTF-8.
std::u16string Utf8ToUtf16(const std::string &bytes);
