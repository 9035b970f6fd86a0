/*
 * Tests the letter rules that find the first PGP block by its markers, write it out without
 * quoting, put plaintext back in its place, wrap long lines and build pgp argument texts. Letters
 * are built from kMessage, often quoted line by line with Quoted, and scanned with FindPgpBlock.
 * The PgpBlock it returns is then passed to BlockFileText or ReplaceBlock, so those two depend on
 * the scan's start, end and quote prefix.
 */
#include <gtest/gtest.h>

#include <string>

#include "operations/operations_rules.h"

namespace {

const std::string kMessage =
    "-----BEGIN PGP MESSAGE-----\r\nVersion: 2.6.3i\r\n\r\nhIwDabc\r\n=AbCd\r\n-----END PGP MESSAGE-----\r\n";

// Puts prefix before each line and keeps each CR LF, so Quoted("> ", "a\r\nb\r\n") gives "> a\r\n>
// b\r\n". It expects text made of whole CR LF lines, as kMessage is.
std::string Quoted(const std::string &prefix, const std::string &text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t stop = text.find("\r\n", at);
        out += prefix + text.substr(at, stop - at) + "\r\n";
        // Skips both characters of the CR LF just found.
        at = stop + 2;
    }
    return out;
}

// One letter and what FindPgpBlock should report for it. block is the exact substring that start
// and end must cover, and the two flags name the kind of block.
struct ScanCase {
    const char *name;
    std::string text;
    bool found;
    std::string block;        // text[start, end)
    std::string prefix;
    bool signedMessage, publicKey;
};

TEST(BlockScan, FindsTheFirstBlockByItsMarkers)
{
    // The first END line is only quoted text. The expected block runs to the signature's END
    // marker, so a signed message is not cut at an END PGP MESSAGE line inside it.
    const std::string signedText = "-----BEGIN PGP SIGNED MESSAGE-----\r\n\r\nline\r\n"
                                   "-----END PGP MESSAGE----- quoted inside\r\n"
                                   "-----BEGIN PGP SIGNATURE-----\r\n\r\niQB\r\n-----END PGP SIGNATURE-----\r\n";
    const std::string key = "-----BEGIN PGP PUBLIC KEY BLOCK-----\r\n\r\nmQB\r\n-----END PGP PUBLIC KEY BLOCK-----\r\n";
    // With a single blank before BEGIN, the block starts at the blank but the prefix stays empty.
    // In a quoted reply, the quoted lines before BEGIN are not part of the block. With two blocks,
    // only the message is reported.
    const ScanCase cases[] = {
        {"no block", "Dear Bob,\r\nnothing here\r\n", false, "", "", false, false},
        {"begin without end", "-----BEGIN PGP MESSAGE-----\r\nabc\r\n", false, "", "", false, false},
        {"text around", "Hi\r\n" + kMessage + "Bye\r\n", true, kMessage, "", false, false},
        {"one blank before the marker", "Hi\r\n " + kMessage, true, " " + kMessage, "", false, false},
        {"\"> \" quoting", "> Hi\r\n" + Quoted("> ", kMessage), true, Quoted("> ", kMessage), "> ", false, false},
        {"\">\" quoting", Quoted(">", kMessage), true, Quoted(">", kMessage), ">", false, false},
        {"END PGP inside a signed block", signedText, true, signedText, "", true, false},
        {"key block", "keys:\r\n" + key, true, key, "", false, true},
        {"two blocks: the first counts", kMessage + key, true, kMessage, "", false, false},
        {"no line end at the end", "x\r\n-----BEGIN PGP MESSAGE-----\r\nabc\r\n-----END PGP MESSAGE-----", true,
         "-----BEGIN PGP MESSAGE-----\r\nabc\r\n-----END PGP MESSAGE-----", "", false, false},
    };
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(c.name);
        PgpBlock b = FindPgpBlock(c.text);
        // ASSERT ends the whole test at the first case whose found flag differs, since start and
        // end mean nothing then.
        ASSERT_EQ(b.found, c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(c.text.substr(b.start, b.end - b.start), c.block);
        EXPECT_EQ(b.quotePrefix, c.prefix);
        EXPECT_EQ(b.signedMessage, c.signedMessage);
        EXPECT_EQ(b.publicKey, c.publicKey);
    }
}

TEST(BlockScan, BlockFileLosesQuotesAndTheLeadingBlank)
{
    // Each prefix, "|| " included, is removed from every block line, and the quoted lines around
    // the block are dropped.
    for (const std::string prefix : {"> ", ">", "|| "}) {
        SCOPED_TRACE(prefix);
        std::string text = "> Hi\r\n" + Quoted(prefix, kMessage) + "> Bye\r\n";
        EXPECT_EQ(BlockFileText(text, FindPgpBlock(text)), kMessage);
    }
    std::string blank = "Hi\r\n " + kMessage;
    EXPECT_EQ(BlockFileText(blank, FindPgpBlock(blank)), kMessage);
    // A mailer trimmed "> " to ">" on the empty line after the header.
    std::string trimmed = Quoted("> ", kMessage);
    // Replaces the six characters of the empty quoted line after the header with five.
    // BlockFileText must still strip the shorter ">" there and give back kMessage exactly.
    trimmed.replace(trimmed.find("\r\n> \r\n"), 6, "\r\n>\r\n");
    EXPECT_EQ(BlockFileText(trimmed, FindPgpBlock(trimmed)), kMessage);
}

TEST(BlockScan, PlaintextReplacesTheBlockInPlace)
{
    std::string text = "Hi\r\n" + kMessage + "Bye\r\n";
    // Only text[start, end) is replaced. In a quoted reply, each plaintext line gets the block's
    // "> " prefix, the empty line included, and the text after the block stays unquoted.
    EXPECT_EQ(ReplaceBlock(text, FindPgpBlock(text), "secret\r\nletter\r\n"), "Hi\r\nsecret\r\nletter\r\nBye\r\n");
    std::string reply = "> Hi\r\n" + Quoted("> ", kMessage) + "my answer\r\n";
    EXPECT_EQ(ReplaceBlock(reply, FindPgpBlock(reply), "secret\r\n\r\nletter\r\n"),
              "> Hi\r\n> secret\r\n> \r\n> letter\r\nmy answer\r\n");
    // A bare LF becomes CR LF, and a CR LF is added after a last line that had none.
    EXPECT_EQ(Requote("a\nb", ">"), ">a\r\n>b\r\n");
}

// WrapLines edits the string in place and breaks with a bare "\n" where a blank was. "aaa bbb ccc
// ddd" at 8 columns breaks after "aaa bbb", whose 7 characters fit. A word longer than the width
// is cut at the width: 100 characters at 69 give 69 and 31.
TEST(WrapLines, BreaksAtBlanksAndLosesNothing)
{
    struct Case {
        const char *name;
        std::string in;
        int cols;
        std::string out;
    } cases[] = {
        {"short lines stay", "one two\r\nthree\r\n", 69, "one two\r\nthree\r\n"},
        {"break at the last blank", "aaa bbb ccc ddd", 8, "aaa bbb\nccc ddd"},
        {"every line after CR LF gets the full width", "x\r\naaa bbb ccc", 7, "x\r\naaa bbb\nccc"},
        {"100-character word", std::string(100, 'w'), 69,
         std::string(69, 'w') + "\n" + std::string(31, 'w')},
        {"word after text", "ab " + std::string(10, 'w'), 5, "ab\nwwwww\nwwwww"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        WrapLines(c.in, c.cols);
        EXPECT_EQ(c.in, c.out);
    }
    // Sixty words of the form "wordN " give a paragraph much longer than one line. Turning each
    // inserted "\n" back into a blank must restore it exactly, so the breaks only ever replace
    // blanks here.
    std::string paragraph;
    for (int i = 0; i < 60; ++i)
        paragraph += "word" + std::to_string(i) + " ";
    std::string wrapped = paragraph;
    WrapLines(wrapped, 69);
    size_t at = 0, longest = 0;
    for (size_t stop; (stop = wrapped.find('\n', at)) != std::string::npos; at = stop + 1)
        longest = std::max(longest, stop - at);
    EXPECT_LE(longest, 69u);
    std::string back = wrapped;
    for (char &c : back)
        if (c == '\n')
            c = ' ';
    EXPECT_EQ(back, paragraph);
    // Text that is no number falls back to 69 columns.
    EXPECT_EQ(WrapColumns("69"), 69);
    EXPECT_EQ(WrapColumns("junk"), 69);
}

// SigningOptions appends "s" when asked and " -u" with the key ID that ends the signer entry, so
// "-weat" becomes "-weats -u0xDDDDDDDD". With an empty signer it adds only "s". The argument
// builders join their pieces with one blank each and keep any blanks the options already carry,
// which is why "-ka " gives two blanks. GetKeyArguments ends in a blank.
TEST(ArgumentTexts, AsPgpGetsThem)
{
    const std::string recipients = "alice bob carol";
    std::string sign = "-weat" + SigningOptions(true, "Carol <c@x> 0xDDDDDDDD");
    EXPECT_EQ(EncryptArguments(sign, "~SCR1A2B.TMP", recipients), "-weats -u0xDDDDDDDD ~SCR1A2B.TMP alice bob carol");
    EXPECT_EQ(EncryptArguments("-weat", "~SCR1A2B.TMP", recipients), "-weat ~SCR1A2B.TMP alice bob carol");
    EXPECT_EQ(EncryptArguments(sign + " -m +comment=\"FOR YOUR EYES ONLY\"", "~SCR1A2B.TMP", recipients),
              "-weats -u0xDDDDDDDD -m +comment=\"FOR YOUR EYES ONLY\" ~SCR1A2B.TMP alice bob carol");
    EXPECT_EQ(SigningOptions(false, "key 0xDDDDDDDD"), " -u0xDDDDDDDD");
    EXPECT_EQ(SigningOptions(true, ""), "s");
    EXPECT_EQ(DecryptArguments("", "~SCR1.TMP"), " ~SCR1.TMP");
    EXPECT_EQ(DecryptArguments("-ka ", "~SCR1.TMP"), "-ka  ~SCR1.TMP");
    EXPECT_EQ(SignArguments("-sta  -u0xDDDDDDDD", "C:\\TEMP\\~SCR1A2B.TMP"), "-sta  -u0xDDDDDDDD C:\\TEMP\\~SCR1A2B.TMP");
    EXPECT_EQ(GetKeyArguments("0xDDDDDDDD ", "C:\\TEMP\\~SCR1.TMP"), "-kxa 0xDDDDDDDD  C:\\TEMP\\~SCR1.TMP ");
}

}  // namespace
