// The Programs menu's values, the duplicate rule and the proposed names.
#include <gtest/gtest.h>

#include "setup/programs_rules.h"

TEST(ProgramValues, FieldsAreCutAtTheirCommas)
{
    struct {
        const char *value, *command, *parameters, *directory;
        bool autoExec;
    } cases[] = {
        {"C:\\MAIL\\MAIL.EXE,-q,C:\\MAIL,1", "C:\\MAIL\\MAIL.EXE", "-q", "C:\\MAIL", true},
        {"NOTEPAD.EXE,,D:\\WORK,1", "NOTEPAD.EXE", "", "D:\\WORK", true},
        {"NOTEPAD.EXE,a b,D:\\WORK,0", "NOTEPAD.EXE", "a b", "D:\\WORK", false},
        {"NOTEPAD.EXE,,,10", "NOTEPAD.EXE", "", "", true},       // only the first character counts
        {"NOTEPAD.EXE,,,01", "NOTEPAD.EXE", "", "", false},
        {"NOTEPAD.EXE,,D:\\WORK,", "NOTEPAD.EXE", "", "D:\\WORK", false},
        {"NOTEPAD.EXE,,D:\\WORK", "NOTEPAD.EXE", "", "D:\\WORK", false},   // no third comma: flag 0
        {"DEFAULT.EXE", "DEFAULT.EXE", "", "", false},            // a missing key's value
        {"", "", "", "", false},
        {"A,B,C,1,extra,commas", "A", "B", "C", true},
    };
    // Only the first three commas split; text after a fourth is dropped, a missing field is empty,
    // and autoExec is true only when the fourth field starts with 1.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        ProgramEntry e = ParseProgramValue("&Mail", c.value);
        EXPECT_EQ("&Mail", e.name);
        EXPECT_EQ(c.command, e.commandLine);
        EXPECT_EQ(c.parameters, e.parameters);
        EXPECT_EQ(c.directory, e.directory);
        EXPECT_EQ(c.autoExec, e.autoExec);
    }
}

TEST(ProgramValues, WrittenValuesReadBackWhole)
{
    ProgramEntry e;
    e.name = "&Editor";
    e.commandLine = std::string(190, 'c') + ".EXE";
    e.parameters = std::string(98, 'p');
    e.directory = "D:\\" + std::string(95, 'd');
    e.autoExec = true;
    // The fields hold 194, 98 and 98 characters, and each must come back whole, with a true
    // autoExec written as 1.
    std::string value = FormatProgramValue(e);
    EXPECT_EQ(e.commandLine + "," + e.parameters + "," + e.directory + ",1", value);
    ProgramEntry back = ParseProgramValue(e.name, value);
    EXPECT_EQ(e.commandLine, back.commandLine);
    EXPECT_EQ(e.parameters, back.parameters);
    EXPECT_EQ(e.directory, back.directory);
    EXPECT_TRUE(back.autoExec);

    e.autoExec = false;
    e.parameters.clear();
    // An empty parameters field leaves two commas side by side, and a false flag is written as 0.
    EXPECT_EQ(e.commandLine + ",," + e.directory + ",0", FormatProgramValue(e));
}

// With 58-character names the bound works out to 8 x 59 + 1 = 473.
TEST(ProgramValues, EightLongNamesFitTheKeyList)
{
    // Each name with its NUL, then the list's own NUL.
    EXPECT_GE(kProgramKeyListRoom, 8 * (58 + 1) + 1u);
}

TEST(ProgramNames, AnExistingNameThatBeginsWithTheTypedOneIsADuplicate)
{
    std::vector<std::string> names = {"&Notepad", "M&ail"};
    struct {
        const char *typed;
        bool duplicate;
    } cases[] = {
        {"&Note", true},   {"&notepad", true}, {"&NOTEPAD", true}, {"&Notes", false},
        {"Note", false},   // the "&" is a character like any other
        {"&Notepad2", false}, {"M&a", true}, {"Ma", false}, {"X", false},
    };
    // A typed name is a duplicate when an existing name starts with it, ignoring letter case, so
    // "&Note" matches "&Notepad" but "&Notepad2" and "&Notes" do not; an empty list has no
    // duplicates.
    for (const auto &c : cases)
        EXPECT_EQ(c.duplicate, IsDuplicateProgramName(names, c.typed)) << c.typed;
    // FindProgramByPrefix gives the index of the matching name, or -1 when none matches.
    EXPECT_EQ(1, FindProgramByPrefix(names, "m&AIL"));
    EXPECT_EQ(-1, FindProgramByPrefix(names, "Mail"));
    EXPECT_FALSE(IsDuplicateProgramName({}, "&Note"));
}

TEST(ProgramNames, ProposalMarksTheFirstLetterNoEntryUses)
{
    struct {
        std::vector<std::string> existing;
        const char *path, *proposed;
    } cases[] = {
        {{"&Notepad"}, "C:\\APPS\\NOTEPAD.EXE", "N&OTEPAD"},
        {{}, "C:\\APPS\\NOTEPAD.EXE", "&NOTEPAD"},
        {{"&notes"}, "C:\\APPS\\NOTEPAD.EXE", "&NOTEPAD"},        // letter case matters
        {{"&N", "x&O", "&T"}, "NOTEPAD.EXE", "NOT&EPAD"},
        {{"&mail", "Note&pad"}, "D:\\x.y\\mail.tar.exe", "m&ail.tar"},   // the last extension goes
        {{"&A", "&B"}, "C:\\AB.EXE", "AB"},                       // every letter taken: no mark
        {{}, "C:\\APPS\\", ""},
        {{}, "C:\\APPS\\.profile", "&.profile"},
        {{}, "C:\\T&J.EXE", "&T&&J"},
        {{"&T"}, "C:\\T&J.EXE", "T&&&J"},
        {{}, "/usr/bin/wish", "&wish"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.proposed, ProposeProgramName(c.existing, c.path)) << c.path;
    // MnemonicOf returns the character after the first &, or 0 when that & ends the name.
    EXPECT_EQ('N', MnemonicOf("&Notepad"));
    EXPECT_EQ('a', MnemonicOf("M&ail&X"));
    EXPECT_EQ(0, MnemonicOf("Mail&"));
}

TEST(ProgramStart, CommandLineAndDrive)
{
    ProgramEntry e = ParseProgramValue("&Notepad", "NOTEPAD.EXE,,D:\\WORK,1");
    // Nothing after the command line but the blank before the empty parameters.
    EXPECT_EQ("NOTEPAD.EXE ", ProgramCommandLine(e));
    e.parameters = "a.txt";
    EXPECT_EQ("NOTEPAD.EXE a.txt", ProgramCommandLine(e));
    // A drive is the leading letter and colon, kept in its case; UNC, relative and empty paths
    // give an empty string.
    EXPECT_EQ("D:", DirectoryDrive("D:\\WORK"));
    EXPECT_EQ("d:", DirectoryDrive("d:"));
    EXPECT_EQ("", DirectoryDrive("\\\\server\\share"));
    EXPECT_EQ("", DirectoryDrive("WORK"));
    EXPECT_EQ("", DirectoryDrive(""));
}
