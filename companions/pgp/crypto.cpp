/*
 * Wraps libgcrypt and zlib behind byte-vector functions: MD5 whole or incremental, random bytes,
 * IDEA in CFB mode with OpenPGP resynchronisation, RSA on big-endian magnitudes, and raw deflate
 * and inflate. CryptoInit must succeed before any other call, since it finishes libgcrypt's
 * initialisation and confirms IDEA is present. The RSA functions turn inputs into MPIs with ToMpi,
 * hand them to libgcrypt, and convert results back with FromMpi and PadTo, so outputs are as long
 * as the modulus. CfbSeal and CfbOpen build and check the 10-byte prefix on top of IdeaCfb.
 */
#include "crypto.h"

#include <gcrypt.h>
#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

// zlib's level 6: the stream is as good for every reader, and level 9 spends twice
// the time on ordinary text for a percent or two.
#ifndef PGP_DEFLATE_LEVEL
#define PGP_DEFLATE_LEVEL 6
#endif
#ifndef PGP_INFLATE_LIMIT
// Both limits are only defaults: a build may define either macro first; the inflate cap here is 1
// GiB.
#define PGP_INFLATE_LIMIT (size_t(1) << 30)
#endif

namespace pgp {

namespace {
// libgcrypt's Windows entropy gatherer chats on stderr (about disk statistics
// under Wine); our callers parse stderr, so only real errors may pass.
void QuietLog(void*, int level, const char* fmt, va_list ap) {
    // GCRY_LOG_ERROR and the levels above it are printed; info, warning and debug lines are
    // dropped.
    if (level >= GCRY_LOG_ERROR) vfprintf(stderr, fmt, ap);
}
}  // namespace

// After a true result later calls return at once, while a false result leaves done unset, so the
// next call repeats every step. The log handler goes in before the version check so setup chatter
// is already filtered. Success also needs libgcrypt to offer IDEA, which CfbSeal and CfbOpen
// depend on.
bool CryptoInit() {
    static bool done = false;
    if (done) return true;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    gcry_set_log_handler(QuietLog, nullptr);
#pragma GCC diagnostic pop
    if (!gcry_check_version(GCRYPT_VERSION)) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    done = gcry_cipher_test_algo(GCRY_CIPHER_IDEA) == 0;
    return done;
}

// The digest is always 16 bytes; len may be zero.
Bytes Md5(const uint8_t* data, size_t len) {
    Bytes out(16);
    gcry_md_hash_buffer(GCRY_MD_MD5, out.data(), data, len);
    return out;
}

// The handle is kept as void* so the header needs no libgcrypt include; every method casts it back
// to gcry_md_hd_t.
Md5Context::Md5Context() : handle(nullptr) {
    gcry_md_hd_t h;
    gcry_md_open(&h, GCRY_MD_MD5, 0);
    handle = h;
}
Md5Context::~Md5Context() { gcry_md_close(static_cast<gcry_md_hd_t>(handle)); }
void Md5Context::Update(const uint8_t* data, size_t len) {
    gcry_md_write(static_cast<gcry_md_hd_t>(handle), data, len);
}
// gcry_md_read finalises the digest inside the handle and returns memory owned by it, so the 16
// bytes are copied out before the context can be destroyed.
Bytes Md5Context::Final() {
    const unsigned char* d = gcry_md_read(static_cast<gcry_md_hd_t>(handle), GCRY_MD_MD5);
    return Bytes(d, d + 16);
}

// The first call, with no buffer, only reports the DER prefix length in len; the second fills a
// buffer of exactly that size.
Bytes Md5DerPrefix() {
    size_t len = 0;
    gcry_md_algo_info(GCRY_MD_MD5, GCRYCTL_GET_ASNOID, nullptr, &len);
    Bytes out(len);
    gcry_md_algo_info(GCRY_MD_MD5, GCRYCTL_GET_ASNOID, out.data(), &len);
    return out;
}

void RandomBytes(uint8_t* out, size_t len) { gcry_randomize(out, len, GCRY_STRONG_RANDOM); }
// Zero length skips libgcrypt and returns an empty vector.
Bytes RandomBytes(size_t len) {
    Bytes b(len);
    if (len) RandomBytes(b.data(), len);
    return b;
}
void NonceBytes(uint8_t* out, size_t len) { gcry_create_nonce(out, len); }
// Each zero byte is redrawn on its own until it is non-zero, so earlier non-zero bytes are kept
// and the result holds no zero byte.
Bytes RandomNonZeroBytes(size_t len) {
    Bytes b = RandomBytes(len);
    for (auto& c : b)
        while (c == 0) RandomBytes(&c, 1);
    return b;
}

// The IV is all zeros and ENABLE_SYNC lets Sync restart the feedback register; the randomness of a
// sealed body comes from the prefix CfbSeal puts in front.
IdeaCfb::IdeaCfb(const Bytes& key16) : handle_(nullptr) {
    gcry_cipher_hd_t h;
    gcry_cipher_open(&h, GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_CFB, GCRY_CIPHER_ENABLE_SYNC);
    gcry_cipher_setkey(h, key16.data(), key16.size());
    uint8_t iv[8] = {0};
    gcry_cipher_setiv(h, iv, 8);
    handle_ = h;
}
IdeaCfb::~IdeaCfb() { gcry_cipher_close(static_cast<gcry_cipher_hd_t>(handle_)); }
// Works in place on buf, as libgcrypt does when the input pointer is null with zero length; an
// empty buffer is skipped.
void IdeaCfb::Encrypt(uint8_t* buf, size_t len) {
    if (len) gcry_cipher_encrypt(static_cast<gcry_cipher_hd_t>(handle_), buf, len, nullptr, 0);
}
void IdeaCfb::Decrypt(uint8_t* buf, size_t len) {
    if (len) gcry_cipher_decrypt(static_cast<gcry_cipher_hd_t>(handle_), buf, len, nullptr, 0);
}
void IdeaCfb::Sync() { gcry_cipher_sync(static_cast<gcry_cipher_hd_t>(handle_)); }

// Before encryption bytes 0-7 are random, bytes 8 and 9 copy bytes 6 and 7, and the plain text
// follows; a 5-byte plain gives a 15-byte result. The prefix is encrypted, the register
// resynchronised on its last 8 ciphertext bytes, then the data is encrypted, the order CfbOpen
// undoes.
Bytes CfbSeal(const Bytes& key16, const Bytes& plain) {
    Bytes out(10 + plain.size());
    RandomBytes(out.data(), 8);
    out[8] = out[6];
    out[9] = out[7];
    if (!plain.empty()) memcpy(out.data() + 10, plain.data(), plain.size());
    IdeaCfb c(key16);
    c.Encrypt(out.data(), 10);
    c.Sync();
    c.Encrypt(out.data() + 10, plain.size());
    return out;
}

// Only a copy of the 10-byte prefix is decrypted before the check, so a wrong key returns false
// with plain unchanged. Decrypting the prefix passes its ciphertext through the register, so the
// Sync that follows reaches the state CfbSeal had before encrypting the data.
bool CfbOpen(const Bytes& key16, const uint8_t* body, size_t len, Bytes& plain) {
    if (len < 10) return false;
    uint8_t prefix[10];
    memcpy(prefix, body, 10);
    IdeaCfb c(key16);
    c.Decrypt(prefix, 10);
    if (prefix[6] != prefix[8] || prefix[7] != prefix[9]) return false;
    c.Sync();
    plain.assign(body + 10, body + len);
    c.Decrypt(plain.data(), plain.size());
    return true;
}

namespace {

// Reads b as an unsigned big-endian number; an empty vector becomes a fresh zero instead of being
// scanned.
gcry_mpi_t ToMpi(const Bytes& b) {
    gcry_mpi_t m = nullptr;
    if (b.empty()) return gcry_mpi_new(0);
    gcry_mpi_scan(&m, GCRYMPI_FMT_USG, b.data(), b.size(), nullptr);
    return m;
}

// The first print only measures and the second writes. Dropping leading zero bytes turns zero into
// an empty vector, which PadTo can widen again.
Bytes FromMpi(gcry_mpi_t m) {
    size_t len = 0;
    gcry_mpi_print(GCRYMPI_FMT_USG, nullptr, 0, &len, m);
    Bytes out(len);
    if (len) gcry_mpi_print(GCRYMPI_FMT_USG, out.data(), len, &len, m);
    // libgcrypt prints zero as a single 0 byte; we want magnitudes without leading zeros
    size_t skip = 0;
    while (skip < out.size() && out[skip] == 0) skip++;
    out.erase(out.begin(), out.begin() + skip);
    return out;
}

// Left-pads with zero bytes and never shortens: {0x05} padded to 3 gives {0, 0, 5}.
Bytes PadTo(Bytes b, size_t len) {
    if (b.size() < len) b.insert(b.begin(), len - b.size(), 0);
    return b;
}

// Counts the bytes after any leading zeros, so a 129-byte n whose first byte is zero has length
// 128.
size_t ModulusLength(const Bytes& n) {
    size_t skip = 0;
    while (skip < n.size() && n[skip] == 0) skip++;
    return n.size() - skip;
}

// Finds the sublist that starts with name and reads its second element as an unsigned MPI; a
// missing token or value gives an empty vector.
Bytes SexpMpi(gcry_sexp_t s, const char* name) {
    Bytes out;
    gcry_sexp_t part = gcry_sexp_find_token(s, name, 0);
    if (!part) return out;
    gcry_mpi_t m = gcry_sexp_nth_mpi(part, 1, GCRYMPI_FMT_USG);
    if (m) {
        out = FromMpi(m);
        gcry_mpi_release(m);
    }
    gcry_sexp_release(part);
    return out;
}

}  // namespace

// Computes input^e mod n and left-pads the result, so a 127-byte value under a 128-byte modulus
// gains one leading zero.
Bytes RsaPublicOp(const Bytes& n, const Bytes& e, const Bytes& input) {
    gcry_mpi_t mn = ToMpi(n), me = ToMpi(e), mx = ToMpi(input), r = gcry_mpi_new(0);
    gcry_mpi_powm(r, mx, me, mn);
    Bytes out = PadTo(FromMpi(r), ModulusLength(n));
    gcry_mpi_release(mn);
    gcry_mpi_release(me);
    gcry_mpi_release(mx);
    gcry_mpi_release(r);
    return out;
}

// The key and input go into S-expressions and gcry_pk_sign with raw flags raises the input to d
// mod n using p, q and u. An input not below n is refused before anything is built, and any build
// or sign error returns false with out unchanged. The release calls run on every path, and
// gcry_sexp_release accepts the null handles a failed branch leaves.
bool RsaSecretOp(const RsaSecret& k, const Bytes& input, Bytes& out) {
    gcry_mpi_t n = ToMpi(k.n), e = ToMpi(k.e), d = ToMpi(k.d), p = ToMpi(k.p), q = ToMpi(k.q),
               u = ToMpi(k.u), x = ToMpi(input);
    gcry_sexp_t key = nullptr, data = nullptr, result = nullptr;
    bool ok = false;
    if (gcry_mpi_cmp(x, n) < 0 &&
        !gcry_sexp_build(&key, nullptr, "(private-key(rsa(n%m)(e%m)(d%m)(p%m)(q%m)(u%m)))", n, e, d,
                         p, q, u) &&
        !gcry_sexp_build(&data, nullptr, "(data(flags raw)(value%m))", x) &&
        !gcry_pk_sign(&result, data, key)) {
        Bytes s = SexpMpi(result, "s");
        out = PadTo(s, ModulusLength(k.n));
        ok = true;
    }
    gcry_sexp_release(key);
    gcry_sexp_release(data);
    gcry_sexp_release(result);
    for (gcry_mpi_t m : {n, e, d, p, q, u, x}) gcry_mpi_release(m);
    return ok;
}

// Only p times q against n is compared; e, d and u are not examined.
bool RsaCheckSecret(const RsaSecret& k) {
    if (k.p.empty() || k.q.empty() || k.n.empty()) return false;
    gcry_mpi_t n = ToMpi(k.n), p = ToMpi(k.p), q = ToMpi(k.q), r = gcry_mpi_new(0);
    gcry_mpi_mul(r, p, q);
    bool ok = gcry_mpi_cmp(r, n) == 0;
    for (gcry_mpi_t m : {n, p, q, r}) gcry_mpi_release(m);
    return ok;
}

// Asks libgcrypt for a key of bits bits with public exponent e and copies the six numbers out of
// the private-key part. Success needs n, d and u to be present; p, q and e are copied but not
// tested.
bool RsaGenerate(unsigned bits, unsigned e, RsaSecret& k) {
    gcry_sexp_t parms = nullptr, key = nullptr;
    if (gcry_sexp_build(&parms, nullptr, "(genkey(rsa(nbits %u)(rsa-use-e %u)))", bits, e)) return false;
    gcry_error_t err = gcry_pk_genkey(&key, parms);
    gcry_sexp_release(parms);
    if (err) return false;
    gcry_sexp_t priv = gcry_sexp_find_token(key, "private-key", 0);
    bool ok = false;
    if (priv) {
        k.n = SexpMpi(priv, "n");
        k.e = SexpMpi(priv, "e");
        k.d = SexpMpi(priv, "d");
        k.p = SexpMpi(priv, "p");
        k.q = SexpMpi(priv, "q");
        k.u = SexpMpi(priv, "u");
        gcry_sexp_release(priv);
        ok = !k.n.empty() && !k.d.empty() && !k.u.empty();
    }
    gcry_sexp_release(key);
    return ok;
}

// The negative window argument leaves out the zlib header and checksum. All parts feed one stream
// and only the last uses Z_FINISH, so the output equals deflating the joined buffer. An empty
// vector signals failure.
Bytes DeflateParts(const std::vector<std::pair<const uint8_t*, size_t>>& parts) {
    z_stream z;
    memset(&z, 0, sizeof z);
    // 13 window bits: a PGP 2.6 inflater keeps only 8 KiB of history.
    if (deflateInit2(&z, PGP_DEFLATE_LEVEL, Z_DEFLATED, -13, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    size_t total = 0;
    for (const auto& p : parts) total += p.second;
    Bytes out;
    out.reserve(total / 2 + 1024);
    std::vector<uint8_t> chunk(128 * 1024);
    int rc = Z_OK;
    for (size_t i = 0; i < parts.size() && rc == Z_OK; i++) {
        z.next_in = const_cast<Bytef*>(parts[i].first);
        z.avail_in = static_cast<uInt>(parts[i].second);
        int flush = i + 1 == parts.size() ? Z_FINISH : Z_NO_FLUSH;
        // Drains output until this part's input is used and the chunk was not filled; when
        // finishing, it loops until deflate stops returning Z_OK, normally at Z_STREAM_END.
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            rc = deflate(&z, flush);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        } while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0 || flush == Z_FINISH));
        // On a middle part Z_BUF_ERROR only means no progress was possible after draining, so it
        // is not a failure.
        if (rc == Z_BUF_ERROR && flush != Z_FINISH) rc = Z_OK;
    }
    // With no parts the loop above never runs, so the stream is finished here on empty input.
    if (parts.empty()) {
        z.avail_in = 0;
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            rc = deflate(&z, Z_FINISH);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        } while (rc == Z_OK);
    }
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return {};
    return out;
}

Bytes Deflate(const Bytes& in) { return DeflateParts({{in.data(), in.size()}}); }

bool Inflate(const uint8_t* in, size_t len, Bytes& out) {
    z_stream z;
    memset(&z, 0, sizeof z);
    // A window of -15 reads raw deflate of any window size, including the 13-bit streams
    // DeflateParts writes.
    if (inflateInit2(&z, -15) != Z_OK) return false;
    out.clear();
    // Reserving touches no memory; chunks are appended into the room.
    out.reserve(len * 10 + 65536);
    std::vector<uint8_t> chunk(256 * 1024);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(len);
    int rc;
    do {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        // On a data or stream error the chunk is not appended and the loop ends with rc other than
        // Z_STREAM_END.
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        // Runaway output from a tiny hostile packet is refused rather than followed.
        if (out.size() > PGP_INFLATE_LIMIT) { rc = Z_MEM_ERROR; break; }
    } while (rc != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
    // A truncated stream, corrupt data or passing PGP_INFLATE_LIMIT returns false and leaves
    // whatever was inflated so far in out.
    inflateEnd(&z);
    // An empty input is PGP's empty stored stream; a stream that stops early is damage.
    return rc == Z_STREAM_END || len == 0;
}

}  // namespace pgp
