// Makes compressed test files: deflate data from zlib or written bit by bit, wrapped
// as gzip or as PKZIP entries, in a scratch folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zevtest {

using Bytes = std::vector<uint8_t>;

// Writes deflate bit fields: numbers low bit first, Huffman codes high bit first.
class BitWriter {
public:
    void Bits(uint32_t value, unsigned count);
    void Code(uint32_t code, unsigned length);
    void AlignToByte();
    unsigned BitPosition() const { return bitCount_; }
    Bytes Finish();

private:
    Bytes bytes_;
    unsigned bitCount_ = 0;
};

// Canonical codes for a list of code lengths (RFC 1951, 3.2.2).
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t> &lengths);

// Raw deflate data of zlib at a level and strategy; flushEvery > 0 adds a flush of the
// given kind after every that many input bytes.
Bytes Deflate(const Bytes &data, int level, int strategy = 0, size_t flushEvery = 0, int flush = 0);

uint32_t Crc32(const Bytes &data);

struct GzipOptions {
    uint8_t flags = 0;
    uint8_t method = 8;
    std::string name, comment;
    Bytes extra;
};
Bytes Gzip(const Bytes &deflated, const Bytes &original, const GzipOptions &options = {});
Bytes Gzip(const Bytes &deflated, uint32_t crc, uint32_t size, const GzipOptions &options = {});

struct ZipEntry {
    std::string name = "entry.txt";
    Bytes data;            // the original bytes
    Bytes stored;          // what follows the header; deflate data unless method is 0
    uint16_t method = 8;
    uint16_t flags = 0;
    bool descriptor = false;           // data descriptor after the data (flag bit 3)
    bool descriptorSignature = true;
    // Zip64: sizes 0xFFFFFFFF in the header, the real ones in a Zip64 extra record
    // (after a timestamp record), and 8-byte sizes in the descriptor.
    bool zip64 = false;
    uint64_t sizeSkew = 0;             // added to the uncompressed size recorded
};
// Local entries followed by a central directory (or, with centralDirectory false, nothing).
Bytes Zip(const std::vector<ZipEntry> &entries, bool centralDirectory = true);
ZipEntry DeflatedEntry(const Bytes &data, const std::string &name = "entry.txt");

// Generated contents.
Bytes TextData(size_t size, uint32_t seed);
Bytes RandomData(size_t size, uint32_t seed);
Bytes RepetitiveData(size_t size, uint32_t seed);
Bytes LongMatchData(size_t size, uint32_t seed);
Bytes FromString(const std::string &s);

// A file in the scratch folder, removed again when the object goes.
class TempFile {
public:
    explicit TempFile(const Bytes &contents);
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    const char *Path() const { return path_.c_str(); }

private:
    std::string path_;
};

// Everything one decompression gave.
struct Outcome {
    int openResult = 0;
    Bytes data;
    int readFailure = 0;      // a read's -1 or header code; 0 when all reads were counts
    int failureError = 0;     // the last error right after that read
    int closeResult = 0;
    int closeError = 0;
};
// Opens, reads in pieces of the given sizes (cycled) until 0 or a failure, closes.
Outcome Decompress(const char *path, const std::vector<unsigned> &pieces, int container = 0);

}  // namespace zevtest
