// The inflate decoder (RFC 1951), after zlib's inflate.c: a state machine whose state
// lives in InflateState, so that decoding can stop after any output byte and continue
// there later.
//
// The caller never waits for input: the stream is a file read through our own buffer,
// so the only reason to stop is the window. DecodeAhead fills the window (a ring of
// 32 KiB and a little more, see inflate.h) up to its end and the library's read hands
// bytes out of it; a read of one byte is then a copy out of the window, and decoding
// runs in long stretches. The CRC takes the bytes in as large reads copy them out, or
// before the decoder goes on (zevinf.cpp). The decoder running ahead must not change
// what a caller sees: failures are kept with the output position where they happened
// and reported when a read reaches that position, and the final block counts as begun
// only once the caller's reads would have reached it (see the library's close checks).
//
// Most of the time goes to DecodeFast (inffast.cpp), entered while at least 32 input
// bytes are left; everything else is done here one bit field at a time.
//
// Truncated input: bits past the end of the file read as ones, so that a table lookup
// near the end still works, but consuming such a bit is a failure (5). Without that,
// a fixed block would decode 0xFF literals from the missing input for ever.
#include "inflate.h"

namespace zevinf {

InflateFields InflateState;

namespace {

inline uint64_t Mask(unsigned n) { return (uint64_t(1) << n) - 1; }

bool FillInput(InflateFields &s)
{
    if (s.inputEof)
        return false;
    uint8_t *buffer = s.work->input;
    // Keep the bytes just before the unread ones: the bit buffer may give them back.
    size_t keep = size_t(s.inNext - buffer);
    if (keep > InputKeep)
        keep = InputKeep;
    size_t unread = size_t(s.inEnd - s.inNext);
    std::memmove(buffer, s.inNext - keep, keep + unread);
    s.inNext = buffer + keep;
    s.inEnd = s.inNext + unread;
    size_t room = sizeof s.work->input - (keep + unread);
    size_t got = room ? std::fread(const_cast<uint8_t *>(s.inEnd), 1, room, s.stream) : 0;
    s.inEnd += got;
    if (got == 0 && room)
        s.inputEof = true;
    return got > 0;
}

// Bits are fetched a byte at a time here; a byte past the end of the file reads as all ones.
inline void Need(InflateFields &s, unsigned n)
{
    while (s.bitCount < n) {
        int c = NextByte(s);
        if (c < 0) {
            c = 0xFF;
            s.phantomBytes++;
        }
        s.bitBuffer |= uint64_t(c) << s.bitCount;
        s.bitCount += 8;
    }
}

inline bool Drop(InflateFields &s, unsigned n)
{
    s.bitBuffer >>= n;
    s.bitCount -= n;
    if (s.bitCount < 8 * s.phantomBytes)
        return FailDecode(s, 5);
    return true;
}

// A lookup looks at `looked` bits and consumes `used` of them.
inline void NoteOverreach(InflateFields &s, unsigned looked, unsigned used)
{
    s.overreach = (s.overreach > looked ? s.overreach : looked) - used;
}

bool TakeBits(InflateFields &s, unsigned n, unsigned &value)
{
    Need(s, n);
    value = unsigned(s.bitBuffer & Mask(n));
    NoteOverreach(s, n, n);
    return Drop(s, n);
}

bool DecodeSymbol(InflateFields &s, const HuffTable &t, uint32_t &entry)
{
    unsigned l = t.lookupBits;
    Need(s, l);
    unsigned index = unsigned(s.bitBuffer & Mask(l));
    unsigned prefix = index & unsigned(Mask(t.nominalBits));
    uint32_t e = t.entries[index];
    if (EntryOp(e) == OpInvalid)
        return FailDecode(s, 5);
    unsigned length = EntryBits(e);
    if (!Drop(s, EntryBits(e)))
        return false;
    if (EntryOp(e) > OpSubTable) {
        unsigned sl = EntryOp(e) - OpSubTable;
        Need(s, sl);
        index = EntryValue(e) + unsigned(s.bitBuffer & Mask(sl));
        e = t.entries[index];
        if (EntryOp(e) == OpInvalid)
            return FailDecode(s, 5);
        length += EntryBits(e);
        if (!Drop(s, EntryBits(e)))
            return false;
    }
    NoteOverreach(s, length <= t.nominalBits ? t.nominalBits : t.widths[prefix], length);
    entry = e;
    return true;
}

void EndBlock(InflateFields &s)
{
    s.status &= uint8_t(~(StatusKindMask | StatusBlockSetUp | StatusMatchPending));
}

bool SetUpStored(InflateFields &s)
{
    // A byte-at-a-time reader would hold the rest of the current byte plus whatever its
    // last table lookups fetched; it reads LEN from the stream only when that is less
    // than a byte, and refuses the block otherwise.
    unsigned partial = (0u - s.bitCount) & 7;  // bits of the current byte already consumed
    unsigned held = 8 * ((partial + s.overreach + 7) / 8) - partial;
    if (held > 7)
        return FailDecode(s, 10);
    ReturnBufferedBytes(s);
    s.overreach = 0;
    int b[4];
    for (int &x : b)
        if ((x = NextByte(s)) < 0)
            return FailDecode(s, 5);
    unsigned len = unsigned(b[0] | b[1] << 8), nlen = unsigned(b[2] | b[3] << 8);
    if (nlen != (~len & 0xFFFF))
        return FailDecode(s, 5);
    s.storedLength = len;
    return true;
}

// Reads the code lengths' symbols and extra bits a field at a time, as everything else here.
struct SlowLengthReader {
    InflateFields &s;
    const HuffTable &table;
    bool Symbol(unsigned &symbol)
    {
        uint32_t e;
        if (!DecodeSymbol(s, table, e))
            return false;
        symbol = EntryValue(e);
        return true;
    }
    bool Take(unsigned n, unsigned &value) { return TakeBits(s, n, value); }
    void Finish() {}
};

// The same with the bits in registers, refilled eight bytes at a time, for when the
// input buffer holds more than the longest possible run of code lengths (316 symbols of
// at most 7 + 7 bits) and the file has not ended: no byte can be missing. The code
// lengths' own code never has sub-tables (7 bits at most), and a reader with the
// nominal lookup size looks at `nominal` bits for every code; the overreach is kept as
// DecodeSymbol and TakeBits keep it.
struct FastLengthReader {
    static constexpr size_t Room = 316 * 14 / 8 + 16;
    InflateFields &s;
    const HuffTable &table;
    const uint8_t *in = s.inNext;
    uint64_t bits = s.bitBuffer;
    unsigned count = s.bitCount;
    unsigned overreach = s.overreach;
    static bool Usable(const InflateFields &s)
    {
        return s.phantomBytes == 0 && size_t(s.inEnd - s.inNext) >= Room;
    }
    void Need(unsigned n)
    {
        if (count < n) {
            uint64_t next;
            std::memcpy(&next, in, 8);  // little-endian hosts
            bits |= next << count;
            unsigned bytes = (63 - count) / 8;
            in += bytes;
            count += 8 * bytes;
        }
    }
    bool Symbol(unsigned &symbol)
    {
        Need(table.lookupBits);
        uint32_t e = table.entries[bits & Mask(table.lookupBits)];
        if (EntryOp(e) == OpInvalid)
            return FailDecode(s, 5);
        unsigned length = EntryBits(e);
        bits >>= length;
        count -= length;
        overreach = (overreach > table.nominalBits ? overreach : table.nominalBits) - length;
        symbol = EntryValue(e);
        return true;
    }
    bool Take(unsigned n, unsigned &value)
    {
        Need(n);
        value = unsigned(bits & Mask(n));
        bits >>= n;
        count -= n;
        overreach = (overreach > n ? overreach : n) - n;
        return true;
    }
    // The bits above count are the true following input bits, as Need leaves them.
    void Finish()
    {
        s.inNext = in;
        s.bitBuffer = bits;
        s.bitCount = count;
        s.overreach = overreach;
    }
};

template <class Reader>
bool ReadCodeLengths(InflateFields &s, Reader &&reader, uint8_t *lengths, unsigned total)
{
    unsigned i = 0, previous = 0;
    while (i < total) {
        unsigned symbol;
        if (!reader.Symbol(symbol))
            break;
        if (symbol < 16) {
            lengths[i++] = uint8_t(symbol);
            previous = symbol;
            continue;
        }
        unsigned repeat, value = 0;
        bool ok;
        if (symbol == 16) {
            ok = reader.Take(2, repeat);
            repeat += 3;
            value = previous;
        } else if (symbol == 17) {
            ok = reader.Take(3, repeat);
            repeat += 3;
        } else {
            ok = reader.Take(7, repeat);
            repeat += 11;
        }
        if (!ok)
            break;
        if (symbol != 16)
            previous = 0;
        if (i + repeat > total) {
            FailDecode(s, 5);
            break;
        }
        while (repeat--)
            lengths[i++] = uint8_t(value);
    }
    reader.Finish();
    return i == total;
}

bool SetUpDynamic(InflateFields &s)
{
    static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    WorkArea &w = *s.work;
    unsigned hlit, hdist, hclen;
    if (!TakeBits(s, 5, hlit) || !TakeBits(s, 5, hdist) || !TakeBits(s, 4, hclen))
        return false;
    hlit += 257;
    hdist += 1;
    hclen += 4;
    if (hlit > 286 || hdist > 30)
        return FailDecode(s, 5);
    uint8_t codeLengths[19] = {};
    for (unsigned i = 0; i < hclen; i++) {
        unsigned v;
        if (!TakeBits(s, 3, v))
            return false;
        codeLengths[order[i]] = uint8_t(v);
    }
    HuffTable codeLengthTable;
    if (BuildHuffmanTable(codeLengths, 19, Alphabet::CodeLength, 7, 7, w.codeLengthEntries,
                          w.codeLengthWidths, CodeLengthCapacity, false, codeLengthTable) != 0)
        return FailDecode(s, 5);

    uint8_t lengths[286 + 30];
    unsigned total = hlit + hdist;
    bool read = FastLengthReader::Usable(s)
                    ? ReadCodeLengths(s, FastLengthReader{s, codeLengthTable}, lengths, total)
                    : ReadCodeLengths(s, SlowLengthReader{s, codeLengthTable}, lengths, total);
    if (!read)
        return false;
    int r = BuildHuffmanTable(lengths, hlit, Alphabet::LiteralLength, LitLookupBits, 9,
                              w.litEntries, w.litWidths, LitCapacity, false, s.lit);
    if (r == 0)
        r = BuildHuffmanTable(lengths + hlit, hdist, Alphabet::Distance, DistLookupBits, 6,
                              w.distEntries, w.distWidths, DistCapacity, false, s.dist);
    if (r != 0)
        return FailDecode(s, r == 3 ? 10 : 5);
    return true;
}

bool SetUpBlock(InflateFields &s, unsigned kind)
{
    WorkArea &w = *s.work;
    switch (kind) {
    case KindStored:
        return SetUpStored(s);
    case KindFixed:
        if (!w.fixedBuilt && !BuildFixedTables(w))
            return FailDecode(s, 10);
        s.lit = w.fixedLit;
        s.dist = w.fixedDist;
        return true;
    default:
        return SetUpDynamic(s);
    }
}

bool CopyStored(InflateFields &s)
{
    uint8_t *window = s.work->window;
    while (s.storedLength && s.writePos < WindowSize) {
        if (s.inNext == s.inEnd && !FillInput(s))
            return FailDecode(s, 5);
        size_t n = s.storedLength;
        if (n > WindowSize - s.writePos)
            n = WindowSize - s.writePos;
        if (n > size_t(s.inEnd - s.inNext))
            n = size_t(s.inEnd - s.inNext);
        std::memcpy(window + s.writePos, s.inNext, n);
        s.inNext += n;
        s.writePos += unsigned(n);
        s.produced += n;
        s.storedLength -= unsigned(n);
    }
    if (s.storedLength == 0)
        EndBlock(s);
    return true;
}

}  // namespace

// Copies as much of the pending back-reference as the window end allows.
void CopyMatch(InflateFields &s)
{
    uint8_t *window = s.work->window;
    unsigned n = s.matchLength;
    if (n > WindowSize - s.writePos)
        n = WindowSize - s.writePos;
    unsigned wp = s.writePos, d = s.matchDistance;
    if (d <= wp) {
        ForwardCopy(window + wp, window + wp - d, n);
    } else {
        // The source lies before the window's wrap: at its end, then from its start.
        unsigned from = wp + WindowSize - d;
        unsigned first = WindowSize - from < n ? WindowSize - from : n;
        std::memmove(window + wp, window + from, first);
        ForwardCopy(window + wp + first, window, n - first);
    }
    s.writePos += n;
    s.produced += n;
    s.matchLength -= n;
    if (s.matchLength)
        s.status |= StatusMatchPending;
    else
        s.status &= uint8_t(~StatusMatchPending);
}

namespace {

bool FastLoopAllowed(InflateFields &s)
{
    if (s.matchLength || s.writePos > WindowSize - FastWindowRoom)
        return false;
    if (s.overreach > s.lit.nominalBits || s.dist.maxOverreach > s.lit.nominalBits)
        return false;
    if (size_t(s.inEnd - s.inNext) < 64)
        FillInput(s);
    return size_t(s.inEnd - s.inNext) >= 32;  // the fast loop stops 16 bytes before the end
}

bool DecodeCodes(InflateFields &s)
{
    uint8_t *window = s.work->window;
    for (;;) {
        if (s.matchLength) {
            CopyMatch(s);
            if (s.matchLength)
                return true;
        }
        if (s.writePos == WindowSize)
            return true;
        if (FastLoopAllowed(s)) {
            if (!DecodeFast(s))
                return false;
            if ((s.status & StatusKindMask) == KindNone)
                return true;
            continue;
        }
        uint32_t e;
        if (!DecodeSymbol(s, s.lit, e))
            return false;
        unsigned op = EntryOp(e);
        if (op == OpLiteral) {
            window[s.writePos++] = uint8_t(EntryValue(e));
            s.produced++;
            continue;
        }
        if (op == OpEndOfBlock) {
            EndBlock(s);
            return true;
        }
        unsigned extra, length, distance;
        if (!TakeBits(s, op, extra))
            return false;
        length = EntryValue(e) + extra;
        if (!DecodeSymbol(s, s.dist, e))
            return false;
        if (!TakeBits(s, EntryOp(e), extra))
            return false;
        distance = EntryValue(e) + extra;
        if (distance > s.produced)  // before this file's first byte
            return FailDecode(s, 5);
        s.matchLength = length;
        s.matchDistance = distance;
    }
}

}  // namespace

int NextByte(InflateFields &s)
{
    if (s.inNext == s.inEnd && !FillInput(s))
        return -1;
    return *s.inNext++;
}

int64_t InputOffset(InflateFields &s)
{
#ifdef _WIN32
    int64_t at = _ftelli64(s.stream);
#else
    int64_t at = ftello(s.stream);
#endif
    return at < 0 ? -1 : at - (s.inEnd - s.inNext);
}

void ResetInput(InflateFields &s)
{
    s.inNext = s.inEnd = s.work->input + InputKeep;
    s.inputEof = false;
}

void ReturnBufferedBytes(InflateFields &s)
{
    unsigned whole = s.bitCount / 8;
    unsigned real = whole > s.phantomBytes ? whole - s.phantomBytes : 0;
    s.inNext -= real;
    s.bitBuffer = 0;
    s.bitCount = 0;
    s.phantomBytes = 0;
}

bool FailDecode(InflateFields &s, int code)
{
    s.decodeError = code;
    s.errorInFinal = (s.status & StatusFinalBegun) != 0;
    return false;
}

void ResetDecoder(InflateFields &s)
{
    s.bitBuffer = 0;
    s.bitCount = 0;
    s.phantomBytes = 0;
    s.overreach = 0;
    s.writePos = s.deliveredPos = s.crcPos = 0;
    s.matchLength = s.matchDistance = s.storedLength = 0;
    s.lit = s.dist = HuffTable{};
    s.produced = 0;
    s.finalStart = ~uint64_t(0);
    s.decodeDone = false;
    s.decodeError = 0;
    s.errorInFinal = false;
    s.readEnded = s.readFailed = false;
}

void DecodeAhead(InflateFields &s)
{
    while (s.writePos < WindowSize && !s.decodeDone && !s.decodeError) {
        unsigned kind = s.status & StatusKindMask;
        if (kind == KindNone) {
            if (s.status & StatusFinalBegun) {
                s.decodeDone = true;
                ReturnBufferedBytes(s);  // the trailer starts at the next whole byte
                break;
            }
            unsigned final, type;
            if (!TakeBits(s, 1, final))
                break;
            if (final) {
                s.status |= StatusFinalBegun;
                s.finalStart = s.produced;
            }
            if (!TakeBits(s, 2, type))
                break;
            if (type == 3) {
                FailDecode(s, 5);
                break;
            }
            s.status = uint8_t((s.status & ~(StatusKindMask | StatusBlockSetUp)) | (type + 1));
            continue;
        }
        if (!(s.status & StatusBlockSetUp)) {
            if (!SetUpBlock(s, kind))
                break;
            s.status |= StatusBlockSetUp;
        }
        if (kind == KindStored ? !CopyStored(s) : !DecodeCodes(s))
            break;
    }
}

}  // namespace zevinf
