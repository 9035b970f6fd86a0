// The companion's layers taken one by one: armor, packets, keys, options.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app.h"
#include "armor.h"
#include "crypto.h"
#include "keyring.h"
#include "packets.h"

using namespace pgp;

namespace {

// Copies the characters of a C string without its terminating NUL.
Bytes B(const char* s) { return Bytes(s, s + strlen(s)); }

class PgpFormat : public ::testing::Test {
protected:
    // Runs once before the suite's first test; the RSA, MD5 and random-byte calls below rely on
    // it.
    static void SetUpTestSuite() { ASSERT_TRUE(CryptoInit()); }
};

TEST_F(PgpFormat, Crc24MatchesTheKnownValues) {
    // With no input, no byte updates the register, so the result is CRC-24's initial value.
    EXPECT_EQ(Crc24(nullptr, 0), 0xB704CEu);
    // RFC 4880's reference implementation gives this for "123456789".
    Bytes d = B("123456789");
    EXPECT_EQ(Crc24(d.data(), d.size()), 0x21CF02u);
}

TEST_F(PgpFormat, ArmorWritesPgpLayoutAndReadsItBack) {
    Bytes data(100);
    // Byte i is i*7 wrapped to eight bits (i = 40 gives 280 - 256 = 24), so the data covers many
    // different byte values.
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i * 7);
    std::string a = ArmorBlock(data, "MESSAGE", "test 1", "hello there");
    EXPECT_EQ(a.rfind("-----BEGIN PGP MESSAGE-----\nVersion: test 1\nComment: hello there\n\n", 0), 0u);
    size_t first = a.find("\n\n") + 2;
    // 100 bytes make 34 four-character base64 groups, 136 characters in all; the first body line
    // must hold 64 of them.
    EXPECT_EQ(a.find('\n', first) - first, 64u);
    EXPECT_NE(a.find("\n-----END PGP MESSAGE-----\n"), std::string::npos);
    Dearmored d = Dearmor(a, FindArmorBegin(a));
    ASSERT_TRUE(d.ok) << d.messages;
    EXPECT_EQ(d.label, "MESSAGE");
    EXPECT_EQ(d.data, data);
    EXPECT_EQ(d.messages, "");
}

TEST_F(PgpFormat, ArmorReaderToleratesAndRefusesAsPgpDoes) {
    Bytes data(120, 0x5A);
    std::string good = ArmorBlock(data, "MESSAGE", "v", "");
    auto with = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) t.replace(at, from.size(), to);
        return t;
    };
    // The checksum line is "=" followed by four base64 characters, five in all; crcAt points at
    // the "=" just after a line break.
    size_t crcAt = good.find("\n=") + 1;
    std::string crcLine = good.substr(crcAt, 5);
    std::string badCrc = crcLine;
    // Whichever of 'A' or 'B' differs from the last checksum character replaces it, so the
    // checksum is sure to change.
    badCrc[4] = badCrc[4] == 'A' ? 'B' : 'A';
    std::string firstData = good.substr(good.find("\n\n") + 2, 64);
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        const char* message;
    } cases[] = {
        {"CR LF line ends", [&] { std::string t; for (char ch : good) { if (ch == '\n') t += '\r'; t += ch; } return t; }(), true, ""},
        {"quoted-printable checksum", with(crcLine, "=3D" + crcLine.substr(1)), true, ""},
        {"text before the block", "Hi Bob,\n\n" + good, true, ""},
        {"empty line after headers lost", with("Version: v\n\n", "Version: v\n"), true, ""},
        {"unknown header", with("Version: v\n", "Version: v\nHash: MD5\n"), true, "Unrecognized ASCII armor header label \"Hash:\""},
        {"bad checksum", with(crcLine, badCrc), false, "ERROR: Bad ASCII armor checksum"},
        {"no checksum", with(crcLine + "\n", ""), true, "Warning: Transport armor lacks a checksum."},
        {"no END line", good.substr(0, good.find("-----END")), true, "WARNING: No ASCII armor `END' line."},
        {"wrapped line", with(firstData, firstData.substr(0, 30) + "\n" + firstData.substr(30)), false, "ERROR: Bad ASCII armor character, line"},
        {"bad character", with(firstData.substr(0, 4), "ab*d"), false, "ERROR: Bad ASCII armor character, line 4."},
        {"garbage header", with("Version: v\n", "Version: v\nthis is no header\n"), false, "Invalid ASCII armor header line: \"this is no header\""},
    };
    for (const auto& c : cases) {
        Dearmored d = Dearmor(c.text, FindArmorBegin(c.text));
        EXPECT_EQ(d.ok, c.ok) << c.name << ": " << d.messages;
        if (c.ok) {
            EXPECT_EQ(d.data, data) << c.name;
        }
        // find("") returns 0, so the cases with an empty message only check ok and the data.
        EXPECT_NE(d.messages.find(c.message), std::string::npos) << c.name << ": " << d.messages;
    }
}

TEST_F(PgpFormat, ClearSignedReaderUndoesDashEscapingAndRefusesHeaders) {
    Bytes sig{0x89, 0x00, 0x01, 0x03};
    std::string block = ArmorBlock(sig, "SIGNATURE", "v", "");
    std::string t = "-----BEGIN PGP SIGNED MESSAGE-----\n\nline one  \n- -dash\n- From me\n\n" + block;
    Dearmored d = Dearmor(t, 0);
    ASSERT_TRUE(d.ok) << d.messages;
    ASSERT_TRUE(d.clearSigned);
    // Dash escaping is undone ("- -dash" becomes "-dash"), and trailing blanks and the empty line
    // before the signature are kept.
    EXPECT_EQ(d.textLines, (std::vector<std::string>{"line one  ", "-dash", "From me", ""}));
    // The expected bytes are the four lines with trailing blanks dropped, joined by CR LF; the
    // empty last line leaves only the final CR LF.
    EXPECT_EQ(ClearSignedCanonical(d.textLines), B("line one\r\n-dash\r\nFrom me\r\n"));
    std::string hashed = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: MD5\n\ntext\n" + block;
    Dearmored h = Dearmor(hashed, 0);
    EXPECT_FALSE(h.ok);
    EXPECT_NE(h.messages.find("ERROR: Header line added to ASCII armor: \"Hash: MD5\""), std::string::npos);
}

// Old-format header byte: bit 7 set, bit 6 clear, tag in bits 5 to 2, length type in bits 1 and 0.
// For example, 0xB4 is tag 13 with a one-byte length, and 0xA3 is tag 8 with no length, so its
// body runs to the end (3 bytes).
TEST_F(PgpFormat, PacketHeadersOfEveryLengthForm) {
    struct Case {
        Bytes bytes;
        ReadResult result;
        int tag;
        size_t bodyLen;
    } cases[] = {
        {{0xB4, 0x02, 'h', 'i'}, ReadResult::Ok, 13, 2},
        {{0x89, 0x00, 0x01, 0x03}, ReadResult::Ok, 2, 1},
        {{0xA6, 0x00, 0x00, 0x00, 0x01, 0x42}, ReadResult::Ok, 9, 1},
        {{0xA3, 0x01, 0x02, 0x03}, ReadResult::Ok, 8, 3},
        {{0xC2, 0x01, 0x03}, ReadResult::Unsupported, 0, 0},   // new-format header
        {{0x42}, ReadResult::Unsupported, 0, 0},               // not a packet at all
        {{0x89, 0x00}, ReadResult::Truncated, 0, 0},
        {{0xB4, 0x05, 'h'}, ReadResult::Truncated, 0, 0},
        {{0xA6, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, ReadResult::Truncated, 0, 0},
        {{0x1A}, ReadResult::End, 0, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        Packet p;
        ReadResult r = ReadPacket(cases[i].bytes, 0, p);
        EXPECT_EQ(r, cases[i].result) << "case " << i;
        if (r == ReadResult::Ok) {
            EXPECT_EQ(p.tag, cases[i].tag) << "case " << i;
            EXPECT_EQ(p.end - p.bodyStart, cases[i].bodyLen) << "case " << i;
        }
    }
    // 149 fits the two-byte form (0x0095). The conventional packet gets the four-byte form even
    // for 5. 300 is 0x012C after 0x85 (tag 1, two-byte length).
    EXPECT_EQ(PacketHeader(kTagSignature, 149), (Bytes{0x89, 0x00, 0x95}));
    EXPECT_EQ(PacketHeader(kTagConventional, 5), (Bytes{0xA6, 0, 0, 0, 5}));
    EXPECT_EQ(PacketHeader(kTagUserId, 5), (Bytes{0xB4, 5}));
    EXPECT_EQ(PacketHeader(kTagPke, 300), (Bytes{0x85, 0x01, 0x2C}));
}

TEST_F(PgpFormat, MpiKeyIdAndFingerprint) {
    PublicKey k;
    k.n = {0x00, 0xC1, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
    k.e = {0x11};
    Bytes mpi;
    PutMpi(mpi, k.n);
    EXPECT_EQ(mpi[0], 0x00);
    // Ten significant bytes, the top one 0xC1 with its high bit set, give 80 bits, written
    // big-endian after the two-byte count.
    EXPECT_EQ(mpi[1], 80);  // leading zero byte dropped, 0xC1 has 8 bits
    EXPECT_EQ(mpi.size(), 2u + 10u);
    // The key IDs are the last four and the last eight bytes of n, in hex.
    EXPECT_EQ(k.KeyIdHex(), "0708090A");
    EXPECT_EQ(k.KeyIdHex16(), "030405060708090A");
    Bytes fpInput = k.n;
    fpInput.push_back(0x11);
    // The MD5 input is n's bytes as stored (the leading zero included here) followed by e's.
    EXPECT_EQ(k.Fingerprint(), Md5(fpInput));  // n then e, bit counts left out
}

TEST_F(PgpFormat, SecretKeyLocksWithThePassPhraseAndKnowsAWrongOne) {
    RsaSecret s;
    ASSERT_TRUE(RsaGenerate(1024, 17, s));
    PublicKey pub;
    pub.created = 1000;
    pub.n = s.n;
    pub.e = s.e;
    for (const char* pass : {"", "right words"}) {
        Bytes body = SecretKeyBody(pub, s, pass);
        SecretKey sk;
        ASSERT_TRUE(ParseSecretKey(body.data(), body.size(), sk));
        // An empty passphrase leaves the key unencrypted (cipher 0); any other sets cipher 1.
        EXPECT_EQ(sk.cipher, *pass ? 1 : 0);
        RsaSecret out;
        EXPECT_TRUE(UnlockSecretKey(sk, Md5(B(pass)), out)) << pass;
        EXPECT_EQ(out.d, s.d);
        EXPECT_EQ(out.u, s.u);
        // A wrong passphrase is only tried on the encrypted key, since an unencrypted one has
        // nothing to check it against.
        if (*pass) {
            RsaSecret wrong;
            EXPECT_FALSE(UnlockSecretKey(sk, Md5(B("wrong words")), wrong));
        }
    }
}

TEST_F(PgpFormat, ConventionalPacketChecksTheKeyAndSignaturesTheirData) {
    Bytes key = Md5(B("secret words"));
    Bytes plain = B("the quick brown fox");
    Bytes sealed = CfbSeal(key, plain);
    Bytes back;
    ASSERT_TRUE(CfbOpen(key, sealed, back));
    EXPECT_EQ(back, plain);
    // Opening with a different key must report failure, not return garbage.
    EXPECT_FALSE(CfbOpen(Md5(B("other words")), sealed, back));

    RsaSecret s;
    ASSERT_TRUE(RsaGenerate(1024, 17, s));
    PublicKey pub;
    pub.n = s.n;
    pub.e = s.e;
    Signature sig;
    ASSERT_TRUE(MakeSignature(s, pub.KeyId(), 0, 77, SignatureDigest(plain, 0, 77), sig));
    Bytes body = SignatureBody(sig);
    EXPECT_EQ(body.size(), 149u);  // 1024-bit key: PGP's 0x95
    Signature parsed;
    ASSERT_TRUE(ParseSignature(body.data(), body.size(), parsed));
    EXPECT_EQ(VerifySignature(pub, parsed, SignatureDigest(plain, 0, 77)), SigCheck::Good);
    // A one-letter change in the data gives Bad, while a flipped bit in the signature value itself
    // gives Corrupt.
    EXPECT_EQ(VerifySignature(pub, parsed, SignatureDigest(B("the quick brown fix"), 0, 77)), SigCheck::Bad);
    parsed.value.back() ^= 1;
    EXPECT_EQ(VerifySignature(pub, parsed, SignatureDigest(plain, 0, 77)), SigCheck::Corrupt);

    // A 16-byte session key must come back unchanged through the packet, its body parsed from
    // bodyStart to end.
    Bytes session = RandomBytes(16), opened;
    Bytes pke = PkePacket(pub, session);
    Packet p;
    ASSERT_EQ(ReadPacket(pke, 0, p), ReadResult::Ok);
    Pke parsedPke;
    ASSERT_TRUE(ParsePke(pke.data() + p.bodyStart, p.end - p.bodyStart, parsedPke));
    ASSERT_EQ(OpenPke(s, parsedPke, opened), PkeResult::Ok);
    EXPECT_EQ(opened, session);
}

TEST_F(PgpFormat, DeflateKeepsWithinAnEightKilobyteWindow) {
    // A repeat 10000 bytes back may not be referenced by a PGP 2.6 writer.
    Bytes in = RandomBytes(10000);
    Bytes twice = in;
    twice.insert(twice.end(), in.begin(), in.end());
    Bytes z = Deflate(twice);
    // Random bytes barely compress. If the second copy were coded as a reference 10000 bytes back,
    // the 20000 bytes would shrink to about 10000; above 19000 shows it was not.
    EXPECT_GT(z.size(), 19000u);
    Bytes out;
    ASSERT_TRUE(Inflate(z.data(), z.size(), out));
    EXPECT_EQ(out, twice);
    Bytes cut(z.begin(), z.begin() + z.size() / 2);
    // Half of the stream must fail to inflate rather than return a partial result.
    EXPECT_FALSE(Inflate(cut.data(), cut.size(), out));
}

TEST_F(PgpFormat, CommandLineAsPgpParsesIt) {
    struct Case {
        std::vector<std::string> argv;
        bool ok;
        std::function<void(const Options&)> check;
    } cases[] = {
        {{"-kvc", "alice"}, true, [](const Options& o) { EXPECT_TRUE(o.keyMode); EXPECT_EQ(o.keyCommand, 'v'); EXPECT_TRUE(o.fingerprints); EXPECT_EQ(o.args, std::vector<std::string>{"alice"}); }},
        {{"-kvvc"}, true, [](const Options& o) { EXPECT_TRUE(o.keyDoubleV); EXPECT_TRUE(o.fingerprints); }},
        {{"-kxa", "bob", "key"}, true, [](const Options& o) { EXPECT_EQ(o.keyCommand, 'x'); EXPECT_TRUE(o.armor); }},
        {{"-weats", "-u0x1A2B", "file", "alice", "bob"}, true, [](const Options& o) {
             EXPECT_TRUE(o.wipe && o.encrypt && o.armor && o.textmode && o.sign);
             EXPECT_EQ(o.user, "0x1A2B");
             EXPECT_EQ(o.args.size(), 3u); }},
        {{"-z", "two words", "-zthree", "f"}, true, [](const Options& o) { EXPECT_EQ(o.passphrases, (std::vector<std::string>{"two words", "three"})); EXPECT_EQ(o.args.size(), 1u); }},
        {{"-o", "out", "in", "--", "-notanoption"}, true, [](const Options& o) { EXPECT_EQ(o.output, "out"); EXPECT_EQ(o.args, (std::vector<std::string>{"in", "-notanoption"})); }},
        {{"+bat", "+for", "+ve=2", "f"}, true, [](const Options& o) { EXPECT_EQ(o.plusWords.size(), 3u); }},
        {{"-q"}, false, nullptr},
    };
    for (auto& c : cases) {
        Options o;
        std::string err;
        bool ok = ParseCommandLine(c.argv, o, err);
        // argv[0] names the failing case.
        EXPECT_EQ(ok, c.ok) << c.argv[0];
        if (ok && c.check) {
            c.check(o);
        }
    }
    struct Kw {
        const char* word;
        bool ok;
        const char* err;
    } kws[] = {
        {"bat", true, ""}, {"for", true, ""}, {"ve=2", true, ""}, {"comment=\"a b\"", true, ""},
        {"co", false, "pgp: \"co\" is ambiguous\n"}, {"nonsense", false, "pgp: unknown keyword: \"nonsense\"\n"},
        {"armor=off", true, ""},
    };
    Options o;
    // armor starts on, so "armor=off" is seen to clear it.
    o.armor = true;
    for (const auto& k : kws) {
        std::string err;
        EXPECT_EQ(ApplyKeyword(o, k.word, true, err), k.ok) << k.word;
        EXPECT_EQ(err, k.err) << k.word;
    }
    // These checks show the prefixes at work: "bat" set batch, "for" set force, and "ve=2" set
    // verbose to 2.
    EXPECT_TRUE(o.batch);
    EXPECT_TRUE(o.force);
    EXPECT_EQ(o.verbose, 2);
    EXPECT_EQ(o.comment, "a b");
    EXPECT_FALSE(o.armor);
}

TEST_F(PgpFormat, UnixNamesCountOnlyPgpSuffixesAsExtensions) {
    // Only PGP's suffixes count: ".txt" stays, and ".asc", ".PGP" (any case) and ".$01" are
    // dropped. The dot in "dir.d" is not taken for an extension.
    EXPECT_EQ(DropExtension("letter.txt"), "letter.txt");
    EXPECT_EQ(DropExtension("letter.txt.asc"), "letter.txt");
    EXPECT_EQ(DropExtension("dir.d/msg.PGP"), "dir.d/msg");
    EXPECT_EQ(DropExtension("msg.$01"), "msg");
    // The extension is added only when it is missing.
    EXPECT_EQ(DefaultExtension("ring", ".pgp"), "ring.pgp");
    EXPECT_EQ(DefaultExtension("ring.pgp", ".pgp"), "ring.pgp");
}

TEST_F(PgpFormat, UserIdMatchingFollowsPgp) {
    KeyBlock k;
    k.pub.n = {0xC1, 0x02, 0x03, 0x04, 0x1A, 0x2B, 0x3C, 0x4D};
    k.packets.push_back(MakeRingPacket(kTagPublicKey, Bytes{3}));
    k.packets.push_back(MakeRingPacket(kTagUserId, B("Alice Example <alice@example.org>")));
    k.packets.push_back(MakeRingPacket(kTagUserId, B("Al <al@work.example>")));
    // Text matches any user ID regardless of case. Each accepted 0x form is a run of the 16 hex
    // digits made from the last eight bytes of n, e.g. "2B3C" inside C10203041A2B3C4D. "*" and the
    // empty string match any key.
    for (const char* yes : {"alice", "ALICE", "@work", "0x1a2b3c4d", "0X2B3C", "0xC10203041A2B3C4D", "*", ""})
        EXPECT_TRUE(MatchesUserId(k, yes)) << yes;
    for (const char* no : {"bob", "0x99", "0x1A2B3C4E"}) EXPECT_FALSE(MatchesUserId(k, no)) << no;
}

}  // namespace
