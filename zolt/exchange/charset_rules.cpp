/*
 * Converts between UTF-16 and UTF-8 by hand and decides, text by text, whether PGP gets ANSI bytes
 * or UTF-8. DecodeOne is the one strict UTF-8 decoder behind both IsValidUtf8 and Utf8ToUtf16, so
 * validity and conversion agree on what a sequence is. BytesForPgp and TextFromPgp apply the same
 * test, non-ASCII bytes that are valid UTF-8, in opposite directions, which keeps a round trip
 * stable. The code-page conversion itself comes in through the AnsiCodePage callbacks, and either
 * callback may be empty.
 */
#include "exchange/charset_rules.h"

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Expects a value up to U+10FFFF that is no surrogate, which Utf16ToUtf8 ensures; U+00E9 gives
// 0xC0|3 and 0x80|0x29, the bytes C3 A9.
void AppendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    } else {
        out += (char)(0xF0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 0x3F));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
}

// The length of the sequence that starts at i and its value; 0 when it is no
// well-formed sequence.
size_t DecodeOne(const std::string &bytes, size_t i, char32_t &value)
{
    unsigned char lead = (unsigned char)bytes[i];
    size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        value = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, value = lead & 0x07;
    } else {
        return 0;
    }
    // Callers keep i below the size, so the subtraction cannot wrap; a sequence cut off at the end
    // of the bytes is rejected.
    if (bytes.size() - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        unsigned char next = (unsigned char)bytes[i + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // E0 80 80 decodes to 0, below its minimum 0x800, so it is rejected as overlong; ED A0 80
    // gives the surrogate D800, and F4 90 80 80 gives 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

bool IsValidUtf8(const std::string &bytes)
{
    // An empty string is valid.
    for (size_t i = 0; i < bytes.size();) {
        char32_t value;
        size_t length = DecodeOne(bytes, i, value);
        if (!length)
            return false;
        i += length;
    }
    return true;
}

bool HasNonAscii(const std::string &bytes)
{
    for (char c : bytes)
        if ((unsigned char)c >= 0x80)
            return true;
    return false;
}

std::string Utf16ToUtf8(const std::u16string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + (((char32_t)c - 0xD800) << 10) + ((char32_t)text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(const std::string &bytes)
{
    std::u16string out;
    // A sequence of n bytes never yields more than n UTF-16 units, so the byte count bounds the
    // result.
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t value;
        size_t length = DecodeOne(bytes, i, value);
        if (!length) {
            // Each bad byte is replaced on its own and decoding goes on at the next one: C3 41
            // gives U+FFFD followed by 'A'.
            out += u'\xFFFD';
            ++i;
            continue;
        }
        if (value >= 0x10000) {
            value -= 0x10000;
            // 0x1F600 - 0x10000 = 0xF600; its top ten bits 0x3D give D83D and its low ten bits
            // 0x200 give DE00.
            out += (char16_t)(0xD800 + (value >> 10));
            out += (char16_t)(0xDC00 + (value & 0x3FF));
        } else {
            out += (char16_t)value;
        }
        i += length;
    }
    return out;
}

std::string BytesForPgp(const std::u16string &text, const AnsiCodePage &ansi)
{
    // ANSI bytes that also read as UTF-8 ("Ã©" is C3 A9, which is "é") would come
    // back changed, so such a text goes as UTF-8 too.
    std::string bytes;
    // The text falls back to UTF-8 when there is no encode callback, when encoding fails, or when
    // the ANSI bytes would be read back as UTF-8; pure ASCII always goes as ANSI bytes.
    if (ansi.encode && ansi.encode(text, bytes) && !(HasNonAscii(bytes) && IsValidUtf8(bytes)))
        return bytes;
    return Utf16ToUtf8(text);
}

std::u16string TextFromPgp(const std::string &bytes, const AnsiCodePage &ansi)
{
    // Pure ASCII bytes take the ANSI decoder whenever one is given.
    if ((HasNonAscii(bytes) && IsValidUtf8(bytes)) || !ansi.decode)
        return Utf8ToUtf16(bytes);
    return ansi.decode(bytes);
}
