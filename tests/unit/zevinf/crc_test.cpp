// Every way of computing the CRC-32 against zlib's, from every address within a cache
// line and at every length around the folding steps, also continued from a running
// register. A way the processor lacks is skipped; the table is always there.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <vector>

#include "inflate.h"

namespace {

using zevinf::CrcRoute;

// Each test runs once per CrcRoute listed at the instantiation below.
class CrcRoutes : public testing::TestWithParam<CrcRoute> {};

// zlib's crc32 takes and returns the finished, inverted CRC while the routes work on the raw
// register, so the register is inverted going in and coming out: a register of 0xFFFFFFFF matches
// zlib's start value 0.
uint32_t Reference(uint32_t reg, const uint8_t *data, size_t length)
{
    return ~uint32_t(crc32(~reg, data, uInt(length)));
}

TEST_P(CrcRoutes, MatchesZlibAtEveryAlignmentAndLength)
{
    if (!zevinf::CrcRouteAvailable(GetParam()))
        GTEST_SKIP() << "the processor lacks this route";
    // 64 spare bytes let every offset from 0 to 63 still reach the longest length, 65,549 bytes.
    std::vector<uint8_t> data(64 + 70000);
    std::mt19937 random(20);
    for (auto &b : data)
        b = uint8_t(random());
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 600; n++)
        lengths.push_back(n);
    for (size_t n : {1023, 1024, 1025, 4095, 4111, 32768, 65536 + 13})
        lengths.push_back(n);
    for (unsigned align = 0; align < 64; align++)
        for (size_t n : lengths) {
            const uint8_t *p = data.data() + align;
            // The usual initial register and an arbitrary one, so a route must continue the
            // register it is given.
            for (uint32_t start : {0xFFFFFFFFu, 0x12345678u})
                ASSERT_EQ(zevinf::Crc32UpdateBy(GetParam(), start, p, n), Reference(start, p, n))
                    << "address +" << align << ", length " << n << ", register " << start;
        }
}

// The copying way of each route: the same CRC, and the bytes where they belong with
// those around them untouched.
TEST_P(CrcRoutes, CopiesAsItGoes)
{
    if (!zevinf::CrcRouteAvailable(GetParam()))
        GTEST_SKIP() << "the processor lacks this route";
    std::vector<uint8_t> data(64 + 5000);
    std::mt19937 random(22);
    for (auto &b : data)
        b = uint8_t(random());
    std::vector<uint8_t> out(64 + 5000 + 64);
    for (unsigned align = 0; align < 64; align += 7)
        for (size_t n = 0; n <= 5000; n += n < 600 ? 1 : 97) {
            const uint8_t *p = data.data() + align;
            std::fill(out.begin(), out.end(), uint8_t(0xA5));
            // The destination starts 49 to 64 bytes in, so its alignment differs from the
            // source's, and the 0xA5 fill on both sides shows any byte written outside the n
            // copied.
            uint8_t *to = out.data() + 64 - align % 16;
            ASSERT_EQ(zevinf::Crc32CopyBy(GetParam(), 0x12345678u, to, p, n),
                      Reference(0x12345678u, p, n))
                << "address +" << align << ", length " << n;
            ASSERT_TRUE(std::equal(p, p + n, to)) << "address +" << align << ", length " << n;
            ASSERT_TRUE(std::all_of(out.data(), to, [](uint8_t b) { return b == 0xA5; }));
            ASSERT_TRUE(std::all_of(to + n, out.data() + out.size(), [](uint8_t b) { return b == 0xA5; }));
        }
}

TEST_P(CrcRoutes, PiecesContinueTheRunningRegister)
{
    if (!zevinf::CrcRouteAvailable(GetParam()))
        GTEST_SKIP() << "the processor lacks this route";
    std::vector<uint8_t> data(100000);
    std::mt19937 random(21);
    for (auto &b : data)
        b = uint8_t(random());
    // Pieces of 0 to 3000 bytes are chained, each call starting from the register the last
    // returned.
    std::uniform_int_distribution<size_t> piece(0, 3000);
    uint32_t reg = 0xFFFFFFFF;
    for (size_t at = 0; at < data.size();) {
        size_t n = std::min(piece(random), data.size() - at);
        reg = zevinf::Crc32UpdateBy(GetParam(), reg, data.data() + at, n);
        at += n;
    }
    EXPECT_EQ(reg, Reference(0xFFFFFFFF, data.data(), data.size()));
    // Crc32Update, with no route named, must end on the same register.
    EXPECT_EQ(zevinf::Crc32Update(0xFFFFFFFF, data.data(), data.size()), reg);
}

std::string RouteName(const testing::TestParamInfo<CrcRoute> &info)
{
    // Looked up by the route's integer value, so the order must follow CrcRoute's.
    static const char *const names[] = {"Table", "Fold", "Fold256", "Wide"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(, CrcRoutes,
                         testing::Values(CrcRoute::Table, CrcRoute::Fold, CrcRoute::Fold256,
                                         CrcRoute::Wide),
                         RouteName);

}  // namespace
