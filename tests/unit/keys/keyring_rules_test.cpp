/*
 * Tests how key listings printed by PGP become list entries, how those entries are cached and
 * checked against the ring, where the ring files are found, how the public listing is requested,
 * and which signing key is preselected. Fixture reads the listing files from the KEYS_FIXTURES
 * folder. The other tests work on strings, on a map standing in for files and on file facts passed
 * in. Public entries are a user ID, a tab and a key ID; secret entries are the user ID followed by
 * " 0x" and the key ID.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "keys/keyring_rules.h"

namespace {

// Reads the whole file in binary mode, so CR LF endings reach the parser unchanged. A failed open
// is recorded as a test failure and yields empty text.
std::string Fixture(const char *name)
{
#ifdef _WIN32
    std::string path = std::string("Z:") + KEYS_FIXTURES + name;   // the host's root under Wine
#else
    std::string path = std::string(KEYS_FIXTURES) + name;
#endif
    FILE *file = fopen(path.c_str(), "rb");
    EXPECT_NE(nullptr, file) << path;
    std::string text;
    if (!file)
        return text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    fclose(file);
    return text;
}

// Carol's user ID as the fixture makes it, and what the read limits leave of it.
std::string CarolUserId()
{
    // Only prefixes of this text are compared: 222 characters (252 - 30) in the public entry and
    // 47 (77 - 30) in the secret one.
    return "Carol Long " + std::string(36, 'c') + "sec   512/DEADBEEF 2000/01/01 Ghost S " + std::string(137, 'l') +
           "pub   512/FEEDFACE 2000/01/01 G";
}

}  // namespace

TEST(KeyListings, PublicEntriesTakeEachKeyOnceUnderItsFirstUserId)
{
    std::string carol = CarolUserId().substr(0, 252 - 30);
    // The expected entries follow the order of the listing, with one entry for each key.
    std::vector<std::string> expected = {
        "dave@example.net\tA8FB1FC3",
        carol + "\t88BEF5B5",
        "Bob \"Tab\" Quote <bob@example.org>\tBD38E287",
        "Alice Example <alice@example.org>\tBD34B481",
    };
    // The same keys whether PGP ended its lines in LF or CR LF.
    for (const char *name : {"public_listing.txt", "public_listing_crlf.txt"}) {
        std::vector<std::string> entries = PublicEntriesFromListing(Fixture(name));
        EXPECT_EQ(expected, entries) << name;
        // No entry may be longer than PublicEntryRoom.
        for (const std::string &entry : entries)
            EXPECT_LE(entry.size(), PublicEntryRoom);
    }
}

TEST(KeyListings, SecretEntriesEndInTheKeyIdAndStopAtTheReadLimit)
{
    std::vector<std::string> entries = SecretEntriesFromListing(Fixture("secret_listing.txt"));
    // A tab inside a secret user ID stays as it is.
    std::vector<std::string> expected = {
        "dave@example.net 0xA8FB1FC3",
        CarolUserId().substr(0, 77 - 30) + " 0x88BEF5B5",
        "Bob\t\"Tab\" Quote <bob@example.org> 0xBD38E287",
        "Alice Example <alice@example.org> 0xBD34B481",
    };
    EXPECT_EQ(expected, entries);
    // Every secret entry ends in "0x" plus eight digits, so the "0x" sits ten characters from the
    // end.
    for (const std::string &entry : entries)
        EXPECT_EQ("0x", entry.substr(entry.size() - 10, 2));
}

TEST(KeyListings, LinesThatAreNotKeyLinesYieldNothing)
{
    // Empty text, headers and count lines give no entries. Secret lines must begin with lower-case
    // "sec" and carry a key.
    EXPECT_TRUE(PublicEntriesFromListing("").empty());
    EXPECT_TRUE(PublicEntriesFromListing("\nKey ring: 'x'\nType Bits/KeyID    Date       User ID\n"
                                         "0 matching keys found.\n")
                    .empty());
    EXPECT_TRUE(SecretEntriesFromListing("Sec   512/11223344 2000/01/01 Upper case\nsec\n").empty());
    // A disabled key keeps its place; a key line ending at its date has an empty user ID.
    EXPECT_EQ((std::vector<std::string>{"Off <o@x>\t0A0B0C0D", "\t11111111"}),
              PublicEntriesFromListing("pub- 1024/0A0B0C0D 1995/01/01 Off <o@x>\npub  1024/11111111 1995/01/01\n"));
}

TEST(KeyCaches, EntriesSurviveTheCacheFileAndGiveTheirKeyIds)
{
    std::vector<std::string> entries = PublicEntriesFromListing(Fixture("public_listing.txt"));
    std::string text = CacheText(entries);
    // CacheText and CacheEntries round-trip the parsed entries, and empty cache text gives none.
    EXPECT_EQ(entries, CacheEntries(text, PublicEntryRoom));
    EXPECT_TRUE(CacheEntries("", PublicEntryRoom).empty());
    struct Case {
        const char *entry, *keyId;
    } cases[] = {
        {"Alice <a@x>\t1A2B3C4D", "1A2B3C4D"},
        {"Alice <a@x>\t1A2B3C4D\r", "1A2B3C4D"},
        {"no tab", ""},
    };
    // The key ID is the text after the tab, without a trailing CR. An entry without a tab gives an
    // empty ID.
    for (const Case &c : cases)
        EXPECT_EQ(c.keyId, KeyIdOfEntry(c.entry)) << c.entry;
}

TEST(KeyRingLocation, ConfigFilesAndDirectories)
{
    struct Case {
        const char *pgppath, *exec;
        std::map<std::string, std::string> files;
        RingKind kind;
        const char *directory, *ring;
    } cases[] = {
        {"", "C:\\BIN\\PGP.EXE", {}, PublicRing, "C:\\BIN\\", "C:\\BIN\\PUBRING.PGP"},
        {"C:\\PGP", "C:\\BIN\\PGP.EXE", {}, SecretRing, "C:\\PGP\\", "C:\\PGP\\SECRING.PGP"},
        {"C:\\PGP\\", "C:\\BIN\\PGP.EXE", {}, SecretRing, "C:\\PGP\\", "C:\\PGP\\SECRING.PGP"},
        // Keyword in any letter case, value after "=", taken as written.
        {"C:\\PGP", "", {{"C:\\PGP\\config.txt", "# mine\nArmor=on\nPubRing = D:\\KEYS\\MY.PGP\n"}}, PublicRing,
         "C:\\PGP\\", "D:\\KEYS\\MY.PGP"},
        {"C:\\PGP", "", {{"C:\\PGP\\config.txt", "SECRING=\"sec two.pgp\"\r\n"}}, SecretRing, "C:\\PGP\\",
         "sec two.pgp"},
        // A tab or a comment sign in front hides the line; the first match wins.
        {"C:\\PGP", "", {{"C:\\PGP\\config.txt", "\tpubring=a.pgp\n#pubring=b.pgp\npubring c.pgp\npubring=d.pgp\n"}},
         PublicRing, "C:\\PGP\\", "c.pgp"},
        // config.txt wins over pgp.ini even when it names no ring.
        {"C:\\PGP", "", {{"C:\\PGP\\config.txt", "armor=on\n"}, {"C:\\PGP\\pgp.ini", "pubring=ini.pgp\n"}},
         PublicRing, "C:\\PGP\\", "C:\\PGP\\pubring.pgp"},
        {"C:\\PGP", "", {{"C:\\PGP\\pgp.ini", "pubring=ini.pgp\n"}}, PublicRing, "C:\\PGP\\", "ini.pgp"},
        {"C:\\PGP", "", {{"C:\\PGP\\pgp.ini", "pubring=ini.pgp\n"}}, SecretRing, "C:\\PGP\\",
         "C:\\PGP\\secring.pgp"},
    };
    for (const Case &c : cases) {
        // Stands in for reading a file: paths missing from the case's map count as absent files.
        auto read = [&c](const std::string &path, std::string &text) {
            auto found = c.files.find(path);
            if (found == c.files.end())
                return false;
            text = found->second;
            return true;
        };
        KeyRingLocation where = LocateKeyRingFrom(c.pgppath, c.exec, c.kind, read);
        EXPECT_EQ(c.directory, where.directory) << c.pgppath << " " << c.ring;
        EXPECT_EQ(c.ring, where.ring) << c.pgppath;
    }
}

TEST(KeyCaches, ValidityTable)
{
    // A file fact here gives existence, then time, then size, and the stored stamp gives time and
    // size.
    const FileFacts ring{true, 1000, 500};
    const RingStamp stamp{1000, 500};
    struct Case {
        const char *what;
        FileFacts ring, cache;
        RingStamp stored;
        RingKind kind;
        bool valid;
    } cases[] = {
        {"public as rebuilt", ring, {true, 1000, 41}, stamp, PublicRing, true},
        {"public of 40 bytes is rebuilt", ring, {true, 1000, 40}, stamp, PublicRing, false},
        {"secret of 40 bytes is used", ring, {true, 1000, 40}, stamp, SecretRing, true},
        {"secret of 39 bytes", ring, {true, 1000, 39}, stamp, SecretRing, false},
        {"ring touched", {true, 1001, 500}, {true, 1001, 900}, stamp, PublicRing, false},
        {"ring changed size", {true, 1000, 501}, {true, 1000, 900}, stamp, PublicRing, false},
        {"cache older than the ring", ring, {true, 999, 900}, stamp, PublicRing, false},
        {"no cache", ring, {false, 0, 0}, stamp, SecretRing, false},
        {"no ring", {false, 0, 0}, {true, 1000, 900}, RingStamp{0, 0}, PublicRing, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.valid, CacheIsValid(c.ring, c.cache, c.stored, c.kind)) << c.what;
    // A missing ring gives a stamp time of 0.
    EXPECT_EQ(0, StampOfRing(FileFacts{}).time);
    EXPECT_EQ(500, StampOfRing(ring).size);
}

TEST(KeyListings, HowThePublicListingIsAsked)
{
    // A plain path gets " -kv" followed by a redirect to the file named second.
    EXPECT_EQ(" -kv > C:\\TEMP\\keylist.tab", PublicListingArguments("C:\\BIN\\PGP.EXE", "C:\\TEMP\\keylist.tab"));
    EXPECT_EQ(" -kv", PublicListingArguments("C:\\MAVEQW\\PGP.EXE", "C:\\TEMP\\keylist.tab"));
    // Only the windowed build leaves its listing in pgpout; the runner runs other
    // "MAVE" paths through the batch, so the listing is redirected for them too.
    EXPECT_EQ(" -kv > k", PublicListingArguments("C:\\MAVE\\PGP.EXE", "k"));
}

TEST(SignatureKeyChoice, RememberedKeyElseTheOnlyOne)
{
    std::vector<std::string> two = {"Alice <a@x> 0x11111111", "Bob <b@x> 0x22222222"};
    std::vector<std::string> one = {"Bob <b@x> 0x22222222"};
    // A remembered text is matched as a prefix regardless of letter case. With nothing remembered,
    // a lone key is chosen, but among two none is.
    EXPECT_EQ(1, SignatureKeyToSelect(two, "bob <B@X> 0x22222222"));
    EXPECT_EQ(0, SignatureKeyToSelect(two, "Alice"));
    EXPECT_EQ(-1, SignatureKeyToSelect(two, ""));
    EXPECT_EQ(0, SignatureKeyToSelect(one, ""));
    // When a remembered text matches nothing, nothing is chosen, even if only one key is present.
    EXPECT_EQ(-1, SignatureKeyToSelect(one, "Carol"));
}
