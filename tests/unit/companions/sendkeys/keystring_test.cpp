/*
 * Tests Parse, which turns a key string into a vector of KeyStroke: plain characters, the prefixes
 * +, ^ and % for Shift, Ctrl and Alt, parenthesised groups that a prefix spreads over, and
 * brace-named keys with an optional repeat count. Describe flattens the strokes into one short
 * text, so each case compares a single expected string. The well-formed cases cover groups,
 * counts, lower-case names, braced special characters and line breaks. The malformed cases check
 * that each fault gives its own code and leaves the vector empty. The last test checks kMaxLength,
 * both for a long string and for counts that multiply past it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keystring.h"

using namespace keystring;

namespace {
// A compact picture of the strokes: "a" a character, "<13>" a virtual key, with
// "S-", "C-", "A-" in front for the modifiers held; strokes separated by blanks.
std::string Describe(const std::vector<KeyStroke> &strokes)
{
    // The prefixes are added in a fixed order, S- then C- then A-, so "^+(b)" inside a group shows
    // as "S-C-b" whichever prefix was typed first.
    std::string out;
    for (const KeyStroke &k : strokes) {
        if (!out.empty())
            out += ' ';
        if (k.modifiers & kShift) out += "S-";
        if (k.modifiers & kCtrl) out += "C-";
        if (k.modifiers & kAlt) out += "A-";
        if (k.isChar)
            out += (char)k.ch;
        else
            out += "<" + std::to_string(k.vk) + ">";
    }
    return out;
}
}

// Each case must parse with kNoError and give exactly the strokes its picture shows. The empty
// picture stands for no strokes at all, as with "" or "{ENTER 0}".
TEST(KeyString, WellFormedStringsGiveTheirStrokes)
{
    struct Case {
        const char *keys;
        const char *strokes;
    } cases[] = {
        {"", ""},
        {"Hi!", "H i !"},
        {"Hello{ENTER}", "H e l l o <13>"},
        {"~", "<13>"},
        {"%EC", "A-E C"},
        {"%ES%EC%SR", "A-E S A-E C A-S R"},
        {"% ", "A- "},
        {"^n", "C-n"},
        {"+a", "S-a"},
        {"^%x", "C-A-x"},
        {"+(ab)c", "S-a S-b c"},
        {"^(a+(b)c)d", "C-a S-C-b C-c d"},
        {"(ab)", "a b"},
        {"+~", "S-<13>"},
        {"{TAB 2}", "<9> <9>"},
        {"{TAB3}", "<9> <9> <9>"},
        {"{ENTER 2}", "<13> <13>"},
        {"{enter}", "<13>"},
        {"{F5}", "<116>"},
        {"{F1}{F10}{F16}", "<112> <121> <127>"},
        {"{F5 2}", "<116> <116>"},
        {"+{HOME}", "S-<36>"},
        {"{BS}{BKSP}{BACKSPACE}{DEL}{DELETE}{ESC}", "<8> <8> <8> <46> <46> <27>"},
        {"{PGUP}{PGDN}{UP}{DOWN}{LEFT}{RIGHT}{END}{INS}", "<33> <34> <38> <40> <37> <39> <35> <45>"},
        {"{%}{^}{+}{~}{(}{)}{{}{}}", "% ^ + ~ ( ) { }"},
        {"{a 3}", "a a a"},
        {"{ENTER 0}", ""},
        {"a\r\nb\nc\rd", "a <13> b <13> c <13> d"},
        {"user@example.org", "u s e r @ e x a m p l e . o r g"},
        {"  ", "   "},
    };
    // A fresh vector for each case, so no case can pass on strokes left over from the one before.
    for (const Case &c : cases) {
        std::vector<KeyStroke> strokes;
        ASSERT_EQ(kNoError, Parse(c.keys, strokes)) << c.keys;
        EXPECT_EQ(std::string(c.strokes), Describe(strokes)) << c.keys;
    }
    std::vector<KeyStroke> strokes;
    // The count repeats one key: 999 ENTERs plus the "x" give 1000 strokes, so 999 is accepted as
    // a count while "{TAB 1000}" further down is refused.
    ASSERT_EQ(kNoError, Parse("{ENTER 999}x", strokes));
    EXPECT_EQ(1000u, strokes.size());
    // The vector still holds those 1000 strokes here. Getting it back empty shows that a null
    // string counts as an empty one and that Parse clears its output before it fills it.
    EXPECT_EQ(kNoError, Parse(nullptr, strokes));
    EXPECT_TRUE(strokes.empty());
}

// Every case starts from an empty vector and must still be empty afterwards: a fault part-way
// through, as in "abc{", must not leave the strokes parsed before it.
TEST(KeyString, MalformedStringsGiveTheirCodeAndNoStrokes)
{
    struct Case {
        const char *keys;
        int code;
    } cases[] = {
        {"{ENTER", kMissingCloseBrace},
        {"abc{", kMissingCloseBrace},
        {"{}", kMissingCloseBrace},
        {"a}b", kMissingCloseBrace},
        {"+}", kMissingCloseBrace},
        {"{ENTRE}", kInvalidKey},
        {"{F17}", kInvalidKey},
        {"{F0}", kInvalidKey},
        {"{ab}", kInvalidKey},
        {"{a3}", kInvalidKey},
        {"{TAB{x}", kInvalidKey},
        {"%", kInvalidKey},
        {"abc^", kInvalidKey},
        {"(+)", kInvalidKey},
        {"+(abc", kMissingCloseParen},
        {"((a)", kMissingCloseParen},
        {"a)", kMissingCloseParen},
        {"(a))", kMissingCloseParen},
        {"{TAB x}", kInvalidCount},
        {"{TAB 2x}", kInvalidCount},
        {"{TAB }", kInvalidCount},
        {"{TAB -1}", kInvalidCount},
        {"{TAB  2}", kInvalidCount},
        {"{TAB 1000}", kInvalidCount},
        {"{TAB 99999999999999999999}", kInvalidCount},
    };
    for (const Case &c : cases) {
        std::vector<KeyStroke> strokes;
        EXPECT_EQ(c.code, Parse(c.keys, strokes)) << c.keys;
        EXPECT_TRUE(strokes.empty()) << c.keys;
    }
}

// kMaxLength is both the longest accepted string and the stroke count it yields, since each 'x' is
// one stroke.
TEST(KeyString, LengthLimits)
{
    std::vector<KeyStroke> strokes;
    std::string longest(kMaxLength, 'x');
    EXPECT_EQ(kNoError, Parse(longest.c_str(), strokes));
    EXPECT_EQ(kMaxLength, strokes.size());
    std::string tooLong = longest + "x";
    EXPECT_EQ(kTooLong, Parse(tooLong.c_str(), strokes));
    EXPECT_TRUE(strokes.empty());

    // A short string whose counts multiply beyond what anyone means to type.
    std::string many;
    // Nine "{TAB 999}" are only 81 characters, yet they ask for 8991 strokes. The limit therefore
    // applies to the expanded strokes, not only to the text.
    for (int i = 0; i < 9; ++i)
        many += "{TAB 999}";
    EXPECT_EQ(kTooLong, Parse(many.c_str(), strokes));
    EXPECT_TRUE(strokes.empty());
    // The first fault found wins: the string is refused before anything is typed.
    EXPECT_EQ(kTooLong, Parse((tooLong + "{").c_str(), strokes));
}
