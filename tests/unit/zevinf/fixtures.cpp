/*
 * Builds inputs for the inflate tests and drives the library through its exported calls. A bit
 * writer packs bits and codes into bytes, CanonicalCodes assigns Huffman codes from lengths, and
 * Deflate, Gzip and Zip wrap data with zlib into raw deflate, gzip or zip form, computing CRCs
 * themselves. Seeded mt19937 generators give the same text, random, run-heavy or long-match bytes
 * for the same seed. TempFile puts bytes on disk for the life of the object, and Decompress opens
 * such a file, reads it in cycling piece sizes and closes it, recording every result in an
 * Outcome.
 */
#include "fixtures.h"

#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "zevinf.h"

namespace zevtest {

// Bits go lowest first into the next free bit, a zero byte being added when the last is full:
// Bits(5, 3) on an empty writer gives 0x05.
void BitWriter::Bits(uint32_t value, unsigned count)
{
    for (unsigned i = 0; i < count; i++) {
        if (bitCount_ % 8 == 0)
            bytes_.push_back(0);
        if ((value >> i) & 1)
            bytes_.back() |= uint8_t(1u << (bitCount_ % 8));
        bitCount_++;
    }
}

// Most significant bit first, the order deflate uses for Huffman codes.
void BitWriter::Code(uint32_t code, unsigned length)
{
    for (unsigned i = length; i-- > 0;)
        Bits((code >> i) & 1, 1);
}

void BitWriter::AlignToByte()
{
    // Rounds up to a multiple of 8, 13 to 16; the skipped bits stay zero since each byte starts at
    // zero.
    bitCount_ = (bitCount_ + 7) / 8 * 8;
}

Bytes BitWriter::Finish()
{
    return bytes_;
}

// Each length's first code is the previous length's first code plus its count, shifted left:
// lengths {2, 1, 3, 3} give first codes 0, 2, 6 and codes 2, 0, 6, 7.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t> &lengths)
{
    unsigned counts[16] = {};
    for (uint8_t l : lengths)
        counts[l]++;
    // Symbols of length zero get no code and must not push the codes of length one.
    counts[0] = 0;
    uint32_t next[16] = {}, code = 0;
    for (unsigned len = 1; len < 16; len++) {
        code = (code + counts[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<uint32_t> codes(lengths.size());
    for (size_t i = 0; i < lengths.size(); i++)
        if (lengths[i])
            codes[i] = next[lengths[i]]++;
    return codes;
}

// Window bits of -15 give raw deflate with no zlib header. Pieces of flushEvery bytes end with the
// given flush and the last with Z_FINISH; zero feeds everything at once, and empty data still
// makes one Z_FINISH call.
Bytes Deflate(const Bytes &data, int level, int strategy, size_t flushEvery, int flush)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound covers a single finish, so 16 bytes per flushed piece are added for the
    // flushes.
    Bytes out(deflateBound(&z, uLong(data.size())) + 64 + (flushEvery ? data.size() / flushEvery * 16 : 0));
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    size_t pos = 0;
    do {
        size_t n = flushEvery ? std::min(flushEvery, data.size() - pos) : data.size() - pos;
        z.next_in = const_cast<Bytef *>(data.data() + pos);
        z.avail_in = uInt(n);
        pos += n;
        int mode = pos == data.size() ? Z_FINISH : flush;
        int r = deflate(&z, mode);
        // The buffer is never grown, so a finish that misses the stream end throws.
        if (r == Z_STREAM_ERROR || (mode == Z_FINISH && r != Z_STREAM_END))
            throw std::runtime_error("deflate");
    } while (pos < data.size());
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

uint32_t Crc32(const Bytes &data)
{
    return uint32_t(crc32(0, data.data(), uInt(data.size())));
}

namespace {

void Put16(Bytes &b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Put32(Bytes &b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

void Put64(Bytes &b, uint64_t v)
{
    Put32(b, uint32_t(v));
    Put32(b, uint32_t(v >> 32));
}

void Append(Bytes &b, const Bytes &more)
{
    b.insert(b.end(), more.begin(), more.end());
}

}  // namespace

Bytes Gzip(const Bytes &deflated, uint32_t crc, uint32_t size, const GzipOptions &o)
{
    // Magic 1F 8B, method and flags from the options, zero time, then extra, name, comment and a
    // zero header CRC as the flags ask.
    Bytes b = {0x1F, 0x8B, o.method, o.flags, 0, 0, 0, 0, 0, 3};
    if (o.flags & 0x04) {
        Put16(b, uint32_t(o.extra.size()));
        Append(b, o.extra);
    }
    if (o.flags & 0x08) {
        b.insert(b.end(), o.name.begin(), o.name.end());
        b.push_back(0);
    }
    if (o.flags & 0x10) {
        b.insert(b.end(), o.comment.begin(), o.comment.end());
        b.push_back(0);
    }
    if (o.flags & 0x02)
        Put16(b, 0);
    Append(b, deflated);
    // CRC and size are written as given, so they may disagree with the payload.
    Put32(b, crc);
    Put32(b, size);
    return b;
}

Bytes Gzip(const Bytes &deflated, const Bytes &original, const GzipOptions &o)
{
    return Gzip(deflated, Crc32(original), uint32_t(original.size()), o);
}

ZipEntry DeflatedEntry(const Bytes &data, const std::string &name)
{
    ZipEntry e;
    e.name = name;
    e.data = data;
    e.stored = Deflate(data, 6);
    return e;
}

// Each entry gets a local header, name, extra field, data and, with the descriptor flag, a
// descriptor; an optional central directory and end record point back at the saved offsets.
Bytes Zip(const std::vector<ZipEntry> &entries, bool centralDirectory)
{
    Bytes b;
    std::vector<uint32_t> offsets;
    for (const ZipEntry &e : entries) {
        offsets.push_back(uint32_t(b.size()));
        uint16_t flags = uint16_t(e.flags | (e.descriptor ? 0x08 : 0));
        uint32_t crc = Crc32(e.data);
        // sizeSkew moves the declared size off the real one; the central directory still uses the
        // real size.
        uint64_t packed = e.stored.size(), size = e.data.size() + e.sizeSkew;
        Bytes extra;
        if (e.zip64) {
            Put16(extra, 0x5455);  // a timestamp record first
            Put16(extra, 5);
            extra.push_back(1);
            Put32(extra, 0);
            // Zip64 record: sizes, zero when a descriptor carries them, while the header holds
            // 0xFFFFFFFF.
            Put16(extra, 0x0001);
            Put16(extra, 16);
            Put64(extra, e.descriptor ? 0 : size);
            Put64(extra, e.descriptor ? 0 : packed);
        }
        Put32(b, 0x04034B50);
        Put16(b, e.zip64 ? 45 : 20);
        Put16(b, flags);
        Put16(b, e.method);
        Put32(b, 0);
        Put32(b, e.descriptor ? 0 : crc);
        Put32(b, e.zip64 ? 0xFFFFFFFF : e.descriptor ? 0 : uint32_t(packed));
        Put32(b, e.zip64 ? 0xFFFFFFFF : e.descriptor ? 0 : uint32_t(size));
        Put16(b, uint32_t(e.name.size()));
        Put16(b, uint32_t(extra.size()));
        b.insert(b.end(), e.name.begin(), e.name.end());
        Append(b, extra);
        Append(b, e.stored);
        if (e.descriptor) {
            if (e.descriptorSignature)
                Put32(b, 0x08074B50);
            Put32(b, crc);
            if (e.zip64) {
                Put64(b, packed);
                Put64(b, size);
            } else {
                Put32(b, uint32_t(packed));
                Put32(b, uint32_t(size));
            }
        }
    }
    if (!centralDirectory)
        return b;
    uint32_t start = uint32_t(b.size());
    // Central records hold only 32-bit sizes and no extra field.
    for (size_t i = 0; i < entries.size(); i++) {
        const ZipEntry &e = entries[i];
        Put32(b, 0x02014B50);
        Put16(b, 20);
        Put16(b, 20);
        Put16(b, uint16_t(e.flags | (e.descriptor ? 0x08 : 0)));
        Put16(b, e.method);
        Put32(b, 0);
        Put32(b, Crc32(e.data));
        Put32(b, uint32_t(e.stored.size()));
        Put32(b, uint32_t(e.data.size()));
        Put16(b, uint32_t(e.name.size()));
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, 0);
        Put32(b, 0);
        Put32(b, offsets[i]);
        b.insert(b.end(), e.name.begin(), e.name.end());
    }
    uint32_t size = uint32_t(b.size()) - start;
    Put32(b, 0x06054B50);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, uint32_t(entries.size()));
    Put16(b, uint32_t(entries.size()));
    Put32(b, size);
    Put32(b, start);
    Put16(b, 0);
    return b;
}

// Seeded words until size is reached, then cut, so the last word may be partial.
Bytes TextData(size_t size, uint32_t seed)
{
    static const char *const words[] = {
        "the ", "key ", "ring ", "message ", "sign", "ed ", "passphrase ", "of ", "a ",
        "window\r\n", "PGP ", "block ", "-----BEGIN ", "to ", "and ", "\n", "encrypt ",
        "recipient ", "ZOLT ", "mail, ", "reader. ", "text ", "in ", "1996 "};
    std::mt19937 rng(seed);
    Bytes b;
    b.reserve(size + 16);
    while (b.size() < size) {
        const char *w = words[rng() % (sizeof words / sizeof *words)];
        while (*w)
            b.push_back(uint8_t(*w++));
    }
    b.resize(size);
    return b;
}

Bytes RandomData(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b(size);
    for (uint8_t &x : b)
        x = uint8_t(rng());
    return b;
}

Bytes RepetitiveData(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b;
    b.reserve(size);
    while (b.size() < size) {
        uint8_t value = uint8_t(rng() % 4);
        size_t run = 1 + rng() % 600;
        for (size_t i = 0; i < run && b.size() < size; i++)
            b.push_back(value);
        size_t period = 2 + rng() % 7;  // short patterns: distances below 8
        for (size_t i = 0; i < 300 && b.size() < size; i++)
            b.push_back(uint8_t('a' + (i % period)));
    }
    return b;
}

Bytes LongMatchData(size_t size, uint32_t seed)
{
    // A random stretch repeated at distances near the window's size, with small edits,
    // so that long matches cross the window's wrap and the reads' boundaries.
    Bytes unit = RandomData(30000 + seed % 2700, seed);
    std::mt19937 rng(seed);
    Bytes b;
    b.reserve(size);
    while (b.size() < size) {
        b.insert(b.end(), unit.begin(), unit.end());
        // Changed after the copy, so each copy differs from the one before by one byte, at a
        // distance of 30,000 to 32,699.
        unit[rng() % unit.size()] ^= 0x5A;
    }
    b.resize(size);
    return b;
}

Bytes FromString(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

TempFile::TempFile(const Bytes &contents)
{
    // A shared counter plus a random number keep names apart within a run and between runs.
    static std::atomic<unsigned> counter{0};
    auto dir = std::filesystem::temp_directory_path();
    path_ = (dir / ("zevinf-test-" + std::to_string(counter++) + "-" +
                    std::to_string(std::random_device{}()) + ".bin"))
                .string();
    FILE *f = std::fopen(path_.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path_);
    if (!contents.empty())
        std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
}

TempFile::~TempFile()
{
    std::remove(path_.c_str());
}

// Pieces must not be empty; reading stops when a read returns 0. A failed open is still closed.
Outcome Decompress(const char *path, const std::vector<unsigned> &pieces, int container)
{
    Outcome o;
    o.openResult = ZEVINFOPEN(path, container);
    if (o.openResult != 0) {
        o.closeResult = ZEVINFCLOSE();
        return o;
    }
    unsigned largest = 1;
    for (unsigned p : pieces)
        largest = std::max(largest, p);
    Bytes buffer(largest);
    for (size_t i = 0;; i++) {
        unsigned want = pieces[i % pieces.size()];
        int n = ZEVINFREAD(buffer.data(), want);
        int error = ZEVINFLASTERROR(nullptr);
        // A negative count, or a first read of 2 to 4 equal to the last-error value, is recorded
        // as a failure, not data.
        if (n < 0 || (i == 0 && n >= 2 && n <= 4 && error == n)) {
            o.readFailure = n;
            o.failureError = error;
            break;
        }
        if (n == 0)
            break;
        o.data.insert(o.data.end(), buffer.begin(), buffer.begin() + n);
    }
    o.closeResult = ZEVINFCLOSE();
    o.closeError = ZEVINFLASTERROR(nullptr);
    return o;
}

}  // namespace zevtest
