// Texts on their way between windows (UTF-16) and PGP (bytes).
#include <gtest/gtest.h>

#include <map>

#include "exchange/charset_rules.h"

namespace {

// Windows-1252, the ANSI code page of a Western system, with its five holes.
const char16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Builds an AnsiCodePage from the table. Encode keeps ASCII and 0xA0 to 0xFF as the same byte,
// maps other characters through the table to 0x80 plus their index, and fails on any character it
// cannot hold. Decode reverses this and shows a byte that falls in a hole as '?'.
AnsiCodePage Cp1252()
{
    AnsiCodePage page;
    page.encode = [](const std::u16string &text, std::string &bytes) {
        bytes.clear();
        for (char16_t c : text) {
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
                bytes += (char)c;
                continue;
            }
            int found = -1;
            // Zero entries are holes and never match. The index of a match, plus 0x80, is the
            // byte; the euro sign at index 0 becomes 0x80, as the first test shows.
            for (int i = 0; i < 32; ++i)
                if (kHigh1252[i] && kHigh1252[i] == c)
                    found = i;
            // A single character outside the page makes the whole encode fail.
            if (found < 0)
                return false;
            bytes += (char)(0x80 + found);
        }
        return true;
    };
    page.decode = [](const std::string &bytes) {
        std::u16string text;
        for (char b : bytes) {
            unsigned char u = (unsigned char)b;
            char16_t c = u >= 0x80 && u < 0xA0 ? kHigh1252[u - 0x80] : (char16_t)u;
            text += c ? c : u'?';
        }
        return text;
    };
    return page;
}

} // namespace

TEST(Charset, TextsThatFitTheCodePageGoAsItsBytes)
{
    AnsiCodePage ansi = Cp1252();
    struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"plain ASCII\r\n", "plain ASCII\r\n"},
        {u"Gr\u00fc\u00dfe, \u00e0 bient\u00f4t", "Gr\xfc\xdf" "e, \xe0 bient\xf4t"},
        {u"\u20ac 5 \u2013 \u201cquoted\u201d", "\x80 5 \x96 \x93quoted\x94"},
        {u"", ""},
    };
    // Each case is checked in both directions: to bytes and back to text.
    for (const auto &c : cases) {
        EXPECT_EQ(BytesForPgp(c.text, ansi), c.bytes);
        EXPECT_EQ(TextFromPgp(c.bytes, ansi), c.text);
    }
}

TEST(Charset, OtherTextsGoAsUtf8AndComeBackWhole)
{
    AnsiCodePage ansi = Cp1252();
    struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1", "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1"},
        {u"caf\u00e9 \u65e5\u672c", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
        {u"ok \U0001F600", "ok \xf0\x9f\x98\x80"},
        // Fits the code page, but its ANSI bytes would read back as "é".
        {u"\u00c3\u00a9", "\xc3\x83\xc2\xa9"},
    };
    // Text the page cannot hold goes out as UTF-8. So does text that fits, when its ANSI bytes
    // would themselves be valid UTF-8 and read back as different text, as in the last case.
    for (const auto &c : cases) {
        EXPECT_EQ(BytesForPgp(c.text, ansi), c.bytes);
        EXPECT_EQ(TextFromPgp(c.bytes, ansi), c.text);
    }
}

TEST(Charset, BytesThatAreNotUtf8ComeBackAsAnsi)
{
    AnsiCodePage ansi = Cp1252();
    struct {
        const char *what;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"a lone continuation byte", "\x80", u"\u20ac"},
        {"an overlong slash", "\xc0\xaf", u"\u00c0\u00af"},
        {"a surrogate in UTF-8", "\xed\xa0\x80", u"\u00ed\u00a0\u20ac"},
        {"beyond U+10FFFF", "\xf4\x9f\xbf\xbf", u"\u00f4\u0178\u00bf\u00bf"},
        {"cut short", "ab\xe6\x97", u"ab\u00e6\u2014"},
    };
    // Bytes that fail the UTF-8 check are decoded byte by byte through the code page. A lone
    // continuation byte, an overlong form, an encoded surrogate, a value past the Unicode range
    // and a truncated sequence all count as invalid.
    for (const auto &c : cases) {
        EXPECT_FALSE(IsValidUtf8(c.bytes)) << c.what;
        EXPECT_EQ(TextFromPgp(c.bytes, ansi), c.text) << c.what;
    }
}

TEST(Charset, ALoneSurrogateBecomesTheReplacementCharacter)
{
    // An unpaired surrogate becomes U+FFFD, whose three UTF-8 bytes pass IsValidUtf8, so the
    // output is always valid UTF-8.
    EXPECT_EQ(Utf16ToUtf8(u"a\xd83d" "b"), "a\xef\xbf\xbd" "b");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, (char16_t)0xDE00)), "\xef\xbf\xbd");
    EXPECT_TRUE(IsValidUtf8("\xef\xbf\xbd"));
}
