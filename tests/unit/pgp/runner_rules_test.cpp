/*
 * Checks the rules that build a batch file, its argument file and the shell command line that run
 * an external program through a bridge executable, and the rules that escape, carry and mask the
 * passphrase along that way. Most batch tests start from WorkedExample, change one input, and then
 * compare the whole composed text or search it for one expected line. BatchFile::argumentText
 * feeds ComposeArgumentFile. The escaped passphrase travels as a quoted batch parameter that
 * PassphraseFromBatchParameter, UnescapePassphrase and EnvrunPassphrase must turn back into the
 * typed bytes. Further tests cover work-file naming, output judging, masking and the refusal of
 * paths that quoting cannot keep whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "envrun.h"
#include "pgp/runner_rules.h"

namespace {

// Inputs for an OutputReported run whose work files all sit in C:\TEMP\; the output and flag paths
// come from the naming rules tested below, so they expand to C:\TEMP\pgpout and C:\TEMP\flagfile,
// the names the expected batch text spells out.
BatchInputs WorkedExample()
{
    BatchInputs in;
    in.runType = RunType::OutputReported;
    in.tempValue = "C:\\TEMP\\";
    in.pathValue = "C:\\DOS;C:\\WINDOWS";
    in.bridgePath = "C:\\ZOLT\\bridge.exe";
    in.execPath = "C:\\BIN\\PGP.EXE";
    in.argumentFilePath = "C:\\TEMP\\~SCR0A1B.TMP";
    in.outputFilePath = WorkFilePathFrom(in.tempValue, "pgpout", "");
    in.flagFilePath = FlagFilePathFrom(in.tempValue);
    in.argumentText = " -kvc alice";
    return in;
}

}  // namespace

TEST(WorkFiles, LieBesideTheLastComponentOfTemp)
{
    struct Case {
        const char *temp, *output, *flag, *batch;
    } cases[] = {
        {"C:\\TEMP\\", "C:\\TEMP\\pgpout", "C:\\TEMP\\flagfile", "C:\\TEMP\\p.bat"},
        {"C:\\TEMP", "C:\\pgpout", "C:\\flagfile", "C:\\p.bat"},
        {"\\TEMP\\", "\\TEMP\\pgpout", "\\TEMP\\flagfile", "\\TEMP\\p.bat"},
        {"C:\\WORK\\TMP.DIR", "C:\\WORK\\pgpout", "C:\\WORK\\flagfile.DIR", "C:\\WORK\\p.bat"},
        {"D:", "D:pgpout", "D:flagfile", "D:p.bat"},
        {"", "pgpout", "flagfile", "p.bat"},
    };
    // Work files replace the last path component of TEMP, so a TEMP with a trailing backslash
    // keeps the whole folder while "C:\TEMP" yields C:\pgpout; the flag file keeps that
    // component's extension, as "TMP.DIR" gives flagfile.DIR, whereas WorkFilePathFrom puts on the
    // extension it is given, here none or .bat.
    for (const Case &c : cases) {
        EXPECT_EQ(c.output, WorkFilePathFrom(c.temp, "pgpout", "")) << c.temp;
        EXPECT_EQ(c.flag, FlagFilePathFrom(c.temp)) << c.temp;
        EXPECT_EQ(c.batch, WorkFilePathFrom(c.temp, "p", ".bat")) << c.temp;
    }
}

TEST(BatchFile, WorkedExampleLineForLine)
{
    BatchFile batch = ComposeBatchFile(WorkedExample());
    // The first line silences echoing, the drive and CD lines come from TEMP, %1 is the escaped
    // passphrase, and the last two lines delete the argument and flag files after the bridge runs
    // the program with its output redirected.
    EXPECT_EQ("@Echo off\r\n"
              "C:\r\n"
              "PATH C:\\DOS;C:\\WINDOWS\r\n"
              "CD C:\\TEMP\\\r\n"
              "SET PGPPASS=%1\r\n"
              "C:\\ZOLT\\bridge.exe C:\\BIN\\PGP.EXE C:\\TEMP\\~SCR0A1B.TMP > C:\\TEMP\\pgpout\r\n"
              "del C:\\TEMP\\~SCR0A1B.TMP\r\n"
              "del C:\\TEMP\\flagfile\r\n",
              batch.text);
    // The argument file starts with the two fixed lines +bat and +for, then one line for each
    // blank-separated word of the argument text.
    EXPECT_EQ("+bat\r\n+for\r\n-kvc\r\nalice\r\n", ComposeArgumentFile(batch.argumentText));
    // Only the last component of the shell path is written, the escaped "-" placeholder is quoted
    // and becomes %1, and the program and argument-file paths follow as %2 and %3.
    EXPECT_EQ("COMMAND.COM /e:5120 /c C:\\TEMP\\p.bat \"-\" C:\\BIN\\PGP.EXE C:\\TEMP\\~SCR0A1B.TMP",
              ComposeCommandLine("C:\\DOS\\COMMAND.COM", "C:\\TEMP\\p.bat", EscapePassphrase("-"), "C:\\BIN\\PGP.EXE",
                                 "C:\\TEMP\\~SCR0A1B.TMP"));
}

TEST(BatchFile, AConventionalPassphraseTravelsOnlyAsTheFourthParameter)
{
    BatchInputs in = WorkedExample();
    in.argumentText = "-ca ~SCR0A1B.TMP";
    in.conventional = true;
    const std::string secret = "c \"q\" %PATH% & ^| !x \\";
    BatchFile batch = ComposeBatchFile(in);
    // A conventional run adds one SET line fed from the fourth batch parameter, so the secret
    // appears neither in the batch text nor in the argument file.
    EXPECT_NE(std::string::npos, batch.text.find("SET PGPPASS=%1\r\nSET ZOLTCONVPASS=%4\r\n"));
    EXPECT_EQ("+bat\r\n+for\r\n-ca\r\n~SCR0A1B.TMP\r\n", ComposeArgumentFile(batch.argumentText));
    std::string escaped = EscapePassphrase(secret);
    std::string line = ComposeCommandLine("C:\\DOS\\COMMAND.COM", "C:\\TEMP\\p.bat", EscapePassphrase("-"),
                                          "C:\\BIN\\PGP.EXE", "C:\\TEMP\\~SCR0A1B.TMP", escaped);
    // The escaped secret is appended as a fourth, quoted parameter, and the next check proves it
    // holds none of the characters the shell or the quoting would act on.
    EXPECT_EQ("COMMAND.COM /e:5120 /c C:\\TEMP\\p.bat \"-\" C:\\BIN\\PGP.EXE C:\\TEMP\\~SCR0A1B.TMP \"" + escaped + "\"", line);
    EXPECT_EQ(std::string::npos, escaped.find_first_of("%&^|!\" \\"));
    // What the batch's SET leaves in the environment comes back as typed.
    EXPECT_EQ(secret, PassphraseFromBatchParameter("\"" + escaped + "\""));
    // Built for a -z option, the secret keeps its specials, but each quote becomes \" and each
    // backslash is doubled, as the trailing backslash shows.
    EXPECT_EQ("-z\"c \\\"q\\\" %PATH% & ^| !x \\\\\"", PassphraseOption(secret));
}

TEST(BatchFile, DebugModeEchoesPausesAndHidesThePassphraseLine)
{
    BatchInputs in = WorkedExample();
    in.debugMode = true;
    // Debug mode drops the @Echo off line so every command echoes, hides only the SET line behind
    // a leading @, adds a D argument after the argument file, and pauses before the cleanup lines.
    EXPECT_EQ("C:\r\n"
              "PATH C:\\DOS;C:\\WINDOWS\r\n"
              "CD C:\\TEMP\\\r\n"
              "@SET PGPPASS=%1\r\n"
              "C:\\ZOLT\\bridge.exe C:\\BIN\\PGP.EXE C:\\TEMP\\~SCR0A1B.TMP D > C:\\TEMP\\pgpout\r\n"
              "Pause\r\n"
              "del C:\\TEMP\\~SCR0A1B.TMP\r\n"
              "del C:\\TEMP\\flagfile\r\n",
              ComposeBatchFile(in).text);
}

TEST(BatchFile, TempDecidesDriveAndDirectoryLines)
{
    struct Case {
        const char *temp;
        const char *head;  // the lines after "@Echo off" up to SET
    } cases[] = {
        {"C:\\TEMP", "C:\r\nPATH P\r\nCD C:\\TEMP\r\n"},
        {"\\TEMP", "PATH P\r\nCD \\TEMP\r\n"},
        {"", "PATH P\r\n"},
    };
    for (const Case &c : cases) {
        BatchInputs in = WorkedExample();
        in.tempValue = c.temp;
        in.pathValue = "P";
        std::string text = ComposeBatchFile(in).text;
        // 11 is the length of "@Echo off\r\n", so head is everything after that line up to SET; a
        // drive line appears only when TEMP begins with a drive, and a CD line only when TEMP is
        // not empty.
        std::string head = text.substr(11, text.find("SET PGPPASS") - 11);
        EXPECT_EQ(c.head, head) << c.temp;
    }
}

TEST(BatchFile, ListingRunKeepsTheCallersRedirection)
{
    BatchInputs in = WorkedExample();
    in.runType = RunType::CallerRedirects;
    in.argumentText = " -kv > C:\\TEMP\\keylist";
    BatchFile batch = ComposeBatchFile(in);
    // In a CallerRedirects run the argument text from ">" on moves onto the bridge line, straight
    // after the argument-file path with no blank before it, and the argument file keeps only -kv.
    EXPECT_NE(std::string::npos,
              batch.text.find("\r\nC:\\ZOLT\\bridge.exe C:\\BIN\\PGP.EXE C:\\TEMP\\~SCR0A1B.TMP> C:\\TEMP\\keylist\r\n"))
        << batch.text;
    EXPECT_EQ("+bat\r\n+for\r\n-kv\r\n", ComposeArgumentFile(batch.argumentText));

    in.argumentText = " -kv";  // no ">": no redirection at all
    batch = ComposeBatchFile(in);
    // Without a ">", nothing follows the argument-file path before the line end.
    EXPECT_NE(std::string::npos, batch.text.find("~SCR0A1B.TMP\r\ndel")) << batch.text;
}

TEST(BatchFile, OddPathsAreQuotedSoNothingElseRuns)
{
    BatchInputs in = WorkedExample();
    in.tempValue = "C:\\Tom & Jerry\\";
    in.pathValue = "C:\\A&B;C:\\100%";
    in.bridgePath = "C:\\Program Files\\ZOLT\\bridge.exe";
    in.argumentFilePath = "C:\\Tom & Jerry\\scr1.tmp";
    in.outputFilePath = WorkFilePathFrom(in.tempValue, "pgpout", "");
    in.flagFilePath = FlagFilePathFrom(in.tempValue);
    std::string text = ComposeBatchFile(in).text;
    // PATH is not quoted, so & is escaped with ^ and % is doubled; CD, the bridge, the argument
    // file, the output and the del lines instead put quotes around any path holding a blank or an
    // operator, while the plain program path stays bare.
    EXPECT_NE(std::string::npos, text.find("PATH C:\\A^&B;C:\\100%%\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("CD \"C:\\Tom & Jerry\\\"\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\"C:\\Program Files\\ZOLT\\bridge.exe\" C:\\BIN\\PGP.EXE "
                                           "\"C:\\Tom & Jerry\\scr1.tmp\" > \"C:\\Tom & Jerry\\pgpout\"\r\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("del \"C:\\Tom & Jerry\\flagfile\"\r\n")) << text;

    // Each operator alone, without a blank beside it, is quoted as well.
    for (const char *folder : {"C:\\a&b\\", "C:\\a^b\\", "C:\\a(b)\\", "C:\\a|b\\", "C:\\a,b\\"}) {
        in.tempValue = folder;
        in.argumentFilePath = std::string(folder) + "scr1.tmp";
        in.outputFilePath = WorkFilePathFrom(in.tempValue, "pgpout", "");
        text = ComposeBatchFile(in).text;
        EXPECT_NE(std::string::npos, text.find(std::string("CD \"") + folder + "\"\r\n")) << text;
        EXPECT_NE(std::string::npos, text.find(" \"" + in.argumentFilePath + "\" > ")) << text;
    }

    // A quoted batch path gets the outer pair that /c strips.
    EXPECT_EQ("cmd.exe /e:5120 /c \"\"C:\\a b\\p.bat\" \"x\" C:\\pgp.exe \"C:\\a b\\t\\s.tmp\"\"",
              ComposeCommandLine("C:\\windows\\system32\\cmd.exe", "C:\\a b\\p.bat", "x", "C:\\pgp.exe",
                                 "C:\\a b\\t\\s.tmp"));
}

TEST(LongCommandLine, QuestionOnlyAbove125Characters)
{
    // 125 characters is the longest line that needs no question; one more turns it on.
    EXPECT_FALSE(NeedsLongLineQuestion(std::string(125, 'x')));
    EXPECT_TRUE(NeedsLongLineQuestion(std::string(126, 'x')));
}

TEST(ArgumentFile, BlanksAndLineEndsSeparateButTabsDoNot)
{
    std::vector<std::string> expected = {"+bat", "+for", "-ea", "a\tb", "-z\"two", "words\"", "x"};
    // Tabs stay inside a word and quotes do not group, so the quoted -z option splits in two, and
    // empty text still gives the two fixed lines.
    EXPECT_EQ(expected, ArgumentFileLines("  -ea   a\tb\r\n-z\"two words\"\nx  "));
    EXPECT_EQ((std::vector<std::string>{"+bat", "+for"}), ArgumentFileLines(""));
    // bridge puts a split quoted option back together.
    EXPECT_EQ("+bat +for -ea a\tb -z\"two words\" x", JoinArgumentLines(expected));
}

TEST(Passphrase, SpecifiedEscapesStayAndEverythingSpecialIsHex)
{
    struct Case {
        const char *typed, *escaped;
    } cases[] = {
        {"-", "-"},
        {"", ""},
        {"a b,c;d", "a\x7f" "b~c}d"},
        {"\"&|<>^%!", "{22{26{7C{3C{3E{5E{25{21"},
        {"~}{\x7f", "{7E{7D{7B{7F"},
        {"()=\t\\*?", "{28{29{3D{09{5C{2A{3F"},
        {"\xe9t\xe9", "{E9t{E9"},
    };
    // A blank, a comma and a semicolon map to the single bytes 0x7f, ~ and }, so those three bytes
    // and { are hex-escaped themselves to keep the mapping reversible; every other special or
    // non-ASCII byte becomes { plus two upper-case hex digits, while letters and - pass unchanged.
    for (const Case &c : cases) {
        EXPECT_EQ(c.escaped, EscapePassphrase(c.typed)) << c.typed;
        EXPECT_EQ(c.typed, UnescapePassphrase(c.escaped)) << c.typed;
    }
}

TEST(Passphrase, EveryByteComesBackOnBothDecodersAndNothingSpecialRemains)
{
    std::string all;
    // Starts at 1 because EnvrunPassphrase takes a C string, where a NUL would end the text.
    for (int c = 1; c < 256; ++c)
        all += (char)c;
    std::string escaped = EscapePassphrase(all);
    EXPECT_EQ(std::string::npos, escaped.find_first_of("\"%&|<>^!()= \t,;\\*?\r\n"));
    // Every escaped byte is printable ASCII or the 0x7f that stands for a blank.
    for (unsigned char c : escaped)
        EXPECT_TRUE(c >= 0x20 && c <= 0x7f) << (int)c;
    EXPECT_EQ(all, UnescapePassphrase(escaped));
    EXPECT_EQ(all, EnvrunPassphrase(escaped.c_str()));
    // What bridge sees in PGPPASS: the batch parameter, quotes and all.
    EXPECT_EQ(all, PassphraseFromBatchParameter("\"" + escaped + "\""));
    // Two quotes with nothing between them decode to an empty passphrase.
    EXPECT_EQ("", PassphraseFromBatchParameter("\"\""));
}

TEST(Passphrase, OlderEscapingAndStrayBracesStillDecode)
{
    // The three reverse passes of earlier versions, and a "{" that starts no escape.
    for (auto decode : {+[](const std::string &s) { return UnescapePassphrase(s); },
                        +[](const std::string &s) { return EnvrunPassphrase(s.c_str()); }}) {
        EXPECT_EQ("a b,c;d", decode("a\x7f" "b~c}d"));
        // A { not followed by two hex digits is kept as it stands, whether another character
        // follows it or the text ends there.
        EXPECT_EQ("{x{4", decode("{x{4"));
        EXPECT_EQ("{", decode("{"));
    }
}

TEST(WindowedPgp, PassphraseTravelsAfterZAndIsMasked)
{
    // The file name is compared case-sensitively, so only the upper-case spelling counts as
    // windowed.
    EXPECT_TRUE(IsWindowedPgp("C:\\MAVE\\MAVEQW.EXE"));
    EXPECT_FALSE(IsWindowedPgp("C:\\mave\\maveqw.exe"));
    // The passphrase goes after -z in quotes; when masked, each of its characters becomes *, five
    // for "a b,c", and an empty passphrase leaves out -z altogether.
    EXPECT_EQ("C:\\MAVEQW.EXE +bat +for -ea f x -z\"a b,c\"",
              ComposeWindowedCommandLine("C:\\MAVEQW.EXE", "-ea f x", "a b,c", false));
    EXPECT_EQ("C:\\MAVEQW.EXE +bat +for -ea f x -z\"*****\"",
              ComposeWindowedCommandLine("C:\\MAVEQW.EXE", "-ea f x", "a b,c", true));
    EXPECT_EQ("C:\\MAVEQW.EXE +bat +for -kv", ComposeWindowedCommandLine("C:\\MAVEQW.EXE", "-kv", "", false));
    // A quote in the passphrase cannot end the argument early.
    EXPECT_EQ("P +bat +for  -z\"q\\\"\\\\\\\"x\\\\\"", ComposeWindowedCommandLine("P", "", "q\"\\\"x\\", false));
}

TEST(Output, BellAndErrorDecideResultAndReport)
{
    struct Case {
        const char *output;
        int runType;
        bool report;
        bool deleteFlag;
        int result;
    } cases[] = {
        {"Good signature", 2, true, false, 1},   {"Good signature", 3, true, false, 1},
        {"Good signature", 13, true, false, 1},  {"Good signature", 1, false, false, 1},
        {"", 2, false, false, 1},                {"", 0, false, false, 1},
        {"\x07Warning", 1, true, true, 1},        {"\x07\nError: bad", 1, true, true, 0},
        {"\x07\nError: bad", 2, true, true, 0},  {"Error without bell", 1, false, false, 1},
        {"\x07\nerror lower case", 0, true, true, 1}, {"\x07\nError", 6, false, false, 1},
    };
    // In this table, non-empty output always shows the report in modes 2, 3 and 13; elsewhere the
    // report and the flag deletion follow a leading bell, except in mode 6, and the result is 0
    // only where "Error", in that letter case, starts the line after the bell.
    for (const Case &c : cases) {
        // Modes as the operations pass them; Get Key (6) keeps its own redirection.
        OutputVerdict v = JudgeOutput(c.output, RunTypeOfMode(c.runType));
        EXPECT_EQ(c.report, v.showReport) << c.output << " / " << c.runType;
        EXPECT_EQ(c.deleteFlag, v.deleteFlagFile) << c.output << " / " << c.runType;
        EXPECT_EQ(c.result, v.result) << c.output << " / " << c.runType;
    }
}

TEST(Bridge, DebugLineNeverShowsAPassphrase)
{
    // Every character of a -z value becomes *, whether the value is quoted or follows a blank; the
    // quotes stay, and an unclosed quote masks up to the end.
    EXPECT_EQ("\"pgp\" +bat +for -ca -z\"*********\" f", MaskPassphraseOptions("\"pgp\" +bat +for -ca -z\"two words\" f"));
    EXPECT_EQ("p -z **** f", MaskPassphraseOptions("p -z word f"));
    EXPECT_EQ("p -z\"***", MaskPassphraseOptions("p -z\"abc"));
    EXPECT_EQ("p -kv", MaskPassphraseOptions("p -kv"));
}

TEST(BatchFile, PathsThatQuotingCannotKeepWholeAreRefused)
{
    const struct {
        const char *path;
        bool safe;
    } cases[] = {
        {"C:\\BIN\\PGP.EXE", true},
        {"C:\\Tom & Jerry\\a^b(c)%d!.exe", true},
        {"C:\\pgp.exe\" & mkdir pwn & rem \"", false},
        {"C:\\a\r\ndel x", false},
        {"C:\\a\nb", false},
    };
    // A quote could close the quoting and a line break would start a new batch line, so such paths
    // are refused, while &, ^, parentheses, % and ! stay whole inside quotes.
    for (const auto &c : cases)
        EXPECT_EQ(c.safe, PathQuotesSafely(c.path)) << c.path;
}
