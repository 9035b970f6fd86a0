// The key rings' text work: where the rings are, whether a cache still holds, and
// how PGP's listings become one line per key. No Win32 call here, so that all of
// it is tested natively on real listings.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum RingKind { PublicRing, SecretRing };

// The drive and directory of a path to a file ("C:\BIN\PGP.EXE" gives "C:\BIN\").
std::string DirectoryOfPath(const std::string &path);

// PGPPATH when set and not empty, with a backslash made sure of; otherwise the
// directory of the PGP program.
std::string PgpDirectoryFrom(const std::string &pgppathValue, const std::string &execPath);

// The ring named by a configuration file's "pubring"/"secring" line (keyword in
// any letter case), as written; empty when no line names one.
std::string RingFromConfigText(const std::string &configText, RingKind kind);

struct KeyRingLocation {
    std::string directory;   // the PGP directory
    std::string ring;        // the ring's path
};
// config.txt before pgp.ini in the PGP directory; readFile gives a file's text, or
// false when it does not exist or cannot be read.
using ReadTextFile = std::function<bool(const std::string &path, std::string &text)>;
KeyRingLocation LocateKeyRingFrom(const std::string &pgppathValue, const std::string &execPath, RingKind kind,
                                  const ReadTextFile &readFile);

// What a file-status query says about one file.
struct FileFacts {
    bool exists = false;
    int64_t modified = 0;   // seconds since 1970
    int64_t size = 0;
};
// The Ringinfo pair remembered for a ring.
struct RingStamp {
    int32_t time = 0;
    int32_t size = 0;
};
// The stamp a ring leaves in Ringinfo: a missing ring leaves 0 and 0.
RingStamp StampOfRing(const FileFacts &ring);
// recip.tab holds when it is newer than the ring, over 40 bytes, and the ring is
// as it was at the last rebuild; SECRING.TAB needs only 40 bytes.
bool CacheIsValid(const FileFacts &ring, const FileFacts &cache, const RingStamp &stored, RingKind kind);

// The listing's lines the way the program reads them: pieces of a line longer
// than the room are dropped instead of being read as lines of their own, since a
// user ID's tail could then pass for a key line. Line ends (LF, CR LF) go.
std::vector<std::string> ListingLines(const std::string &text, size_t room);
constexpr size_t PublicLineRoom = 252;   // of a line of PGP's public listing
constexpr size_t SecretLineRoom = 77;    // of a line of PGP's secret listing

// "pub" lines of a -kv listing as "user ID<TAB>key ID", in listing order. A TAB
// inside a user ID becomes a blank, so the entry's only TAB stays the one before
// the key ID.
std::vector<std::string> PublicEntriesFromListing(const std::string &listing);
// "sec" lines of a listing of the secret ring as "user ID 0xkeyID".
std::vector<std::string> SecretEntriesFromListing(const std::string &listing);
// A cache file's text: one entry a line, CR LF ends.
std::string CacheText(const std::vector<std::string> &entries);
// The lines of a cache file as the key lists load them.
std::vector<std::string> CacheEntries(const std::string &text, size_t room);
constexpr size_t PublicEntryRoom = 252;
constexpr size_t SecretEntryRoom = 117;

// The key ID of a public entry: the text after its TAB, up to a TAB, CR or LF.
std::string KeyIdOfEntry(const std::string &entry);

// The arguments of the public listing: redirected into the listing file, or bare
// for the windowed PGP, which leaves its output in pgpout.
bool ListsThroughOutputFile(const std::string &execPath);
std::string PublicListingArguments(const std::string &execPath, const std::string &listingPath);

// The signature-key list's choice: the first entry that begins with DefKey
// (letter case ignored), else the only entry, else none (-1).
int SignatureKeyToSelect(const std::vector<std::string> &entries, const std::string &defKey);
