// The library interface: open a gzip file or the first entry of a PKZIP archive, hand
// out its inflated bytes, and check CRC-32 and length at close. The decoder is
// inflate.cpp; here are the containers, the result codes and the single state.
#include "zevinf.h"

#include <climits>
#include <cstdlib>

#include "inflate.h"

using namespace zevinf;

#if defined(__GNUC__)
#define ZEVINF_LIKELY(x) __builtin_expect(!!(x), 1)
#else
#define ZEVINF_LIKELY(x) (x)
#endif

namespace {

const char *const ErrorTexts[] = {
    "uninitialized zip processing",
    "not enough memory",
    "bad magic header",
    "reserved field or compression method",
    "EOF while processing header",
    "Invalid compressed data",
    "More data to process at close",
    "uncompressed size differs from recorded",
    "bad CRC",
    "write error",
    "generic/internal error",
};

bool AllocateWindow(InflateFields &s)
{
    if (s.work)
        return true;
    s.work = static_cast<WorkArea *>(std::malloc(sizeof(WorkArea)));
    if (!s.work)
        return false;
    s.work->fixedBuilt = false;
    return true;
}

void FreeWindow(InflateFields &s)
{
    std::free(s.work);
    s.work = nullptr;
    s.inNext = s.inEnd = nullptr;
    s.lit = s.dist = HuffTable{};
}

// Reads a little-endian number of n bytes; false at the end of the file.
bool ReadNumber(InflateFields &s, int n, uint32_t &value)
{
    value = 0;
    for (int i = 0; i < n; i++) {
        int c = NextByte(s);
        if (c < 0)
            return false;
        value |= uint32_t(c) << (8 * i);
    }
    return true;
}

bool Skip(InflateFields &s, uint32_t n)
{
    while (n--)
        if (NextByte(s) < 0)
            return false;
    return true;
}

bool SkipString(InflateFields &s)
{
    for (;;) {
        int c = NextByte(s);
        if (c <= 0)
            return c == 0;
    }
}

int ReadGzipHeader(InflateFields &s)
{
    uint32_t cm, flg;
    if (!ReadNumber(s, 1, cm) || !ReadNumber(s, 1, flg))
        return ZEV_HEADER_EOF;
    s.method = uint16_t(cm);
    s.headerFlags = uint16_t(flg);
    if (flg & 0xE2)  // header CRC and the reserved bits
        return ZEV_RESERVED;
    if (!Skip(s, 6))  // MTIME, XFL, OS
        return ZEV_HEADER_EOF;
    uint32_t xlen;
    if ((flg & 0x04) && (!ReadNumber(s, 2, xlen) || !Skip(s, xlen)))
        return ZEV_HEADER_EOF;
    if ((flg & 0x08) && !SkipString(s))
        return ZEV_HEADER_EOF;
    if ((flg & 0x10) && !SkipString(s))
        return ZEV_HEADER_EOF;
    return 0;
}

// Reads the extra field of a local header: a Zip64 record gives the sizes that the
// header marks with 0xFFFFFFFF, and makes a data descriptor's sizes 8 bytes wide.
bool ReadPkzipExtra(InflateFields &s, uint32_t length, uint32_t headerSize)
{
    while (length >= 4) {
        uint32_t id, size;
        if (!ReadNumber(s, 2, id) || !ReadNumber(s, 2, size))
            return false;
        length -= 4;
        if (size > length)
            size = length;  // a record that overruns the field: skip the rest
        length -= size;
        if (id != 0x0001) {
            if (!Skip(s, size))
                return false;
            continue;
        }
        s.zip64 = true;
        // The uncompressed size comes first when the header could not hold it.
        if (headerSize == 0xFFFFFFFF && size >= 8) {
            uint32_t low, high;
            if (!ReadNumber(s, 4, low) || !ReadNumber(s, 4, high))
                return false;
            s.expectedSize = uint64_t(high) << 32 | low;
            size -= 8;
        }
        if (!Skip(s, size))
            return false;
    }
    return Skip(s, length);
}

int ReadPkzipHeader(InflateFields &s)
{
    uint32_t flags, method, crc, size, nameLength, extraLength, packed;
    if (!Skip(s, 2) || !ReadNumber(s, 2, flags))
        return ZEV_HEADER_EOF;
    s.headerFlags = uint16_t(flags);
    // Encryption, patched data, strong encryption and the bits no writer uses are
    // beyond us. Bit 11 only says the name is UTF-8, and we skip the name.
    if (flags & 0x17F1)
        return ZEV_RESERVED;
    if (!ReadNumber(s, 2, method) || !Skip(s, 4) || !ReadNumber(s, 4, crc) ||
        !ReadNumber(s, 4, packed) || !ReadNumber(s, 4, size) || !ReadNumber(s, 2, nameLength) ||
        !ReadNumber(s, 2, extraLength))
        return ZEV_HEADER_EOF;
    s.method = uint16_t(method);
    s.expectedCrc = crc;
    s.expectedSize = size;
    if (nameLength + extraLength + 30 > 65535 || !Skip(s, nameLength) ||
        !ReadPkzipExtra(s, extraLength, size))
        return ZEV_HEADER_EOF;
    return 0;
}

int ReadHeader(InflateFields &s)
{
    uint32_t first = 0xFFFF, second = 0xFFFF;
    ReadNumber(s, 2, first);
    bool pkzip = false;
    if (s.container != ContainerGzip && first == 0x4B50) {
        ReadNumber(s, 2, second);
        pkzip = second == 0x0403;
    }
    if (pkzip) {
        s.container = ContainerPkzip;
        return ReadPkzipHeader(s);
    }
    if (s.container == ContainerPkzip || first != 0x8B1F)
        return ZEV_BAD_MAGIC;
    s.container = ContainerGzip;
    return ReadGzipHeader(s);
}

// Whether a reader that decodes only what it is asked for would have begun the final
// block by now: a read reached the end, failed inside the final block, or asked for a
// byte of it.
bool FinalBegunForCaller(const InflateFields &s)
{
    return s.readEnded || (s.readFailed && s.errorInFinal) || s.finalStart < HandedOut(s);
}

// Takes the window's bytes that are not in the CRC yet into it.
void CatchUpCrc(InflateFields &s)
{
    s.crc = Crc32Update(s.crc, s.work->window + s.crcPos, s.writePos - s.crcPos);
    s.crcPos = s.writePos;
}

void DecodeMore(InflateFields &s)
{
    CatchUpCrc(s);
    if (s.writePos == WindowSize)
        s.writePos = s.deliveredPos = s.crcPos = 0;
    DecodeAhead(s);
}

// Copies n bytes out of the window from deliveredPos; when they are next for the CRC
// and enough to be worth it, the CRC takes them in on the way: the copy's loads feed
// it, and the CRC does not read them again.
void Deliver(InflateFields &s, void *out, unsigned n)
{
    const uint8_t *from = s.work->window + s.deliveredPos;
    if (s.crcPos == s.deliveredPos && n >= 512) {
        s.crc = Crc32Copy(s.crc, static_cast<uint8_t *>(out), from, n);
        s.crcPos += n;
    } else {
        std::memcpy(out, from, n);
    }
    s.deliveredPos += n;
}

uint64_t ReadTrailerNumber(InflateFields &s, int width = 4)
{
    uint64_t v = 0;
    for (int i = 0; i < width; i++) {
        int c = NextByte(s);
        v |= uint64_t(c < 0 ? 0xFF : c) << (8 * i);  // missing bytes read as all ones
    }
    return v;
}

// Reads what the caller left unread, then checks CRC, length and, for PKZIP, what follows.
int CheckData(InflateFields &s)
{
    uint64_t handedOut = HandedOut(s);
    for (;;) {
        s.deliveredPos = s.writePos;
        if (s.decodeDone || s.decodeError)
            break;
        DecodeMore(s);
    }
    CatchUpCrc(s);
    if (s.decodeError) {
        s.lastError = s.decodeError;
        return -1;
    }
    uint64_t rest = s.produced - handedOut;
    handedOut = s.produced;
    // The unread rest went in pieces of 16; any full piece counts as data left over.
    bool drained = rest >= 16;

    uint32_t computed = ~s.crc;
    if (s.container == ContainerGzip) {
        s.expectedCrc = uint32_t(ReadTrailerNumber(s));
        s.expectedSize = ReadTrailerNumber(s);
    } else if (s.headerFlags & 0x08) {
        int width = s.zip64 ? 8 : 4;
        uint32_t word = uint32_t(ReadTrailerNumber(s));
        if (word == 0x08074B50) {
            s.expectedCrc = uint32_t(ReadTrailerNumber(s));
            if (s.expectedCrc == computed) {
                ReadTrailerNumber(s, width);
                s.expectedSize = ReadTrailerNumber(s, width);
            }
        } else {
            s.expectedCrc = word;
            ReadTrailerNumber(s, width);
            s.expectedSize = ReadTrailerNumber(s, width);
        }
    }
    s.dataEnd = InputOffset(s);
    if (computed != s.expectedCrc) {
        s.lastError = ZEV_BAD_CRC;
        return -1;
    }
    // Zip64 sizes are checked in full; the others record the size modulo 2^32.
    if (s.zip64 ? handedOut != s.expectedSize : uint32_t(handedOut) != uint32_t(s.expectedSize)) {
        s.lastError = ZEV_BAD_SIZE;
        return -1;
    }
    if (s.container == ContainerPkzip) {
        uint32_t signature = ReadTrailerNumber(s);
        if (signature == 0x04034B50) {
            s.lastError = ZEV_MORE_DATA;
            return ZEV_MORE_DATA;
        }
        if (signature != 0x02014B50) {
            s.lastError = ZEV_BAD_DATA;
            return ZEV_BAD_DATA;
        }
    }
    if (drained) {
        s.lastError = ZEV_MORE_DATA;
        return ZEV_MORE_DATA;
    }
    return 0;
}

int CloseChecks(InflateFields &s)
{
    s.lastError = 0;
    s.dataEnd = -1;
    int r = -1;
    if (!s.work || !s.stream || !(s.status & StatusHeaderRead)) {
        r = -1;
    } else if (s.windowLost) {
        s.lastError = ZEV_INTERNAL;
    } else if (!FinalBegunForCaller(s)) {
        s.lastError = r = ZEV_MORE_DATA;
    } else {
        r = CheckData(s);
    }
    FreeWindow(s);
    s.status = 0;
    return r;
}

// Everything a read does but serve bytes the window holds already.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int ReadMore(InflateFields &s, void *buffer, unsigned count)
{
    // Other small reads are mostly served from bytes the window holds already.
    if (count - 1 < s.serveEnd - s.deliveredPos && s.serveEnd && buffer) {
        Deliver(s, buffer, count);
        return int(count);
    }
    s.serveEnd = 0;
    if (!s.work || !s.stream) {
        s.lastError = ZEV_UNINITIALIZED;
        return -1;
    }
    if (s.windowLost || (!buffer && count)) {
        s.lastError = ZEV_INTERNAL;
        return -1;
    }
    if (!s.inNext)
        ResetInput(s);  // the window came after ZEVINFOPEN, from ZEVINFALLOC
    if (!(s.status & StatusHeaderRead)) {
        if (s.headerError) {
            s.lastError = s.headerError;
            return -1;
        }
        int r = ReadHeader(s);
        if (r) {
            s.headerError = s.lastError = r;
            return r;
        }
        s.status |= StatusHeaderRead;
    }
    if (s.method != 8) {
        s.lastError = ZEV_RESERVED;
        return -1;
    }
    if (s.readFailed) {
        s.lastError = s.decodeError;
        return -1;
    }
    unsigned want = count > INT_MAX ? unsigned(INT_MAX) : count;
    uint8_t *out = static_cast<uint8_t *>(buffer);
    unsigned total = 0;
    while (total < want) {
        unsigned avail = s.writePos - s.deliveredPos;
        if (avail == 0) {
            if (s.decodeDone) {
                s.readEnded = true;
                break;
            }
            if (s.decodeError) {
                s.readFailed = true;
                s.lastError = s.decodeError;
                return -1;
            }
            DecodeMore(s);
            continue;
        }
        unsigned n = want - total < avail ? want - total : avail;
        Deliver(s, out + total, n);
        total += n;
    }
    s.serveEnd = s.writePos;
    return int(total);
}

}  // namespace

extern "C" {

int ZEVAPI WEP(int)
{
    return 1;
}

unsigned int ZEVAPI ZEVGETORIGSIZE(const char *path)
{
    if (!path)
        return 0;
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return 0;
    unsigned char b[4];
#ifdef _WIN32
    bool ok = _fseeki64(f, -4, SEEK_END) == 0;
#else
    bool ok = fseeko(f, -4, SEEK_END) == 0;
#endif
    ok = ok && std::fread(b, 1, 4, f) == 4;
    std::fclose(f);
    if (!ok)
        return 0;
    return unsigned(b[0]) | unsigned(b[1]) << 8 | unsigned(b[2]) << 16 | unsigned(b[3]) << 24;
}

int ZEVAPI ZEVINFCLOSE(void)
{
    InflateFields &s = InflateState;
    s.serveEnd = 0;
    if (!s.fileOpen)
        return 0;
    int r = CloseChecks(s);
    if (s.stream)
        std::fclose(s.stream);
    s.stream = nullptr;
    s.fileOpen = false;
    return r;
}

void ZEVAPI ZEVINFFREE(void)
{
    InflateFields &s = InflateState;
    s.serveEnd = 0;
    // The window and the buffered input go; the file cannot be read on from here.
    if (s.work && s.fileOpen)
        s.windowLost = true;
    FreeWindow(s);
}

int ZEVAPI ZEVINFREAD(void *buffer, unsigned int count)
{
    InflateFields &s = InflateState;
    // A read of one byte the window holds already runs this much alone, with the
    // rest of the work out of line, so that it saves no registers and sets up no
    // frame, and straight through, without a taken branch: callers read bytes one at
    // a time.
    unsigned at = s.deliveredPos;
    if (ZEVINF_LIKELY(count == 1 && at < s.serveEnd && buffer)) {
        *static_cast<uint8_t *>(buffer) = s.work->window[at];
        s.deliveredPos = at + 1;
        return 1;
    }
    return ReadMore(s, buffer, count);
}

int ZEVAPI ZEVINFOPEN(const char *path, int container)
{
    InflateFields &s = InflateState;
    s.serveEnd = 0;
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        s.lastError = ZEV_INTERNAL;
        return ZEV_INTERNAL;
    }
    // A caller that never closed its previous file: let go of that one.
    if (s.stream)
        std::fclose(s.stream);
    s.stream = f;
    s.fileOpen = true;
    s.lastError = 0;
    s.headerError = 0;
    s.windowLost = false;
    s.status = 0;
    s.container = uint8_t(container == ContainerPkzip || container == ContainerGzip ? container
                                                                                       : ContainerDetect);
    s.headerFlags = s.method = 0;
    s.expectedCrc = 0;
    s.expectedSize = 0;
    s.zip64 = false;
    s.crc = 0xFFFFFFFF;
    ResetDecoder(s);
    s.inNext = s.inEnd = nullptr;
    if (!AllocateWindow(s)) {
        s.lastError = ZEV_NO_MEMORY;
        return ZEV_NO_MEMORY;
    }
    ResetInput(s);
    return 0;
}

int ZEVAPI ZEVINFALLOC(void)
{
    return AllocateWindow(InflateState) ? 0 : 1;
}

long long ZEVAPI ZEVINFDATAEND(void)
{
    return InflateState.dataEnd;
}

int ZEVAPI ZEVINFLASTERROR(const char **text)
{
    int code = InflateState.lastError;
    if (text)
        *text = code >= 0 && code <= ZEV_INTERNAL ? ErrorTexts[code] : "";
    return code;
}

}  // extern "C"
