// RFC 1991 packets as PGP 2.6 writes and reads them: old-format headers only,
// version 2 or 3 bodies, RSA, IDEA and MD5.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "crypto.h"

namespace pgp {

enum PacketTag {
    kTagPke = 1, kTagSignature = 2, kTagSecretKey = 5, kTagPublicKey = 6, kTagCompressed = 8,
    kTagConventional = 9, kTagOldLiteral = 10, kTagLiteral = 11, kTagTrust = 12, kTagUserId = 13,
    kTagComment = 14,
};

enum class ReadResult { Ok, End, Unsupported, Truncated };

struct Packet {
    int tag = 0;
    size_t start = 0;      // header's first byte
    size_t bodyStart = 0;
    size_t end = 0;        // one past the body
};

// Reads the packet at pos. A new-format header is Unsupported (PGP 2 never
// knew it); a length running past the buffer is Truncated; a 0x1A byte or the
// buffer's end at a packet boundary is End.
ReadResult ReadPacket(const uint8_t* data, size_t size, size_t pos, Packet& p);
inline ReadResult ReadPacket(const Bytes& b, size_t pos, Packet& p) { return ReadPacket(b.data(), b.size(), pos, p); }

// Header with the length form PGP 2.6 uses for each tag (see WritePacket).
Bytes PacketHeader(int tag, size_t bodyLen, int lenLen = -1);  // lenLen: 0,1,2 bytes-of-length code
Bytes MakePacket(int tag, const Bytes& body, int lenLen = -1);

void PutU16(Bytes& b, unsigned v);
void PutU32(Bytes& b, uint32_t v);
uint32_t GetU32(const uint8_t* p);
unsigned GetU16(const uint8_t* p);

// MPI: 2-byte bit count + magnitude.
void PutMpi(Bytes& b, const Bytes& magnitude);
bool GetMpi(const uint8_t* data, size_t size, size_t& pos, Bytes& magnitude);
unsigned BitCount(const Bytes& magnitude);

struct PublicKey {
    int version = 3;
    uint32_t created = 0;
    unsigned validity = 0;
    int algorithm = 1;
    Bytes n, e;
    Bytes body;  // the packet body as stored

    unsigned Bits() const { return BitCount(n); }
    Bytes KeyId() const;           // 8 bytes
    std::string KeyIdHex() const;  // 8 upper-case hex digits
    std::string KeyIdHex16() const;
    Bytes Fingerprint() const;
};

bool ParsePublicKey(const uint8_t* body, size_t len, PublicKey& k, size_t* consumed = nullptr);
Bytes PublicKeyBody(const PublicKey& k);
// The whole 0x99 packet, as a key certification hashes it.
Bytes PublicKeyPacket(const PublicKey& k);

struct SecretKey {
    PublicKey pub;
    int cipher = 0;  // 0 clear, 1 IDEA
    Bytes iv;        // 8 bytes when enciphered
    Bytes mpiArea;   // the four MPIs as stored (bit counts clear, data maybe enciphered)
    unsigned checksum = 0;
};

bool ParseSecretKey(const uint8_t* body, size_t len, SecretKey& k);
// Unlocks with the given IDEA key (ignored when the key is in clear).
bool UnlockSecretKey(const SecretKey& k, const Bytes& ideaKey, RsaSecret& out);
Bytes SecretKeyBody(const PublicKey& pub, const RsaSecret& s, const std::string& passphrase);

struct Signature {
    int version = 3;
    int sigClass = 0;
    uint32_t created = 0;
    Bytes keyId;  // 8 bytes
    int pkAlgorithm = 1;
    int hashAlgorithm = 1;
    uint8_t check[2] = {0, 0};
    Bytes value;  // MPI magnitude
    std::string KeyIdHex() const;
};

// Returns false for a body too short or malformed; unsupported versions are
// reported through version so that callers can word their message.
bool ParseSignature(const uint8_t* body, size_t len, Signature& s);
Bytes SignatureBody(const Signature& s);

// Digest of a signature: MD5 of data then class and time.
Bytes SignatureDigest(const uint8_t* data, size_t len, int sigClass, uint32_t created);
inline Bytes SignatureDigest(const Bytes& data, int sigClass, uint32_t created) {
    return SignatureDigest(data.data(), data.size(), sigClass, created);
}
// The same for data already hashed into md; md is finished by it.
Bytes SignatureDigestFinish(Md5Context& md, int sigClass, uint32_t created);
Bytes SignatureDigestKey(const PublicKey& key, const std::string& userId, int sigClass, uint32_t created);
bool MakeSignature(const RsaSecret& sk, const Bytes& keyId, int sigClass, uint32_t created,
                   const Bytes& digest, Signature& out);
enum class SigCheck { Good, Bad, Corrupt, Unsupported };
SigCheck VerifySignature(const PublicKey& key, const Signature& s, const Bytes& digest);

struct Literal {
    char mode = 'b';
    std::string name;
    uint32_t time = 0;
    Bytes data;
    // Set by ParseLiteralView instead of data: the bytes stay in the caller's buffer.
    const uint8_t* view = nullptr;
    size_t viewLength = 0;
    const uint8_t* Ptr() const { return view ? view : data.data(); }
    size_t Size() const { return view ? viewLength : data.size(); }
};
bool ParseLiteral(const uint8_t* body, size_t len, Literal& l);
bool ParseLiteralView(const uint8_t* body, size_t len, Literal& l);
Bytes LiteralPacket(const Literal& l);
void AppendLiteralPacket(Bytes& out, const Literal& l);
// Everything of the literal packet before its data.
Bytes LiteralPacketHead(const Literal& l);

// Public-key encrypted session key.
Bytes PkePacket(const PublicKey& to, const Bytes& sessionKey);
struct Pke {
    int version = 3;
    Bytes keyId;
    Bytes value;
};
bool ParsePke(const uint8_t* body, size_t len, Pke& p);
enum class PkeResult { Ok, Corrupt };
PkeResult OpenPke(const RsaSecret& sk, const Pke& p, Bytes& sessionKey);

std::string HexUpper(const uint8_t* p, size_t n);

}  // namespace pgp
