/*
 * Reads and writes key ring files, which are streams of packets. Each public or secret key packet
 * is grouped with the user id, signature, trust and comment packets that follow it into a
 * KeyBlock. Every RingPacket keeps its raw bytes plus its header length, so SerializeBlocks only
 * concatenates raw bytes and untouched packets come back byte for byte. Loading runs ReadFileBytes
 * and then ParseKeyData. Saving runs SerializeBlocks, writes a temporary file and renames it into
 * place, keeping the old ring as a .bak file. The lookup helpers match blocks by user id substring
 * or by key id.
 */
#include "keyring.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace pgp {

RingPacket MakeRingPacket(int tag, const Bytes& body, int lenLen) {
    RingPacket p;
    p.tag = tag;
    p.raw = MakePacket(tag, body, lenLen);
    // The header length is whatever MakePacket added in front of the body, so a 5-byte body that
    // produces 7 raw bytes gives a header of 2.
    p.header = p.raw.size() - body.size();
    return p;
}

RingPacket TrustPacket(uint8_t value) { return MakeRingPacket(kTagTrust, Bytes{value}, 0); }

std::vector<std::string> KeyBlock::UserIds() const {
    std::vector<std::string> ids;
    for (const auto& p : packets)
        if (p.tag == kTagUserId) ids.emplace_back(reinterpret_cast<const char*>(p.Body()), p.BodyLength());
    return ids;
}

std::string KeyBlock::FirstUserId() const {
    for (const auto& p : packets)
        if (p.tag == kTagUserId) return std::string(reinterpret_cast<const char*>(p.Body()), p.BodyLength());
    return std::string();
}

// Index 0 is the key packet itself. Only signatures that come before the first user id count. A
// signature that fails to parse is skipped rather than treated as a revocation.
bool KeyBlock::Revoked() const {
    for (size_t i = 1; i < packets.size(); i++) {
        if (packets[i].tag == kTagUserId) break;
        if (packets[i].tag == kTagSignature) {
            Signature s;
            if (ParseSignature(packets[i].Body(), packets[i].BodyLength(), s) && s.sigClass == 0x20)
                return true;
        }
    }
    return false;
}

// The trust byte is looked for only at index 1, right after the key packet. Returning -1 when it
// is absent or empty keeps that case apart from every trust value from 0 to 255.
int KeyBlock::KeyTrust() const {
    if (packets.size() > 1 && packets[1].tag == kTagTrust && packets[1].BodyLength() >= 1)
        return packets[1].Body()[0];
    return -1;
}

// The caller must ensure the key packet is already at index 0. An existing trust packet at index 1
// is replaced, otherwise a new one is inserted there.
void KeyBlock::SetKeyTrust(uint8_t v) {
    if (packets.size() > 1 && packets[1].tag == kTagTrust)
        packets[1] = TrustPacket(v);
    else
        packets.insert(packets.begin() + 1, TrustPacket(v));
}

// On failure this returns false. When damage is given, out receives the blocks completed before
// the bad packet and damage gets its offset. Without damage, out is left untouched.
bool ParseKeyData(const Bytes& data, std::vector<KeyBlock>& out, RingDamage* damage) {
    std::vector<KeyBlock> blocks;
    size_t pos = 0;
    Packet p;
    // pos only advances after a packet is accepted, so at failure it still points to the start of
    // the offending packet.
    auto damaged = [&](const std::string& what) {
        if (damage) {
            damage->offset = pos;
            damage->what = what;
            out = std::move(blocks);
        }
        return false;
    };
    while (true) {
        ReadResult r = ReadPacket(data, pos, p);
        if (r == ReadResult::End) break;
        if (r == ReadResult::Truncated) return damaged("a packet runs past the end of the file");
        if (r != ReadResult::Ok) {
            char what[64];
            snprintf(what, sizeof what, "byte 0x%02X does not start a packet", data[pos]);
            return damaged(what);
        }
        RingPacket rp;
        rp.tag = p.tag;
        rp.raw.assign(data.begin() + p.start, data.begin() + p.end);
        rp.header = p.bodyStart - p.start;
        if (p.tag == kTagPublicKey || p.tag == kTagSecretKey) {
            KeyBlock k;
            k.secret = p.tag == kTagSecretKey;
            // If the secret part cannot be read, the public part is parsed anyway so the block
            // still has a key id, but it stays unreadable.
            if (k.secret) {
                SecretKey sk;
                k.readable = ParseSecretKey(rp.Body(), rp.BodyLength(), sk);
                k.pub = sk.pub;
                if (!k.readable) ParsePublicKey(rp.Body(), rp.BodyLength(), k.pub);
            } else {
                k.readable = ParsePublicKey(rp.Body(), rp.BodyLength(), k.pub);
            }
            if (k.pub.n.empty()) return damaged("a key packet without a key in it");
            // Blocks with other versions or algorithms are still kept, but only as packets that
            // cannot be used.
            if ((k.pub.version != 2 && k.pub.version != 3) || k.pub.algorithm != 1) k.readable = false;
            k.packets.push_back(std::move(rp));
            blocks.push_back(std::move(k));
            pos = p.end;
            continue;
        }
        bool belongs = p.tag == kTagUserId || p.tag == kTagSignature || p.tag == kTagTrust || p.tag == kTagComment;
        // Comments and stray trust packets before the first key carry nothing.
        if (blocks.empty() && p.tag != kTagComment && p.tag != kTagTrust) belongs = false;
        if (!belongs) return damaged("a packet of type " + std::to_string(p.tag) + " where a key ring has none");
        // Comment and trust packets that come before any key are accepted and then dropped, since
        // there is no block to hold them.
        if (!blocks.empty()) blocks.back().packets.push_back(std::move(rp));
        pos = p.end;
    }
    out = std::move(blocks);
    return true;
}

// The size from ftell is only a reservation hint, and reading works even if fseek fails. An empty
// file returns true with out empty.
bool ReadFileBytes(const std::string& path, Bytes& out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    if (fseek(f, 0, SEEK_END) == 0) {
        long size = ftell(f);
        if (size > 0) out.reserve(static_cast<size_t>(size));
        fseek(f, 0, SEEK_SET);
    }
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool FileExists(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

RingStatus LoadRing(const std::string& path, std::vector<KeyBlock>& out, RingDamage* damage) {
    Bytes data;
    // Any open or read failure is reported as Missing, not only a file that does not exist.
    if (!ReadFileBytes(path, data)) return RingStatus::Missing;
    return ParseKeyData(data, out, damage) ? RingStatus::Ok : RingStatus::Corrupt;
}

// Passing false for withTrust drops every trust packet and keeps all other packets in order.
Bytes SerializeBlocks(const std::vector<KeyBlock>& blocks, bool withTrust) {
    Bytes out;
    for (const auto& k : blocks)
        for (const auto& p : k.packets) {
            if (!withTrust && p.tag == kTagTrust) continue;
            out.insert(out.end(), p.raw.begin(), p.raw.end());
        }
    return out;
}

bool RemoveFile(const std::string& path) { return remove(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // MOVEFILE_REPLACE_EXISTING lets the move overwrite an existing target, as rename does on
    // POSIX.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return rename(from.c_str(), to.c_str()) == 0;
#endif
}

// The data is written to path plus ".$$$" and then renamed over path. On any failure the temporary
// file is removed and path is not replaced.
bool WriteFileAtomic(const std::string& path, const uint8_t* data, size_t len) {
    std::string tmp = path + ".$$$";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = (len == 0 || fwrite(data, 1, len, f) == len) && fflush(f) == 0;
    // fclose is called even after a failed write so the handle is always released, and its result
    // still affects ok.
    ok = (fclose(f) == 0) && ok;
    if (!ok || !RenameFile(tmp, path)) {
        RemoveFile(tmp);
        return false;
    }
    return true;
}

bool SaveRing(const std::string& path, const std::vector<KeyBlock>& blocks) {
    Bytes data = SerializeBlocks(blocks, true);
    std::string tmp = path + ".$$$";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = (data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size()) && fflush(f) == 0;
    ok = (fclose(f) == 0) && ok;
    if (!ok) {
        RemoveFile(tmp);
        return false;
    }
    // The backup name replaces the extension, so "keys/pubring.pgp" becomes "keys/pubring.bak" and
    // "ring" becomes "ring.bak". A dot counts only if it comes after the last slash, so dots in
    // directory names are ignored.
    std::string bak = path;
    size_t slash = bak.find_last_of("/\\");
    size_t dot = bak.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) bak.resize(dot);
    bak += ".bak";
    if (FileExists(path)) {
        RemoveFile(bak);
        if (!RenameFile(path, bak)) {
            RemoveFile(tmp);
            return false;
        }
    }
    if (!RenameFile(tmp, path)) {
        // This moves the backup back to the ring's own name before giving up.
        RenameFile(bak, path);
        RemoveFile(tmp);
        return false;
    }
    return true;
}

bool IsAllPattern(const std::string& pattern) { return pattern.empty() || pattern == "*"; }

static std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

bool MatchesUserId(const KeyBlock& k, const std::string& pattern) {
    if (IsAllPattern(pattern)) return true;
    // A pattern such as "0x1A2B" is also compared, ignoring case, as a substring of the key id.
    // More than 8 hex digits select the 16-digit id, otherwise the 8-digit id is used. If that
    // does not match, the whole pattern, "0x" included, is still tried against the user ids.
    if (pattern.size() > 2 && pattern[0] == '0' && (pattern[1] == 'x' || pattern[1] == 'X')) {
        std::string hex = Lower(pattern.substr(2));
        std::string id = Lower(hex.size() > 8 ? k.pub.KeyIdHex16() : k.pub.KeyIdHex());
        if (id.find(hex) != std::string::npos) return true;
    }
    std::string p = Lower(pattern);
    for (const auto& u : k.UserIds())
        if (Lower(u).find(p) != std::string::npos) return true;
    return false;
}

// Returns the index of the first block whose key id equals keyId8, or -1 if none does.
int FindByKeyId(const std::vector<KeyBlock>& ring, const Bytes& keyId8) {
    for (size_t i = 0; i < ring.size(); i++)
        if (ring[i].pub.KeyId() == keyId8) return static_cast<int>(i);
    return -1;
}

}  // namespace pgp
