/*
 * Reads and writes old-format packets and the bodies found in them: MPIs, public and secret keys,
 * signatures, literal data and public-key session-key packets, using the RSA, IDEA-CFB and MD5
 * helpers. ReadPacket yields a tag and body bounds, and the Parse functions take that body as
 * pointer and length. The Body and Packet builders produce the same layouts again, framed by
 * PacketHeader and MakePacket. Signing runs a SignatureDigest variant, then MakeSignature, then
 * SignatureBody; checking runs ParseSignature, the same digest, then VerifySignature. A secret
 * key's MPIs stay as stored until UnlockSecretKey deciphers a copy.
 */
#include "packets.h"

#include <cstring>

namespace pgp {

// Each byte becomes two digits, high nibble first, so 0x1F gives "1F".
std::string HexUpper(const uint8_t* p, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; i++) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

ReadResult ReadPacket(const uint8_t* data, size_t size, size_t pos, Packet& p) {
    if (pos >= size || data[pos] == 0x1A) return ReadResult::End;
    uint8_t ctb = data[pos];
    // Bit 7 must be set and bit 6 clear. For ctb 0x99 the tag is (0x99 >> 2) & 15 = 6 and the
    // length code is 1, meaning two length bytes follow.
    if (!(ctb & 0x80) || (ctb & 0x40)) return ReadResult::Unsupported;
    p.tag = (ctb >> 2) & 15;
    p.start = pos;
    int lenLen = ctb & 3;
    size_t at = pos + 1;
    // Length code 3 carries no length field, so the body is taken to run to the end of the buffer.
    if (lenLen == 3) {
        p.bodyStart = at;
        p.end = size;
        return ReadResult::Ok;
    }
    size_t nbytes = lenLen == 0 ? 1 : lenLen == 1 ? 2 : 4;
    // Since pos < size here, at is at most size and the subtraction cannot wrap.
    if (size - at < nbytes) return ReadResult::Truncated;
    uint64_t len = 0;
    for (size_t i = 0; i < nbytes; i++) len = (len << 8) | data[at + i];
    at += nbytes;
    // Comparing against the bytes left, rather than forming at + len, keeps a huge four-byte
    // length from wrapping past the check.
    if (len > size - at) return ReadResult::Truncated;
    p.bodyStart = at;
    p.end = at + static_cast<size_t>(len);
    return ReadResult::Ok;
}

// Returns a length code, not a byte count: 0, 1 or 2 select 1, 2 or 4 length bytes.
static int ShortestLenLen(size_t len) { return len < 256 ? 0 : len < 65536 ? 1 : 2; }

// Used when a caller passes a negative lenLen: keys and signatures get at least two length bytes
// even when short, conventional packets always four, and compressed packets code 3 with no length
// at all.
static int UsualLenLen(int tag, size_t len) {
    switch (tag) {
    case kTagSignature: case kTagSecretKey: case kTagPublicKey: return len < 65536 ? 1 : 2;
    case kTagConventional: return 2;
    case kTagCompressed: return 3;
    default: return ShortestLenLen(len);
    }
}

// With code 3 only the tag byte is written. An explicit code must be wide enough for len, because
// the length is narrowed to that width.
Bytes PacketHeader(int tag, size_t len, int lenLen) {
    if (lenLen < 0) lenLen = UsualLenLen(tag, len);
    Bytes h;
    h.push_back(static_cast<uint8_t>(0x80 | (tag << 2) | lenLen));
    if (lenLen == 0) h.push_back(static_cast<uint8_t>(len));
    else if (lenLen == 1) PutU16(h, static_cast<unsigned>(len));
    else if (lenLen == 2) PutU32(h, static_cast<uint32_t>(len));
    return h;
}

Bytes MakePacket(int tag, const Bytes& body, int lenLen) {
    Bytes out = PacketHeader(tag, body.size(), lenLen);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void PutU16(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void PutU32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
uint32_t GetU32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
unsigned GetU16(const uint8_t* p) { return (unsigned(p[0]) << 8) | p[1]; }

// Leading zero bytes are skipped. For {0x00, 0x01, 0x80}, i = 1, bits = (3 - 1 - 1) * 8 = 8, and
// the top byte 0x01 adds 1, giving 9. Empty or all-zero input gives 0.
unsigned BitCount(const Bytes& m) {
    size_t i = 0;
    while (i < m.size() && m[i] == 0) i++;
    if (i == m.size()) return 0;
    unsigned bits = static_cast<unsigned>((m.size() - i - 1) * 8);
    for (uint8_t top = m[i]; top; top >>= 1) bits++;
    return bits;
}

// Leading zeros are dropped so the stored bytes match the bit count; zero is written as 0x0000
// with no data.
void PutMpi(Bytes& b, const Bytes& m) {
    size_t i = 0;
    while (i < m.size() && m[i] == 0) i++;
    PutU16(b, BitCount(m));
    b.insert(b.end(), m.begin() + i, m.end());
}

bool GetMpi(const uint8_t* data, size_t size, size_t& pos, Bytes& m) {
    // Testing size < 2 first keeps size - 2 from wrapping. The byte length is rounded up from the
    // bit count, so 9 bits take 2 bytes.
    if (size < 2 || pos > size - 2) return false;
    unsigned bits = GetU16(data + pos);
    size_t len = (bits + 7) / 8;
    if (len > size - pos - 2) return false;
    m.assign(data + pos + 2, data + pos + 2 + len);
    pos += 2 + len;
    return true;
}

// The low 64 bits of the modulus, left-padded with zero bytes when n is shorter than 8 bytes.
Bytes PublicKey::KeyId() const {
    Bytes id(8, 0);
    size_t take = n.size() < 8 ? n.size() : 8;
    memcpy(id.data() + 8 - take, n.data() + n.size() - take, take);
    return id;
}
std::string PublicKey::KeyIdHex() const { return HexUpper(KeyId().data() + 4, 4); }
std::string PublicKey::KeyIdHex16() const { return HexUpper(KeyId().data(), 8); }
// MD5 over the magnitudes of n followed by e, without their bit counts.
Bytes PublicKey::Fingerprint() const {
    Bytes all(n);
    all.insert(all.end(), e.begin(), e.end());
    return Md5(all);
}

// Layout: version, 4-byte time, 2-byte validity, algorithm, then the n and e MPIs. body keeps
// exactly the bytes consumed so the packet can be re-emitted as stored, and consumed lets
// ParseSecretKey continue after them.
bool ParsePublicKey(const uint8_t* body, size_t len, PublicKey& k, size_t* consumed) {
    if (len < 8) return false;
    k.version = body[0];
    k.created = GetU32(body + 1);
    k.validity = GetU16(body + 5);
    k.algorithm = body[7];
    size_t pos = 8;
    if (!GetMpi(body, len, pos, k.n) || !GetMpi(body, len, pos, k.e)) return false;
    k.body.assign(body, body + pos);
    if (consumed) *consumed = pos;
    return true;
}

Bytes PublicKeyBody(const PublicKey& k) {
    Bytes b;
    b.push_back(static_cast<uint8_t>(k.version));
    PutU32(b, k.created);
    PutU16(b, k.validity);
    b.push_back(static_cast<uint8_t>(k.algorithm));
    PutMpi(b, k.n);
    PutMpi(b, k.e);
    return b;
}

Bytes PublicKeyPacket(const PublicKey& k) {
    // The stored body is preferred so a certification hash sees the original bytes even where
    // re-encoding would differ. Code 1 gives the 0x99 header with a two-byte length.
    Bytes body = k.body.empty() ? PublicKeyBody(k) : k.body;
    return MakePacket(kTagPublicKey, body, 1);
}

// After the public part come a cipher byte, an 8-byte IV when the cipher is nonzero, the MPIs d,
// p, q and u, and a 2-byte checksum. The bit counts are in clear, so the MPIs are walked for their
// lengths without the key.
bool ParseSecretKey(const uint8_t* body, size_t len, SecretKey& k) {
    size_t pos = 0;
    if (!ParsePublicKey(body, len, k.pub, &pos)) return false;
    if (pos >= len) return false;
    k.cipher = body[pos++];
    if (k.cipher) {
        if (len - pos < 8) return false;
        k.iv.assign(body + pos, body + pos + 8);
        pos += 8;
    }
    size_t area = pos;
    Bytes m;
    for (int i = 0; i < 4; i++)
        if (!GetMpi(body, len, pos, m)) return false;
    k.mpiArea.assign(body + area, body + pos);
    if (len - pos < 2) return false;
    k.checksum = GetU16(body + pos);
    return true;
}

// The checksum is the sum, modulo 65536, of every deciphered area byte including the bit counts. A
// wrong IDEA key normally fails there, and RsaCheckSecret then tests the parts together. out may
// be partly filled when false is returned.
bool UnlockSecretKey(const SecretKey& k, const Bytes& ideaKey, RsaSecret& out) {
    Bytes area(k.mpiArea);
    if (k.cipher != 0 && k.cipher != 1) return false;
    IdeaCfb* c = nullptr;
    // The cipher object is built either way so it outlives the loop; it is used only through c.
    IdeaCfb cipher(k.cipher ? ideaKey : Bytes(16, 0));
    if (k.cipher) {
        c = &cipher;
        Bytes iv(k.iv);
        // The stored IV is deciphered on a copy and the result discarded; this only advances the
        // CFB state before the first MPI.
        c->Decrypt(iv.data(), iv.size());
    }
    unsigned sum = 0;
    Bytes* parts[4] = {&out.d, &out.p, &out.q, &out.u};
    size_t pos = 0;
    for (int i = 0; i < 4; i++) {
        if (area.size() - pos < 2) return false;
        unsigned bits = GetU16(area.data() + pos);
        size_t len = (bits + 7) / 8;
        if (len > area.size() - pos - 2) return false;
        uint8_t* data = area.data() + pos + 2;
        if (c) {
            // Sync precedes each MPI's data, and the two bit-count bytes are never deciphered.
            c->Sync();
            c->Decrypt(data, len);
        }
        sum += area[pos] + area[pos + 1];
        for (size_t j = 0; j < len; j++) sum += data[j];
        parts[i]->assign(data, data + len);
        pos += 2 + len;
    }
    out.n = k.pub.n;
    out.e = k.pub.e;
    // n and e are filled in before the checksum test, so out is complete whenever the checksum
    // matches.
    if ((sum & 0xFFFF) != k.checksum) return false;
    return RsaCheckSecret(out);
}

// Builds what ParseSecretKey reads. The checksum is taken over the clear area before any
// enciphering. A non-empty passphrase's MD5 is the IDEA key; a random IV is enciphered and
// written, then each MPI's data is enciphered after Sync, leaving the bit counts clear. An empty
// passphrase writes cipher byte 0 and the clear area.
Bytes SecretKeyBody(const PublicKey& pub, const RsaSecret& s, const std::string& passphrase) {
    Bytes b = PublicKeyBody(pub);
    Bytes area;
    for (const Bytes* m : {&s.d, &s.p, &s.q, &s.u}) PutMpi(area, *m);
    unsigned sum = 0;
    for (uint8_t c : area) sum += c;
    if (passphrase.empty()) {
        b.push_back(0);
        b.insert(b.end(), area.begin(), area.end());
    } else {
        b.push_back(1);
        IdeaCfb c(Md5(reinterpret_cast<const uint8_t*>(passphrase.data()), passphrase.size()));
        Bytes iv = RandomBytes(8);
        c.Encrypt(iv.data(), 8);
        b.insert(b.end(), iv.begin(), iv.end());
        size_t pos = 0;
        while (pos < area.size()) {
            size_t len = (GetU16(area.data() + pos) + 7) / 8;
            c.Sync();
            c.Encrypt(area.data() + pos + 2, len);
            pos += 2 + len;
        }
        b.insert(b.end(), area.begin(), area.end());
    }
    PutU16(b, sum & 0xFFFF);
    return b;
}

std::string Signature::KeyIdHex() const {
    // A key ID of any length other than 8 shows as eight zeros.
    return keyId.size() == 8 ? HexUpper(keyId.data() + 4, 4) : std::string("00000000");
}

// A version 2 or 3 body holds version, the byte 5 (length of the hashed class and time), class,
// 4-byte time, 8-byte key ID, public-key and hash algorithms, two check bytes, then the MPI. Any
// other version returns true with only version set.
bool ParseSignature(const uint8_t* body, size_t len, Signature& s) {
    if (len < 1) return false;
    s.version = body[0];
    if (s.version != 2 && s.version != 3) return true;
    if (len < 19 || body[1] != 5) return false;
    s.sigClass = body[2];
    s.created = GetU32(body + 3);
    s.keyId.assign(body + 7, body + 15);
    s.pkAlgorithm = body[15];
    s.hashAlgorithm = body[16];
    s.check[0] = body[17];
    s.check[1] = body[18];
    size_t pos = 19;
    return GetMpi(body, len, pos, s.value);
}

Bytes SignatureBody(const Signature& s) {
    Bytes b;
    b.push_back(static_cast<uint8_t>(s.version));
    b.push_back(5);
    b.push_back(static_cast<uint8_t>(s.sigClass));
    PutU32(b, s.created);
    b.insert(b.end(), s.keyId.begin(), s.keyId.end());
    b.push_back(static_cast<uint8_t>(s.pkAlgorithm));
    b.push_back(static_cast<uint8_t>(s.hashAlgorithm));
    b.push_back(s.check[0]);
    b.push_back(s.check[1]);
    PutMpi(b, s.value);
    return b;
}

// The five bytes that the 5 in the body counts: class, then the 4-byte time.
static void HashTrailer(Md5Context& md, int sigClass, uint32_t created) {
    Bytes t;
    t.push_back(static_cast<uint8_t>(sigClass));
    PutU32(t, created);
    md.Update(t);
}

Bytes SignatureDigest(const uint8_t* data, size_t len, int sigClass, uint32_t created) {
    Md5Context md;
    md.Update(data, len);
    HashTrailer(md, sigClass, created);
    return md.Final();
}

Bytes SignatureDigestFinish(Md5Context& md, int sigClass, uint32_t created) {
    HashTrailer(md, sigClass, created);
    return md.Final();
}

// A key certification hashes the whole public-key packet, header included, then the bare user-ID
// bytes without any packet header.
Bytes SignatureDigestKey(const PublicKey& key, const std::string& userId, int sigClass, uint32_t created) {
    Md5Context md;
    md.Update(PublicKeyPacket(key));
    md.Update(reinterpret_cast<const uint8_t*>(userId.data()), userId.size());
    HashTrailer(md, sigClass, created);
    return md.Final();
}

// Builds 00 01 FF..FF 00, then the DER prefix, then the digest, k bytes in all. The size test
// demands at least 8 FF bytes (11 = 3 fixed bytes + 8). For k = 128 and a 16-byte digest, the FF
// run is 128 - 3 - prefix - 16 bytes.
static Bytes Pkcs1Type1(const Bytes& digest, size_t k) {
    Bytes der = Md5DerPrefix();
    Bytes block;
    if (k < der.size() + digest.size() + 11) return block;
    block.push_back(0);
    block.push_back(1);
    block.insert(block.end(), k - 3 - der.size() - digest.size(), 0xFF);
    block.push_back(0);
    block.insert(block.end(), der.begin(), der.end());
    block.insert(block.end(), digest.begin(), digest.end());
    return block;
}

// The modulus length in bytes, from its bit count, so stored leading zeros do not count.
static size_t ModLen(const Bytes& n) { return (BitCount(n) + 7) / 8; }

// Fails when the modulus is too small for the padded digest. The check bytes are the digest's
// first two, so digest must hold at least two bytes. Both algorithms are fixed at 1.
bool MakeSignature(const RsaSecret& sk, const Bytes& keyId, int sigClass, uint32_t created,
                   const Bytes& digest, Signature& out) {
    Bytes block = Pkcs1Type1(digest, ModLen(sk.n));
    if (block.empty()) return false;
    out.version = 3;
    out.sigClass = sigClass;
    out.created = created;
    out.keyId = keyId;
    out.pkAlgorithm = 1;
    out.hashAlgorithm = 1;
    out.check[0] = digest[0];
    out.check[1] = digest[1];
    Bytes value;
    if (!RsaSecretOp(sk, block, value)) return false;
    out.value = value;
    return true;
}

SigCheck VerifySignature(const PublicKey& key, const Signature& s, const Bytes& digest) {
    if ((s.version != 2 && s.version != 3) || s.pkAlgorithm != 1 || s.hashAlgorithm != 1)
        return SigCheck::Unsupported;
    // A modulus too small for the padded digest (a hostile key may even carry
    // zero) never reaches the arithmetic.
    Bytes want = Pkcs1Type1(digest, ModLen(key.n));
    if (want.empty() || key.Bits() < 256 || BitCount(s.value) > key.Bits()) return SigCheck::Corrupt;
    Bytes block = RsaPublicOp(key.n, key.e, s.value);
    if (block.size() != want.size()) return SigCheck::Corrupt;
    // prefix covers everything before the 16 digest bytes. Padding or check bytes that disagree
    // give Corrupt; only a block that is well formed and matches its own check bytes but not this
    // digest gives Bad.
    size_t prefix = want.size() - 16;
    if (memcmp(block.data(), want.data(), prefix) != 0) return SigCheck::Corrupt;
    if (block[prefix] != s.check[0] || block[prefix + 1] != s.check[1]) return SigCheck::Corrupt;
    if (memcmp(block.data() + prefix, digest.data(), 16) != 0) return SigCheck::Bad;
    return SigCheck::Good;
}

// The view is copied into data and cleared, so Ptr and Size read the owned copy.
bool ParseLiteral(const uint8_t* body, size_t len, Literal& l) {
    if (!ParseLiteralView(body, len, l)) return false;
    l.data.assign(l.view, l.view + l.viewLength);
    l.view = nullptr;
    l.viewLength = 0;
    return true;
}

// Layout: mode, name length, name, 4-byte time, then data to the end. view points into body and is
// valid only while the caller's buffer lives.
bool ParseLiteralView(const uint8_t* body, size_t len, Literal& l) {
    if (len < 2) return false;
    l.mode = static_cast<char>(body[0]);
    size_t nameLen = body[1];
    if (len < 2 + nameLen + 4) return false;
    l.name.assign(reinterpret_cast<const char*>(body + 2), nameLen);
    l.time = GetU32(body + 2 + nameLen);
    l.view = body + 6 + nameLen;
    l.viewLength = len - 6 - nameLen;
    return true;
}

Bytes LiteralPacketHead(const Literal& l) {
    std::string name = l.name.size() > 255 ? l.name.substr(0, 255) : l.name;
    Bytes out = PacketHeader(kTagLiteral, l.data.size() + name.size() + 6, l.mode == 't' ? 2 : -1);
    out.push_back(static_cast<uint8_t>(l.mode));
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    PutU32(out, l.time);
    return out;
}

void AppendLiteralPacket(Bytes& out, const Literal& l) {
    std::string name = l.name.size() > 255 ? l.name.substr(0, 255) : l.name;
    size_t bodyLen = l.data.size() + name.size() + 6;
    // PGP 2.6 always gives text-mode literals a 4-byte length.
    Bytes h = PacketHeader(kTagLiteral, bodyLen, l.mode == 't' ? 2 : -1);
    // Reserving once keeps the data append from reallocating.
    out.reserve(out.size() + h.size() + bodyLen);
    out.insert(out.end(), h.begin(), h.end());
    out.push_back(static_cast<uint8_t>(l.mode));
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    PutU32(out, l.time);
    out.insert(out.end(), l.data.begin(), l.data.end());
}

Bytes LiteralPacket(const Literal& l) {
    Bytes out;
    AppendLiteralPacket(out, l);
    return out;
}

// Builds 00 02, k - 22 random nonzero bytes and 00, then 19 bytes: algorithm 1, a 16-byte session
// key and its 2-byte sum. This fills k bytes only for a 16-byte key and a modulus longer than 22
// bytes. The body is version 3, key ID, algorithm 1, then the MPI.
Bytes PkePacket(const PublicKey& to, const Bytes& sessionKey) {
    size_t k = ModLen(to.n);
    Bytes block;
    block.push_back(0);
    block.push_back(2);
    Bytes pad = RandomNonZeroBytes(k - 3 - 19);
    block.insert(block.end(), pad.begin(), pad.end());
    block.push_back(0);
    block.push_back(1);
    block.insert(block.end(), sessionKey.begin(), sessionKey.end());
    unsigned sum = 0;
    for (uint8_t c : sessionKey) sum += c;
    PutU16(block, sum & 0xFFFF);
    Bytes body;
    body.push_back(3);
    Bytes id = to.KeyId();
    body.insert(body.end(), id.begin(), id.end());
    body.push_back(1);
    PutMpi(body, RsaPublicOp(to.n, to.e, block));
    return MakePacket(kTagPke, body);
}

bool ParsePke(const uint8_t* body, size_t len, Pke& p) {
    if (len < 10) return false;
    p.version = body[0];
    p.keyId.assign(body + 1, body + 9);
    if (body[9] != 1) return false;
    size_t pos = 10;
    return GetMpi(body, len, pos, p.value);
}

// The padding ends at the first zero after 00 02, and exactly 19 bytes must follow it, starting
// with 1. In a 128-byte block with that zero at index 108, i becomes 109 and 128 - 109 = 19. The
// last two bytes must equal the session key's byte sum modulo 65536.
PkeResult OpenPke(const RsaSecret& sk, const Pke& p, Bytes& sessionKey) {
    Bytes block;
    if (!RsaSecretOp(sk, p.value, block)) return PkeResult::Corrupt;
    if (block.size() < 22 || block[0] != 0 || block[1] != 2) return PkeResult::Corrupt;
    size_t i = 2;
    while (i < block.size() && block[i] != 0) i++;
    if (i >= block.size()) return PkeResult::Corrupt;
    i++;
    if (block.size() - i != 19 || block[i] != 1) return PkeResult::Corrupt;
    sessionKey.assign(block.begin() + i + 1, block.begin() + i + 17);
    unsigned sum = 0;
    for (uint8_t c : sessionKey) sum += c;
    if (GetU16(block.data() + i + 17) != (sum & 0xFFFF)) return PkeResult::Corrupt;
    return PkeResult::Ok;
}

}  // namespace pgp
