// Arbitrary bytes through open / read in random pieces / close, as a gzip file, as a
// PKZIP entry, or as a whole file. Wherever zlib inflates the data, zevinf must give
// the same bytes and close cleanly; the one exception is a stored block refused for
// the bits read ahead before it (code 10), which zlib does not know. Such data must
// also come out the same when the file goes on after it, which lets the decoder's fast
// paths run.
//
// Input: byte 0 chooses the wrapping, byte 1 seeds the read sizes, the rest is the
// deflate data (or the whole file).
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zevinf.h"

namespace {

using Bytes = std::vector<uint8_t>;

const size_t OutputLimit = 1 << 20;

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

// zlib's inflate of raw deflate data: true with the output and the bytes it used.
bool ZlibInflate(const uint8_t *data, size_t size, Bytes &out, size_t &used)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    static uint8_t room[OutputLimit];
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = uInt(size);
    z.next_out = room;
    z.avail_out = uInt(OutputLimit);
    int r = inflate(&z, Z_FINISH);
    out.assign(room, room + z.total_out);
    used = z.total_in;
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

const std::string &ScratchPath()
{
    static const std::string path = "/tmp/zevinf-fuzz-" + std::to_string(getpid()) + ".bin";
    static const bool removedAtExit = std::atexit([] { std::remove(path.c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

struct Result {
    Bytes got;
    int failure = 0;  // the last error after a failed read
    int closed = 0;
};

// Reads the file in pieces of sizes drawn from seed, then closes it.
Result Run(const Bytes &file, unsigned mode, unsigned seed)
{
    std::mt19937 rng(seed);
    FILE *f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f)
        abort();
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    if (ZEVINFOPEN(ScratchPath().c_str(), mode == 2 ? ZEV_PKZIP : mode == 1 ? ZEV_GZIP : ZEV_DETECT) != 0)
        abort();
    static uint8_t buffer[70000];
    Result r;
    Bytes &got = r.got;
    int &failure = r.failure;
    for (bool first = true;; first = false) {
        unsigned want = rng() % 4 == 0 ? 1 + rng() % 70000 : 1 + rng() % 64;
        int n = ZEVINFREAD(buffer, want);
        if (n < 0 || (first && n >= 2 && n <= 4 && ZEVINFLASTERROR(nullptr) == n)) {
            failure = ZEVINFLASTERROR(nullptr);
            break;
        }
        if (n == 0)
            break;
        if (unsigned(n) > want)
            abort();
        got.insert(got.end(), buffer, buffer + n);
        if (got.size() > OutputLimit + 65536)
            break;  // endless data from a small input would be a fault of its own
    }
    r.closed = ZEVINFCLOSE();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    unsigned mode = data[0] % 3;
    const uint8_t *payload = data + 2;
    size_t payloadSize = size - 2;

    Bytes expected, file;
    size_t used = 0;
    bool known = mode != 0 && ZlibInflate(payload, payloadSize, expected, used);
    if (!known)
        used = payloadSize;
    uint32_t crc = uint32_t(crc32(0, expected.data(), uInt(expected.size())));
    if (mode == 0) {
        file.assign(payload, payload + payloadSize);
    } else if (mode == 1) {
        file = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
        file.insert(file.end(), payload, payload + used);
        Put32(file, crc);
        Put32(file, uint32_t(expected.size()));
    } else {
        Put32(file, 0x04034B50);
        Put16(file, 20);
        Put16(file, 0);
        Put16(file, 8);
        Put32(file, 0);
        Put32(file, crc);
        Put32(file, uint32_t(used));
        Put32(file, uint32_t(expected.size()));
        Put16(file, 1);
        Put16(file, 0);
        file.push_back('x');
        file.insert(file.end(), payload, payload + used);
        Put32(file, 0x02014B50);
    }
    Result r = Run(file, mode, data[1]);
    Bytes &got = r.got;
    int failure = r.failure, closed = r.closed;
    // Complete deflate data with bytes after the file's end, which are never consumed,
    // buffers input ahead: the decoder's fast paths then run where a small file is
    // decoded a field at a time. Everything a caller sees must be the same. (Data that
    // zlib cannot finish may be cut short, where the missing bits read as ones.)
    if (known) {
        file.insert(file.end(), 1000, 0xA5);
        Result padded = Run(file, mode, data[1]);
        if (padded.got != got || padded.failure != failure || padded.closed != closed) {
            std::fprintf(stderr, "zevinf differs with input ahead: failure %d/%d, close %d/%d, %zu/%zu bytes\n",
                         failure, padded.failure, closed, padded.closed, got.size(), padded.got.size());
            abort();
        }
    }
    // A 258-byte match can take 2 bits: deflate data may grow 1032 times, no more.
    if (got.size() > 1032 * size + 65536 && got.size() > OutputLimit) {
        std::fprintf(stderr, "zevinf delivered %zu bytes from %zu\n", got.size(), size);
        abort();
    }
    if (known && expected.size() < OutputLimit && failure != 10) {
        if (failure != 0 || got != expected || closed != 0) {
            std::fprintf(stderr, "zevinf differs from zlib: failure %d, close %d, %zu vs %zu bytes\n",
                         failure, closed, got.size(), expected.size());
            abort();
        }
    }
    return 0;
}
