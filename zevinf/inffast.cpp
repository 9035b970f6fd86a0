// The decoder's inner loop, after zlib's inffast.c and libdeflate: it runs while at
// least 16 input bytes are left, so that it never checks for input inside a symbol;
// the input and the window's end are checked once for a batch of rounds (a few
// literals, a match, or both) that surely fit, once a round in the last stretch of the
// window, and for the match itself only in its last 258 bytes. The bit buffer is
// refilled eight bytes at a time, which leaves at least 56 bits: enough for a
// literal/length code, its extra bits, a distance code and its extra bits
// (15 + 5 + 15 + 13). A round refills at most twice, 7 bytes on each, and a refill
// reads 8. Copies and literals may store up to WriteAhead bytes past the output (see
// inflate.h), which spares them exact ends.
//
// A byte-at-a-time reader with the nominal lookup sizes would hold more bits than we
// do after a lookup; that matters for a following stored block only, and only at the
// block's end. The loop is entered only when no code makes that reader look further
// ahead than its next literal/length lookup, so on leaving (always before such a
// lookup) the nominal lookup size stands in for it; at the end of block it is recorded
// exactly.
#include "inflate.h"

// Everything the loop calls is inlined, so that the BMI2 build covers all of it.
#if defined(__GNUC__)
#define ZEVINF_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define ZEVINF_ALWAYS_INLINE inline
#endif

namespace zevinf {

namespace {

ZEVINF_ALWAYS_INLINE uint64_t Load64(const uint8_t *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);  // little-endian hosts
    return v;
}

ZEVINF_ALWAYS_INLINE uint64_t Mask(unsigned n) { return (uint64_t(1) << n) - 1; }

// Sixteen bytes in a register; an array of them would be kept on the stack.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// Tops the bit buffer up to at least 56 bits, eight bytes at a time; the bytes that do
// not fit whole are loaded again next time.
// Only the low byte of count is meaningful (see DropEntry); it stays below 64.
ZEVINF_ALWAYS_INLINE void Refill(uint64_t &bits, uint64_t &count, const uint8_t *&in)
{
    bits |= Load64(in) << (count & 63);
    in += 7 - ((count >> 3) & 7);
    count |= 56;
}

// A back-reference of at most 32 bytes: copies 32 bytes whatever the length, into the
// window's WriteAhead bytes past the end. No branch depends on the length.

// A source at least 16 bytes away, before dst or in the previous lap, with 32 bytes
// after it in the window. Each half is stored before the next is loaded, so a source
// closer than 32 bytes before dst repeats its pattern; one in the previous lap is at
// least WriteAhead bytes after dst, so nothing it holds is overwritten first.
ZEVINF_ALWAYS_INLINE void CopyShortFar(uint8_t *dst, const uint8_t *src)
{
    Bytes16 a, b;
    std::memcpy(&a, src, 16);
    std::memcpy(dst, &a, 16);
    std::memcpy(&b, src + 16, 16);
    std::memcpy(dst + 16, &b, 16);
}

// For each distance below 16, which of the 16 bytes before dst each of the 32 bytes
// from dst repeats: the pattern of the distance, laid out by a byte shuffle.
struct NearPatterns {
    alignas(16) uint8_t of[16][32];
    constexpr NearPatterns() : of()
    {
        for (unsigned d = 1; d < 16; d++)
            for (unsigned i = 0; i < 32; i++)
                of[d][i] = uint8_t(i % d);
    }
};
constexpr NearPatterns nearPatterns;

// Picks v's bytes as the 16 at pattern say: SSSE3's pshufb, which every processor the
// BMI2 build runs on has; inline assembly like bzhi below, so that the build needs no
// target options.
ZEVINF_ALWAYS_INLINE Bytes16 PickBytes(Bytes16 v, const uint8_t *pattern)
{
    Bytes16 p;
    std::memcpy(&p, pattern, 16);
#if defined(__x86_64__) && defined(__GNUC__)
    __asm__("pshufb %1, %0" : "+x"(v) : "x"(p));
    return v;
#else
    Bytes16 r;
    for (unsigned i = 0; i < 16; i++)
        r[i] = v[p[i] & 15];
    return r;
#endif
}

// A source fewer than 16 bytes before dst, for a back-reference of `length` bytes
// (Long) or of at most 32; at least 32 bytes are written, and at most 31 past the end.
// With a byte shuffle (Shuffled), the bytes before dst are loaded once into two
// registers holding 32 bytes of the pattern, stored again and again as far on as a
// whole number of its periods; without, later words are read back from earlier
// stores, and each such read waits for them.
template <bool Shuffled, bool Long = false>
ZEVINF_ALWAYS_INLINE void CopyNear(uint8_t *dst, unsigned distance, unsigned length = 32)
{
    const uint8_t *src = dst - distance;
    if (!Long)
        length = 32;
    if (Shuffled) {
        // The most whole periods of each distance that fit in 32 bytes.
        static const uint8_t step[16] = {32, 32, 32, 30, 32, 30, 30, 28,
                                         32, 27, 30, 22, 24, 26, 28, 30};
        Bytes16 v, low, high;
        std::memcpy(&v, src, 16);
        low = PickBytes(v, nearPatterns.of[distance]);
        high = PickBytes(v, nearPatterns.of[distance] + 16);
        unsigned i = 0;
        for (;;) {
            std::memcpy(dst + i, &low, 16);
            std::memcpy(dst + i + 16, &high, 16);
            if (!Long || i + 32 >= length)
                break;
            i += step[distance];
        }
    } else if (distance >= 8) {
        for (unsigned i = 0; i < length; i += 8) {
            uint64_t w;
            std::memcpy(&w, src + i, 8);
            std::memcpy(dst + i, &w, 8);
        }
    } else {
        // Eight bytes one by one make the pattern; after that it repeats with a period
        // of at least 4 bytes: the largest multiple of the distance up to 8.
        static const uint8_t period[8] = {8, 8, 8, 6, 8, 5, 6, 7};
        for (unsigned i = 0; i < 8; i++)
            dst[i] = src[i];
        unsigned back = period[distance];
        for (unsigned i = 8; i < length; i += 4) {
            uint32_t w;
            std::memcpy(&w, dst + i - back, 4);
            std::memcpy(dst + i, &w, 4);
        }
    }
}

// A back-reference of any length from a source at least 16 bytes before dst or
// WriteAhead bytes after it in the previous lap: 32 bytes at a time, each half stored
// before the next is loaded, the last 32 up to 31 bytes past the end.
ZEVINF_ALWAYS_INLINE void CopyLong(uint8_t *dst, const uint8_t *src, unsigned length)
{
    uint8_t *end = dst + length;
    do {
        CopyShortFar(dst, src);
        dst += 32;
        src += 32;
    } while (dst < end);
}

// A back-reference whose source lies inside the window before dst, of any length.
template <bool Shuffled>
ZEVINF_ALWAYS_INLINE void CopyWithin(uint8_t *dst, unsigned length, unsigned distance)
{
    if (distance >= 16)
        CopyLong(dst, dst - distance, length);
    else
        CopyNear<Shuffled, true>(dst, distance, length);
}

// The loop itself, inlined into a plain build and, where the processor has BMI2, a
// build whose variable shifts and masks are single instructions.

// Every table's first level is as wide as these, whatever its codes.
constexpr uint64_t LitMask = (1u << LitLookupBits) - 1, DistMask = (1u << DistLookupBits) - 1;

// The low byte of an entry is the number of bits to drop; the count of buffered bits
// lives in the low byte of `count` too, so the whole entry can be subtracted from it.
ZEVINF_ALWAYS_INLINE void DropEntry(uint64_t &bits, uint64_t &count, uint32_t e)
{
    bits >>= (e & 63);
    count -= e;
}

// Writes the one or two literals of an entry, with room for two at wp: a single
// literal writes a zero after it, one of the bytes the fast loop may write ahead.
ZEVINF_ALWAYS_INLINE void PutLiterals(uint8_t *window, unsigned &wp, uint32_t e)
{
    static_assert(EntryPair == 1u << 14, "the pair flag's bit");
    unsigned pair = (e >> 14) & 1;
    uint16_t both = uint16_t(e >> 16);
    std::memcpy(window + wp, &both, 2);
    wp += 1 + pair;
}

// PutLiterals for an entry that may not be a literal, without a branch: anything else
// drops no bits and leaves wp, and its store writes two of the bytes the fast loop may
// write ahead. Whether a literal follows a literal is as good as random in binary
// data; a branch on it would be mispredicted often.
// Returns the entry that follows: looked up as if e were a literal, before knowing
// whether it is one, so that the lookup does not wait for that test; for anything
// else, e itself.
ZEVINF_ALWAYS_INLINE uint32_t MaybePutLiterals(uint8_t *window, unsigned &wp, uint64_t &bits,
                                               uint64_t &count, uint32_t e,
                                               const uint32_t *litTable)
{
    static_assert(EntryLiteral == 1u << 12, "the literal flag's bit");
    uintptr_t take = uintptr_t(0) - ((e >> 12) & 1);  // all ones for a literal
    uint64_t shifted = bits >> (e & 63);
    uint32_t next = litTable[shifted & LitMask];
    uint32_t dropped = e;
    // Conditional moves: compilers turn these selects into branches. `dropped` starts
    // as e and is written last; the outputs written before an input is read are
    // early-clobbered, so that no input shares their registers.
#if defined(__x86_64__) && defined(__GNUC__)
    __asm__("test %3, %0\n\tcmovz %0, %1\n\tcmovz %5, %2\n\tcmovz %4, %0"
            : "+r"(dropped), "+&r"(next), "+&r"(shifted)
            : "i"(EntryLiteral), "r"(0u), "r"(bits)
            : "cc");
#else
    dropped &= uint32_t(take);
    next = take ? next : e;
    shifted = take ? shifted : bits;
#endif
    bits = shifted;
    count -= dropped;
    unsigned pair = (e >> 14) & 1;
    uint16_t both = uint16_t(e >> 16);
    std::memcpy(window + wp, &both, 2);
    wp += (1 + pair) & unsigned(take);
    return next;
}

// The bits that follow an entry's code, from the bits as they were before it: the
// extra bits of a length or distance, or a sub-table's index. BMI2's bzhi keeps as
// many low bits as the low byte of its count says: the entry's own low byte, with no
// mask to build. A length or distance entry has no flags, so the code's length is all
// of bits 8-13, which a 64-bit shift takes as its count.
template <bool Bmi2, bool Flagged = false>
ZEVINF_ALWAYS_INLINE unsigned ExtraOf(uint64_t before, uint32_t e)
{
    uint64_t kept;
#if defined(__x86_64__) && defined(__GNUC__)
    if (Bmi2)
        __asm__("bzhi %2, %1, %0" : "=r"(kept) : "r"(before), "r"(uint64_t(e)));
    else
#endif
        kept = before & Mask(e & 63);
    return unsigned(kept >> (Flagged ? EntryBits(e) : (e >> 8) & 63));
}

// What the loop keeps in registers.
struct FastRegs {
    uint8_t *window;
    const uint32_t *litTable, *distTable;
    const uint8_t *in;
    uint64_t bits, count;
    unsigned wp;
    uint64_t lapStart;  // output position of window byte 0
    uint32_t e;         // the next literal/length entry, fetched ahead
    // The entries that may follow e's code, fetched ahead too.
    uint32_t litAfter, distAfter;
    int failure;
    bool blockEnded;
};

// The entries that may follow e's code, from the bits after it.
ZEVINF_ALWAYS_INLINE void LookAhead(FastRegs &r)
{
    uint64_t past = r.bits >> (r.e & 63);
    r.litAfter = r.litTable[past & LitMask];
    r.distAfter = r.distTable[past & DistMask];
}

// One round: a few literals, one back-reference, or both in that order. Roomy rounds
// run while any match fits before the window's end and the window has been filled
// once, so that every distance reaches into this file's output: they check neither.
// False leaves the loop.
template <bool Bmi2, bool Roomy>
ZEVINF_ALWAYS_INLINE bool DecodeRound(InflateFields &s, FastRegs &r)
{
    uint8_t *const window = r.window;
    uint64_t &bits = r.bits, &count = r.count;
    unsigned &wp = r.wp;
    uint32_t &e = r.e;
    // Both lookups that may follow e's code were made before the branch on what e is,
    // in the round before: it goes either way in binary data, and the one it needs is
    // ready when it turns out mispredicted. For anything but a literal or a length they
    // are meaningless and harmless.
    uint64_t past = bits >> (e & 63);
    uint32_t litAfter = r.litAfter;
    uint32_t distAfter = r.distAfter;
    if (e & EntryLiteral) {
        bits = past;
        count -= e;
        PutLiterals(window, wp, e);
        // One more first-level entry fits in what is left (2 x 11 bits of 56), and the
        // next lookup still has 34. A third entry taken the same way costs more in the
        // lookups' latency than the branches it spares.
        e = MaybePutLiterals(window, wp, bits, count, litAfter, r.litTable);
        // A length's code and extra bits and the distance lookup fit in those 34 too,
        // and so do a literal's code and the lookup after it: both lookups are made
        // before the refill, for the next round if e is a literal, so that they do
        // not wait for it.
        uint64_t next = bits >> (e & 63);
        distAfter = r.distTable[next & DistMask];
        r.distAfter = distAfter;
        r.litAfter = r.litTable[next & LitMask];
        Refill(bits, count, r.in);
        // A run of literals mostly ends in a length: taken in this round, the match
        // spares a return to the loop's test and a branch on what the entry is.
        if (e & EntryLiteral)
            return true;
    }
    if (e & EntryExceptional) {
        if (!(e & (EntryBad | EntryEnd))) {
            // A sub-table: its index follows the first-level bits.
            unsigned index = EntryValue(e) + ExtraOf<Bmi2, true>(bits, e);
            bits >>= EntryBits(e);
            count -= EntryBits(e);
            e = r.litTable[index];
            if (e & EntryLiteral) {
                DropEntry(bits, count, e);
                window[wp++] = uint8_t(EntryValue(e));
                e = r.litTable[bits & LitMask];
                Refill(bits, count, r.in);
                LookAhead(r);
                return true;
            }
        }
        if (e & EntryBad) {
            r.failure = 5;
            return false;
        }
        if (e & EntryEnd) {
            DropEntry(bits, count, e);
            r.blockEnded = true;
            return false;
        }
        distAfter = r.distTable[(bits >> (e & 63)) & DistMask];
    }
    uint64_t before = bits;
    DropEntry(bits, count, e);
    unsigned length = EntryValue(e) + ExtraOf<Bmi2>(before, e);

    e = distAfter;
    if (e & EntryExceptional) {
        if (!(e & EntryBad)) {
            unsigned index = EntryValue(e) + ExtraOf<Bmi2, true>(bits, e);
            bits >>= EntryBits(e);
            count -= EntryBits(e);
            e = r.distTable[index];
        }
        if (e & EntryBad) {
            r.failure = 5;
            return false;
        }
    }
    before = bits;
    DropEntry(bits, count, e);
    unsigned distance = EntryValue(e) + ExtraOf<Bmi2>(before, e);

    if (!Roomy && distance > r.lapStart + wp) {  // before this file's first byte
        r.failure = 5;
        return false;
    }
    // The next lookup need not wait for the refill: the last refill left all 64 bits of
    // the buffer true input, whatever the count says, and a match takes at most 48.
    e = r.litTable[bits & LitMask];
    Refill(bits, count, r.in);
    LookAhead(r);
    if (!Roomy && length > WindowSize - wp) {
        // The window ends first: copy what fits and leave the rest pending.
        s.writePos = wp;
        s.produced = r.lapStart + wp;
        s.matchLength = length;
        s.matchDistance = distance;
        CopyMatch(s);
        wp = s.writePos;
        return false;
    }
    if (length <= 32 && (Roomy || wp <= WindowSize - 64)) {
        // Short matches without length branches: the common case. Whether the
        // source lies before dst or in the previous lap matters only when it is
        // close to dst or to the window's end.
        // Without a branch: whether the source is in the previous lap is as good as
        // random near the lap's start.
        int before = int(wp) - int(distance);
        unsigned from = unsigned(before) + (WindowSize & unsigned(before >> 31));
        if (distance >= 16 && from <= WindowSize - 32) {
            CopyShortFar(window + wp, window + from);
        } else if (distance <= wp) {
            CopyNear<Bmi2>(window + wp, distance);
        } else {
            unsigned first = WindowSize - from < length ? WindowSize - from : length;
            std::memmove(window + wp, window + from, first);
            ForwardCopy(window + wp + first, window, length - first);
        }
    } else if (distance <= wp) {
        CopyWithin<Bmi2>(window + wp, length, distance);
    } else {
        // The source lies in the previous lap, at least WriteAhead bytes after dst:
        // words copied in order never read what they have written. Only a source that
        // runs past the window's end continues from its start.
        unsigned from = wp + WindowSize - distance;
        if (from + length <= WindowSize) {
            CopyLong(window + wp, window + from, length);
        } else {
            unsigned first = WindowSize - from < length ? WindowSize - from : length;
            std::memmove(window + wp, window + from, first);
            ForwardCopy(window + wp + first, window, length - first);
        }
    }
    wp += length;
    return true;
}

// The longest back-reference; a roomy round writes at most that far past wp.
constexpr unsigned MaxMatch = 258;
// Where roomy rounds may start: a round's literals come before its match.
constexpr unsigned RoomyLimit = WindowSize - MaxMatch - FastWindowRoom;

template <bool Bmi2>
ZEVINF_ALWAYS_INLINE bool DecodeFastLoop(InflateFields &s)
{
    FastRegs r;
    r.window = s.work->window;
    r.litTable = s.lit.entries;
    r.distTable = s.dist.entries;
    r.in = s.inNext;
    const uint8_t *const inLimit = s.inEnd - 16;  // a refill reads 8 bytes
    r.bits = s.bitBuffer;
    r.count = s.bitCount;
    r.wp = s.writePos;
    r.lapStart = s.produced - r.wp;
    r.failure = 0;
    r.blockEnded = false;

    // Adding bits above the buffered ones leaves an entry looked up from at least
    // litBits buffered bits valid, so the next entry is fetched as early as possible:
    // before a match is copied, and after each literal. Every round ends with a
    // refill, so a round starts with at least 56 bits.
    Refill(r.bits, r.count, r.in);
    r.e = r.litTable[r.bits & LitMask];
    LookAhead(r);
    // Rounds near the window's end, and in the file's first lap of it, are the careful
    // ones; once past the roomy stretch, a lap never returns to it.
    // Roomy rounds go in batches that surely stay roomy, counted down instead of
    // testing the input and the window after each: a round reads at most 14 input
    // bytes (two refills) and writes at most MaxMatch + FastWindowRoom bytes.
    if (r.lapStart != 0)
        while (r.in <= inLimit && r.wp <= RoomyLimit) {
            size_t byInput = size_t(inLimit - r.in) / 14 + 1;
            size_t byWindow = (RoomyLimit - r.wp) / (MaxMatch + FastWindowRoom) + 1;
            for (size_t n = byInput < byWindow ? byInput : byWindow; n; n--)
                if (!DecodeRound<Bmi2, true>(s, r))
                    goto out;
        }
    while (r.in <= inLimit && r.wp <= WindowSize - FastWindowRoom)
        if (!DecodeRound<Bmi2, false>(s, r))
            break;
out:
    s.inNext = r.in;
    s.bitBuffer = r.bits;
    s.bitCount = unsigned(r.count & 0xFF);
    s.produced = r.lapStart + r.wp;
    s.writePos = r.wp;
    if (r.failure)
        return FailDecode(s, r.failure);
    if (r.blockEnded) {
        s.overreach = s.lit.endOverreach;
        s.status &= uint8_t(~(StatusKindMask | StatusBlockSetUp | StatusMatchPending));
    } else {
        s.overreach = s.lit.nominalBits;
    }
    return true;
}

bool DecodeFastPlain(InflateFields &s)
{
    return DecodeFastLoop<false>(s);
}

// ZEVINF_NO_BMI2 builds the plain loop alone, to test it on a processor with BMI2.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZEVINF_NO_BMI2)
__attribute__((target("bmi2"))) bool DecodeFastBmi2(InflateFields &s)
{
    return DecodeFastLoop<true>(s);
}

bool (*ChooseDecodeFast())(InflateFields &)
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("ssse3") ? DecodeFastBmi2
                                                                             : DecodeFastPlain;
}

bool (*const decodeFast)(InflateFields &) = ChooseDecodeFast();
#else
bool (*const decodeFast)(InflateFields &) = DecodeFastPlain;
#endif

}  // namespace

bool DecodeFast(InflateFields &s)
{
    return decodeFast(s);
}

}  // namespace zevinf
