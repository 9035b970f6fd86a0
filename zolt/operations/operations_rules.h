// The text operations' pure text work: the options and argument texts, the scan
// for a PGP block, the line wrapping before signing. No Win32 call here.
#pragma once
#include <string>
#include <vector>

// What OK in the signing dialog adds to the options: "s" when a passphrase was
// given, and " -u" with DefKey's last ten characters (0x and the key ID) when a
// key is chosen.
std::string SigningOptions(bool passphraseGiven, const std::string &defKey);

// "%s %s%s %s": options, the plaintext file's name and extension, recipients.
std::string EncryptArguments(const std::string &options, const std::string &fileName,
                             const std::string &recipients);
// "%s %s%s": options ("-ka " for a key block, else empty) and the block file's
// name and extension.
std::string DecryptArguments(const std::string &options, const std::string &fileName);
// "%s %s": options and the text file's full path.
std::string SignArguments(const std::string &options, const std::string &path);
// "-kxa %s %s ": the chosen key and the key file's full path.
std::string GetKeyArguments(const std::string &key, const std::string &path);

// The first PGP block of a text. Positions are byte offsets into the text; the
// end is the start of the line after the end line (or the text's end).
struct PgpBlock {
    bool found = false;
    size_t start = 0, end = 0;
    bool signedMessage = false;
    bool publicKey = false;
    std::string quotePrefix;      // what stands before the begin marker (reply mode)
};
constexpr size_t QuotePrefixRoom = 19;
PgpBlock FindPgpBlock(const std::string &text);

// What PGP reads: the block without its quote prefix on every line, a blank in
// front of the begin line dropped, each line ended by LF.
std::string BlockFileText(const std::string &text, const PgpBlock &block);

// The plaintext with the quote prefix in front of every line, CR LF ends.
std::string Requote(const std::string &plaintext, const std::string &prefix);

// The text with the block replaced by the plaintext (requoted in reply mode):
// what stands before and after the block stays.
std::string ReplaceBlock(const std::string &text, const PgpBlock &block, const std::string &plaintext);

// Long lines broken at the last blank before the column limit. A line with no
// blank to break at gets a break inserted, so no character is lost. CR and LF
// both start a new line; the breaks made are single LFs.
void WrapLines(std::string &text, int columns);
// Cols as a number; nonsense gives 69.
int WrapColumns(const std::string &cols);
