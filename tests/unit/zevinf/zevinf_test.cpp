// The library through its exports, as a program that loads it would use it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <set>

#include "fixtures.h"
#include "inflate.h"
#include "zevinf.h"

using namespace zevtest;

namespace {

// The decoder's window is a ring of this many bytes: the tests below place matches and
// literal runs around its end, where decoding stops and resumes.
constexpr size_t Ring = zevinf::WindowSize;

const std::vector<unsigned> Whole = {65536};

Bytes GzipOf(const Bytes &data, int level = 6)
{
    return Gzip(Deflate(data, level), data);
}

// --- deflate data written by hand ---------------------------------------------------

const unsigned LengthBases[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const unsigned LengthExtras[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const unsigned DistanceBases[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const unsigned DistanceExtras[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void FixedSymbol(BitWriter &w, unsigned symbol)
{
    if (symbol < 144)
        w.Code(0x30 + symbol, 8);
    else if (symbol < 256)
        w.Code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        w.Code(symbol - 256, 7);
    else
        w.Code(0xC0 + symbol - 280, 8);
}

void FixedMatch(BitWriter &w, unsigned length, unsigned distance)
{
    unsigned lc = 28;
    while (LengthBases[lc] > length)
        lc--;
    if (length == 258)
        lc = 28;
    FixedSymbol(w, 257 + lc);
    w.Bits(length - LengthBases[lc], LengthExtras[lc]);
    unsigned dc = 29;
    while (DistanceBases[dc] > distance)
        dc--;
    w.Code(dc, 5);
    w.Bits(distance - DistanceBases[dc], DistanceExtras[dc]);
}

void StoredBlock(BitWriter &w, bool final, const std::string &data)
{
    w.Bits(final, 1);
    w.Bits(0, 2);
    w.AlignToByte();
    w.Bits(uint32_t(data.size()), 16);
    w.Bits(~uint32_t(data.size()) & 0xFFFF, 16);
    for (char c : data)
        w.Bits(uint8_t(c), 8);
}

// A dynamic block header whose code-length code gives symbols 0 to 12 four bits and
// 13 to 18 five.
void DynamicHeader(BitWriter &w, bool final, const std::vector<uint8_t> &lit,
                   const std::vector<uint8_t> &dist, unsigned hlitField = ~0u)
{
    static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<uint8_t> cl(19, 4);
    for (int i = 13; i < 19; i++)
        cl[i] = 5;
    std::vector<uint32_t> clCodes = CanonicalCodes(cl);
    w.Bits(final, 1);
    w.Bits(2, 2);
    w.Bits(hlitField != ~0u ? hlitField : unsigned(lit.size() - 257), 5);
    w.Bits(unsigned(dist.size() - 1), 5);
    w.Bits(19 - 4, 4);
    for (uint8_t s : order)
        w.Bits(cl[s], 3);
    std::vector<uint8_t> all(lit);
    all.insert(all.end(), dist.begin(), dist.end());
    for (size_t i = 0; i < all.size();) {
        size_t run = 0;
        while (i + run < all.size() && all[i + run] == 0 && run < 138)
            run++;
        if (run >= 11) {
            w.Code(clCodes[18], cl[18]);
            w.Bits(unsigned(run - 11), 7);
            i += run;
        } else if (run >= 3) {
            w.Code(clCodes[17], cl[17]);
            w.Bits(unsigned(run - 3), 3);
            i += run;
        } else {
            w.Code(clCodes[all[i]], cl[all[i]]);
            i++;
        }
    }
}

// Literal/length lengths: end of block 2 bits, 'A' 2, length code 257 (3 bytes) 2, and
// 'B'..'I' from 3 to 9 bits, so the table looks up 9 bits and the end code takes 2.
std::vector<uint8_t> ShortEndLengths()
{
    std::vector<uint8_t> lit(258, 0);
    lit[256] = 2;
    lit['A'] = 2;
    lit[257] = 2;
    const uint8_t rest[8] = {3, 4, 5, 6, 7, 8, 9, 9};
    for (int i = 0; i < 8; i++)
        lit['B' + i] = rest[i];
    return lit;
}

Bytes GzipRaw(const Bytes &deflated, const std::string &expected)
{
    return Gzip(deflated, FromString(expected));
}

std::string AsString(const Bytes &b)
{
    return std::string(b.begin(), b.end());
}

// Bytes after a gzip member are never read, but the decoder's fast paths run only with
// input buffered ahead: a small file is decoded a field at a time unless padded.
Bytes Padded(Bytes file, size_t padding)
{
    file.insert(file.end(), padding, 0xA5);
    return file;
}
const size_t Paddings[] = {0, 1000};

}  // namespace

// --- containers and headers ---------------------------------------------------------

TEST(ZevinfHeader, ContainersAndHeaderFields)
{
    Bytes data = TextData(5000, 1);
    Bytes deflated = Deflate(data, 6);
    GzipOptions named;
    named.flags = 0x08 | 0x10 | 0x04 | 0x01;  // name, comment, extra field, FTEXT
    named.name = "Tom & Jerry.txt";
    named.comment = "a comment";
    named.extra = FromString("XYZ-extra");
    GzipOptions headerCrc;
    headerCrc.flags = 0x02;
    GzipOptions reserved;
    reserved.flags = 0x20;
    GzipOptions method7;
    method7.method = 7;
    Bytes gz = Gzip(deflated, data);
    Bytes zip = Zip({DeflatedEntry(data)});
    Bytes gzNamed = Gzip(deflated, data, named);

    struct Case {
        const char *what;
        Bytes file;
        int container;
        int readFailure;   // 0: the data comes out
        int failureError;
        int closeResult;
    } cases[] = {
        {"plain gzip", gz, 0, 0, 0, 0},
        {"gzip asked as gzip", gz, 2, 0, 0, 0},
        {"unknown choice detects", gz, 7, 0, 0, 0},
        {"gzip with name, comment, extra", gzNamed, 0, 0, 0, 0},
        {"header CRC flag", Gzip(deflated, data, headerCrc), 0, 3, 3, -1},
        {"reserved flag", Gzip(deflated, data, reserved), 0, 3, 3, -1},
        {"method 7", Gzip(deflated, data, method7), 0, -1, 3, 6},
        {"gzip asked as PKZIP", gz, 1, 2, 2, -1},
        {"PKZIP", zip, 0, 0, 0, 0},
        {"PKZIP asked as PKZIP", zip, 1, 0, 0, 0},
        {"PKZIP asked as gzip", zip, 2, 2, 2, -1},
        {"bad magic", FromString("hello, world"), 0, 2, 2, -1},
        {"PK without 03 04", FromString("PK\x05\x06 and more"), 0, 2, 2, -1},
        {"empty file", Bytes(), 0, 2, 2, -1},
        {"gzip ends in its header", Bytes(gz.begin(), gz.begin() + 7), 0, 4, 4, -1},
        {"gzip name never ends", Bytes(gzNamed.begin(), gzNamed.begin() + 25), 0, 4, 4, -1},
        {"PKZIP ends in its header", Bytes(zip.begin(), zip.begin() + 20), 0, 4, 4, -1},
    };
    for (const Case &c : cases) {
        TempFile f(c.file);
        Outcome o = Decompress(f.Path(), Whole, c.container);
        EXPECT_EQ(0, o.openResult) << c.what;
        EXPECT_EQ(c.readFailure, o.readFailure) << c.what;
        EXPECT_EQ(c.failureError, o.failureError) << c.what;
        if (c.readFailure == 0) {
            EXPECT_EQ(data, o.data) << c.what;
        }
        EXPECT_EQ(c.closeResult, o.closeResult) << c.what;
    }
}

TEST(ZevinfHeader, FailedHeaderStaysFailed)
{
    GzipOptions headerCrc;
    headerCrc.flags = 0x02;
    Bytes data = TextData(100, 2);
    TempFile f(Gzip(Deflate(data, 6), data, headerCrc));
    ASSERT_EQ(0, ZEVINFOPEN(f.Path(), 0));
    char buffer[100];
    EXPECT_EQ(3, ZEVINFREAD(buffer, sizeof buffer));
    EXPECT_EQ(-1, ZEVINFREAD(buffer, sizeof buffer));
    const char *text = nullptr;
    EXPECT_EQ(3, ZEVINFLASTERROR(&text));
    EXPECT_STREQ("reserved field or compression method", text);
    EXPECT_EQ(-1, ZEVINFCLOSE());
}

TEST(ZevinfHeader, PkzipEntries)
{
    Bytes first = TextData(3000, 3), second = TextData(2000, 4);
    ZipEntry stored;
    stored.data = first;
    stored.stored = first;
    stored.method = 0;
    ZipEntry described = DeflatedEntry(first);
    described.descriptor = true;
    ZipEntry describedBare = described;
    describedBare.descriptorSignature = false;
    ZipEntry encrypted = DeflatedEntry(first);
    encrypted.flags = 0x01;
    ZipEntry utf8Name = DeflatedEntry(first, "\xC3\xBC.txt");
    utf8Name.flags = 0x800;
    ZipEntry patched = DeflatedEntry(first), strong = DeflatedEntry(first);
    patched.flags = 0x20;
    strong.flags = 0x40;
    ZipEntry zip64 = DeflatedEntry(first);
    zip64.zip64 = true;
    ZipEntry zip64Described = zip64;
    zip64Described.descriptor = true;
    ZipEntry zip64DescribedBare = zip64Described;
    zip64DescribedBare.descriptorSignature = false;
    // Sizes 4 GiB apart agree modulo 2^32: only a check in full tells them apart.
    ZipEntry zip64Larger = zip64, zip64DescribedLarger = zip64Described;
    zip64Larger.sizeSkew = zip64DescribedLarger.sizeSkew = uint64_t(1) << 32;
    ZipEntry longName = DeflatedEntry(first);
    longName.name = std::string(65535 - 29, 'n');
    ZipEntry badCrc = DeflatedEntry(first);
    badCrc.data = second;  // the header records another file's CRC and size

    struct Case {
        const char *what;
        Bytes file;
        int readFailure, failureError, closeResult, closeError;
    } cases[] = {
        {"one entry", Zip({DeflatedEntry(first)}), 0, 0, 0, 0},
        {"two entries: the first, then 6", Zip({DeflatedEntry(first), DeflatedEntry(second)}), 0, 0, 6, 6},
        {"stored entry: every read fails", Zip({stored}), -1, 3, 6, 6},
        {"data descriptor with signature", Zip({described}), 0, 0, 0, 0},
        {"data descriptor without signature", Zip({describedBare}), 0, 0, 0, 0},
        {"nothing after the entry", Zip({DeflatedEntry(first)}, false), 0, 0, 5, 5},
        {"encrypted", Zip({encrypted}), 3, 3, -1, 0},
        {"UTF-8 name (flag bit 11)", Zip({utf8Name}), 0, 0, 0, 0},
        {"patched data", Zip({patched}), 3, 3, -1, 0},
        {"strong encryption", Zip({strong}), 3, 3, -1, 0},
        {"Zip64 sizes in the extra field", Zip({zip64}), 0, 0, 0, 0},
        {"Zip64 descriptor with signature", Zip({zip64Described}), 0, 0, 0, 0},
        {"Zip64 descriptor without signature", Zip({zip64DescribedBare}), 0, 0, 0, 0},
        {"Zip64 descriptor, then another entry", Zip({zip64Described, DeflatedEntry(second)}), 0, 0, 6, 6},
        {"Zip64 extra field records 4 GiB more", Zip({zip64Larger}), 0, 0, -1, 7},
        {"Zip64 descriptor records 4 GiB more", Zip({zip64DescribedLarger}), 0, 0, -1, 7},
        {"name and extra past 65535", Zip({longName}), 4, 4, -1, 0},
        {"recorded CRC differs", Zip({badCrc}), 0, 0, -1, 8},
    };
    for (const Case &c : cases) {
        TempFile f(c.file);
        Outcome o = Decompress(f.Path(), Whole);
        EXPECT_EQ(c.readFailure, o.readFailure) << c.what;
        EXPECT_EQ(c.failureError, o.failureError) << c.what;
        if (c.readFailure == 0) {
            EXPECT_EQ(first, o.data) << c.what;
        }
        EXPECT_EQ(c.closeResult, o.closeResult) << c.what;
        EXPECT_EQ(c.closeError, o.closeError) << c.what;
    }
}

TEST(ZevinfHeader, StoredEntryFailsEveryRead)
{
    Bytes data = TextData(300, 5);
    ZipEntry stored;
    stored.data = stored.stored = data;
    stored.method = 0;
    TempFile f(Zip({stored}));
    ASSERT_EQ(0, ZEVINFOPEN(f.Path(), 1));
    char buffer[64];
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(-1, ZEVINFREAD(buffer, sizeof buffer));
        EXPECT_EQ(3, ZEVINFLASTERROR(nullptr));
    }
    ZEVINFCLOSE();
}

// --- close checks -------------------------------------------------------------------

TEST(ZevinfClose, ChecksAndResults)
{
    Bytes data = TextData(20000, 6);
    Bytes deflated = Deflate(data, 6);
    TempFile good(Gzip(deflated, data));
    TempFile badCrc(Gzip(deflated, Crc32(data) ^ 1, uint32_t(data.size())));
    TempFile badSize(Gzip(deflated, Crc32(data), uint32_t(data.size()) + 1));
    TempFile twoMembers([&] {
        Bytes b = Gzip(deflated, data), more = GzipOf(TextData(500, 7));
        b.insert(b.end(), more.begin(), more.end());
        return b;
    }());

    struct Case {
        const char *what;
        const TempFile &file;
        unsigned readFirst;  // bytes read before closing; ~0u reads everything
        int closeResult, closeError;
    } cases[] = {
        {"all read", good, ~0u, 0, 0},
        {"all but 15 read", good, unsigned(data.size() - 15), 0, 0},
        {"all but 16 read", good, unsigned(data.size() - 16), 6, 6},
        {"one byte read", good, 1, 6, 6},
        {"bad CRC, all read", badCrc, ~0u, -1, 8},
        {"bad CRC, most unread", badCrc, 1, -1, 8},
        {"bad size, all read", badSize, ~0u, -1, 7},
        {"bad size, most unread", badSize, 10, -1, 7},
        {"two gzip members", twoMembers, ~0u, 0, 0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(0, ZEVINFOPEN(c.file.Path(), 0)) << c.what;
        Bytes out(data.size() + 1000);
        unsigned want = c.readFirst == ~0u ? unsigned(out.size()) : c.readFirst;
        int n = ZEVINFREAD(out.data(), want);
        EXPECT_EQ(int(std::min<size_t>(want, data.size())), n) << c.what;
        if (c.readFirst == ~0u) {
            EXPECT_EQ(0, ZEVINFREAD(out.data(), 1)) << c.what;
            out.resize(data.size());
            EXPECT_EQ(data, out) << c.what;
        }
        EXPECT_EQ(c.closeResult, ZEVINFCLOSE()) << c.what;
        EXPECT_EQ(c.closeError, ZEVINFLASTERROR(nullptr)) << c.what;
        EXPECT_EQ(0, ZEVINFCLOSE()) << c.what << ": second close";
    }
}

TEST(ZevinfClose, LifecycleResults)
{
    Bytes data = TextData(1000, 8);
    TempFile f(GzipOf(data));
    char buffer[16];
    EXPECT_EQ(0, ZEVINFCLOSE()) << "nothing open";

    ASSERT_EQ(0, ZEVINFOPEN(f.Path(), 0));
    EXPECT_EQ(-1, ZEVINFCLOSE()) << "closed before any read";
    EXPECT_EQ(0, ZEVINFLASTERROR(nullptr));
    EXPECT_EQ(-1, ZEVINFREAD(buffer, sizeof buffer)) << "read after close";
    EXPECT_EQ(0, ZEVINFLASTERROR(nullptr));

    EXPECT_EQ(10, ZEVINFOPEN("no such file here.gz", 0));
    EXPECT_EQ(10, ZEVINFLASTERROR(nullptr));

    // The window goes with ZEVINFFREE; the file stays open until ZEVINFCLOSE.
    EXPECT_EQ(0, ZEVINFALLOC());
    EXPECT_EQ(0, ZEVINFALLOC());
    ASSERT_EQ(0, ZEVINFOPEN(f.Path(), 0));
    EXPECT_EQ(16, ZEVINFREAD(buffer, sizeof buffer));
    ZEVINFFREE();
    EXPECT_EQ(-1, ZEVINFREAD(buffer, sizeof buffer));
    EXPECT_EQ(0, ZEVINFLASTERROR(nullptr));
    EXPECT_EQ(0, ZEVINFALLOC());
    EXPECT_EQ(-1, ZEVINFREAD(buffer, sizeof buffer)) << "the lost window cannot be read on";
    EXPECT_EQ(-1, ZEVINFCLOSE());
    EXPECT_EQ(0, ZEVINFCLOSE());
}

// The final block counts as begun once a read asked for one of its bytes, however far
// the decoder has run ahead.
TEST(ZevinfClose, FinalBlockBegunOnlyWhenReached)
{
    std::string a(20, 'a'), b(20, 'b');
    BitWriter emptyFinal;
    StoredBlock(emptyFinal, false, a);
    emptyFinal.Bits(1, 1);
    emptyFinal.Bits(1, 2);
    FixedSymbol(emptyFinal, 256);
    TempFile emptyFinalFile(GzipRaw(emptyFinal.Finish(), a));

    BitWriter twoStored;
    StoredBlock(twoStored, false, a);
    StoredBlock(twoStored, true, b);
    TempFile twoStoredFile(GzipRaw(twoStored.Finish(), a + b));

    struct Case {
        const char *what;
        const TempFile &file;
        std::vector<unsigned> reads;
        int closeResult;
    } cases[] = {
        {"all data, empty final block not reached", emptyFinalFile, {20}, 6},
        {"past the data", emptyFinalFile, {21}, 0},
        {"all data, then a read of 0", emptyFinalFile, {20, 5}, 0},
        {"first block only", twoStoredFile, {20}, 6},
        {"one byte of the final block, 19 left", twoStoredFile, {21}, 6},
        {"five bytes of the final block, 15 left", twoStoredFile, {25}, 0},
        {"everything", twoStoredFile, {40}, 0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(0, ZEVINFOPEN(c.file.Path(), 0));
        char buffer[64];
        for (unsigned n : c.reads)
            ASSERT_GE(ZEVINFREAD(buffer, n), 0) << c.what;
        EXPECT_EQ(c.closeResult, ZEVINFCLOSE()) << c.what;
    }
}

TEST(ZevinfClose, OrigSize)
{
    Bytes data = TextData(123457, 9);
    TempFile gz(GzipOf(data));
    TempFile three(FromString("abc"));
    TempFile four(Bytes{0x01, 0x02, 0x03, 0x04});
    EXPECT_EQ(123457u, ZEVGETORIGSIZE(gz.Path()));
    EXPECT_EQ(0u, ZEVGETORIGSIZE(three.Path()));
    EXPECT_EQ(0x04030201u, ZEVGETORIGSIZE(four.Path()));
    EXPECT_EQ(0u, ZEVGETORIGSIZE("no such file here.gz"));
    EXPECT_EQ(0u, ZEVGETORIGSIZE(nullptr));
}

TEST(ZevinfClose, DataEnd)
{
    Bytes data = TextData(30000, 10);
    Bytes member = GzipOf(data), twoMembers = member, withTail = member;
    Bytes more = GzipOf(TextData(700, 11));
    twoMembers.insert(twoMembers.end(), more.begin(), more.end());
    withTail.insert(withTail.end(), 5, 0);
    ZipEntry described = DeflatedEntry(data);
    described.descriptor = true;
    ZipEntry zip64 = described;
    zip64.zip64 = true;
    Bytes zipped = Zip({described}), zipped64 = Zip({zip64});
    // Right after the descriptor the central directory begins; the end record says where.
    auto entryEnd = [](const Bytes &zip) {
        uint32_t start;
        std::memcpy(&start, zip.data() + zip.size() - 6, 4);
        return (long long)start;
    };

    struct Case {
        const char *what;
        Bytes file;
        bool readAll;
        long long end;
    } cases[] = {
        {"one member", member, true, (long long)member.size()},
        {"two members: the end of the first", twoMembers, true, (long long)member.size()},
        {"zeros after the member", withTail, true, (long long)member.size()},
        {"PKZIP entry with descriptor", zipped, true, entryEnd(zipped)},
        {"Zip64 entry with descriptor", zipped64, true, entryEnd(zipped64)},
        {"closed before any read", member, false, -1},
    };
    for (const Case &c : cases) {
        TempFile f(c.file);
        ASSERT_EQ(0, ZEVINFOPEN(f.Path(), 0)) << c.what;
        Bytes out(data.size() + 1);
        if (c.readAll) {
            EXPECT_EQ(int(data.size()), ZEVINFREAD(out.data(), unsigned(out.size()))) << c.what;
        }
        ZEVINFCLOSE();
        EXPECT_EQ(c.end, ZEVINFDATAEND()) << c.what;
    }
}

// --- the decoder --------------------------------------------------------------------

TEST(ZevinfDecode, HandWrittenBlocks)
{
    struct Case {
        const char *what;
        Bytes deflated;
        std::string expected;  // what comes out before any failure
        int failureError;      // 0: the data decodes and closes cleanly
    };
    std::vector<Case> cases;

    {
        BitWriter w;
        StoredBlock(w, false, "");
        StoredBlock(w, false, "abc");
        w.Bits(1, 1);
        w.Bits(1, 2);
        for (char c : std::string("def"))
            FixedSymbol(w, uint8_t(c));
        FixedMatch(w, 10, 3);
        FixedSymbol(w, 256);
        cases.push_back({"stored block of length 0", w.Finish(), "abcdefdefdefdefd", 0});
    }
    {
        BitWriter w;
        StoredBlock(w, false, "abc");
        w.Bits(1, 1);
        w.Bits(3, 2);
        cases.push_back({"block type 3", w.Finish(), "abc", 5});
    }
    {
        BitWriter w;
        w.Bits(1, 1);
        w.Bits(0, 2);
        w.AlignToByte();
        w.Bits(5, 16);
        w.Bits(5, 16);
        cases.push_back({"stored length not matched", w.Finish(), "", 5});
    }
    {
        BitWriter w;
        w.Bits(1, 1);
        w.Bits(1, 2);
        FixedSymbol(w, 'x');
        FixedMatch(w, 5, 2);
        FixedSymbol(w, 256);
        cases.push_back({"reference before the first byte", w.Finish(), "x", 5});
    }
    {
        BitWriter w;
        w.Bits(1, 1);
        w.Bits(1, 2);
        FixedSymbol(w, 'x');
        w.Code(30, 5);  // distance code 30 follows no length: as a length code it is 286
        cases.push_back({"fixed length code 286", [] {
                             BitWriter v;
                             v.Bits(1, 1);
                             v.Bits(1, 2);
                             FixedSymbol(v, 'x');
                             v.Code(0xC0 + 6, 8);
                             return v.Finish();
                         }(),
                         "x", 5});
    }
    {
        BitWriter w;
        w.Bits(1, 1);
        w.Bits(1, 2);
        FixedSymbol(w, 'x');
        FixedSymbol(w, 257);
        w.Code(30, 5);
        cases.push_back({"fixed distance code 30", w.Finish(), "x", 5});
    }
    {
        BitWriter w;
        DynamicHeader(w, true, ShortEndLengths(), {1}, 30);
        cases.push_back({"HLIT above 286", w.Finish(), "", 5});
    }

    // Dynamic blocks: the distance code decides.
    struct DistanceCase {
        const char *what;
        std::vector<uint8_t> lengths;
        bool useMatch;
        int failureError;
    } distanceCases[] = {
        {"single distance code of length 1", {1}, true, 0},
        {"two distance codes of length 1", {1, 1}, true, 0},
        {"no distance codes, literals only", {0}, false, 0},
        {"no distance codes, a match", {0}, true, 5},
        {"incomplete distance code", {2, 2}, true, 5},
        {"single distance code of length 2", {2}, true, 5},
        {"over-subscribed distance code", {1, 1, 1}, true, 5},
    };
    for (const DistanceCase &d : distanceCases) {
        std::vector<uint8_t> lit = ShortEndLengths();
        std::vector<uint32_t> codes = CanonicalCodes(lit);
        std::vector<uint32_t> distCodes = CanonicalCodes(d.lengths);
        BitWriter w;
        DynamicHeader(w, true, lit, d.lengths);
        std::string expected;
        bool headerOk = d.failureError == 0 || d.useMatch == (d.lengths[0] == 0);
        for (char c : std::string("ABCI")) {
            w.Code(codes[uint8_t(c)], lit[uint8_t(c)]);
            expected += c;
        }
        if (d.useMatch) {
            w.Code(codes[257], lit[257]);
            w.Code(distCodes[0], d.lengths[0]);
            if (d.failureError == 0)
                expected += "III";
        }
        w.Code(codes[256], lit[256]);
        // An unusable distance code fails as the block starts; a missing one at the match.
        cases.push_back({d.what, w.Finish(), headerOk ? expected : "", d.failureError});
    }
    {
        // Literals whose codes are longer than the first-level lookup, right after short
        // ones and before a match: 'B'..'N' take 3 to 15 bits, 'O' 15.
        std::vector<uint8_t> lit(258, 0);
        lit[256] = lit['A'] = lit[257] = 2;
        for (int i = 0; i < 13; i++)
            lit['B' + i] = uint8_t(3 + i);
        lit['O'] = 15;
        std::vector<uint32_t> codes = CanonicalCodes(lit);
        BitWriter w;
        DynamicHeader(w, true, lit, {1});
        std::string text = "AOAOONAMBOA";
        for (char c : text)
            w.Code(codes[uint8_t(c)], lit[uint8_t(c)]);
        w.Code(codes[257], lit[257]);
        w.Code(0, 1);
        w.Code(codes[256], lit[256]);
        cases.push_back({"long literal codes after short ones", w.Finish(), text + "AAA", 0});
    }
    {
        std::vector<uint8_t> lit = ShortEndLengths();
        lit['I'] = 0;
        BitWriter w;
        DynamicHeader(w, true, lit, {1});
        cases.push_back({"incomplete literal/length code", w.Finish(), "", 5});
    }
    {
        std::vector<uint8_t> lit = ShortEndLengths();
        lit['J'] = 9;
        BitWriter w;
        DynamicHeader(w, true, lit, {1});
        cases.push_back({"over-subscribed literal/length code", w.Finish(), "", 5});
    }

    for (const Case &c : cases)
        for (size_t padding : Paddings) {
            TempFile f(Padded(GzipRaw(c.deflated, c.expected), padding));
            for (unsigned piece : {1u, 65536u}) {
                Outcome o = Decompress(f.Path(), {piece});
                // The read that meets a failure returns -1, whatever it decoded before.
                std::string before = c.failureError && piece > 1 ? "" : c.expected;
                std::string how = std::string(c.what) + " in pieces of " + std::to_string(piece) +
                                  " padded by " + std::to_string(padding);
                EXPECT_EQ(before, AsString(o.data)) << how;
                EXPECT_EQ(c.failureError ? -1 : 0, o.readFailure) << how;
                EXPECT_EQ(c.failureError, o.failureError) << how;
                if (!c.failureError) {
                    EXPECT_EQ(0, o.closeResult) << how;
                }
            }
        }
}

// The read that meets the bad block fails; the reads before it give their bytes. Close
// then tells whether the final block had been begun.
TEST(ZevinfDecode, FailureComesWithTheReadThatMeetsIt)
{
    for (bool final : {false, true}) {
        BitWriter w;
        StoredBlock(w, false, "abc");
        w.Bits(final, 1);
        w.Bits(3, 2);
        TempFile f(GzipRaw(w.Finish(), "abc"));
        char buffer[8];
        ASSERT_EQ(0, ZEVINFOPEN(f.Path(), 0));
        EXPECT_EQ(3, ZEVINFREAD(buffer, 3));
        EXPECT_EQ(-1, ZEVINFREAD(buffer, 1));
        EXPECT_EQ(5, ZEVINFLASTERROR(nullptr));
        EXPECT_EQ(-1, ZEVINFREAD(buffer, 1));
        EXPECT_EQ(final ? -1 : 6, ZEVINFCLOSE()) << final;

        ASSERT_EQ(0, ZEVINFOPEN(f.Path(), 0));
        EXPECT_EQ(-1, ZEVINFREAD(buffer, 4));
        EXPECT_EQ(5, ZEVINFLASTERROR(nullptr));
        EXPECT_EQ(final ? -1 : 6, ZEVINFCLOSE()) << final;
        EXPECT_EQ(final ? 5 : 6, ZEVINFLASTERROR(nullptr));
    }
}

// A stored block may follow a Huffman block only when a reader fetching a byte at a
// time, with lookups of 9 bits and sub-tables below them, would hold less than a byte.
//   short end: the end code takes 2 bits of a 9-bit lookup (7 bits ahead);
//   long end:  the end code takes 10 bits below a 9-bit prefix whose longest code has
//              15 (5 bits ahead).
// The stored block's 3 header bits use up 3 of them; the rest and the unused bits of
// the current byte decide.
TEST(ZevinfDecode, StoredBlockAfterHuffmanBlock)
{
    std::vector<uint8_t> shortEnd = ShortEndLengths();
    std::vector<uint8_t> longEnd(258, 0);
    for (int i = 0; i < 14; i++)
        longEnd['A' + i] = uint8_t(i < 9 ? i + 1 : i + 2);  // A=1 ... I=9, J=11 ... N=15
    longEnd[256] = 10;
    longEnd['O'] = 15;
    struct Case {
        const char *what;
        const std::vector<uint8_t> &lit;
        unsigned bitsOfByteUsed;  // of the byte where the stored block's header ends
        int failureError;
    } cases[] = {
        {"short end", shortEnd, 0, 10}, {"short end", shortEnd, 2, 0}, {"short end", shortEnd, 4, 0},
        {"short end", shortEnd, 6, 10}, {"long end", longEnd, 0, 10},   {"long end", longEnd, 3, 0},
        {"long end", longEnd, 6, 0},    {"long end", longEnd, 7, 10},
    };
    for (const Case &c : cases) {
        std::vector<uint32_t> codes = CanonicalCodes(c.lit);
        // Letters whose codes are 1 to 3 bits long pad to the wanted position.
        std::vector<char> pads;
        for (char letter : std::string("ABC"))
            if (c.lit[uint8_t(letter)] && c.lit[uint8_t(letter)] <= 3)
                pads.push_back(letter);
        BitWriter w;
        DynamicHeader(w, false, c.lit, {1});
        std::string expected;
        unsigned tail = c.lit[256] + 3;
        while ((w.BitPosition() + tail) % 8 != c.bitsOfByteUsed) {
            unsigned missing = (c.bitsOfByteUsed + 8 - (w.BitPosition() + tail) % 8) % 8;
            char letter = pads[0];
            for (char p : pads)
                if (c.lit[uint8_t(p)] == missing)
                    letter = p;
            w.Code(codes[uint8_t(letter)], c.lit[uint8_t(letter)]);
            expected += letter;
        }
        w.Code(codes[256], c.lit[256]);
        StoredBlock(w, true, "stored");
        std::string all = expected + "stored";
        Bytes deflated = w.Finish();
        for (size_t padding : Paddings) {
            TempFile f(Padded(GzipRaw(deflated, all), padding));
            Outcome o = Decompress(f.Path(), {1});
            std::string how = std::string(c.what) + " " + std::to_string(c.bitsOfByteUsed) +
                              " padded by " + std::to_string(padding);
            EXPECT_EQ(c.failureError ? expected : all, AsString(o.data)) << how;
            EXPECT_EQ(c.failureError, o.failureError) << how;
            if (!c.failureError) {
                EXPECT_EQ(0, o.closeResult) << how;
            }
        }
    }
}

// What the code lengths' own code leaves looked at but unused carries over into the
// block when its codes are shorter: here a 7-bit code-length lookup ends on a 1-bit
// code, and the block is an end code of 1 bit, so whether a stored block may follow
// depends on the header, at every bit position. Read with input buffered ahead or a
// byte at a time, the answer must be the same, and both answers must occur.
TEST(ZevinfDecode, StoredBlockAfterAHeaderThatLooksAhead)
{
    static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<uint8_t> cl(19, 0);
    cl[1] = 1, cl[0] = 2, cl[18] = 3, cl[2] = 4, cl[3] = 5, cl[4] = 6, cl[5] = 7, cl[6] = 7;
    std::vector<uint32_t> clCodes = CanonicalCodes(cl);
    std::set<int> seen;
    for (unsigned hclen : {18u, 19u})
        for (unsigned singleZeros = 0; singleZeros < 4; singleZeros++) {
            BitWriter w;
            w.Bits(0, 1);
            w.Bits(2, 2);
            w.Bits(0, 5);  // 257 literal/length lengths
            w.Bits(0, 5);  // 1 distance length
            w.Bits(hclen - 4, 4);
            for (unsigned i = 0; i < hclen; i++)
                w.Bits(cl[order[i]], 3);
            for (unsigned i = 0; i < singleZeros; i++)
                w.Code(clCodes[0], cl[0]);
            unsigned zeros = 256 - singleZeros;
            w.Code(clCodes[18], cl[18]);
            w.Bits(127, 7);  // 138
            w.Code(clCodes[18], cl[18]);
            w.Bits(zeros - 138 - 11, 7);
            w.Code(clCodes[1], cl[1]);  // the end code: 1 bit
            w.Code(clCodes[1], cl[1]);  // the one distance code: 1 bit
            w.Code(0, 1);               // end of block
            StoredBlock(w, true, "stored");
            Bytes deflated = w.Finish();
            Outcome unpadded = Decompress(TempFile(GzipRaw(deflated, "stored")).Path(), {1});
            Outcome padded = Decompress(TempFile(Padded(GzipRaw(deflated, "stored"), 1000)).Path(), {1});
            EXPECT_EQ(AsString(unpadded.data), AsString(padded.data)) << hclen << " " << singleZeros;
            EXPECT_EQ(unpadded.failureError, padded.failureError) << hclen << " " << singleZeros;
            EXPECT_TRUE(unpadded.failureError == 0 || unpadded.failureError == 10);
            seen.insert(unpadded.failureError);
        }
    EXPECT_EQ(2u, seen.size());
}

// Writes fixed-code literals and matches and keeps the output they stand for.
struct FixedStream {
    BitWriter w;
    Bytes out;
    void Literal(uint8_t c)
    {
        FixedSymbol(w, c);
        out.push_back(c);
    }
    void Match(unsigned length, unsigned distance)
    {
        FixedMatch(w, length, distance);
        for (unsigned i = 0; i < length; i++)
            out.push_back(out[out.size() - distance]);
    }
    // Cheap output up to position `to`: long matches, then literals.
    void FillTo(size_t to, std::mt19937 &rng)
    {
        while (out.size() + 258 + 3 <= to)
            Match(258, 1 + rng() % 30000 % out.size());
        while (out.size() < to)
            Literal(uint8_t(rng()));
    }
};

// Matches that end at and just before the window's end, from every kind of distance,
// each followed by a match from 32 KiB back, which reads the first byte past those the
// decoder may write ahead: a copy that wrote further past a match's end would show there.
TEST(ZevinfDecode, MatchesNearTheWindowsEnd)
{
    std::mt19937 rng(5);
    FixedStream f;
    f.w.Bits(1, 1);
    f.w.Bits(1, 2);
    for (int i = 0; i < 300; i++)
        f.Literal(uint8_t(rng()));
    const unsigned distances[] = {1, 3, 8, 15, 16, 31, 32, 33, 4000, 32768};
    const unsigned lengths[] = {3, 15, 16, 31, 32, 33, 258};
    const unsigned fromTheEnd[] = {0, 1, 32, 33, 64, 65, 100};
    unsigned combination = 0;
    for (unsigned end : fromTheEnd)
        for (unsigned length : lengths)
            for (unsigned distance : distances) {
                size_t lap = f.out.size() / Ring + 1;
                f.FillTo(std::max<size_t>(lap * Ring - end - length, 32768), rng);
                f.Match(length, distance);
                f.Match(32, 32768 - combination++ % 33);
            }
    FixedSymbol(f.w, 256);
    TempFile file(GzipRaw(f.w.Finish(), AsString(f.out)));
    for (const std::vector<unsigned> &pieces : {Whole, std::vector<unsigned>{1}, {31, 4096, 7}}) {
        Outcome o = Decompress(file.Path(), pieces);
        EXPECT_EQ(0, o.readFailure) << pieces[0];
        EXPECT_TRUE(o.data == f.out) << pieces[0];
        EXPECT_EQ(0, o.closeResult) << pieces[0];
    }
}

// Short matches from every distance where the copy's way changes: sources overlapping
// dst (1-15 bytes back, a repeated pattern) or its second half (16-56 bytes back),
// sources in the previous lap just ahead of dst (32 KiB less 0-40 bytes), which the
// first half's store must not disturb, and sources in the previous lap whose 32 bytes
// would run past the window's end.
TEST(ZevinfDecode, ShortMatchesAtEveryCloseDistance)
{
    std::mt19937 rng(7);
    FixedStream f;
    f.w.Bits(1, 1);
    f.w.Bits(1, 2);
    for (int i = 0; i < 300; i++)
        f.Literal(uint8_t(rng()));
    f.FillTo(40000, rng);
    for (unsigned k = 0; k <= 55; k++)
        for (unsigned length = 3; length <= 34; length++) {
            f.Match(length, 1 + k);
            f.Literal(uint8_t(rng()));
            if (k <= 40) {
                f.Match(length, 32768 - k);
                f.Literal(uint8_t(rng()));
            }
        }
    f.FillTo((f.out.size() / Ring + 1) * Ring, rng);
    for (unsigned k = 0; k <= 40; k++)
        for (unsigned length = 3; length <= 34; length += 3) {
            f.Literal(uint8_t(rng()));
            f.Match(length, unsigned(f.out.size() % Ring) + k);  // k bytes before the window's end
        }
    FixedSymbol(f.w, 256);
    TempFile file(GzipRaw(f.w.Finish(), AsString(f.out)));
    for (const std::vector<unsigned> &pieces : {Whole, std::vector<unsigned>{1}}) {
        Outcome o = Decompress(file.Path(), pieces);
        EXPECT_EQ(0, o.readFailure) << pieces[0];
        EXPECT_TRUE(o.data == f.out) << pieces[0];
        EXPECT_EQ(0, o.closeResult) << pieces[0];
    }
}

// Short matches copy 32 bytes whatever their length, into bytes the window keeps no
// longer. Each here, of every length up to 32 and every kind of distance, is followed
// straight away by matches from 32 KiB back and a little less, which read the oldest
// bytes the window keeps: the first of them is read from just past those the copy may
// write. Most of these are decoded far from the window's end, by the loop's rounds that
// check nothing.
TEST(ZevinfDecode, ShortMatchesLeaveTheOldestBytesAlone)
{
    std::mt19937 rng(8);
    FixedStream f;
    f.w.Bits(1, 1);
    f.w.Bits(1, 2);
    for (int i = 0; i < 300; i++)
        f.Literal(uint8_t(rng()));
    f.FillTo(40000, rng);
    std::vector<unsigned> distances;
    for (unsigned d = 1; d <= 34; d++)
        distances.push_back(d);
    for (unsigned d : {100u, 4000u, 32700u, 32735u, 32736u, 32737u, 32767u, 32768u})
        distances.push_back(d);
    for (unsigned length = 3; length <= 33; length++)
        for (unsigned distance : distances) {
            f.Match(length, distance);
            f.Match(3 + rng() % 8, 32768);
            f.Match(3, 32768 - rng() % 3);
        }
    FixedSymbol(f.w, 256);
    TempFile file(GzipRaw(f.w.Finish(), AsString(f.out)));
    for (const std::vector<unsigned> &pieces : {Whole, std::vector<unsigned>{1}}) {
        Outcome o = Decompress(file.Path(), pieces);
        EXPECT_EQ(0, o.readFailure) << pieces[0];
        EXPECT_TRUE(o.data == f.out) << pieces[0];
        EXPECT_EQ(0, o.closeResult) << pieces[0];
    }
}

// Long matches from close sources are copied in stretches of 32 bytes, or of a whole
// number of the distance's periods, the last one up to 31 bytes past the end: every
// distance up to 40 at lengths around those stretches, each followed by a match from
// 32 KiB back, which reads the first byte past those the copy may write.
TEST(ZevinfDecode, LongMatchesAtEveryCloseDistance)
{
    std::mt19937 rng(12);
    FixedStream f;
    f.w.Bits(1, 1);
    f.w.Bits(1, 2);
    for (int i = 0; i < 300; i++)
        f.Literal(uint8_t(rng()));
    f.FillTo(40000, rng);
    const unsigned lengths[] = {33,  34,  35,  44,  45,  54,  55,  56,  57,  60,  63,  64,
                                65,  66,  88,  90,  95,  96,  97,  127, 128, 129, 200, 255,
                                256, 257, 258};
    for (unsigned distance = 1; distance <= 40; distance++)
        for (unsigned length : lengths) {
            f.Literal(uint8_t(rng()));
            f.Match(length, distance);
            f.Match(3, 32768);
        }
    FixedSymbol(f.w, 256);
    TempFile file(GzipRaw(f.w.Finish(), AsString(f.out)));
    for (const std::vector<unsigned> &pieces : {Whole, std::vector<unsigned>{1}, {37, 4096}}) {
        Outcome o = Decompress(file.Path(), pieces);
        EXPECT_EQ(0, o.readFailure) << pieces[0];
        EXPECT_TRUE(o.data == f.out) << pieces[0];
        EXPECT_EQ(0, o.closeResult) << pieces[0];
    }
}

// The end of the deflate data at every bit position: a final match right before the
// end-of-block code, the trailer straight after; and cut off after the length code.
TEST(ZevinfDecode, DataEndingAtEveryBitPosition)
{
    std::mt19937 rng(6);
    for (unsigned n = 0; n < 90; n++) {
        FixedStream f;
        f.w.Bits(1, 1);
        f.w.Bits(1, 2);
        f.Literal('a');
        for (unsigned i = 0; i < n; i++)
            f.Literal(uint8_t(rng() % 2 ? 'a' + rng() % 26 : 144 + rng() % 112));  // 8 or 9 bits
        f.Match(3 + rng() % 256, 1 + rng() % f.out.size());
        unsigned cutAt = f.w.BitPosition() / 8;
        FixedSymbol(f.w, 256);
        Bytes deflated = f.w.Finish();
        ZipEntry entry;
        entry.data = f.out;
        entry.stored = deflated;
        entry.descriptor = true;
        TempFile gz(GzipRaw(deflated, AsString(f.out))), zip(Zip({entry}));
        TempFile padded(Padded(GzipRaw(deflated, AsString(f.out)), 64));
        for (const TempFile *file : {&gz, &zip, &padded})
            for (unsigned piece : {65536u, 1u}) {
                Outcome o = Decompress(file->Path(), {piece});
                EXPECT_EQ(0, o.readFailure) << n;
                EXPECT_TRUE(o.data == f.out) << n;
                EXPECT_EQ(0, o.closeResult) << n;
            }
        TempFile cut(Gzip(Bytes(deflated.begin(), deflated.begin() + cutAt), Crc32(f.out),
                          uint32_t(f.out.size())));
        Outcome o = Decompress(cut.Path(), Whole);
        EXPECT_TRUE(o.readFailure == -1 || o.closeResult == -1) << n;
    }
}

// Literals of 4-bit codes, which the decoder takes two at a time, in runs that end at
// every position near the window's end and in its middle, each followed by a match
// from exactly 32 KiB back: it reads the oldest byte the window keeps, which a lone
// literal's store must have left as it was. Where the run ends 254 to 262 bytes before the
// window's end, the match is 258 bytes long and ends just before, at or just past it.
TEST(ZevinfDecode, LiteralRunsEndingNearTheWindowsEnd)
{
    // 'A'..'L', lengths 3, 10 and 258 and the end code: sixteen 4-bit codes. Distance
    // codes 0 (1) and 29 (from 24577) take 4 bits, the others 5.
    std::vector<uint8_t> lit(286, 0), dist(30, 5);
    for (char c = 'A'; c <= 'L'; c++)
        lit[uint8_t(c)] = 4;
    lit[256] = lit[257] = lit[264] = lit[285] = 4;
    dist[0] = dist[29] = 4;
    std::vector<uint32_t> litCodes = CanonicalCodes(lit), distCodes = CanonicalCodes(dist);
    struct Stream {
        BitWriter w;
        Bytes out;
        const std::vector<uint8_t> &lit, &dist;
        const std::vector<uint32_t> &litCodes, &distCodes;
        void Literal(uint8_t c)
        {
            w.Code(litCodes[c], 4);
            out.push_back(c);
        }
        void Match(unsigned length, unsigned distance)
        {
            unsigned symbol = length == 3 ? 257 : length == 10 ? 264 : 285;
            w.Code(litCodes[symbol], 4);
            unsigned dc = 29;
            while (DistanceBases[dc] > distance)
                dc--;
            w.Code(distCodes[dc], dist[dc]);
            w.Bits(distance - DistanceBases[dc], DistanceExtras[dc]);
            for (unsigned i = 0; i < length; i++)
                out.push_back(out[out.size() - distance]);
        }
    } f{{}, {}, lit, dist, litCodes, distCodes};
    DynamicHeader(f.w, true, lit, dist);
    std::mt19937 rng(9);
    auto literals = [&](size_t n) {
        for (size_t i = 0; i < n; i++)
            f.Literal(uint8_t('A' + rng() % 12));
    };
    auto fillTo = [&](size_t to) {
        while (f.out.size() + 258 + 3 + 12 <= to)
            f.Match(258, 1 + unsigned(rng() % std::min<size_t>(f.out.size(), 32768)));
        while (f.out.size() + 3 + 12 <= to)
            f.Match(10, 1 + unsigned(rng() % std::min<size_t>(f.out.size(), 32768)));
        literals(to - f.out.size() - 3);
        f.Match(3, 1);
    };
    literals(40000);
    size_t lap = 2;
    for (unsigned run = 1; run <= 7; run++)
        for (unsigned fromTheEnd : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 12u, 254u, 255u, 256u, 257u,
                                    258u, 259u, 260u, 261u, 262u, 300u, 20000u}) {
            fillTo(lap++ * Ring - fromTheEnd - run);
            literals(run);
            f.Match(fromTheEnd >= 254 && fromTheEnd <= 262 ? 258 : 3, 32768);
        }
    f.w.Code(litCodes[256], 4);
    TempFile file(GzipRaw(f.w.Finish(), AsString(f.out)));
    for (const std::vector<unsigned> &pieces : {Whole, std::vector<unsigned>{1}, {4096, 7}}) {
        Outcome o = Decompress(file.Path(), pieces);
        EXPECT_EQ(0, o.readFailure) << pieces[0];
        EXPECT_TRUE(o.data == f.out) << pieces[0];
        EXPECT_EQ(0, o.closeResult) << pieces[0];
    }
}

// A round of the fast loop may write two entries of two literals each and then a
// literal whose code is longer than the first-level lookup: five bytes. Literals only,
// "AAAAM" over and over, where 'A' has a 1-bit code (two of them fit a first-level
// entry twice over) and 'M' a 15-bit one, after 0 to 4 lone 'M's so that some such
// round begins 4 bytes before the window's end, in the first lap and in later ones.
// A decoder that let it pass the window's end went round in circles there.
TEST(ZevinfDecode, LiteralRoundsOfFiveBytesAtTheWindowsEnd)
{
    // Complete with lengths 1, 2, ..., 14, 15, 15.
    std::vector<uint8_t> lit(257, 0), dist(1, 1);
    const unsigned litOrder[16] = {'A', 'B', 'C', 256, 'D', 'E', 'F', 'G',
                                   'H', 'I', 'J', 'K', 'L', 'N', 'M', 'O'};
    for (unsigned i = 0; i < 16; i++)
        lit[litOrder[i]] = uint8_t(i < 15 ? i + 1 : 15);
    std::vector<uint32_t> litCodes = CanonicalCodes(lit);
    for (unsigned lead = 0; lead < 5; lead++) {
        BitWriter w;
        Bytes out;
        auto literal = [&](uint8_t c) {
            w.Code(litCodes[c], lit[c]);
            out.push_back(c);
        };
        DynamicHeader(w, true, lit, dist);
        for (unsigned i = 0; i < lead; i++)
            literal('M');
        while (out.size() < 3 * Ring)
            for (uint8_t c : {'A', 'A', 'A', 'A', 'M'})
                literal(c);
        w.Code(litCodes[256], lit[256]);
        TempFile file(GzipRaw(w.Finish(), AsString(out)));
        for (const std::vector<unsigned> &pieces : {Whole, std::vector<unsigned>{1}}) {
            Outcome o = Decompress(file.Path(), pieces);
            EXPECT_EQ(0, o.readFailure) << lead << " " << pieces[0];
            EXPECT_TRUE(o.data == out) << lead << " " << pieces[0];
            EXPECT_EQ(0, o.closeResult) << lead << " " << pieces[0];
        }
    }
}

// Matches whose codes are the longest there are, 15 bits for the length and for the
// distance, with the most extra bits, 5 and 13: 48 bits, which may leave fewer than a
// lookup's worth of the bits that were buffered. Literals of 1 to 15 bits between them
// shift where each match begins in the buffer.
TEST(ZevinfDecode, MatchesOfTheLongestCodes)
{
    // Both codes complete with lengths 1, 2, ..., 14, 15, 15.
    std::vector<uint8_t> lit(285, 0), dist(30, 0);
    const unsigned litOrder[16] = {'A', 'B', 257, 'C', 256, 'D', 'E', 'F',
                                   'G', 'H', 'I', 'J', 'K', 'L', 284, 'M'};
    for (unsigned i = 0; i < 16; i++)
        lit[litOrder[i]] = uint8_t(i < 15 ? i + 1 : 15);
    for (unsigned i = 0; i < 14; i++)
        dist[i] = uint8_t(i + 1);
    dist[28] = dist[29] = 15;
    std::vector<uint32_t> litCodes = CanonicalCodes(lit), distCodes = CanonicalCodes(dist);
    BitWriter w;
    Bytes out;
    auto literal = [&](uint8_t c) {
        w.Code(litCodes[c], lit[c]);
        out.push_back(c);
    };
    auto match = [&](unsigned symbol, unsigned length, unsigned dc, unsigned distance) {
        w.Code(litCodes[symbol], lit[symbol]);
        w.Bits(length - LengthBases[symbol - 257], LengthExtras[symbol - 257]);
        w.Code(distCodes[dc], dist[dc]);
        w.Bits(distance - DistanceBases[dc], DistanceExtras[dc]);
        for (unsigned i = 0; i < length; i++)
            out.push_back(out[out.size() - distance]);
    };
    DynamicHeader(w, true, lit, dist);
    std::mt19937 rng(11);
    while (out.size() < 40000) {
        literal(uint8_t('A' + rng() % 13));
        if (out.size() > 16)
            match(257, 3, 3, 4);  // 3 bytes from 4 back: a 3-bit and a 4-bit code
    }
    for (int i = 0; i < 3000; i++) {
        for (unsigned n = rng() % 4; n > 0; n--)
            literal(uint8_t('A' + rng() % 13));
        match(284, 227 + unsigned(rng() % 31), 29, 24577 + unsigned(rng() % 8192));
    }
    w.Code(litCodes[256], lit[256]);
    TempFile file(GzipRaw(w.Finish(), AsString(out)));
    for (const std::vector<unsigned> &pieces : {Whole, std::vector<unsigned>{1}, {4096, 7}}) {
        Outcome o = Decompress(file.Path(), pieces);
        EXPECT_EQ(0, o.readFailure) << pieces[0];
        EXPECT_TRUE(o.data == out) << pieces[0];
        EXPECT_EQ(0, o.closeResult) << pieces[0];
    }
}

TEST(ZevinfDecode, StaleWindowOfAnEarlierFileIsNotReused)
{
    Bytes data = TextData(40000, 10);
    TempFile earlier(GzipOf(data));
    BitWriter w;
    w.Bits(1, 1);
    w.Bits(1, 2);
    FixedMatch(w, 100, 1000);
    FixedSymbol(w, 256);
    TempFile later(GzipRaw(w.Finish(), ""));
    for (bool closeFirst : {true, false}) {
        ASSERT_EQ(0, ZEVINFOPEN(earlier.Path(), 0));
        Bytes out(data.size());
        EXPECT_EQ(int(data.size()), ZEVINFREAD(out.data(), unsigned(out.size())));
        if (closeFirst) {
            EXPECT_EQ(0, ZEVINFCLOSE());
        }
        ASSERT_EQ(0, ZEVINFOPEN(later.Path(), 0));
        EXPECT_EQ(-1, ZEVINFREAD(out.data(), 100));
        EXPECT_EQ(5, ZEVINFLASTERROR(nullptr));
        ZEVINFCLOSE();
    }
}

// Missing input reads as all ones: a fixed block would decode 0xFF literals for ever.
TEST(ZevinfDecode, TruncatedDataFailsInBoundedWork)
{
    Bytes text = TextData(200000, 11);
    Bytes gz = GzipOf(text);
    Bytes random = RandomData(100000, 12);
    Bytes gzRandom = GzipOf(random, 1);
    struct Case {
        const char *what;
        Bytes file;
    } cases[] = {
        {"fixed block header, then nothing", {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 0x03}},
        {"half of a dynamic block", Bytes(gz.begin(), gz.begin() + gz.size() / 2)},
        {"inside a stored block", Bytes(gzRandom.begin(), gzRandom.begin() + gzRandom.size() / 3)},
        {"deflate data complete, trailer missing", Bytes(gz.begin(), gz.end() - 8)},
    };
    for (const Case &c : cases) {
        TempFile f(c.file);
        for (unsigned piece : {1u, 4096u}) {
            Outcome o = Decompress(f.Path(), {piece});
            EXPECT_LE(o.data.size(), text.size()) << c.what;
            EXPECT_TRUE(o.readFailure == -1 || o.closeResult == -1) << c.what;
            EXPECT_NE(0, o.closeResult) << c.what;
        }
    }
}

// --- whole inputs -------------------------------------------------------------------

struct Content {
    const char *name;
    Bytes (*make)(size_t, uint32_t);
};
const Content Contents[] = {
    {"text", TextData},
    {"binary", RandomData},
    {"repetitive", RepetitiveData},
    {"long matches", LongMatchData},
};

TEST(ZevinfWhole, ReadSizesGiveTheSameBytes)
{
    std::mt19937 rng(77);
    for (const Content &content : Contents) {
        for (uint32_t seed = 1; seed <= 3; seed++) {
            Bytes data = content.make(150000 + seed * 7919, seed);
            int level = int(seed * 3);
            TempFile f(GzipOf(data, level));
            std::vector<unsigned> randomPieces;
            for (int i = 0; i < 64; i++)
                randomPieces.push_back(1 + rng() % (i % 2 ? 70000 : 300));
            for (const std::vector<unsigned> &pieces :
                 {std::vector<unsigned>{1}, {1000}, {65536}, {32768}, randomPieces}) {
                Outcome o = Decompress(f.Path(), pieces);
                EXPECT_EQ(0, o.readFailure) << content.name << " seed " << seed;
                EXPECT_TRUE(o.data == data) << content.name << " seed " << seed << " pieces "
                                            << pieces[0] << (pieces.size() > 1 ? "..." : "");
                EXPECT_EQ(0, o.closeResult) << content.name << " seed " << seed;
            }
        }
    }
}

TEST(ZevinfWhole, EveryLevelAndStrategyOfZlib)
{
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    Bytes mixed = TextData(60000, 20);
    Bytes tail = RandomData(20000, 21), runs = RepetitiveData(40000, 22);
    mixed.insert(mixed.end(), tail.begin(), tail.end());
    mixed.insert(mixed.end(), runs.begin(), runs.end());
    for (const Content &content : Contents) {
        Bytes data = content.make(90000, 30);
        for (const Bytes *input : {&data, &mixed}) {
            for (int level = 0; level <= 9; level++) {
                for (int strategy : strategies) {
                    TempFile f(Gzip(Deflate(*input, level, strategy), *input));
                    Outcome o = Decompress(f.Path(), {4096});
                    EXPECT_TRUE(o.data == *input)
                        << content.name << " level " << level << " strategy " << strategy;
                    EXPECT_EQ(0, o.closeResult) << content.name << " level " << level;
                }
            }
        }
    }
}

TEST(ZevinfWhole, FlushedStreamsAndEmptyInput)
{
    Bytes data = TextData(50000, 40);
    struct Case {
        const char *what;
        Bytes input;
        size_t flushEvery;
        int flush;
    } cases[] = {
        {"empty", Bytes(), 0, Z_NO_FLUSH},
        {"one byte", FromString("x"), 0, Z_NO_FLUSH},
        {"full flushes", data, 7000, Z_FULL_FLUSH},
        {"partial flushes", data, 3000, Z_PARTIAL_FLUSH},
        {"block flushes", data, 5000, Z_BLOCK},
    };
    for (const Case &c : cases) {
        TempFile f(Gzip(Deflate(c.input, 6, Z_FIXED, c.flushEvery, c.flush), c.input));
        Outcome o = Decompress(f.Path(), {1, 100, 65536});
        EXPECT_TRUE(o.data == c.input) << c.what;
        EXPECT_EQ(0, o.readFailure) << c.what;
        EXPECT_EQ(0, o.closeResult) << c.what;
    }
}

TEST(ZevinfWhole, LastErrorTexts)
{
    const char *expected[] = {"uninitialized zip processing",
                              "not enough memory",
                              "bad magic header",
                              "reserved field or compression method",
                              "EOF while processing header",
                              "Invalid compressed data",
                              "More data to process at close",
                              "uncompressed size differs from recorded",
                              "bad CRC",
                              "write error",
                              "generic/internal error"};
    // Each code reachable from outside, with its text.
    TempFile magic(FromString("no gzip"));
    Outcome o = Decompress(magic.Path(), Whole);
    const char *text = nullptr;
    ASSERT_EQ(2, o.failureError);
    ZEVINFOPEN(magic.Path(), 0);
    char b[8];
    ZEVINFREAD(b, sizeof b);
    EXPECT_EQ(2, ZEVINFLASTERROR(&text));
    EXPECT_STREQ(expected[2], text);
    ZEVINFCLOSE();
    ZEVINFOPEN("no such file here.gz", 0);
    EXPECT_EQ(10, ZEVINFLASTERROR(&text));
    EXPECT_STREQ(expected[10], text);
}
