/*
 * Checks the key manager's text builders. These cover PGP argument strings, which are refused
 * rather than cut; the batch file that scans attachment files for keys; the search of its output
 * for a key ID; the substitution of key IDs in request macros; and the lines typed into the
 * certification form. The argument builders return whether the text fit and leave their output
 * empty when it does not. The other builders return strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "keys/keyman_rules.h"
#include "keys/requests_rules.h"

namespace {

TEST(KeyArguments, FormatsFillAndRefuseWhatWouldBeCut)
{
    struct Case {
        const char *format;
        std::string fragment;
        bool fits;
        std::string text;
    } cases[] = {
        {" -kc %s", "", true, " -kc "},
        {"-kr %s", "0x1BA158FD ", true, "-kr 0x1BA158FD "},
        {" -kvv %s", "alice bob", true, " -kvv alice bob"},
        {" -kvc %s", std::string(73, 'a'), true, " -kvc " + std::string(73, 'a')},
        {" -kvc %s", std::string(74, 'a'), false, ""},
    };
    // " -kvc " (6 characters) plus 73 fits at 79 characters, while 74 is refused. The output
    // starts as "stale" to prove it is always overwritten, and it is emptied on refusal.
    for (const Case &c : cases) {
        std::string text = "stale";
        EXPECT_EQ(c.fits, ComposeKeyArguments(c.format, c.fragment, text)) << c.format << c.fragment;
        EXPECT_EQ(c.text, text) << c.format;
    }
}

TEST(KeyArguments, SigningNamesTheChosenKeyOnlyWhenThereIsOne)
{
    std::string text;
    // With no chosen entry there is no -u. With one, the last token of the entry, its "0x" key ID,
    // follows "-u".
    ASSERT_TRUE(ComposeSignArguments("carol", "", text));
    EXPECT_EQ(" -ks carol", text);
    ASSERT_TRUE(ComposeSignArguments("carol", "Bob Builder <bob@example.org> 0x1BA158FD", text));
    EXPECT_EQ(" -ks carol -u0x1BA158FD", text);
    // The tail counts too: nothing is run that lost the chosen key.
    EXPECT_FALSE(ComposeSignArguments(std::string(70, 'c'), "Bob 0x1BA158FD", text));
    EXPECT_EQ("", text);
}

TEST(ScanBatch, QuotesEveryPathAndEscapesTheMarkers)
{
    ScanBatchInputs in;
    in.tempValue = "C:\\TEMP";
    in.pathValue = "C:\\BIN;C:\\A&B";
    in.execPath = "C:\\PGP 26\\pgp.exe";
    in.attachmentFolder = "C:\\Mail\\";
    in.files = {"plain.asc", "key & del *.* &.asc", "100% (x)^!.asc"};
    in.outputFilePath = "C:\\TEMP\\pgpout";
    in.flagFilePath = "C:\\TEMP\\flagfile";
    // The batch switches to the temp folder's drive and folder and sets PATH with "&" escaped. It
    // deletes the old output, then for each file echoes a "###" marker with its path and runs pgp
    // -ka on the quoted path, appending both to the output file. Last, it deletes the flag file.
    // Echo lines escape &, (, ) and ^ with a caret and double %. Inside quotes only % is doubled.
    EXPECT_EQ("@Echo off\r\n"
              "C:\r\n"
              "PATH C:\\BIN;C:\\A^&B\r\n"
              "CD C:\\TEMP\r\n"
              "del pgpout\r\n"
              "echo ###C:\\Mail\\plain.asc>> \"C:\\TEMP\\pgpout\"\r\n"
              "\"C:\\PGP 26\\pgp.exe\" +for +bat -ka \"C:\\Mail\\plain.asc\" >> \"C:\\TEMP\\pgpout\"\r\n"
              "echo ###C:\\Mail\\key ^& del *.* ^&.asc>> \"C:\\TEMP\\pgpout\"\r\n"
              "\"C:\\PGP 26\\pgp.exe\" +for +bat -ka \"C:\\Mail\\key & del *.* &.asc\" >> \"C:\\TEMP\\pgpout\"\r\n"
              "echo ###C:\\Mail\\100%% ^(x^)^^!.asc>> \"C:\\TEMP\\pgpout\"\r\n"
              "\"C:\\PGP 26\\pgp.exe\" +for +bat -ka \"C:\\Mail\\100%% (x)^!.asc\" >> \"C:\\TEMP\\pgpout\"\r\n"
              "del \"C:\\TEMP\\flagfile\"\r\n",
              ComposeScanBatch(in));

    in.debugMode = true;
    in.tempValue = "";
    in.files.clear();
    // In debug mode with no temp value, the echo-off, drive and CD lines are dropped, and PAUSE
    // comes before the flag file is deleted. No files means no marker lines.
    EXPECT_EQ("PATH C:\\BIN;C:\\A^&B\r\ndel pgpout\r\nPAUSE\r\ndel \"C:\\TEMP\\flagfile\"\r\n", ComposeScanBatch(in));
}

TEST(ScanBatch, WorkFolderIsTempItself)
{
    // The scan folder is temp with exactly one trailing backslash; empty stays empty.
    EXPECT_EQ("C:\\TEMP\\", ScanFolder("C:\\TEMP"));
    EXPECT_EQ("C:\\TEMP\\", ScanFolder("C:\\TEMP\\"));
    EXPECT_EQ("", ScanFolder(""));
}

TEST(ScanOutput, TheKeyIdNamesTheFileOfItsSection)
{
    const std::string longName = "C:\\Mail\\" + std::string(120, 'n') + ".asc";
    // The output mixes LF and CR LF endings. One marker names a path of over 120 characters, which
    // must come back whole.
    const std::string output =
        "###C:\\Mail\\first.asc\n"
        "Key ring: 'first.asc'\r\n"
        "pub   512/8AA6F731 2024/01/01 Alice Example <alice@example.org>\n"
        "###" + longName + "\r\n"
        "pub   512/30D47813 2024/01/01 Carol Third <carol@example.net>\n"
        "###C:\\Mail\\third.asc\n";
    struct Case {
        const char *keyId;
        bool found;
        std::string file;
    } cases[] = {
        {"30D47813", true, longName},
        {"8AA6F731", true, "C:\\Mail\\first.asc"},
        {"30d47813", false, ""},   // letter case counts
        {"DEADBEEF", false, ""},
        {"", false, ""},
    };
    // The file reported is the path of the nearest marker above the key's line. A missed key
    // leaves the output empty, and key IDs are compared with letter case.
    for (const Case &c : cases) {
        std::string file = "stale";
        EXPECT_EQ(c.found, FindKeyInScanOutput(output, c.keyId, file)) << c.keyId;
        EXPECT_EQ(c.file, file) << c.keyId;
    }
    // A marker's own text never counts as the key's line.
    std::string file;
    // Marker lines are never searched. A key line before any marker is found, but it names no
    // file.
    EXPECT_FALSE(FindKeyInScanOutput("###C:\\Mail\\30D47813.asc\n", "30D47813", file));
    EXPECT_TRUE(FindKeyInScanOutput("30D47813 before any file\n", "30D47813", file));
    EXPECT_EQ("", file);
}

TEST(RequestMacro, EveryPlaceholderTakesTheKeyId)
{
    struct Case {
        std::string macro, id, sent;
    } cases[] = {
        {"^nkeys@example.net{TAB}MGET XXXXXXXX{TAB3}MGET XXXXXXXX", "30D47813",
         "^nkeys@example.net{TAB}MGET 30D47813{TAB3}MGET 30D47813"},
        {"^nkeys@example.net{TAB}HELP", "30D47813", "^nkeys@example.net{TAB}HELP"},
        {"XXXXXXXXXXXXXXXX XXXXXXX", "ABCDEF01", "ABCDEF01ABCDEF01 XXXXXXX"},
        {"MGET XXXXXXXX", "1%2^3+4~", "MGET 1{%}2{^}3{+}4{~}"},
    };
    // Every run of eight X's takes the ID: sixteen X's give two copies, and a run of seven stays
    // as it is. The %, ^, + and ~ in an ID are wrapped in braces.
    for (const Case &c : cases)
        EXPECT_EQ(c.sent, SubstituteKeyId(c.macro, c.id)) << c.macro;
}

TEST(CertificationForm, ShownPairsFollowTheLineKeys)
{
    // Only pairs whose line key is non-empty are shown, given by their index.
    EXPECT_EQ((std::vector<int>{0, 2}),
              ShownCertificationPairs({"Name:", "", "Phone:", "", "", "", "", ""}));
    EXPECT_EQ((std::vector<int>{}), ShownCertificationPairs(std::vector<std::string>(8)));
    EXPECT_EQ(129, CertificationPairs[0].label);
    EXPECT_EQ(102, CertificationPairs[0].field);
    EXPECT_EQ(111, CertificationPairs[7].label);
    EXPECT_EQ(112, CertificationPairs[7].field);
}

TEST(CertificationForm, LinesTypeLabelAndFieldAsWritten)
{
    // A line is the label, five blanks, the field and {ENTER}. Braces wrap %, ^, +, ~, (, ), { and
    // }.
    EXPECT_EQ("Name:     Carol Third{ENTER}", CertificationLine("Name:", "Carol Third"));
    EXPECT_EQ("Rate {(}{%}{)}:     50{%} {+}{^}{~}{{}{}}{ENTER}", CertificationLine("Rate (%):", "50% +^~{}"));
    // Labels and fields are each cut to 78 characters.
    EXPECT_EQ(std::string(78, 'l') + "     " + std::string(78, 'f') + "{ENTER}",
              CertificationLine(std::string(90, 'l'), std::string(90, 'f')));
}

}  // namespace
