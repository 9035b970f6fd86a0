// Thin wrappers over libgcrypt and zlib: everything cryptographic the companion
// does goes through here, so no primitive of our own creeps in elsewhere.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pgp {

using Bytes = std::vector<uint8_t>;

bool CryptoInit();

Bytes Md5(const uint8_t* data, size_t len);
inline Bytes Md5(const Bytes& b) { return Md5(b.data(), b.size()); }
// Incremental MD5 for signatures, whose digest covers data and a trailer.
struct Md5Context {
    Md5Context();
    ~Md5Context();
    Md5Context(const Md5Context&) = delete;
    Md5Context& operator=(const Md5Context&) = delete;
    void Update(const uint8_t* data, size_t len);
    void Update(const Bytes& b) { Update(b.data(), b.size()); }
    Bytes Final();
    void* handle;
};
Bytes Md5DerPrefix();

void RandomBytes(uint8_t* out, size_t len);
Bytes RandomBytes(size_t len);
Bytes RandomNonZeroBytes(size_t len);
// Unpredictable but cheap: for overwriting files, not for keys.
void NonceBytes(uint8_t* out, size_t len);

// IDEA in 64-bit CFB with PGP's resynchronisation (the feedback register restarts
// from the last 8 ciphertext bytes whenever Sync is called).
class IdeaCfb {
public:
    explicit IdeaCfb(const Bytes& key16);
    ~IdeaCfb();
    IdeaCfb(const IdeaCfb&) = delete;
    IdeaCfb& operator=(const IdeaCfb&) = delete;
    void Encrypt(uint8_t* buf, size_t len);
    void Decrypt(uint8_t* buf, size_t len);
    void Sync();
private:
    void* handle_;
};

// Tag 9 body: 8 random bytes, the last two repeated, resync, then the data.
Bytes CfbSeal(const Bytes& key16, const Bytes& plain);
// False when the check bytes disagree (wrong key) or the body is too short.
bool CfbOpen(const Bytes& key16, const uint8_t* body, size_t len, Bytes& plain);
inline bool CfbOpen(const Bytes& key16, const Bytes& body, Bytes& plain) {
    return CfbOpen(key16, body.data(), body.size(), plain);
}

// RSA on big-endian magnitudes. Results are left-padded to the modulus length.
struct RsaSecret {
    Bytes n, e, d, p, q, u;
};
Bytes RsaPublicOp(const Bytes& n, const Bytes& e, const Bytes& input);
bool RsaSecretOp(const RsaSecret& key, const Bytes& input, Bytes& out);
bool RsaCheckSecret(const RsaSecret& key);  // p*q == n
bool RsaGenerate(unsigned bits, unsigned e, RsaSecret& key);

// Raw deflate with PGP's 8 KiB window on writing; any window on reading.
Bytes Deflate(const Bytes& in);
// One stream over several pieces, as if they were one buffer.
Bytes DeflateParts(const std::vector<std::pair<const uint8_t*, size_t>>& parts);
bool Inflate(const uint8_t* in, size_t len, Bytes& out);

}  // namespace pgp
