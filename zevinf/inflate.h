// The decoder's state and the routines the library interface calls. One process-wide
// InflateState holds everything, as the 16-bit library had one data segment.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zevinf {

// The window is a ring of output: the last 32 KiB, which back-references may reach, and
// WriteAhead bytes more. The fast loop may write up to WriteAhead bytes past the end of
// its output (a short match is copied 32 bytes whatever its length): those bytes are
// older than any back-reference reaches, and later output overwrites them. Past the
// ring's end, the window has WriteAhead bytes that only such writes touch.
constexpr unsigned HistorySize = 32768;
constexpr unsigned WriteAhead = 32;
constexpr unsigned WindowSize = HistorySize + WriteAhead;
constexpr unsigned InputSize = 65536;
// Bytes kept in front of freshly read input, so that bytes the bit buffer read ahead
// can be given back to the stream (stored blocks, trailers).
constexpr unsigned InputKeep = 16;

// Table entries are laid out for the fast loop (inffast.cpp):
//   bits 0-7    the code's length at this level plus the bits that follow it: the extra
//               bits of a length or distance, the index bits of a sub-table
//   bits 8-11   the code's length at this level
//   bits 12-15  flags: literal; exceptional (sub-table, end of block or invalid); end of
//               block; invalid
//   bits 16-31  value: the literal, the base, or where the sub-table starts
// A literal entry with the end-of-block flag holds two literals whose codes both fit in
// the first-level bits: the low byte covers both codes, the length field and the value's
// low byte the first alone, which is all the slow path takes.
// so that one mask and one shift give a length or distance with its extra bits. The
// slow path sees the classic operation codes through EntryOp.
enum : unsigned {
    OpEndOfBlock = 15,   // in the literal/length table only: no length code has 15 extra bits
    OpLiteral = 16,
    OpSubTable = 16,     // above 16: a sub-table indexed by (operation - 16) further bits
    OpInvalid = 99,
};
enum : uint32_t {
    EntryLiteral = 0x1000,
    EntryExceptional = 0x2000,
    EntryEnd = 0x4000,
    EntryBad = 0x8000,
    EntryPair = EntryEnd,  // with EntryLiteral
};
constexpr uint32_t MakeEntry(unsigned op, unsigned bits, unsigned value)
{
    uint32_t e = bits << 8 | value << 16;
    if (op == OpLiteral)
        return e | bits | EntryLiteral;
    if (op == OpInvalid)
        return e | bits | EntryExceptional | EntryBad;
    if (op == OpEndOfBlock)
        return e | bits | EntryExceptional | EntryEnd;
    if (op > OpSubTable)
        return e | (bits + op - OpSubTable) | EntryExceptional;
    return e | (bits + op);
}
inline unsigned EntryBits(uint32_t e) { return (e >> 8) & 0xF; }
inline unsigned EntryValue(uint32_t e) { return e >> 16; }
inline unsigned EntryFollowing(uint32_t e) { return (e & 0xFF) - EntryBits(e); }
inline unsigned EntryOp(uint32_t e)
{
    if (e & EntryLiteral)
        return OpLiteral;
    if (e & EntryBad)
        return OpInvalid;
    if (e & EntryEnd)
        return OpEndOfBlock;
    if (e & EntryExceptional)
        return OpSubTable + EntryFollowing(e);
    return EntryFollowing(e);
}

struct HuffTable {
    const uint32_t *entries = nullptr;
    // For the codes longer than the nominal lookup size, by their first nominalBits
    // bits: the length of the longest code beginning with those bits, which is what a
    // reader with that lookup size looks at to decode any of them (at the other codes,
    // it looks at that size).
    const uint8_t *widths = nullptr;
    unsigned lookupBits = 0;
    unsigned nominalBits = 0;
    // Largest number of bits that nominal reader looks at beyond what a code consumes,
    // and that number for the end-of-block code.
    unsigned maxOverreach = 0;
    unsigned endOverreach = 0;
};

// First-level sizes of our tables; the nominal ones are 9 and 6 for dynamic blocks.
constexpr unsigned LitLookupBits = 11;
constexpr unsigned DistLookupBits = 8;

// Worst cases for complete codes with these first-level sizes (what zlib's enough
// program gives: 2342 and 402), with room to spare, plus the fixed tables and the
// code-length table.
constexpr unsigned LitCapacity = 2560;
constexpr unsigned DistCapacity = 512;
constexpr unsigned CodeLengthCapacity = 128;
constexpr unsigned FixedLitCapacity = 2048;
constexpr unsigned FixedDistCapacity = 256;

// The fast loop needs window room for a round's literals: two entries of two literals
// each and one taken from a sub-table.
constexpr unsigned FastWindowRoom = 5;

// Everything allocated at once by ZEVINFALLOC: the window first.
struct WorkArea {
    uint8_t window[WindowSize + WriteAhead];
    uint8_t input[InputKeep + InputSize];
    uint32_t litEntries[LitCapacity];
    uint32_t distEntries[DistCapacity];
    uint32_t codeLengthEntries[CodeLengthCapacity];
    uint32_t fixedLitEntries[FixedLitCapacity];
    uint32_t fixedDistEntries[FixedDistCapacity];
    uint8_t litWidths[1 << 9];
    uint8_t distWidths[1 << 6];
    uint8_t codeLengthWidths[1 << 7];
    uint8_t fixedLitWidths[1 << 7];
    uint8_t fixedDistWidths[1 << 5];
    HuffTable fixedLit, fixedDist;
    bool fixedBuilt;
};

// Status flag bits.
enum : uint8_t {
    StatusKindMask = 0x03,     // kind of the block being decoded plus one (0 none)
    StatusMatchPending = 0x10,
    StatusBlockSetUp = 0x20,
    StatusHeaderRead = 0x40,
    StatusFinalBegun = 0x80,
};
enum : uint8_t { KindNone = 0, KindStored = 1, KindFixed = 2, KindDynamic = 3 };

enum : uint8_t { ContainerDetect = 0, ContainerPkzip = 1, ContainerGzip = 2 };

struct InflateFields {
    // The file, as ZEVINFOPEN left it.
    FILE *stream = nullptr;
    bool fileOpen = false;          // opened by ZEVINFOPEN and not closed yet
    uint8_t container = 0;
    uint8_t status = 0;             // the decoder's progress, which may run ahead of the caller
    uint16_t headerFlags = 0;
    uint16_t method = 0;
    uint32_t expectedCrc = 0;
    uint64_t expectedSize = 0;      // in full for Zip64 entries, else modulo 2^32
    bool zip64 = false;             // a Zip64 extra field: 8-byte sizes in the descriptor
    uint32_t crc = 0xFFFFFFFF;      // running CRC-32 of the decoded bytes before crcPos
    WorkArea *work = nullptr;
    int lastError = 0;
    int headerError = 0;            // a failed header stays failed

    // Input: a buffer over the stream.
    const uint8_t *inNext = nullptr;
    const uint8_t *inEnd = nullptr;
    bool inputEof = false;

    // Bits: the next bit is the lowest. Bits above bitCount are zero or the true
    // following input bits, never anything else.
    uint64_t bitBuffer = 0;
    unsigned bitCount = 0;
    unsigned phantomBytes = 0;      // bytes past the end of the file in the bit buffer
    // How many bits past the consumed ones a byte-at-a-time reader that looks up
    // whole table indexes would have read; this decides whether a stored block may
    // follow (more than 7 bits buffered is refused).
    unsigned overreach = 0;

    // Window positions: bytes before writePos and from deliveredPos are not yet handed out.
    unsigned writePos = 0;
    unsigned deliveredPos = 0;
    // The window's bytes from crcPos to writePos are not in crc yet: reads of many
    // bytes take them into it as they copy them out, and the decoder takes in the rest
    // before it goes on.
    unsigned crcPos = 0;
    unsigned matchLength = 0;
    unsigned matchDistance = 0;
    unsigned storedLength = 0;
    HuffTable lit, dist;

    // Output positions counted from the start of this file's data.
    uint64_t produced = 0;           // written into the window by the decoder
    uint64_t finalStart = ~uint64_t(0);  // where the final block's output begins
    bool decodeDone = false;         // the final block has ended
    int decodeError = 0;             // set when the decoder failed, at output position produced
    bool errorInFinal = false;       // the final block had been begun when it failed
    bool readEnded = false;          // a read found the end of the data
    bool readFailed = false;         // a read met the decoder's failure
    bool windowLost = false;         // the window was freed in the middle of a file
    // While reads may be served straight from the window: writePos, else 0. Nothing
    // decodes in between.
    unsigned serveEnd = 0;
    int64_t dataEnd = -1;            // file offset after the last closed file's data and trailer
};

extern InflateFields InflateState;

// Output positions delivered to callers: the window's bytes before deliveredPos and
// everything before the window's lap (deliveredPos is 0 whenever a lap begins).
inline uint64_t HandedOut(const InflateFields &s)
{
    return s.produced - s.writePos + s.deliveredPos;
}

// Input.
int NextByte(InflateFields &s);      // -1 at the end of the file
int64_t InputOffset(InflateFields &s);  // file offset of the next unread byte
void ResetInput(InflateFields &s);
// Gives whole bytes the bit buffer holds back to the input and empties it.
void ReturnBufferedBytes(InflateFields &s);

// Decoder.
void ResetDecoder(InflateFields &s);
// Decodes into the window up to its physical end, the end of the data or a failure.
void DecodeAhead(InflateFields &s);
bool BuildFixedTables(WorkArea &w);
// 0 built, 1 incomplete, 2 over-subscribed, 3 table room exceeded.
enum class Alphabet { LiteralLength, Distance, CodeLength };
int BuildHuffmanTable(const uint8_t *lengths, unsigned count, Alphabet alphabet, unsigned wantBits,
                      unsigned nominalBits, uint32_t *entries, uint8_t *widths,
                      unsigned capacity, bool acceptIncomplete, HuffTable &table);
// The fast loop: runs while input and window room are ample; false on a failure.
bool DecodeFast(InflateFields &s);
bool FailDecode(InflateFields &s, int code);
// Copies as much of the pending back-reference as the window's end allows.
void CopyMatch(InflateFields &s);

// Copies n bytes to dst from distance dst - src before it, in ascending order, so that
// a distance shorter than n repeats the pattern, as deflate's back-references mean.
inline void ForwardCopy(uint8_t *dst, const uint8_t *src, unsigned n)
{
    while (n) {
        // The bytes between src and dst repeat with the distance as their period, so
        // they can be copied whole: the stretch doubles every round.
        unsigned chunk = unsigned(dst - src);
        if (chunk > n)
            chunk = n;
        std::memcpy(dst, src, chunk);
        dst += chunk;
        n -= chunk;
    }
}

uint32_t Crc32Update(uint32_t reg, const uint8_t *data, size_t length);
// The same, copying the bytes to out as they are read.
uint32_t Crc32Copy(uint32_t reg, uint8_t *out, const uint8_t *data, size_t length);
// The ways Crc32Update may take, the fastest the processor has chosen at start; each
// one here, for tests, any length from any address.
enum class CrcRoute { Table, Fold, Fold256, Wide };
bool CrcRouteAvailable(CrcRoute route);
uint32_t Crc32UpdateBy(CrcRoute route, uint32_t reg, const uint8_t *data, size_t length);
uint32_t Crc32CopyBy(CrcRoute route, uint32_t reg, uint8_t *out, const uint8_t *data, size_t length);

}  // namespace zevinf
