/*
 * Tests two helpers. ScanSenderLine looks in the first ten lines for text after "From: " and
 * splits it into an address and a name. FontRecordOf and LogFontOf turn a LOGFONTA into a
 * little-endian 16-bit layout and back, and FontRecordText and ReadFontRecordText write that
 * record as quoted decimal bytes and read them again, keeping what was read when the text is cut
 * short.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "windows/process_rules.h"

// The marker is "From: " with a capital and a blank, anywhere in the line. With '<' the name is
// the text before it, quotes dropped, and the address what follows; without one the address is the
// word holding '@', or the whole line when there is no '@', and the name is all text after the
// marker.
TEST(ProcessRules, ScanSenderLineTakesTheFirstFromLineOfTheFirstTen)
{
    std::vector<std::string> nine(9, "Some text");
    std::vector<std::string> ten(10, "Some text");
    struct {
        const char *what;
        std::vector<std::string> lines;
        bool found;
        const char *address, *name;
    } cases[] = {
        {"name and address", {"From: Alice Demo <alice@example.org>", "Date: today"}, true, "alice@example.org",
         "Alice Demo "},
        {"address only", {"To: bob@example.org", "From: alice@example.org"}, true, "alice@example.org",
         "alice@example.org"},
        {"quoted name", {"From: \"Alice Demo\" <alice@example.org>"}, true, "alice@example.org", "Alice Demo"},
        {"address inside text", {"Reply to From: mail alice@example.org please"}, true, "alice@example.org",
         "mail alice@example.org please"},
        {"unclosed bracket", {"From: Alice <alice@example.org"}, true, "alice@example.org", "Alice "},
        {"neither bracket nor @", {"From: Alice"}, true, "From: Alice", "Alice"},
        {"only the first one counts", {"From: a@x.org", "From: b@y.org"}, true, "a@x.org", "a@x.org"},
        {"tenth line", {}, true, "carol@example.org", "Carol "},
        {"eleventh line", {}, false, "", ""},
        {"no From line", {"from: x@y.org", "From:x@y.org"}, false, "", ""},
    };
    // Nine filler lines put Carol's line tenth, still scanned; ten put it eleventh, beyond the
    // scan.
    cases[7].lines = nine;
    cases[7].lines.push_back("From: Carol <carol@example.org>");
    cases[8].lines = ten;
    cases[8].lines.push_back("From: Carol <carol@example.org>");
    for (const auto &c : cases) {
        SenderLine s = ScanSenderLine(c.lines);
        EXPECT_EQ(c.found, s.found) << c.what;
        EXPECT_EQ(c.address, s.address) << c.what;
        EXPECT_EQ(c.name, s.name) << c.what;
    }
    // The editor hands out 79 characters of a line: what lies beyond is not read.
    SenderLine longLine = ScanSenderLine({"From: " + std::string(70, 'x') + " <alice@example.org>"});
    EXPECT_EQ("a", longLine.address);
}

TEST(ProcessRules, FontRecordConvertsBothWaysInThe16BitLayout)
{
    LOGFONTA font;
    memset(&font, 0, sizeof font);
    font.lfHeight = -13;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfCharSet = 0;
    font.lfPitchAndFamily = 34;
    strcpy(font.lfFaceName, "Arial");
    FontRecord record = FontRecordOf(font);
    // Five 16-bit fields, -13 as 243 255 and weight 700 as 188 2 (2 × 256 + 188), then eight
    // single bytes ending with 34, then the face name from byte 18.
    const uint8_t start[] = {243, 255, 0, 0, 0, 0, 0, 0, 188, 2, 1, 0, 0, 0, 0, 0, 0, 34, 'A', 'r', 'i', 'a', 'l', 0};
    EXPECT_EQ(0, memcmp(start, record.bytes, sizeof start));
    LOGFONTA back = LogFontOf(record);
    // The whole structure compares equal, padding and unused face bytes included, because it was
    // zeroed before being filled.
    EXPECT_EQ(0, memcmp(&font, &back, sizeof font));

    // Sizes a 16-bit field cannot hold are held at its limit, not wrapped round.
    font.lfHeight = -70000;
    EXPECT_EQ(-32768, LogFontOf(FontRecordOf(font)).lfHeight);
    // A face name of 31 characters or more keeps 31 and its end.
    memset(font.lfFaceName, 'F', sizeof font.lfFaceName);
    font.lfFaceName[31] = '\0';
    EXPECT_EQ(31u, strlen(LogFontOf(FontRecordOf(font)).lfFaceName));
}

TEST(ProcessRules, ProcFontTextRoundTripsAndReadsA16BitValueCutAt78)
{
    LOGFONTA font;
    memset(&font, 0, sizeof font);
    font.lfHeight = -16;
    font.lfWeight = 400;
    font.lfUnderline = 1;
    strcpy(font.lfFaceName, "Courier New");
    FontRecord record = FontRecordOf(font);
    std::string text = FontRecordText(record);
    EXPECT_EQ('"', text.front());
    // The record's last byte is 0, written with a blank after it before the closing quote.
    EXPECT_EQ("0 \"", text.substr(text.size() - 3));
    FontRecord read;
    ReadFontRecordText(text, read);
    EXPECT_EQ(0, memcmp(record.bytes, read.bytes, FontRecordSize));

    // As the 16-bit program wrote it and as it is read back: 78 characters, the
    // face name cut in the middle of a number; size, weight and style survive.
    std::string written = "\"240 255 0 0 0 0 0 0 188 2 1 1 0 0 3 2 1 34 84 105 109 101 115 32 78 101 119 32 "
                          "82 111 109 97 110 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \"";
    FontRecord cut;
    ReadFontRecordText(written.substr(0, 78), cut);
    LOGFONTA got = LogFontOf(cut);
    // 240 255 reads back as -16 and 188 2 as 700; fields ahead of the cut keep their values.
    EXPECT_EQ(-16, got.lfHeight);
    EXPECT_EQ(700, got.lfWeight);
    EXPECT_EQ(1, got.lfItalic);
    EXPECT_EQ(1, got.lfUnderline);
    EXPECT_EQ(34, got.lfPitchAndFamily);
    EXPECT_EQ(0, strncmp(got.lfFaceName, "Times", 5));

    // Nothing stored: the record stays as it was.
    FontRecord untouched = record;
    ReadFontRecordText("", untouched);
    EXPECT_EQ(0, memcmp(record.bytes, untouched.bytes, FontRecordSize));
}
