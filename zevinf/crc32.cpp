// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), eight bytes at a time with
// eight derived tables. The caller keeps the register un-complemented, starting at
// 0xFFFFFFFF, exactly as the byte-wise definition does.
#include "inflate.h"

#include <cstring>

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

}  // namespace

uint32_t Crc32Update(uint32_t reg, const uint8_t *data, size_t length)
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

}  // namespace zevinf
