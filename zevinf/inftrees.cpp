// Canonical Huffman decode tables (RFC 1951, 3.2.2). A table has a first level indexed
// by `lookupBits` bits and, for longer codes, sub-tables reached from the first-level
// entry of their first lookupBits bits. A sub-table is exactly as wide as the longest
// code below its prefix; every index that no code reaches holds OpInvalid.
#include "inflate.h"

namespace zevinf {

// RFC 1951, 3.2.5: lengths and extra bits of length codes 257..285; 286 and 287 exist
// only in the fixed code and are invalid.
const uint16_t LengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const uint8_t LengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,  2,
                                 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
const uint16_t DistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                   33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

namespace {

unsigned Reverse(unsigned code, unsigned length)
{
    unsigned r = 0;
    while (length--) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

uint32_t SymbolEntry(unsigned symbol, unsigned bits, unsigned nonBase, const uint16_t *base,
                     const uint8_t *extra)
{
    if (symbol < nonBase)
        return symbol == 256 ? MakeEntry(OpEndOfBlock, bits, 0) : MakeEntry(OpLiteral, bits, symbol);
    unsigned e = extra[symbol - nonBase];
    if (e == OpInvalid)
        return MakeEntry(OpInvalid, bits, 0);
    return MakeEntry(e, bits, base[symbol - nonBase]);
}

}  // namespace

int BuildHuffmanTable(const uint8_t *lengths, unsigned count, unsigned nonBase,
                      const uint16_t *base, const uint8_t *extra, unsigned wantBits,
                      uint32_t *entries, unsigned capacity, bool acceptIncomplete,
                      HuffTable &table)
{
    unsigned counts[16] = {};
    for (unsigned i = 0; i < count; i++)
        counts[lengths[i]]++;
    if (counts[0] == count) {
        // No codes at all: every lookup finds an invalid entry.
        entries[0] = MakeEntry(OpInvalid, 0, 0);
        table = HuffTable{entries, 0, 0};
        return 0;
    }
    unsigned minLength = 1, maxLength = 15;
    while (counts[minLength] == 0)
        minLength++;
    while (counts[maxLength] == 0)
        maxLength--;
    unsigned l = wantBits;
    if (l > maxLength)
        l = maxLength;
    if (l < minLength)
        l = minLength;

    int left = 1;
    for (unsigned len = 1; len <= 15; len++) {
        left = (left << 1) - int(counts[len]);
        if (left < 0)
            return 2;
    }
    // A lone code of length 1 is the one incomplete code deflate allows.
    if (left > 0 && !acceptIncomplete && maxLength != 1)
        return 1;

    // Symbols in code order: by length, then by symbol.
    unsigned offsets[16];
    offsets[1] = 0;
    for (unsigned len = 1; len < 15; len++)
        offsets[len + 1] = offsets[len] + counts[len];
    uint16_t sorted[320];
    uint8_t sortedLength[320];
    unsigned used = 0;
    for (unsigned i = 0; i < count; i++)
        if (lengths[i]) {
            sorted[offsets[lengths[i]]] = uint16_t(i);
            sortedLength[offsets[lengths[i]]++] = lengths[i];
            used++;
        }
    unsigned nextCode[16];
    unsigned code = 0;
    counts[0] = 0;
    for (unsigned len = 1; len <= 15; len++) {
        code = (code + counts[len - 1]) << 1;
        nextCode[len] = code;
    }

    unsigned rootSize = 1u << l;
    if (rootSize > capacity)
        return 3;
    for (unsigned i = 0; i < rootSize; i++)
        entries[i] = MakeEntry(OpInvalid, 0, 0);
    unsigned next = rootSize;
    unsigned overreach = 0;
    unsigned subRoot = ~0u, subBits = 0;
    uint32_t *sub = nullptr;

    for (unsigned k = 0; k < used; k++) {
        unsigned symbol = sorted[k], len = sortedLength[k];
        unsigned c = nextCode[len]++;
        if (len <= l) {
            uint32_t e = SymbolEntry(symbol, len, nonBase, base, extra);
            for (unsigned i = Reverse(c, len); i < rootSize; i += 1u << len)
                entries[i] = e;
            if (EntryOp(e) != OpInvalid && l - len > overreach)
                overreach = l - len;
            continue;
        }
        unsigned rootIndex = Reverse(c >> (len - l), l);
        if (rootIndex != subRoot) {
            // Codes under one prefix are consecutive and grow longer: the last one of the
            // run decides the sub-table's width.
            unsigned last = k;
            unsigned runCode = c, runLength = len;
            for (unsigned j = k + 1; j < used; j++) {
                // Advance a copy of the canonical counter to see the following codes.
                unsigned jl = sortedLength[j];
                runCode = (jl == runLength) ? runCode + 1 : (runCode + 1) << (jl - runLength);
                runLength = jl;
                if (Reverse(runCode >> (jl - l), l) != rootIndex)
                    break;
                last = j;
            }
            subRoot = rootIndex;
            subBits = sortedLength[last] - l;
            if (next + (1u << subBits) > capacity)
                return 3;
            sub = entries + next;
            for (unsigned i = 0; i < (1u << subBits); i++)
                sub[i] = MakeEntry(OpInvalid, 0, 0);
            entries[rootIndex] = MakeEntry(OpSubTable + subBits, l, next);
            next += 1u << subBits;
        }
        unsigned restLength = len - l;
        uint32_t e = SymbolEntry(symbol, restLength, nonBase, base, extra);
        for (unsigned i = Reverse(c & ((1u << restLength) - 1), restLength); i < (1u << subBits);
             i += 1u << restLength)
            sub[i] = e;
        if (EntryOp(e) != OpInvalid && subBits - restLength > overreach)
            overreach = subBits - restLength;
    }
    table = HuffTable{entries, l, overreach};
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
    if (BuildHuffmanTable(lengths, 288, 257, LengthBase, LengthExtra, 7, w.fixedLitEntries,
                          FixedLitCapacity, false, w.fixedLit) != 0)
        return false;
    for (i = 0; i < 30; i++)
        lengths[i] = 5;
    if (BuildHuffmanTable(lengths, 30, 0, DistanceBase, DistanceExtra, 5, w.fixedDistEntries,
                          FixedDistCapacity, true, w.fixedDist) != 0)
        return false;
    w.fixedBuilt = true;
    return true;
}

}  // namespace zevinf
