/*
 * Builds the argument texts for PGP runs, finds the first armored PGP block in a text, turns that
 * block into the text PGP reads, puts plaintext back in its place and breaks long lines before
 * signing. FindPgpBlock yields the offsets and quote prefix that BlockFileText and ReplaceBlock
 * then use, so a block must come from a scan of the same text it is applied to. All work is on
 * std::string values.
 */
#include "operations/operations_rules.h"

// With no passphrase the result begins with the blank before -u; an empty DefKey adds nothing, so
// no passphrase and no key give an empty string. A 14-character DefKey keeps its characters 4 to
// 13.
std::string SigningOptions(bool passphraseGiven, const std::string &defKey)
{
    std::string options = passphraseGiven ? "s" : "";
    if (!defKey.empty())
        options += " -u" + (defKey.size() > 10 ? defKey.substr(defKey.size() - 10) : defKey);
    return options;
}

#include <cstdlib>

// Parts are joined by single blanks even when empty, so empty options make the text start with a
// blank.
std::string EncryptArguments(const std::string &options, const std::string &fileName,
                             const std::string &recipients)
{
    return options + " " + fileName + " " + recipients;
}

std::string DecryptArguments(const std::string &options, const std::string &fileName)
{
    return options + " " + fileName;
}

std::string SignArguments(const std::string &options, const std::string &path)
{
    return options + " " + path;
}

// The blank after the path is part of the returned text.
std::string GetKeyArguments(const std::string &key, const std::string &path)
{
    return "-kxa " + key + " " + path + " ";
}

namespace {

const char kBegin[] = "-----BEGIN PGP";
const char kSigned[] = "-----BEGIN PGP SIGNED";
const char kPublic[] = "-----BEGIN PGP PUBLI";

// The at <= size test keeps std::string::compare from throwing out_of_range; a what longer than
// the rest of the text compares unequal.
bool BeginsWith(const std::string &text, size_t at, const char *what)
{
    return at <= text.size() && text.compare(at, std::char_traits<char>::length(what), what) == 0;
}

struct Line {
    size_t start, length, next;   // next: where the following line begins
};

// Lone CR, lone LF and CR LF each end one line, CR LF counting as a single break. A break at the
// very end adds no empty last line, and an empty text gives no lines.
std::vector<Line> SplitLines(const std::string &text)
{
    std::vector<Line> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t stop = text.find_first_of("\r\n", at);
        if (stop == std::string::npos) {
            lines.push_back({at, text.size() - at, text.size()});
            break;
        }
        size_t next = stop + 1;
        if (text[stop] == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        lines.push_back({at, stop - at, next});
        at = next;
    }
    return lines;
}

} // namespace

// The first line with the begin marker at column 0, or after a prefix of at most QuotePrefixRoom
// characters, opens the block; a marker further right is passed over. When no end line follows,
// the result is reset to its defaults, so found false also means zero offsets and an empty prefix.
PgpBlock FindPgpBlock(const std::string &text)
{
    PgpBlock block;
    bool startKnown = false, endKnown = false;
    for (const Line &l : SplitLines(text)) {
        std::string line = text.substr(l.start, l.length);
        // A mailer's blank in front of an armor line is not part of it.
        if (BeginsWith(line, 0, " -----"))
            line.erase(0, 1);
        if (!startKnown) {
            size_t marker = line.find(kBegin);
            if (marker == 0) {
                startKnown = true;
                // start is the unedited line's offset, so a dropped leading blank stays inside the
                // block.
                block.start = l.start;
            } else if (marker != std::string::npos && marker <= QuotePrefixRoom) {
                startKnown = true;
                block.start = l.start;
                block.quotePrefix = line.substr(0, marker);
            }
            if (startKnown) {
                size_t body = block.quotePrefix.size();
                block.signedMessage = BeginsWith(line, body, kSigned);
                block.publicKey = BeginsWith(line, body, kPublic);
            }
        }
        if (startKnown && !endKnown) {
            // A signed message closes only at its signature's end line; any other block closes at
            // the first line containing END PGP.
            const char *endMarker = block.signedMessage ? "END PGP SIGNATURE" : "END PGP";
            if (line.find(endMarker) != std::string::npos) {
                endKnown = true;
                // next includes the end line's break, so the block covers it.
                block.end = l.next;
                break;
            }
        }
    }
    block.found = startKnown && endKnown;
    if (!block.found)
        block = PgpBlock();
    return block;
}

// Cuts exactly prefix-length characters from the front of every line, whatever they are, and ends
// each line with CR LF; a break at the block's end adds no empty line.
std::string BlockFileText(const std::string &text, const PgpBlock &block)
{
    std::string out;
    std::string body = text.substr(block.start, block.end - block.start);
    if (BeginsWith(body, 0, " -----"))
        body.erase(0, 1);
    size_t room = block.quotePrefix.size();
    size_t at = 0;
    while (at < body.size()) {
        size_t stop = body.find('\n', at);
        size_t end = stop == std::string::npos ? body.size() : stop;
        std::string piece = body.substr(at, end - at);
        if (!piece.empty() && piece.back() == '\r')
            piece.pop_back();
        // A quoted empty line often lost its trailing blank to the mailer.
        if (piece.size() > room)
            out += piece.substr(room);
        out += "\r\n";
        if (stop == std::string::npos)
            break;
        at = stop + 1;
    }
    return out;
}

std::string Requote(const std::string &plaintext, const std::string &prefix)
{
    std::string out;
    for (const Line &l : SplitLines(plaintext))
        out += prefix + plaintext.substr(l.start, l.length) + "\r\n";
    return out;
}

// The not-found default block has start and end 0, which puts the plaintext in front of the whole
// text.
std::string ReplaceBlock(const std::string &text, const PgpBlock &block, const std::string &plaintext)
{
    std::string middle = block.quotePrefix.empty() ? plaintext : Requote(plaintext, block.quotePrefix);
    return text.substr(0, block.start) + middle + text.substr(block.end);
}

// Counts characters since the last CR or LF; at the first one past the limit it turns the nearest
// blank to its left into LF and recounts from after it. With 5 columns, "abc defgh" overflows at
// 'e' (column 6), the blank at index 3 becomes LF, and "defgh" fits.
void WrapLines(std::string &text, int columns)
{
    if (columns < 1)
        return;
    int column = 0;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            column = 0;
            ++i;
            continue;
        }
        if (++column <= columns) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j > 0 && text[j] != ' ' && text[j] != '\n' && text[j] != '\r')
            --j;
        if (text[j] == ' ') {
            text[j] = '\n';
            i = j + 1;
        } else {
            // No blank in this line: break before the character rather than over it.
            text.insert(i, 1, '\n');
            // i is back on the character that overflowed, now after the new LF, and it is counted
            // afresh as column 1.
            ++i;
        }
        column = 0;
    }
}

// atoi reads leading digits, so "12abc" gives 12; empty text, letters, 0 or negatives give 69.
int WrapColumns(const std::string &cols)
{
    int n = atoi(cols.c_str());
    return n > 0 ? n : 69;
}
