// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320): carry-less folding where the
// processor has it, 512 or 256 bits wide where it can, else eight bytes at a time with
// eight derived tables. The caller keeps the register un-complemented, starting at
// 0xFFFFFFFF, exactly as the byte-wise definition does.
#include "inflate.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZEVINF_CRC_FOLDING 1
// On Windows the compiler keeps 256- and 512-bit values on a stack it aligns to 16 bytes
// only, with moves that require 32 or 64: only where the build makes the assembler turn
// those into unaligned moves.
#if defined(__x86_64__) && (!defined(_WIN32) || defined(ZEVINF_UNALIGNED_VECTOR_MOVES))
#define ZEVINF_CRC_FOLD256 1
#if !defined(ZEVINF_NO_WIDE_CRC)
#define ZEVINF_CRC_WIDE 1
#endif
#endif
#endif

namespace zevinf {

namespace {

struct CrcTables {
    uint32_t t[8][256];
    CrcTables()
    {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        for (uint32_t n = 0; n < 256; n++)
            for (int k = 1; k < 8; k++)
                t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
    }
};

const CrcTables tables;

#ifdef ZEVINF_CRC_FOLDING
// Carry-less multiplication folds 64 bytes at a time into four 128-bit lanes, then into
// one, then reduces to 32 bits (Intel's "Fast CRC Computation for Generic Polynomials
// Using PCLMULQDQ"); the constants are powers of x modulo the reflected polynomial.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold16(__m128i x, __m128i next, __m128i k)
{
    __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

// Folds by 128 bits.
#define ZEVINF_K3K4 _mm_set_epi64x(0x00ccaa009e, 0x01751997d0)

// Loads the 16 bytes at p, and with Copy stores them at out too.
template <bool Copy>
__attribute__((target("pclmul,sse4.1"))) inline __m128i Take16(const uint8_t *p, uint8_t *out)
{
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    if (Copy)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
    return v;
}

// One lane holding the 16 bytes before p, and whole 16-byte units from p on, which
// with Copy go to out too.
template <bool Copy>
__attribute__((target("pclmul,sse4.1"))) inline uint32_t FinishFold(__m128i x1, const uint8_t *p,
                                                                   size_t length, uint8_t *out)
{
    const __m128i k3k4 = ZEVINF_K3K4;
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x2;
    while (length >= 16) {
        x1 = Fold16(x1, Take16<Copy>(p, out), k3k4);
        p += 16;
        out += Copy ? 16 : 0;
        length -= 16;
    }
    // 128 bits to 64, then Barrett reduction to 32.
    x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, low32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5, 0x00), x2);
    x2 = _mm_and_si128(x1, low32);
    x2 = _mm_clmulepi64_si128(x2, poly, 0x10);
    x2 = _mm_and_si128(x2, low32);
    x2 = _mm_clmulepi64_si128(x2, poly, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return uint32_t(_mm_extract_epi32(x1, 1));
}

// Four lanes holding the 64 bytes before p, and whole 16-byte units from p on.
template <bool Copy>
__attribute__((target("pclmul,sse4.1"))) inline uint32_t FinishFold(__m128i x1, __m128i x2, __m128i x3,
                                                                   __m128i x4, const uint8_t *p,
                                                                   size_t length, uint8_t *out)
{
    const __m128i k3k4 = ZEVINF_K3K4;
    x1 = Fold16(x1, x2, k3k4);
    x1 = Fold16(x1, x3, k3k4);
    x1 = Fold16(x1, x4, k3k4);
    return FinishFold<Copy>(x1, p, length, out);
}

// Takes whole 16-byte units, at least 64 bytes; with Copy, copies them to out.
template <bool Copy>
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldCrc(uint32_t reg, const uint8_t *p, size_t length,
                                                          uint8_t *out)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);

    __m128i x1 = Take16<Copy>(p, out);
    __m128i x2 = Take16<Copy>(p + 16, out + 16);
    __m128i x3 = Take16<Copy>(p + 32, out + 32);
    __m128i x4 = Take16<Copy>(p + 48, out + 48);
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(reg)));
    p += 64;
    out += Copy ? 64 : 0;
    length -= 64;
    while (length >= 64) {
        __m128i x5 = _mm_clmulepi64_si128(x1, k1k2, 0x00);
        __m128i x6 = _mm_clmulepi64_si128(x2, k1k2, 0x00);
        __m128i x7 = _mm_clmulepi64_si128(x3, k1k2, 0x00);
        __m128i x8 = _mm_clmulepi64_si128(x4, k1k2, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k1k2, 0x11);
        x2 = _mm_clmulepi64_si128(x2, k1k2, 0x11);
        x3 = _mm_clmulepi64_si128(x3, k1k2, 0x11);
        x4 = _mm_clmulepi64_si128(x4, k1k2, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), Take16<Copy>(p, out));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), Take16<Copy>(p + 16, out + 16));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), Take16<Copy>(p + 32, out + 32));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), Take16<Copy>(p + 48, out + 48));
        p += 64;
        out += Copy ? 64 : 0;
        length -= 64;
    }
    return FinishFold<Copy>(x1, x2, x3, x4, p, length, out);
}

// Static initialisers may run before the compiler runtime's own processor probe.
bool ProcessorCanFold()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

const bool canFold = ProcessorCanFold();
#endif

#ifdef ZEVINF_CRC_FOLD256
// The same folding with 256-bit registers (VPCLMULQDQ without AVX-512), four of them:
// 128 bytes a round, each lane folded over 1024 bits, then the four registers into one
// and its two lanes into the 128-bit tail. Takes whole 16-byte units, at least 128 bytes.
#define ZEVINF_FOLD256_TARGET __attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1")))
ZEVINF_FOLD256_TARGET inline __m256i Fold32(__m256i x, __m256i next, __m256i k)
{
    return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00),
                                             _mm256_clmulepi64_epi128(x, k, 0x11)),
                            next);
}

template <bool Copy>
ZEVINF_FOLD256_TARGET inline __m256i Take32(const uint8_t *p, uint8_t *out)
{
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    if (Copy)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), v);
    return v;
}

template <bool Copy>
ZEVINF_FOLD256_TARGET uint32_t FoldCrc256(uint32_t reg, const uint8_t *p, size_t length, uint8_t *out)
{
    const __m256i k1024 = _mm256_set_epi64x(0x014a7fe880, 0x01e88ef372, 0x014a7fe880, 0x01e88ef372);
    const __m256i k256 = _mm256_set_epi64x(0x015a546366, 0x00f1da05aa, 0x015a546366, 0x00f1da05aa);

    __m256i y1 = Take32<Copy>(p, out), y2 = Take32<Copy>(p + 32, out + 32);
    __m256i y3 = Take32<Copy>(p + 64, out + 64), y4 = Take32<Copy>(p + 96, out + 96);
    y1 = _mm256_xor_si256(y1, _mm256_zextsi128_si256(_mm_cvtsi32_si128(int(reg))));
    p += 128;
    out += Copy ? 128 : 0;
    length -= 128;
    while (length >= 128) {
        y1 = Fold32(y1, Take32<Copy>(p, out), k1024);
        y2 = Fold32(y2, Take32<Copy>(p + 32, out + 32), k1024);
        y3 = Fold32(y3, Take32<Copy>(p + 64, out + 64), k1024);
        y4 = Fold32(y4, Take32<Copy>(p + 96, out + 96), k1024);
        p += 128;
        out += Copy ? 128 : 0;
        length -= 128;
    }
    y1 = Fold32(y1, y2, k256);
    y1 = Fold32(y1, y3, k256);
    y1 = Fold32(y1, y4, k256);
    while (length >= 32) {
        y1 = Fold32(y1, Take32<Copy>(p, out), k256);
        p += 32;
        out += Copy ? 32 : 0;
        length -= 32;
    }
    __m128i x = Fold16(_mm256_castsi256_si128(y1), _mm256_extracti128_si256(y1, 1), ZEVINF_K3K4);
    return FinishFold<Copy>(x, p, length, out);
}
#undef ZEVINF_FOLD256_TARGET

bool ProcessorCanFold256()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq") &&
           __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

const bool canFold256 = ProcessorCanFold256();
#endif

#ifdef ZEVINF_CRC_WIDE
// The same folding with 512-bit registers, four of them: 256 bytes a round, each lane
// folded over 2048 bits, then the four registers into one and its four lanes into the
// 128-bit tail. Takes whole 16-byte units, at least 256 bytes.
#define ZEVINF_WIDE_TARGET __attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1")))
ZEVINF_WIDE_TARGET inline __m512i Fold64(__m512i x, __m512i next, __m512i k)
{
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00),
                                     _mm512_clmulepi64_epi128(x, k, 0x11), next, 0x96);
}

template <bool Copy>
ZEVINF_WIDE_TARGET inline __m512i Take64(const uint8_t *p, uint8_t *out)
{
    __m512i v = _mm512_loadu_si512(p);
    if (Copy)
        _mm512_storeu_si512(out, v);
    return v;
}

template <bool Copy>
ZEVINF_WIDE_TARGET uint32_t FoldCrcWide(uint32_t reg, const uint8_t *p, size_t length, uint8_t *out)
{
    const __m512i k256 = _mm512_set_epi64(0x01322d1430, 0x011542778a, 0x01322d1430, 0x011542778a,
                                          0x01322d1430, 0x011542778a, 0x01322d1430, 0x011542778a);
    const __m512i k64 = _mm512_set_epi64(0x01c6e41596, 0x0154442bd4, 0x01c6e41596, 0x0154442bd4,
                                         0x01c6e41596, 0x0154442bd4, 0x01c6e41596, 0x0154442bd4);

    __m512i z1 = Take64<Copy>(p, out);
    __m512i z2 = Take64<Copy>(p + 64, out + 64);
    __m512i z3 = Take64<Copy>(p + 128, out + 128);
    __m512i z4 = Take64<Copy>(p + 192, out + 192);
    z1 = _mm512_xor_si512(z1, _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, int(reg)));
    p += 256;
    out += Copy ? 256 : 0;
    length -= 256;
    while (length >= 256) {
        z1 = Fold64(z1, Take64<Copy>(p, out), k256);
        z2 = Fold64(z2, Take64<Copy>(p + 64, out + 64), k256);
        z3 = Fold64(z3, Take64<Copy>(p + 128, out + 128), k256);
        z4 = Fold64(z4, Take64<Copy>(p + 192, out + 192), k256);
        p += 256;
        out += Copy ? 256 : 0;
        length -= 256;
    }
    z1 = Fold64(z1, z2, k64);
    z1 = Fold64(z1, z3, k64);
    z1 = Fold64(z1, z4, k64);
    while (length >= 64) {
        z1 = Fold64(z1, Take64<Copy>(p, out), k64);
        p += 64;
        out += Copy ? 64 : 0;
        length -= 64;
    }
    return FinishFold<Copy>(_mm512_maskz_extracti32x4_epi32(0xF, z1, 0),
                            _mm512_maskz_extracti32x4_epi32(0xF, z1, 1),
                            _mm512_maskz_extracti32x4_epi32(0xF, z1, 2),
                            _mm512_maskz_extracti32x4_epi32(0xF, z1, 3), p, length, out);
}
#undef ZEVINF_WIDE_TARGET

bool ProcessorCanFoldWide()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul") &&
           __builtin_cpu_supports("sse4.1");
}

const bool canFoldWide = ProcessorCanFoldWide();
#endif

uint32_t TableCrc(uint32_t reg, const uint8_t *data, size_t length)
{
    const auto &t = tables.t;
    while (length >= 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, data, 4);
        std::memcpy(&hi, data + 4, 4);
        lo ^= reg;  // little-endian hosts only, which is all we build for
        reg = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        data += 8;
        length -= 8;
    }
    while (length--)
        reg = t[0][(reg ^ *data++) & 0xFF] ^ (reg >> 8);
    return reg;
}

}  // namespace

bool CrcRouteAvailable(CrcRoute route)
{
    switch (route) {
    case CrcRoute::Table:
        return true;
#ifdef ZEVINF_CRC_FOLDING
    case CrcRoute::Fold:
        return canFold;
#endif
#ifdef ZEVINF_CRC_FOLD256
    case CrcRoute::Fold256:
        return canFold256;
#endif
#ifdef ZEVINF_CRC_WIDE
    case CrcRoute::Wide:
        return canFoldWide;
#endif
    default:
        return false;
    }
}

namespace {

// With Copy, the bytes go to out as well.
template <bool Copy>
uint32_t CrcBy(CrcRoute route, uint32_t reg, const uint8_t *data, size_t length, uint8_t *out)
{
    size_t whole = length & ~size_t(15);
#ifdef ZEVINF_CRC_WIDE
    if (route == CrcRoute::Wide && length >= 256) {
        reg = FoldCrcWide<Copy>(reg, data, whole, out);
        data += whole;
        out += Copy ? whole : 0;
        length -= whole;
    }
#endif
#ifdef ZEVINF_CRC_FOLD256
    if (route == CrcRoute::Fold256 && length >= 128) {
        reg = FoldCrc256<Copy>(reg, data, whole, out);
        data += whole;
        out += Copy ? whole : 0;
        length -= whole;
    }
#endif
#ifdef ZEVINF_CRC_FOLDING
    if (route != CrcRoute::Table && length >= 64) {
        reg = FoldCrc<Copy>(reg, data, whole, out);
        data += whole;
        out += Copy ? whole : 0;
        length -= whole;
    }
#endif
    if (Copy)
        std::memcpy(out, data, length);
    return TableCrc(reg, data, length);
}

}  // namespace

uint32_t Crc32UpdateBy(CrcRoute route, uint32_t reg, const uint8_t *data, size_t length)
{
    // Nothing is written; out only moves along with data.
    return CrcBy<false>(route, reg, data, length, const_cast<uint8_t *>(data));
}

uint32_t Crc32CopyBy(CrcRoute route, uint32_t reg, uint8_t *out, const uint8_t *data, size_t length)
{
    return CrcBy<true>(route, reg, data, length, out);
}

namespace {

CrcRoute BestCrcRoute()
{
    if (CrcRouteAvailable(CrcRoute::Wide))
        return CrcRoute::Wide;
    if (CrcRouteAvailable(CrcRoute::Fold256))
        return CrcRoute::Fold256;
    return CrcRouteAvailable(CrcRoute::Fold) ? CrcRoute::Fold : CrcRoute::Table;
}

const CrcRoute bestRoute = BestCrcRoute();

}  // namespace

uint32_t Crc32Update(uint32_t reg, const uint8_t *data, size_t length)
{
    return Crc32UpdateBy(bestRoute, reg, data, length);
}

uint32_t Crc32Copy(uint32_t reg, uint8_t *out, const uint8_t *data, size_t length)
{
    return Crc32CopyBy(bestRoute, reg, out, data, length);
}

}  // namespace zevinf
