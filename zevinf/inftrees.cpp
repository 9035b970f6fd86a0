// Canonical Huffman decode tables (RFC 1951, 3.2.2). A table has a first level indexed
// by `lookupBits` bits and, for longer codes, sub-tables reached from the first-level
// entry of their first lookupBits bits. A sub-table is exactly as wide as the longest
// code below its prefix; every index that no code reaches holds OpInvalid.
//
// The first level is wider than the nominal lookup sizes (9 bits for literal/length
// codes, 6 for distances), which would send most codes of binary data through a
// sub-table. What a reader with the nominal sizes would have looked at for each code
// is kept beside the entries (`widths`, by the code's first nominal bits): it decides
// whether a stored block may follow.
#include "inflate.h"

namespace zevinf {

// RFC 1951, 3.2.5: lengths and extra bits of length codes 257..285; 286 and 287 exist
// only in the fixed code and are invalid.
constexpr uint16_t LengthBase[31] = {3,  4,  5,  6,  7,  8,  9,   10,  11,  13,  15,
                                     17, 19, 23, 27, 31, 35, 43,  51,  59,  67,  83,
                                     99, 115, 131, 163, 195, 227, 258, 0, 0};
constexpr uint8_t LengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,  2,
                                     3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
constexpr uint16_t DistanceBase[30] = {1,    2,    3,    4,    5,     7,     9,     13,
                                       17,   25,   33,   49,   65,    97,    129,   193,
                                       257,  385,  513,  769,  1025,  1537,  2049,  3073,
                                       4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

namespace {

// Every byte in reverse bit order.
struct ReversedBytes {
    uint8_t of[256];
    constexpr ReversedBytes() : of()
    {
        for (unsigned i = 0; i < 256; i++)
            for (unsigned b = 0; b < 8; b++)
                if (i & (1u << b))
                    of[i] = uint8_t(of[i] | 0x80u >> b);
    }
};
constexpr ReversedBytes reversed;

// The low `length` bits of code in reverse order, without a loop: tables are built for
// every block, and binary data comes in many small blocks.
unsigned Reverse(unsigned code, unsigned length)
{
    unsigned x = unsigned(reversed.of[code & 0xFF]) << 8 | reversed.of[(code >> 8) & 0xFF];
    return x >> (16 - length);
}

// Every symbol's entry but for its code's length, which adds to bits 0-7 and 8-11
// (MakeEntry): the entries of a table are made without branching on what each symbol is.
struct SymbolProtos {
    uint32_t literalLength[288], distance[30], codeLength[19];
    constexpr SymbolProtos() : literalLength(), distance(), codeLength()
    {
        for (unsigned symbol = 0; symbol < 288; symbol++) {
            unsigned i = symbol - 257;
            literalLength[symbol] =
                symbol < 256                 ? MakeEntry(OpLiteral, 0, symbol)
                : symbol == 256              ? MakeEntry(OpEndOfBlock, 0, 0)
                : LengthExtra[i] == OpInvalid ? MakeEntry(OpInvalid, 0, 0)
                                              : MakeEntry(LengthExtra[i], 0, LengthBase[i]);
        }
        for (unsigned symbol = 0; symbol < 30; symbol++)
            distance[symbol] = MakeEntry(DistanceExtra[symbol], 0, DistanceBase[symbol]);
        for (unsigned symbol = 0; symbol < 19; symbol++)
            codeLength[symbol] = MakeEntry(OpLiteral, 0, symbol);
    }
};
constexpr SymbolProtos protos;

}  // namespace

// Gives first-level literal entries whose bits also hold a whole second literal code
// both literals. The pairs are enumerated rather than searched for: binary data gives
// few of them, and then this costs next to nothing.
static void PairLiterals(uint32_t *entries, unsigned l, const uint16_t *sorted,
                         const uint8_t *sortedLength, const uint16_t *reversed, unsigned used)
{
    unsigned shortest = sortedLength[0];
    for (unsigned k = 0; k < used && sortedLength[k] + shortest <= l; k++) {
        if (sorted[k] > 255)
            continue;
        unsigned len = sortedLength[k], at = reversed[k];
        uint32_t first = entries[at] & 0xFFFF0F00;  // its value and its own length
        for (unsigned k2 = 0; k2 < used && len + sortedLength[k2] <= l; k2++) {
            if (sorted[k2] > 255)
                continue;
            unsigned both = len + sortedLength[k2];
            uint32_t e = first | both | EntryLiteral | EntryPair | uint32_t(sorted[k2]) << 24;
            unsigned index = at | unsigned(reversed[k2]) << len;
            for (unsigned m = 0; m < (1u << (l - both)); m++)
                entries[index | m << both] = e;
        }
    }
}

// Clips the wanted lookup size to the shortest and longest code present.
static unsigned ClipLookup(unsigned want, unsigned minLength, unsigned maxLength)
{
    return want > maxLength ? maxLength : want < minLength ? minLength : want;
}

int BuildHuffmanTable(const uint8_t *lengths, unsigned count, Alphabet alphabet, unsigned wantBits,
                      unsigned nominalBits, uint32_t *entries, uint8_t *widths,
                      unsigned capacity, bool acceptIncomplete, HuffTable &table)
{
    bool literals = alphabet == Alphabet::LiteralLength;
    const uint32_t *proto = literals                         ? protos.literalLength
                            : alphabet == Alphabet::Distance ? protos.distance
                                                             : protos.codeLength;
    // The symbols in four stretches, each with its own histogram, so that runs of equal
    // lengths do not make each count wait for the one before; the same stretches place
    // the symbols below. Tables are built for every block.
    unsigned quarter = count / 4;
    const uint8_t *stretch[4] = {lengths, lengths + quarter, lengths + 2 * quarter,
                                 lengths + 3 * quarter};
    unsigned partial[4][16] = {};
    for (unsigned j = 0; j < quarter; j++)
        for (unsigned r = 0; r < 4; r++)
            partial[r][stretch[r][j]]++;
    for (unsigned i = 4 * quarter; i < count; i++)
        partial[3][lengths[i]]++;
    unsigned counts[16];
    for (unsigned len = 0; len < 16; len++)
        counts[len] = partial[0][len] + partial[1][len] + partial[2][len] + partial[3][len];
    if (counts[0] == count) {
        // No codes at all: every lookup finds an invalid entry, also the fast loop's,
        // which indexes the full first level.
        if ((1u << wantBits) > capacity)
            return 3;
        for (unsigned i = 0; i < (1u << wantBits); i++)
            entries[i] = MakeEntry(OpInvalid, 0, 0);
        table = HuffTable{entries, widths, 0, 0, 0, 0};
        return 0;
    }
    unsigned minLength = 1, maxLength = 15;
    while (counts[minLength] == 0)
        minLength++;
    while (counts[maxLength] == 0)
        maxLength--;
    // The first level keeps its full width even when every code is shorter: the fast
    // loop masks with constants. Accepted literal/length and distance codes always
    // have a code that short.
    unsigned l = wantBits < minLength ? minLength : wantBits;
    unsigned nominal = ClipLookup(nominalBits, minLength, maxLength);

    int left = 1;
    for (unsigned len = 1; len <= 15; len++) {
        left = (left << 1) - int(counts[len]);
        if (left < 0)
            return 2;
    }
    // A lone code of length 1 is the one incomplete code deflate allows.
    if (left > 0 && !acceptIncomplete && maxLength != 1)
        return 1;

    // Symbols in code order (by length, then by symbol) with their canonical codes. The
    // unused symbols go after the used ones, which spares a branch on every symbol.
    unsigned used = count - counts[0];
    unsigned offsets[4][16];
    offsets[0][1] = 0;
    for (unsigned len = 1; len < 15; len++)
        offsets[0][len + 1] = offsets[0][len] + counts[len];
    offsets[0][0] = used;
    for (unsigned r = 1; r < 4; r++)
        for (unsigned len = 0; len < 16; len++)
            offsets[r][len] = offsets[r - 1][len] + partial[r - 1][len];
    uint16_t sorted[320];
    uint8_t sortedLength[320];
    auto place = [&](unsigned r, unsigned i) {
        unsigned at = offsets[r][lengths[i]]++;
        sorted[at] = uint16_t(i);
        sortedLength[at] = lengths[i];
    };
    for (unsigned j = 0; j < quarter; j++)
        for (unsigned r = 0; r < 4; r++)
            place(r, r * quarter + j);
    for (unsigned i = 4 * quarter; i < count; i++)
        place(3, i);
    uint16_t codes[320];
    unsigned code = 0;
    counts[0] = 0;
    for (unsigned len = 1, k = 0; len <= 15; len++) {
        code = (code + counts[len - 1]) << 1;
        for (unsigned j = 0; j < counts[len]; j++)
            codes[k++] = uint16_t(code + j);
    }

    // Codes under one prefix are consecutive and grow longer, so walking backwards the
    // last code of each run gives the longest length below the prefix: the width of a
    // sub-table, and what a reader with the nominal lookup size looks at for a long code.
    // Such a reader looks at the nominal size for the other codes (the nominal size is
    // never larger than ours), which the slow path knows without a table: `widths`
    // holds the longer codes' looks, one per first nominal bits.
    unsigned shortCodes = 0;
    for (unsigned len = 1; len <= nominal; len++)
        shortCodes += counts[len];
    uint8_t widest[320], nominalLook[320];
    for (unsigned k = used; k-- > shortCodes;) {
        unsigned len = sortedLength[k];
        bool sameRun = k + 1 < used;
        widest[k] = uint8_t(len);
        nominalLook[k] = uint8_t(len);
        if (sameRun && len > l && (codes[k] >> (len - l)) ==
                                      (codes[k + 1] >> (sortedLength[k + 1] - l)))
            widest[k] = widest[k + 1];
        if (sameRun && (codes[k] >> (len - nominal)) ==
                           (codes[k + 1] >> (sortedLength[k + 1] - nominal)))
            nominalLook[k] = nominalLook[k + 1];
        else
            widths[Reverse(codes[k] >> (len - nominal), nominal)] = uint8_t(len);
    }

    unsigned rootSize = 1u << l;
    if (rootSize > capacity)
        return 3;
    // Over the valid codes: the most bits that reader looks at beyond a code, and that
    // for the end-of-block code. Among the short codes the shortest valid one decides;
    // only the fixed tables have invalid codes.
    unsigned overreach = 0, endOverreach = 0;
    for (unsigned k = 0; k < shortCodes; k++)
        if (!(proto[sorted[k]] & EntryBad)) {
            overreach = nominal - sortedLength[k];
            break;
        }
    if (literals && lengths[256] && lengths[256] <= nominal)
        endOverreach = nominal - lengths[256];
    auto noteLongCode = [&](unsigned k, uint32_t e) {
        unsigned beyond = nominalLook[k] - sortedLength[k];
        if (!(e & EntryBad) && beyond > overreach)
            overreach = beyond;
        if (literals && sorted[k] == 256)
            endOverreach = beyond;
    };

    // First-level codes in canonical order, which is by length: each is written once
    // into the first 2^length entries, and the filled part is doubled by copying before
    // the next length, which repeats every code at its step. Tables are built for every
    // block, and binary data comes in many small blocks. A complete code fills every
    // entry; only an incomplete one leaves gaps to mark.
    unsigned filled = 1u << minLength;
    if (left > 0) {
        for (unsigned i = 0; i < filled; i++)
            entries[i] = MakeEntry(OpInvalid, 0, 0);
    }
    uint16_t reversed[320];
    unsigned k = 0;
    for (unsigned len = minLength; len <= l; len++) {
        if (len > minLength) {
            std::memcpy(entries + filled, entries, filled * sizeof *entries);
            filled *= 2;
        }
        for (; k < used && sortedLength[k] == len; k++) {
            unsigned index = Reverse(codes[k], len);
            reversed[k] = uint16_t(index);
            entries[index] = proto[sorted[k]] + len * 0x101;
        }
    }
    for (unsigned j = shortCodes; j < k; j++)
        noteLongCode(j, proto[sorted[j]]);

    // Longer codes go through sub-tables, each as wide as its longest code.
    unsigned next = rootSize;
    unsigned subRoot = ~0u, subBits = 0, subStart = 0;
    for (; k < used; k++) {
        unsigned symbol = sorted[k], len = sortedLength[k], c = codes[k];
        unsigned rootIndex = Reverse(c >> (len - l), l);
        if (rootIndex != subRoot) {
            subRoot = rootIndex;
            subBits = widest[k] - l;
            subStart = next;
            if (next + (1u << subBits) > capacity)
                return 3;
            if (left > 0) {
                for (unsigned i = 0; i < (1u << subBits); i++)
                    entries[next + i] = MakeEntry(OpInvalid, 0, 0);
            }
            entries[rootIndex] = MakeEntry(OpSubTable + subBits, l, next);
            next += 1u << subBits;
        }
        unsigned index = Reverse(c & ((1u << (len - l)) - 1), len - l);
        unsigned step = 1u << (len - l), size = 1u << subBits;
        uint32_t e = proto[symbol] + (len - l) * 0x101;
        for (unsigned i = index; i < size; i += step)
            entries[subStart + i] = e;
        noteLongCode(k, e);
    }
    if (literals && 2 * sortedLength[0] <= l)
        PairLiterals(entries, l, sorted, sortedLength, reversed, used);
    table = HuffTable{entries, widths, l, nominal, overreach, endOverreach};
    return 0;
}

bool BuildFixedTables(WorkArea &w)
{
    uint8_t lengths[288];
    unsigned i = 0;
    for (; i < 144; i++)
        lengths[i] = 8;
    for (; i < 256; i++)
        lengths[i] = 9;
    for (; i < 280; i++)
        lengths[i] = 7;
    for (; i < 288; i++)
        lengths[i] = 8;
    if (BuildHuffmanTable(lengths, 288, Alphabet::LiteralLength, LitLookupBits, 7,
                          w.fixedLitEntries, w.fixedLitWidths, FixedLitCapacity, false,
                          w.fixedLit) != 0)
        return false;
    for (i = 0; i < 30; i++)
        lengths[i] = 5;
    if (BuildHuffmanTable(lengths, 30, Alphabet::Distance, DistLookupBits, 5,
                          w.fixedDistEntries, w.fixedDistWidths, FixedDistCapacity, true,
                          w.fixedDist) != 0)
        return false;
    w.fixedBuilt = true;
    return true;
}

}  // namespace zevinf
