// The decoder's inner loop, after zlib's inffast.c and libdeflate: it runs while at
// least 16 input bytes are left, so that it never checks for input inside a symbol;
// the window's end is checked once per literal and once per match. The bit buffer is
// refilled eight bytes at a time, which leaves at least 56 bits: enough for a
// literal/length code, its extra bits, a distance code and its extra bits
// (15 + 5 + 15 + 13).
//
// A byte-at-a-time reader with the nominal lookup sizes would hold more bits than we
// do after a lookup; that matters for a following stored block only, and only at the
// block's end. The loop is entered only when no code makes that reader look further
// ahead than its next literal/length lookup, so on leaving (always before such a
// lookup) the nominal lookup size stands in for it; at the end of block it is recorded
// exactly.
#include "inflate.h"

namespace zevinf {

namespace {

inline uint64_t Load64(const uint8_t *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);  // little-endian hosts
    return v;
}

inline uint64_t Mask(unsigned n) { return (uint64_t(1) << n) - 1; }

// Tops the bit buffer up to at least 56 bits, eight bytes at a time; the bytes that do
// not fit whole are loaded again next time.
inline void Refill(uint64_t &bits, unsigned &count, const uint8_t *&in)
{
    bits |= Load64(in) << count;
    in += (63 - count) >> 3;
    count |= 56;
}

// Copies whole words from src to dst and then one more word ending exactly at dst +
// length. The distance is at least the word size, so every word read is final
// already; the last word rewrites bytes with the values they have.
template <unsigned Word>
inline void CopyWords(uint8_t *dst, const uint8_t *src, unsigned length)
{
    uint8_t *end = dst + length;
    const uint8_t *srcEnd = src + length;
    do {
        std::memcpy(dst, src, Word);
        dst += Word;
        src += Word;
    } while (end - dst > int(Word));
    std::memcpy(end - Word, srcEnd - Word, Word);
}

// A back-reference whose source lies inside the window before dst.
inline void CopyWithin(uint8_t *dst, unsigned length, unsigned distance)
{
    const uint8_t *src = dst - distance;
    if (distance >= 8) {
        if (length >= 16 && distance >= 16) {
            CopyWords<16>(dst, src, length);
        } else if (length >= 8) {
            CopyWords<8>(dst, src, length);
        } else if (length >= 4) {
            uint32_t a, b;
            std::memcpy(&a, src, 4);
            std::memcpy(&b, src + length - 4, 4);
            std::memcpy(dst, &a, 4);
            std::memcpy(dst + length - 4, &b, 4);
        } else {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    } else if (distance == 1) {
        std::memset(dst, src[0], length);
    } else {
        ForwardCopy(dst, src, length);
    }
}

}  // namespace

bool DecodeFast(InflateFields &s)
{
    uint8_t *const window = s.work->window;
    const uint32_t *const litTable = s.lit.entries;
    const uint32_t *const distTable = s.dist.entries;
    const unsigned litBits = s.lit.lookupBits, distBits = s.dist.lookupBits;
    const uint64_t litMask = Mask(litBits), distMask = Mask(distBits);
    const uint8_t *in = s.inNext;
    const uint8_t *const inLimit = s.inEnd - 16;  // two refills per round
    uint64_t bits = s.bitBuffer;
    unsigned count = s.bitCount;
    unsigned wp = s.writePos;
    const uint64_t lapStart = s.produced - wp;  // output position of window byte 0
    int failure = 0;
    bool blockEnded = false;

    // Adding bits above the buffered ones leaves an entry looked up from at least
    // litBits buffered bits valid, so the next entry is fetched as early as possible:
    // before a match is copied, and after each literal.
    Refill(bits, count, in);
    uint32_t e = litTable[bits & litMask];
    while (in <= inLimit && wp < WindowSize) {
        Refill(bits, count, in);
        unsigned op = EntryOp(e);
        if (op == OpLiteral) {
            bits >>= EntryBits(e);
            count -= EntryBits(e);
            window[wp++] = uint8_t(EntryValue(e));
            // Two more first-level literals fit in what is left (3 x 11 bits of 56),
            // and the next lookup still has 23.
            e = litTable[bits & litMask];
            if (EntryOp(e) == OpLiteral && wp < WindowSize) {
                bits >>= EntryBits(e);
                count -= EntryBits(e);
                window[wp++] = uint8_t(EntryValue(e));
                e = litTable[bits & litMask];
                if (EntryOp(e) == OpLiteral && wp < WindowSize) {
                    bits >>= EntryBits(e);
                    count -= EntryBits(e);
                    window[wp++] = uint8_t(EntryValue(e));
                    e = litTable[bits & litMask];
                }
            }
            continue;
        }
        if (op > OpSubTable) {
            if (op == OpInvalid) {
                failure = 5;
                break;
            }
            bits >>= litBits;
            count -= litBits;
            e = litTable[EntryValue(e) + (bits & Mask(op - OpSubTable))];
            op = EntryOp(e);
            if (op == OpInvalid) {
                failure = 5;
                break;
            }
            if (op == OpLiteral) {
                bits >>= EntryBits(e);
                count -= EntryBits(e);
                window[wp++] = uint8_t(EntryValue(e));
                e = litTable[bits & litMask];
                continue;
            }
        }
        if (op == OpEndOfBlock) {
            bits >>= EntryBits(e);
            count -= EntryBits(e);
            blockEnded = true;
            break;
        }
        bits >>= EntryBits(e);
        count -= EntryBits(e);
        unsigned length = EntryValue(e) + unsigned(bits & Mask(op));
        bits >>= op;
        count -= op;

        e = distTable[bits & distMask];
        op = EntryOp(e);
        if (op > OpSubTable) {
            if (op == OpInvalid) {
                failure = 5;
                break;
            }
            bits >>= distBits;
            count -= distBits;
            e = distTable[EntryValue(e) + (bits & Mask(op - OpSubTable))];
            op = EntryOp(e);
            if (op == OpInvalid) {
                failure = 5;
                break;
            }
        }
        bits >>= EntryBits(e);
        count -= EntryBits(e);
        unsigned distance = EntryValue(e) + unsigned(bits & Mask(op));
        bits >>= op;
        count -= op;

        if (distance > wp && distance > lapStart + wp) {  // before this file's first byte
            failure = 5;
            break;
        }
        Refill(bits, count, in);
        e = litTable[bits & litMask];
        if (length > WindowSize - wp) {
            // The window ends first: copy what fits and leave the rest pending.
            s.writePos = wp;
            s.produced = lapStart + wp;
            s.matchLength = length;
            s.matchDistance = distance;
            CopyMatch(s);
            wp = s.writePos;
            break;
        }
        if (distance <= wp) {
            CopyWithin(window + wp, length, distance);
        } else {
            unsigned from = wp + WindowSize - distance;
            unsigned first = WindowSize - from < length ? WindowSize - from : length;
            std::memmove(window + wp, window + from, first);
            ForwardCopy(window + wp + first, window, length - first);
        }
        wp += length;
    }

    s.inNext = in;
    s.bitBuffer = bits;
    s.bitCount = count;
    s.produced = lapStart + wp;
    s.writePos = wp;
    if (failure)
        return FailDecode(s, failure);
    if (blockEnded) {
        s.overreach = s.lit.endOverreach;
        s.status &= uint8_t(~(StatusKindMask | StatusBlockSetUp | StatusMatchPending));
    } else {
        s.overreach = s.lit.nominalBits;
    }
    return true;
}

}  // namespace zevinf
