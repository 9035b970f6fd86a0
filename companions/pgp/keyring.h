// Key rings: a ring is a run of key blocks, each a key packet followed by its
// trust, user-ID and signature packets, kept byte for byte as read.
#pragma once
#include <string>
#include <vector>

#include "packets.h"

namespace pgp {

struct RingPacket {
    int tag = 0;
    Bytes raw;        // header and body
    size_t header = 0;
    const uint8_t* Body() const { return raw.data() + header; }
    size_t BodyLength() const { return raw.size() - header; }
};

RingPacket MakeRingPacket(int tag, const Bytes& body, int lenLen = -1);
RingPacket TrustPacket(uint8_t value);

struct KeyBlock {
    std::vector<RingPacket> packets;  // packets[0] is the key
    PublicKey pub;
    bool secret = false;
    bool readable = true;  // false: a version or algorithm PGP 2 cannot use

    std::vector<std::string> UserIds() const;
    std::string FirstUserId() const;
    bool Revoked() const;
    int KeyTrust() const;  // -1 when there is no trust packet
    void SetKeyTrust(uint8_t v);
};

enum class RingStatus { Ok, Missing, Corrupt };

// Where a ring stops making sense: the offset of the first bad packet and why.
struct RingDamage {
    size_t offset = 0;
    std::string what;
};

// Corrupt covers a truncated packet, a foreign packet format, or a block that does
// not start with a key. Nothing is half-taken then unless damage is asked for: out
// then holds the keys read before the damaged place.
bool ParseKeyData(const Bytes& data, std::vector<KeyBlock>& out, RingDamage* damage = nullptr);
RingStatus LoadRing(const std::string& path, std::vector<KeyBlock>& out, RingDamage* damage = nullptr);

Bytes SerializeBlocks(const std::vector<KeyBlock>& blocks, bool withTrust);
// Writes the ring beside the old one, keeps the old one as .bak, then renames.
bool SaveRing(const std::string& path, const std::vector<KeyBlock>& blocks);

// PGP's user-ID rules: "0x" + hex is a key-ID substring, anything else a
// case-insensitive substring of some user ID; "" and "*" match all.
bool MatchesUserId(const KeyBlock& k, const std::string& pattern);
bool IsAllPattern(const std::string& pattern);

int FindByKeyId(const std::vector<KeyBlock>& ring, const Bytes& keyId8);

bool ReadFileBytes(const std::string& path, Bytes& out);
bool FileExists(const std::string& path);
// Writes via a temporary file in the same folder and a rename, so readers never
// see half a file.
bool WriteFileAtomic(const std::string& path, const uint8_t* data, size_t len);
bool RemoveFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);

}  // namespace pgp
