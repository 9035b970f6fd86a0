// Page arithmetic of printing and the snapshot's command line.
#include <gtest/gtest.h>

#include "windows/print_rules.h"

// Read from the cases, the height in the second argument is scaled by the first over the third: 16
// × 600 / 96 = 100. A third argument of zero leaves the height as it is instead of dividing by it.
TEST(PrintRules, PrinterFontScalesByTheTwoResolutions)
{
    EXPECT_EQ(100, PrinterFontHeight(600, 16, 96));
    EXPECT_EQ(16, PrinterFontHeight(96, 16, 96));
    EXPECT_EQ(16, PrinterFontHeight(600, 16, 0));
}

// Page height over line height, less one: 419 / 10 = 41 gives 40 lines and 409 / 10 = 40 gives 39.
// A result below one, or a line height of zero, still gives one line.
TEST(PrintRules, LinesPerPageKeepTheFirstLineFreeAndNeverReachZero)
{
    const struct {
        int page, line, lines;
    } cases[] = {
        {41 * 10, 10, 40}, {41 * 10 + 9, 10, 40}, {41 * 10 - 1, 10, 39}, {6600, 100, 65},
        {50, 100, 1}, {100, 100, 1}, {100, 0, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.lines, LinesPerPage(c.page, c.line)) << c.page << "/" << c.line;
}

TEST(PrintRules, PagesBreakBeforeEachMultipleAndProgressEndsAt99)
{
    std::vector<int> breaks;
    // Row zero opens the first page, so only rows 40 and 80 start new ones.
    for (int row = 0; row < 100; ++row)
        if (StartsNewPage(row, 40))
            breaks.push_back(row);
    EXPECT_EQ((std::vector<int>{40, 80}), breaks);
    EXPECT_EQ("0% Completed", ProgressText(0, 100));
    EXPECT_EQ("99% Completed", ProgressText(99, 100));
    EXPECT_EQ("0% Completed", ProgressText(0, 1));
    // The percentage is rounded down: 2 of 3 is 66.7% and reads 66.
    EXPECT_EQ("66% Completed", ProgressText(2, 3));
    // A line count above 21 million still gives a sane figure.
    EXPECT_EQ("50% Completed", ProgressText(30000000, 60000000));
}

namespace {
// Every character counts as one unit of width, so room is a number of characters.
int OnePerCharacter(const std::string &s) { return (int)s.size(); }
std::string Joined(const std::vector<std::string> &pieces)
{
    std::string all;
    for (const std::string &p : pieces)
        all += p;
    return all;
}
} // namespace

// A piece ends after the last blank that fits, keeping the blank; a word longer than the room is
// cut at the room. An empty line gives one empty piece.
TEST(PrintRules, WrappingKeepsEveryCharacterAndFitsThePage)
{
    const struct {
        const char *line;
        int room;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", 10, {""}},
        {"short", 10, {"short"}},
        {"exactly10!", 10, {"exactly10!"}},
        {"one two three four", 9, {"one two ", "three ", "four"}},
        {"abcdefghijklmnopqrstuvwxy", 10, {"abcdefghij", "klmnopqrst", "uvwxy"}},
        {"a bcdefghijklmn", 10, {"a bcdefghi", "jklmn"}},   // a blank too early is no break
        {"abc", 0, {"a", "b", "c"}},                        // nothing fits: one character a row
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.pieces, WrapToWidth(c.line, c.room, OnePerCharacter)) << c.line;

    std::string longLine;
    // 20,000 letters with a blank after letters 0, 7, 14 and so on make 22,858 characters: at
    // least 128 pieces of 179 are needed and fewer than 228 are allowed, so breaks must fall near
    // the room, not at every blank.
    for (int i = 0; i < 20000; ++i)
        longLine += (char)('a' + i % 26) + std::string(i % 7 == 0 ? " " : "");
    std::vector<std::string> pieces = WrapToWidth(longLine, 179, OnePerCharacter);
    EXPECT_EQ(longLine, Joined(pieces));
    for (const std::string &p : pieces)
        EXPECT_LE(p.size(), 179u);
    EXPECT_LT(pieces.size(), longLine.size() / 100);
}

TEST(PrintRules, WideTextIsNeverCutInsideASurrogatePair)
{
    // Three rows of three, each pair counted as the two units it is.
    const std::wstring line = {L'a', L'b', 0xD83D, 0xDE00, L'c', 0xD83D, 0xDE00};
    auto units = [](const std::wstring &s) { return (int)s.size(); };
    EXPECT_EQ((std::vector<std::wstring>{{L'a', L'b'}, {0xD83D, 0xDE00, L'c'}, {0xD83D, 0xDE00}}),
              WrapToWidth(line, 3, units));
    // Not even one unit fits: the pair goes whole.
    EXPECT_EQ((std::vector<std::wstring>{{0xD83D, 0xDE00}, {L'c'}}),
              WrapToWidth(std::wstring{0xD83D, 0xDE00, L'c'}, 0, units));
}

// A relative name goes under the temp directory with one backslash between, whether or not the
// directory ends in one; a drive, even the drive-relative D:one.txt, a leading backslash or a UNC
// prefix keeps the name as given.
TEST(PrintRules, ARelativeSnapshotFileGoesIntoTemp)
{
    const struct {
        const char *file, *temp, *path;
    } cases[] = {
        {"SNAPFILE", "C:\\TEMP", "C:\\TEMP\\SNAPFILE"},
        {"snaps\\one.txt", "C:\\TEMP\\", "C:\\TEMP\\snaps\\one.txt"},
        {"D:\\snaps\\one.txt", "C:\\TEMP", "D:\\snaps\\one.txt"},
        {"D:one.txt", "C:\\TEMP", "D:one.txt"},
        {"\\snaps\\one.txt", "C:\\TEMP", "\\snaps\\one.txt"},
        {"\\\\server\\share\\one.txt", "C:\\TEMP", "\\\\server\\share\\one.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.path, SnapshotFilePath(c.file, c.temp)) << c.file;
}

// The program and file are joined by a blank; the file is quoted when it holds a blank or any of &
// | ^ %, and otherwise left bare.
TEST(PrintRules, SnapshotFileIsOneArgumentWhateverItsName)
{
    const struct {
        const char *file, *line;
    } cases[] = {
        {"SNAPFILE", "view.exe SNAPFILE"},
        {"C:\\snaps\\snap.txt", "view.exe C:\\snaps\\snap.txt"},
        {"C:\\My Snaps\\snap.txt", "view.exe \"C:\\My Snaps\\snap.txt\""},
        {"Tom&Jerry.txt", "view.exe \"Tom&Jerry.txt\""},
        {"a|b^c%PATH%.txt", "view.exe \"a|b^c%PATH%.txt\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.line, SnapshotCommandLine("view.exe", c.file)) << c.file;
}
