/*
 * Turns PGP's configuration text, its key listings and file status into ring paths, cache checks
 * and one-line key entries, with no system call of its own. File reads come in through a
 * ReadTextFile callback and file status through FileFacts. LocateKeyRingFrom takes the directory
 * from PgpDirectoryFrom and the ring from RingFromConfigText. Listing text passes through
 * ListingLines into PublicEntriesFromListing or SecretEntriesFromListing, and CacheText and
 * CacheEntries write and read those entries. CacheIsValid compares the stamp from StampOfRing with
 * the stored one.
 */
#include "keys/keyring_rules.h"

#include <cctype>
#include <cstring>

std::string DirectoryOfPath(const std::string &path)
{
    // The last slash or backslash ends the directory and is kept, so "C:\BIN\PGP.EXE" gives
    // "C:\BIN\".
    size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos)
        return path.substr(0, slash + 1);
    // With no separator, "C:PGP.EXE" gives just "C:", and a bare name such as "PGP.EXE" gives an
    // empty string.
    if (path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2);
    return std::string();
}

std::string PgpDirectoryFrom(const std::string &pgppathValue, const std::string &execPath)
{
    if (pgppathValue.empty())
        return DirectoryOfPath(execPath);
    // Only a backslash counts as an ending, so "C:\PGP/" becomes "C:\PGP/\".
    if (pgppathValue.back() == '\\')
        return pgppathValue;
    return pgppathValue + "\\";
}

static bool SameLetters(const std::string &a, const char *b)
{
    // Whole-string match ignoring case: "PubRing" matches "pubring", but "pubrings" does not.
    size_t n = strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i]))
            return false;
    return true;
}

// Tokens as strtok finds them with the separators double quote, blank, newline and
// "="; a value that opens with a quote runs to the closing quote, so a quoted
// path with blanks in it stays whole.
static std::vector<std::string> ConfigTokens(const std::string &line)
{
    static const char separators[] = "\" \n=";
    std::vector<std::string> tokens;
    size_t at = 0;
    while (at < line.size()) {
        size_t start = line.find_first_not_of(separators, at);
        if (start == std::string::npos)
            break;
        // A quote just before the token marks a quoted value: pubring = "C:\My Keys\pubring.pgp"
        // gives "pubring" and "C:\My Keys\pubring.pgp". Without a closing quote the value stops at
        // its first blank.
        if (start > 0 && line[start - 1] == '"') {
            size_t close = line.find('"', start);
            if (close != std::string::npos) {
                tokens.push_back(line.substr(start, close - start));
                at = close + 1;
                continue;
            }
        }
        size_t end = line.find_first_of(separators, start);
        if (end == std::string::npos)
            end = line.size();
        tokens.push_back(line.substr(start, end - start));
        at = end;
    }
    return tokens;
}

std::string RingFromConfigText(const std::string &configText, RingKind kind)
{
    const char *keyword = kind == PublicRing ? "pubring" : "secring";
    size_t at = 0;
    while (at < configText.size()) {
        size_t end = configText.find('\n', at);
        if (end == std::string::npos)
            end = configText.size();
        std::string line = configText.substr(at, end - at);
        // Moving past the newline ends the loop after a last line that has none.
        at = end + 1;
        // Read in text mode, as the C library on the program's platform does.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> tokens = ConfigTokens(line);
        // The first line naming the keyword with a value wins. A keyword line with no value is
        // passed over. The value is returned as written, so a relative name stays relative.
        if (tokens.size() >= 2 && SameLetters(tokens[0], keyword))
            return tokens[1];
    }
    return std::string();
}

KeyRingLocation LocateKeyRingFrom(const std::string &pgppathValue, const std::string &execPath, RingKind kind,
                                  const ReadTextFile &readFile)
{
    KeyRingLocation where;
    where.directory = PgpDirectoryFrom(pgppathValue, execPath);
    std::string text;
    // pgp.ini is read only when config.txt cannot be.
    bool found = readFile(where.directory + "config.txt", text);
    if (!found)
        found = readFile(where.directory + "pgp.ini", text);
    if (!found) {
        where.ring = where.directory + (kind == PublicRing ? "PUBRING.PGP" : "SECRING.PGP");
        return where;
    }
    where.ring = RingFromConfigText(text, kind);
    if (where.ring.empty())
        where.ring = where.directory + (kind == PublicRing ? "pubring.pgp" : "secring.pgp");
    return where;
}

RingStamp StampOfRing(const FileFacts &ring)
{
    RingStamp stamp;
    if (ring.exists) {
        // Both values are narrowed to int32_t so that they compare with the pair kept in Ringinfo.
        stamp.time = (int32_t)ring.modified;
        stamp.size = (int32_t)ring.size;
    }
    return stamp;
}

bool CacheIsValid(const FileFacts &ring, const FileFacts &cache, const RingStamp &stored, RingKind kind)
{
    if (!ring.exists || !cache.exists)
        return false;
    // A cache older than its ring is stale.
    if (cache.modified < ring.modified)
        return false;
    // A public cache needs 41 bytes or more, a secret one 40 or more.
    if (kind == PublicRing ? cache.size <= 40 : cache.size < 40)
        return false;
    RingStamp now = StampOfRing(ring);
    // Besides that, the ring must show exactly the time and size stored at the last rebuild.
    return stored.time == now.time && stored.size == now.size;
}

std::vector<std::string> ListingLines(const std::string &text, size_t room)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first `room` characters are kept: with room 77, a 100-character line keeps 77
        // and its tail is dropped.
        if (line.size() > room)
            line.resize(room);
        lines.push_back(line);
    }
    return lines;
}

// Splits at runs of blanks as strtok does; `rest` is where the text after the
// last token taken begins (just past its ending blank).
static std::string NextToken(const std::string &line, size_t &at, const char *separators)
{
    size_t start = line.find_first_not_of(separators, at);
    if (start == std::string::npos) {
        at = line.size();
        return std::string();
    }
    size_t end = line.find_first_of(separators, start);
    if (end == std::string::npos) {
        at = line.size();
        return line.substr(start);
    }
    // `at` moves one past the blank that ended the token, so after the date it points at the user
    // ID when one blank follows.
    at = end + 1;
    return line.substr(start, end - start);
}

static std::string UpToLineEnd(const std::string &text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

std::vector<std::string> PublicEntriesFromListing(const std::string &listing)
{
    std::vector<std::string> entries;
    for (const std::string &line : ListingLines(listing, PublicLineRoom)) {
        // For example, "pub  1024/ABCD1234 1994/05/01 Some User" gives the key ID "ABCD1234" and
        // the user ID "Some User".
        if (line.compare(0, 3, "pub") != 0)
            continue;
        size_t at = 0;
        NextToken(line, at, " ");                        // "pub"
        std::string sizeAndId = NextToken(line, at, " ");
        NextToken(line, at, " ");                        // the date
        size_t slash = sizeAndId.find('/');
        // Lines whose second token has no slash give no entry.
        if (slash == std::string::npos)
            continue;
        std::string keyId = sizeAndId.substr(slash + 1);
        std::string userId = UpToLineEnd(line.substr(at));
        for (char &c : userId)
            if (c == '\t')
                c = ' ';
        entries.push_back(userId + "\t" + keyId);
    }
    return entries;
}

std::vector<std::string> SecretEntriesFromListing(const std::string &listing)
{
    std::vector<std::string> entries;
    for (const std::string &line : ListingLines(listing, SecretLineRoom)) {
        size_t at = 0;
        // The first token must be exactly "sec".
        if (NextToken(line, at, " ") != "sec")
            continue;
        // "/" is a separator here, so "512/1234ABCD" yields the size and then the ID. The date
        // token splits on blanks only and keeps its slashes.
        NextToken(line, at, "/ ");                       // the key size
        std::string keyId = NextToken(line, at, "/ ");
        std::string date = NextToken(line, at, " ");
        // A line cut short before its ID or date gives no entry.
        if (keyId.empty() || date.empty())
            continue;
        std::string userId = UpToLineEnd(line.substr(at));
        // "sec  512/1234ABCD 1994/01/02 Name" becomes "Name 0x1234ABCD".
        entries.push_back(userId + " 0x" + keyId);
    }
    return entries;
}

std::string CacheText(const std::vector<std::string> &entries)
{
    std::string text;
    // The last entry also gets CR LF; no entries give empty text.
    for (const std::string &entry : entries)
        text += entry + "\r\n";
    return text;
}

std::vector<std::string> CacheEntries(const std::string &text, size_t room)
{
    std::vector<std::string> entries = ListingLines(text, room);
    // A final line end leaves nothing behind it; an empty cache lists no key.
    while (!entries.empty() && entries.back().empty())
        entries.pop_back();
    return entries;
}

std::string KeyIdOfEntry(const std::string &entry)
{
    // The last TAB is used; an entry with none, such as a secret entry, gives an empty ID.
    size_t tab = entry.rfind('\t');
    if (tab == std::string::npos)
        return std::string();
    std::string rest = entry.substr(tab + 1);
    return rest.substr(0, rest.find_first_of("\t\r\n"));
}

bool ListsThroughOutputFile(const std::string &execPath)
{
    // The same test as the runner's, so that the listing is read from where the
    // runner's variant really leaves it.
    return execPath.find("MAVEQW") != std::string::npos;
}

std::string PublicListingArguments(const std::string &execPath, const std::string &listingPath)
{
    // The bare form runs for any path containing "MAVEQW" (case counts); any other path sends its
    // output to listingPath.
    if (ListsThroughOutputFile(execPath))
        return " -kv";
    return " -kv > " + listingPath;
}

static bool BeginsWithIgnoringCase(const std::string &text, const std::string &prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); i++)
        if (tolower((unsigned char)text[i]) != tolower((unsigned char)prefix[i]))
            return false;
    return true;
}

int SignatureKeyToSelect(const std::vector<std::string> &entries, const std::string &defKey)
{
    // With a DefKey given, no match means -1 even when only one entry exists.
    if (!defKey.empty()) {
        for (size_t i = 0; i < entries.size(); i++)
            if (BeginsWithIgnoringCase(entries[i], defKey))
                return (int)i;
        return -1;
    }
    // With no DefKey, an entry is chosen only when it is the sole one.
    return entries.size() == 1 ? 0 : -1;
}
