/*
 * Checks the startup helpers that need no window: how the command line's switches and tail are
 * read, how settings text becomes numbers, paths and cut values, and how the default window size
 * is summed. Each test calls one helper with literal input and compares the result, so the tests
 * are independent and can run in any order.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/startup_rules.h"

TEST(CommandLine, SwitchesAreComparedExactly)
{
    struct Case {
        const char *line;
        bool debug;
        bool deleteTrace;
    } cases[] = {
        {"-D", true, false},   {"-d", false, false},  {" -D", false, false}, {"-Dx", false, false},
        {"-D ", false, false}, {"-S", false, true},   {"-Sanything", false, true},
        {"-S -D", false, true}, {"-s", false, false}, {" -S", false, false}, {"", false, false},
    };
    // Switches match only at the very start of the line and are case-sensitive. "-D" counts only
    // when it is the whole line, so a blank before or after it, or any letter after it, turns it
    // off. "-S" counts whenever the line begins with it, whatever follows.
    for (const Case &c : cases) {
        CommandLineSwitches s = ParseCommandLine(c.line);
        EXPECT_EQ(c.debug, s.debugMode) << '"' << c.line << '"';
        EXPECT_EQ(c.deleteTrace, s.deleteKeyTrace) << '"' << c.line << '"';
    }
    // A null line gives no switches rather than failing.
    EXPECT_FALSE(ParseCommandLine(nullptr).debugMode);
}

TEST(CommandLine, TailKeepsEverythingAfterOneBlank)
{
    // The tail starts after the first blank behind the program name, so a second blank stays in
    // it. A quoted program name is skipped up to its closing quote, and an unterminated quote
    // leaves no tail.
    EXPECT_EQ("-D", CommandTail("zolt.exe -D"));
    EXPECT_EQ(" -D", CommandTail("zolt.exe  -D"));
    EXPECT_EQ("-S x", CommandTail("\"C:\\Program Files\\zolt.exe\" -S x"));
    EXPECT_EQ("", CommandTail("zolt.exe"));
    EXPECT_EQ("", CommandTail("\"unterminated"));
}

TEST(Settings, DecimalConversionKeepsNegativesAndIgnoresJunk)
{
    EXPECT_EQ(-4, DecimalValue("-4"));
    EXPECT_EQ(120, DecimalValue("120px"));
    EXPECT_EQ(0, DecimalValue("left"));
    EXPECT_EQ(0, DecimalValue(""));
    // Values out of int range clamp to INT_MIN or INT_MAX, and a leading blank is skipped.
    EXPECT_EQ(INT_MIN, DecimalValue("-99999999999"));
    EXPECT_EQ(INT_MAX, DecimalValue(" 99999999999"));
}

TEST(Settings, PathsFollowTheEnvironmentAndTheModule)
{
    EXPECT_EQ("D:\\CFG\\MINE.INI", MakeSettingsPath("D:\\CFG\\MINE.INI", "C:\\WINDOWS", "zolt"));
    EXPECT_EQ("C:\\WINDOWS\\zolt.INI", MakeSettingsPath(nullptr, "C:\\WINDOWS", "zolt"));
    EXPECT_EQ("C:\\WINDOWS\\zolt.INI", MakeSettingsPath("", "C:\\WINDOWS", "zolt"));
    EXPECT_EQ("C:\\ZOLT\\KEYSERV.INI", SideFilePath("C:\\ZOLT\\zolt.exe", "KEYSERV"));
    // Even a 120-character variable yields a path of at most 79 characters.
    EXPECT_EQ(79u, MakeSettingsPath(std::string(120, 'x').c_str(), "", "").size());
}

TEST(Settings, ValuesAreCutToTheirRoom)
{
    std::string list(300, 'a');
    // CutToRoom keeps at most room minus one characters: 300 become 248 for room 249, and "abc"
    // with room 3 keeps "ab".
    EXPECT_EQ(248u, CutToRoom(list, 249).size());
    EXPECT_EQ("abc", CutToRoom("abc", 4));
    EXPECT_EQ("ab", CutToRoom("abc", 3));
}

TEST(Startup, DefaultWindowSizeAddsFramesAndMenuTexts)
{
    // With these arguments the expected height is 71 (19 + 40 + 12) and the width 308, which is 8
    // more than the 300 passed last.
    DefaultWindowSize size = ComputeDefaultWindowSize(19, 20, 4, 4, 300);
    EXPECT_EQ(19 + 40 + 12, size.height);
    EXPECT_EQ(308, size.width);
}
