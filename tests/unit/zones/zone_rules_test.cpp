/*
 * Unit tests for the zone rules: default zone settings and menu-label cleanup, the option plan
 * chosen for each zone type, the batch script written to run the external program, the envrun
 * command line and passphrase limits, reserved temporary output names, cleanup of reported
 * plaintext names, and reading exit-code lines from the program output. The batch tests split the
 * composed script on CR LF with a local helper and compare it line by line.
 */
#include <gtest/gtest.h>

#include <set>

#include "zones/zone_rules.h"

TEST(ZoneDefinitions, DefaultsAndDescriptions)
{
    // Both tables are indexed by zone number, 0 through 3.
    const char *descriptions[4] = {"View Files", "Encrypt and Sign", "Decrypt", "Sign Only"};
    int types[4] = {108, 103, 104, 106};
    for (int z = 0; z < 4; ++z) {
        ZoneDefinition d = DefaultZone(z);
        EXPECT_EQ(d.description, descriptions[z]);
        EXPECT_EQ(d.type, types[z]);
        EXPECT_FALSE(d.wipe);
        EXPECT_FALSE(d.armor);
        EXPECT_EQ(d.outputDirectory, "");
    }
    // The ampersand of the menu accelerator is dropped, and a true second argument appends "(W)".
    EXPECT_EQ(ZoneDescription("&Encrypt", true), "Encrypt(W)");
    EXPECT_EQ(ZoneDescription("&Encrypt", false), "Encrypt");
    EXPECT_EQ(ZoneDescription("Sign/Detac&h", false), "Sign/Detach");
}

TEST(ZonePlans, OptionsPerType)
{
    // Each row gives the options with wipe and armor off, then with both on. For 102, "-e" becomes
    // "-ewa", while 104 and 108 do not change and 110 gains only "w".
    struct Case {
        int type;
        const char *plain, *wipeAndArmor;
        int signKind;
        bool recipients, decrypting, conventional;
    } cases[] = {
        {102, "-e", "-ewa", -1, true, false, false},
        {103, "-e", "-ewa", 1, true, false, false},
        {104, "+ve=2", "+ve=2", 0, false, true, false},
        {105, "-sat", "-satw", 1, false, false, false},
        {106, "-s", "-swa", 1, false, false, false},
        {107, "-sb", "-sba", 1, false, false, false},
        {108, "-m", "-m", 0, false, false, false},
        {109, "-me", "-mewa", 1, true, false, false},
        {110, "-a", "-aw", -1, false, false, false},
        {114, "-c", "-cwa", -1, false, false, true},
        {115, "+ve=2 ", "+ve=2 ", 2, false, true, true},
    };
    for (const Case &c : cases) {
        ZonePlan plain = PlanZone(c.type, false, false), both = PlanZone(c.type, true, true);
        EXPECT_TRUE(plain.known) << c.type;
        EXPECT_EQ(plain.options, c.plain) << c.type;
        EXPECT_EQ(both.options, c.wipeAndArmor) << c.type;
        EXPECT_EQ(plain.signKind, c.signKind) << c.type;
        EXPECT_EQ(plain.askRecipients, c.recipients) << c.type;
        EXPECT_EQ(plain.decrypting, c.decrypting) << c.type;
        EXPECT_EQ(plain.conventional, c.conventional) << c.type;
    }
    EXPECT_TRUE(PlanZone(114, false, false).askConvEncrypt);
    EXPECT_TRUE(PlanZone(115, false, false).forgetCached);
    // Type 111 has no row above and is reported as unknown.
    EXPECT_FALSE(PlanZone(111, true, true).known);
}

// Only pieces that end in CR LF are returned. Any text left after the last CR LF fails the check
// below; for "a\r\nb", start ends at 3 while the size is 4.
static std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

TEST(ZoneBatch, HostileAndLongNamesStandQuotedAndLiteral)
{
    // The path is over 180 characters, so any truncation would break the comparison.
    const std::string longPath = "C:\\" + std::string(120, 'd') + "\\" + std::string(60, 'f') + ".txt";
    // Inside double quotes only percent signs are doubled, as in "a%%PATH%%b". Ampersands, carets,
    // parentheses and bangs stay as they are.
    struct Case {
        std::string file, quoted;
    } cases[] = {
        {"C:\\in\\Tom & Jerry.txt", "\"C:\\in\\Tom & Jerry.txt\""},
        {"C:\\in\\a%PATH%b.txt", "\"C:\\in\\a%%PATH%%b.txt\""},
        {"C:\\in\\x^y.txt", "\"C:\\in\\x^y.txt\""},
        {"C:\\in\\(p)!q.txt", "\"C:\\in\\(p)!q.txt\""},
        {longPath, "\"" + longPath + "\""},
    };
    for (const Case &c : cases) {
        ZoneBatchInputs in;
        in.tempValue = "C:\\zolt\\work";
        in.pathValue = "C:\\bin;C:\\A&B";
        in.execPath = "C:\\BIN\\PGP.EXE";
        in.options = "-ew";
        in.recipients = "0x11223344 0x55667788";
        in.outputFilePath = "C:\\zolt\\pgpout";
        in.flagFilePath = "C:\\zolt\\flagfile";
        in.files = {c.file};
        std::vector<std::string> lines = Lines(ComposeZoneBatch(in));
        ASSERT_EQ(lines.size(), 7u) << c.file;
        EXPECT_EQ(lines[0], "@Echo off");
        EXPECT_EQ(lines[1], "C:");
        EXPECT_EQ(lines[2], "PATH C:\\bin;C:\\A^&B");
        EXPECT_EQ(lines[3], "CD C:\\zolt\\work");
        EXPECT_EQ(lines[4].rfind("echo Processing ", 0), 0u);
        // The executable is quoted and "+bat +for" comes before the options. Recipients follow the
        // quoted file, and the output is appended with ">>".
        EXPECT_EQ(lines[5], "\"C:\\BIN\\PGP.EXE\" +bat +for -ew " + c.quoted +
                                " 0x11223344 0x55667788>>\"C:\\zolt\\pgpout\"");
        EXPECT_EQ(lines[6], "del \"C:\\zolt\\flagfile\"");
    }
}

// With no temp directory or drive, the script has no drive or CD lines, so the echo is its third
// line.
TEST(ZoneBatch, EchoLineMakesOperatorsLiteral)
{
    ZoneBatchInputs in;
    in.execPath = "pgp";
    in.flagFilePath = "f";
    in.files = {"C:\\a & b (1) 50%.txt"};
    std::vector<std::string> lines = Lines(ComposeZoneBatch(in));
    // The echo text is unquoted, so &, ( and ) get a caret and % is doubled.
    EXPECT_EQ(lines[2], "echo Processing C:\\a ^& b ^(1^) 50%%.txt");
}

// Debug mode drops "@Echo off" and adds a final Pause. Each file takes four lines (echo, setlocal,
// command, endlocal), so two files plus PATH, del and Pause give 11.
TEST(ZoneBatch, ConventionalPassphraseComesFromTheEnvironmentAndDebugShowsLines)
{
    ZoneBatchInputs in;
    in.debugMode = true;
    in.execPath = "C:\\BIN\\PGP.EXE";
    in.options = "+ve=2 ";
    in.outputFilePath = "C:\\pgpout";
    in.flagFilePath = "C:\\flagfile";
    in.conventional = true;
    in.files = {"C:\\in\\x^y!.pgp", "C:\\in\\b.pgp"};
    in.outputPaths = {"C:\\out\\AA.AAA", "C:\\out\\AA.AAB"};
    std::string text = ComposeZoneBatch(in);
    std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "PATH ");
    EXPECT_EQ(lines[2], "setlocal DisableDelayedExpansion");
    // The passphrase is referenced as %PGPPASS% rather than written into the script. Disabling
    // delayed expansion keeps the "!" in the file name literal.
    EXPECT_EQ(lines[3], "\"C:\\BIN\\PGP.EXE\" +bat +for +ve=2  \"C:\\in\\x^y!.pgp\" \"-z%PGPPASS%\" -o "
                        "\"C:\\out\\AA.AAA\">>\"C:\\pgpout\"");
    EXPECT_EQ(lines[4], "endlocal");
    EXPECT_EQ(lines[9], "del \"C:\\flagfile\"");
    EXPECT_EQ(lines[10], "Pause");
}

TEST(ZoneBatch, ViewZoneWritesNoOutputFile)
{
    ZoneBatchInputs in;
    in.execPath = "pgp";
    in.options = "-m";
    in.flagFilePath = "f";
    in.files = {"a.pgp"};
    std::string text = ComposeZoneBatch(in);
    // With no output file path, no ">>" redirect appears anywhere.
    EXPECT_EQ(text.find(">>"), std::string::npos);
}

TEST(ZoneRun, EnvrunCommandAndPassphraseRules)
{
    // Paths without spaces stay bare, but the passphrase argument is always quoted, even when
    // empty.
    EXPECT_EQ(ComposeEnvrunCommand("C:\\zolt\\envrun.exe", "C:\\p.bat", "a\x7f" "b"),
              "C:\\zolt\\envrun.exe C:\\p.bat \"a\x7f" "b\"");
    EXPECT_EQ(ComposeEnvrunCommand("C:\\Program Files\\envrun.exe", "C:\\my temp\\p.bat", ""),
              "\"C:\\Program Files\\envrun.exe\" \"C:\\my temp\\p.bat\" \"\"");
    // The masked form shows one asterisk per passphrase character: six for "secret".
    EXPECT_EQ(MaskedEnvrunCommand("e.exe", "p.bat", "secret"), "e.exe p.bat \"******\"");
    // A passphrase is refused if it contains a double quote or a percent sign, or ends in a
    // backslash. Spaces, &, !, ^ and parentheses are accepted.
    EXPECT_TRUE(ConventionalPassphraseFits("a b,c;d&e"));
    EXPECT_FALSE(ConventionalPassphraseFits("say \"hi\""));
    EXPECT_FALSE(ConventionalPassphraseFits("ends\\"));
    EXPECT_FALSE(ConventionalPassphraseFits("a%PATH%b"));
    EXPECT_FALSE(ConventionalPassphraseFits("100%"));
    EXPECT_TRUE(ConventionalPassphraseFits("bang! ^x (y)"));
}

TEST(ZoneRun, ReservedNamesInOrder)
{
    // Names count in base 26 over five letters, so index 26 gives AA.ABA. 26^5 is the first index
    // past ZZ.ZZZ and yields an empty name.
    EXPECT_EQ(ReservedName(0), "AA.AAA");
    EXPECT_EQ(ReservedName(1), "AA.AAB");
    EXPECT_EQ(ReservedName(26), "AA.ABA");
    EXPECT_EQ(ReservedName(26L * 26 * 26 * 26 * 26 - 1), "ZZ.ZZZ");
    EXPECT_EQ(ReservedName(26L * 26 * 26 * 26 * 26), "");
    std::set<std::string> taken = {"C:\\out\\AA.AAA", "C:\\out\\AA.AAB", "C:\\out\\AA.AAD"};
    auto exists = [&](const std::string &p) { return taken.count(p) != 0; };
    // The search stops at the first name not taken, AA.AAC; AA.AAD being taken does not matter.
    EXPECT_EQ(FirstFreeReservedPath("C:\\out\\", exists), "C:\\out\\AA.AAC");
    // An empty output directory falls back to the input file's folder, and a trailing backslash is
    // added only when missing.
    EXPECT_EQ(OutputFolder("", "D:\\mail\\in\\msg.pgp"), "D:\\mail\\in\\");
    EXPECT_EQ(OutputFolder("E:\\out", "D:\\x.pgp"), "E:\\out\\");
    EXPECT_EQ(OutputFolder("E:\\out\\", "D:\\x.pgp"), "E:\\out\\");
}

TEST(ZoneRun, ReportedNamesStayInTheOutputFolder)
{
    struct Case {
        const char *reported, *safe;
    } cases[] = {
        {"letter.txt", "letter.txt"},
        {"README", "README"},
        {"..\\..\\autoexec.bat", "autoexec.bat"},
        {"C:\\x.exe", "x.exe"},
        {"C:x.exe", "x.exe"},
        {"../etc/passwd", "passwd"},
        {"..", ""},
        {"...", ""},
        {"", ""},
        {"CON", ""},
        {"nul.txt", ""},
        {"com1", ""},
        {"LPT9.doc", ""},
        {"console.txt", "console.txt"},
        {"a?b", ""},
        {"trail. ", "trail"},
    };
    // Directory parts after either slash, drive prefixes and trailing dots or spaces are removed.
    // Device names are rejected with or without an extension, but longer names such as "console"
    // pass.
    for (const Case &c : cases)
        EXPECT_EQ(SafePlaintextName(c.reported), c.safe) << c.reported;
    // The target sits beside the reserved file and is empty when the reported name is refused.
    EXPECT_EQ(RenameTarget("C:\\out\\AA.AAA", "..\\..\\autoexec.bat"), "C:\\out\\autoexec.bat");
    EXPECT_EQ(RenameTarget("C:\\out\\AA.AAA", "CON"), "");
    EXPECT_EQ(ZipCompanion("C:\\out\\AA.AAB"), "C:\\out\\AA.ZIP");
}

TEST(ZoneRun, ResultsFollowTheExitcodeLines)
{
    const std::string output =
        "File type: 'b'\n"
        "Original plaintext file name was: 'one.txt'\n"
        "exitPGP: exitcode = 0\n"
        "exitPGP: exitcode = 3\n"                         // no name for the second file
        "Original plaintext file name was: 'Tom & Jerry.txt'\r\n"
        "exitcode\n"                                     // no "=": only the index moves
        "Original plaintext file name was: 'extra.txt'\n"
        "exitPGP: exitcode = 0\n";                       // a fourth run: ignored
    // Each line containing "exitcode" moves to the next run, and a code is read only after "=".
    // The third run has ended but keeps -1, the trailing CR is stripped from its name, and text
    // past the third run is ignored.
    std::vector<ZoneResult> r = ReadZoneResults(output, 3);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].plaintextName, "one.txt");
    EXPECT_EQ(r[0].exitCode, 0);
    EXPECT_EQ(r[1].plaintextName, "");
    EXPECT_EQ(r[1].exitCode, 3);
    EXPECT_EQ(r[2].plaintextName, "Tom & Jerry.txt");
    EXPECT_TRUE(r[2].ended);
    EXPECT_EQ(r[2].exitCode, -1);

    // Empty output still yields one entry per expected run, none of them ended.
    std::vector<ZoneResult> none = ReadZoneResults("", 2);
    EXPECT_FALSE(none[0].ended);
    EXPECT_FALSE(none[1].ended);
}
