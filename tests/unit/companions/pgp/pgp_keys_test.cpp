// Key commands of the companion, run as a user runs them, checked against the
// listing layout and exit codes that other programs parse.
#include <gtest/gtest.h>

#include <regex>

#include "pgp_harness.h"

using namespace pgptest;

namespace {

// Runs the companion's key commands as a user would, in scratch folders seeded with the shared
// Alice and Bob rings, and checks the exact listing text, messages and exit codes. Output is
// checked line by line through Lines, or by searching it for fixed fragments and regexes. Lines
// splits on newlines and adds no empty entry for a final line break. Several tests also read the
// ring files back to show that failing commands left them byte for byte as before. Interactive key
// generation is driven through stdin, and the damaged-ring test rewrites both rings before each
// case.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> v;
    std::stringstream ss(s);
    std::string l;
    while (std::getline(ss, l)) v.push_back(l);
    return v;
}

// For the two fixture keys, -kv prints six lines: a blank line, the ring path, the column header,
// one line per key, and the count.
TEST(PgpKeys, ListingHasPgpColumnsCountsAndExitCodes) {
    Scratch s("kv");
    UseFixture(s);
    Result r = s.Pgp({"-kv"});
    ASSERT_EQ(r.rc, 0) << r.out << r.err;
    std::vector<std::string> l = Lines(r.out);
    ASSERT_EQ(l.size(), 6u) << r.out;
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "Key ring: '" + s.ring + "/pubring.pgp'");
    EXPECT_EQ(l[2], "Type Bits/KeyID    Date       User ID");
    std::regex key(R"(pub  1024/[0-9A-F]{8} \d{4}/\d\d/\d\d (.*))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l[3], m, key)) << l[3];
    EXPECT_EQ(m[1], "Bob Example <bob@example.org>");  // the newest key comes first
    // The user ID starts at column 30. "pub  1024/" takes columns 0 to 9, the key ID 10 to 17, a
    // blank 18, the yyyy/mm/dd date 19 to 28, and a blank 29.
    EXPECT_EQ(l[3].find("Bob"), 30u);
    ASSERT_TRUE(std::regex_match(l[4], m, key)) << l[4];
    EXPECT_EQ(m[1], "Alice Example <alice@example.org>");
    EXPECT_EQ(l[5], "2 matching keys found.");

    // Matching is by user ID substring regardless of case, so "ALICE" finds Alice. A key ID
    // written as 0x plus its last six hex digits also finds her. The exit code is 0 for one match,
    // 1 for several and 67 for none.
    struct Case {
        std::vector<std::string> args;
        int rc;
        const char* tail;
    } cases[] = {
        {{"-kv", "ALICE"}, 0, "1 matching key found.\n"},
        {{"-kv", "example"}, 1, "2 matching keys found.\n"},
        {{"-kv", "nobody"}, 67, "0 matching keys found.\n"},
        {{"-kv", "0x" + KeyIdOf(s, "alice").substr(2)}, 0, "1 matching key found.\n"},
    };
    for (const auto& c : cases) {
        Result k = s.Pgp(c.args);
        EXPECT_EQ(k.rc, c.rc) << c.args[1];
        EXPECT_GE(k.out.size(), strlen(c.tail));
        // Only the last strlen(tail) characters are compared, so the count line must be the very
        // end of the output.
        EXPECT_EQ(k.out.substr(k.out.size() - strlen(c.tail)), c.tail) << k.out;
    }
    // When a user ID is searched for, the ring line ends by quoting it.
    Result one = s.Pgp({"-kv", "alice"});
    EXPECT_NE(one.out.find("', looking for user ID \"alice\".\n"), std::string::npos);
}

TEST(PgpKeys, FingerprintsAndTheSecretRingAlone) {
    Scratch s("kvc");
    UseFixture(s);
    Result r = s.Pgp({"-kvc", "bob"});
    // The fingerprint line is indented 12 blanks and shows sixteen hex bytes in two groups of
    // eight, with a second blank between the groups.
    std::regex fp(R"(\n {12}Key fingerprint =( [0-9A-F]{2}){8} ( [0-9A-F]{2}){8}\n)");
    EXPECT_TRUE(std::regex_search(r.out, fp)) << r.out;
    EXPECT_LT(r.out.find("Bob Example"), r.out.find("Key fingerprint"));

    // Given a ring file as a plain argument, the companion lists what the file holds; the secret
    // ring's keys show as sec lines.
    Result sec = s.Pgp({"+batchmode", "ring/secring.pgp"});
    EXPECT_EQ(sec.rc, 1);  // a listing carries no good signature
    EXPECT_NE(sec.out.find("\nFile contains key(s).  Contents follow...\nKey ring: 'ring/secring.pgp'\n"), std::string::npos) << sec.out;
    EXPECT_TRUE(std::regex_search(sec.out, std::regex(R"(\nsec  1024/[0-9A-F]{8} \d{4}/\d\d/\d\d Alice Example)"))) << sec.out;
    EXPECT_NE(sec.out.find("2 matching keys found."), std::string::npos);
}

TEST(PgpKeys, ExtractedKeyIsAddedToAnotherRingOnce) {
    Scratch s("kx");
    UseFixture(s);
    std::string bob = KeyIdOf(s, "bob");
    Result x = s.Pgp({"+batchmode", "-kxa", "bob", "bobkey"});
    ASSERT_EQ(x.rc, 0) << x.out;
    EXPECT_NE(x.out.find("\nTransport armor file: bobkey.asc\n\nKey extracted to file 'bobkey.asc'.\n"), std::string::npos) << x.out;
    std::string armored = ReadAll(s.Path("bobkey.asc"));
    // rfind(x, 0) returns 0 only when the text begins with x, so the armored file must open with a
    // key listing placed before the armor block.
    EXPECT_EQ(armored.rfind("Type Bits/KeyID    Date       User ID\npub  1024/" + bob, 0), 0u) << armored;
    EXPECT_NE(armored.find(" Bob Example <bob@example.org>\n\n-----BEGIN PGP PUBLIC KEY BLOCK-----\nVersion: "), std::string::npos);

    // This folder starts with no rings, so Bob's key is reported as one new key.
    Scratch other("ka");
    Shell("cp " + Quote(s.Path("bobkey.asc")) + " " + Quote(other.dir));
    Result a = other.Pgp({"+batchmode", "-ka", "bobkey.asc"});
    ASSERT_EQ(a.rc, 0) << a.out << a.err;
    EXPECT_NE(a.out.find("\nLooking for new keys...\npub  1024/" + bob), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("  Bob Example <bob@example.org>\n"), std::string::npos);  // -ka's two blanks
    EXPECT_NE(a.out.find("\nKeyfile contains:\n   1 new key(s)\n"), std::string::npos);
    Result v = other.Pgp({"-kv"});
    EXPECT_NE(v.out.find("pub  1024/" + bob), std::string::npos);
    EXPECT_NE(v.out.find("1 matching key found."), std::string::npos);
    // Adding the same file a second time still exits 0, but nothing is added.
    Result again = other.Pgp({"+batchmode", "-ka", "bobkey.asc"});
    EXPECT_EQ(again.rc, 0);
    EXPECT_NE(again.out.find("No new keys or signatures in keyfile.\n"), std::string::npos);
}

// Alice certifies Bob's key. -kvv then shows her sig line without a date, and -kc shows it as sig!
// with a date, followed by a trust table with a line for Bob.
TEST(PgpKeys, CertificationShowsInSignatureListingsAndChecks) {
    Scratch s("ks");
    UseFixture(s);
    std::string alice = KeyIdOf(s, "alice");
    Result k = s.Pgp({"+batchmode", "-ks", "bob", "-u", "alice"}, {"PGPPASS=alice pass"});
    ASSERT_EQ(k.rc, 0) << k.out << k.err;
    EXPECT_NE(k.out.find("\nLooking for key for user 'bob':\n"), std::string::npos);
    EXPECT_NE(k.out.find("\nKey signature certificate added.\n"), std::string::npos);

    Result vv = s.Pgp({"-kvv", "bob"});
    EXPECT_NE(vv.out.find("\nsig       " + alice + "             Alice Example <alice@example.org>\n"), std::string::npos) << vv.out;
    Result kc = s.Pgp({"-kc"});
    EXPECT_TRUE(std::regex_search(kc.out, std::regex("\nsig!      " + alice + R"( \d{4}/\d\d/\d\d  Alice Example <alice@example.org>\n)"))) << kc.out;
    EXPECT_NE(kc.out.find("\n  KeyID    Trust     Validity  User ID\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(kc.out, std::regex(R"(\n\* [0-9A-F]{8} ultimate  complete  Bob Example)"))) << kc.out;

    // Signing a key twice and giving a wrong pass phrase both end with exit 18. Both messages
    // begin with a bell character, \007.
    Result twice = s.Pgp({"+batchmode", "-ks", "bob", "-u", "alice"}, {"PGPPASS=alice pass"});
    EXPECT_EQ(twice.rc, 18);
    EXPECT_NE(twice.out.find("\n\007Key is already signed by user 'Alice Example <alice@example.org>'.\n"), std::string::npos);
    Result wrong = s.Pgp({"+batchmode", "-ks", "alice", "-u", "bob"}, {"PGPPASS=not it"});
    EXPECT_EQ(wrong.rc, 18);
    EXPECT_NE(wrong.out.find("\n\007Error:  Bad pass phrase.\n"), std::string::npos);
}

// In batch mode without +force, removal is refused with exit 16 and pubring.pgp is left unchanged.
// With +force the key goes, and the previous ring is kept as pubring.bak. A second removal of the
// same key still exits 0 but prints a not-found message.
TEST(PgpKeys, RemovalNeedsForceInBatchModeAndKeepsABackup) {
    Scratch s("kr");
    UseFixture(s);
    std::string before = ReadAll(s.ring + "/pubring.pgp");
    Result no = s.Pgp({"+batchmode", "-kr", "bob"});
    EXPECT_EQ(no.rc, 16);
    EXPECT_NE(no.out.find("\007Keyring remove error. "), std::string::npos);
    EXPECT_EQ(ReadAll(s.ring + "/pubring.pgp"), before);
    Result yes = s.Pgp({"+batchmode", "+force", "-kr", "bob"});
    EXPECT_EQ(yes.rc, 0) << yes.out;
    EXPECT_NE(yes.out.find("\nKey removed from key ring.\n"), std::string::npos);
    EXPECT_EQ(ReadAll(s.ring + "/pubring.bak"), before);
    Result v = s.Pgp({"-kv"});
    EXPECT_EQ(v.out.find("Bob"), std::string::npos);
    EXPECT_NE(v.out.find("1 matching key found."), std::string::npos);
    Result gone = s.Pgp({"+batchmode", "+force", "-kr", "bob"});
    EXPECT_EQ(gone.rc, 0);
    EXPECT_NE(gone.out.find("\n\007Key not found in key ring '"), std::string::npos);
}

// -kg alone asks as PGP 2.6 does: size, user ID, pass phrase twice. Each answer
// that will not do is asked for again; input that ends first writes nothing.
TEST(PgpKeys, InteractiveKeyGenerationAsksAgainUntilTheAnswersWillDo) {
    // Menu answers 3, 2 and 1 give 1024-, 768- and 512-bit keys, and 512 typed as a number also
    // gives 512 bits. In the size case, 100, 4096 and "lots" are each refused once, which gives
    // three complaints before 1 is accepted.
    struct Case {
        const char* what;
        std::string answers;
        int rc;
        std::string listed;        // the key line's size and user ID, "" for no ring
        const char* passphrase;    // unlocks the new secret key
        const char* notPassphrase; // must not
        int complaints;            // of the kind `complaint`
        const char* complaint;
    } cases[] = {
        {"good run", "3\nAlice & \"Q\" <alice@example.org>\nfirst pass\nfirst pass\n", 0,
         "pub  1024/", "first pass", "", 0, ""},
        {"pass phrases differ, then match", "2\nBob <bob@example.org>\nxw one\nxw two\nxw three\nxw three\n", 0,
         "pub   768/", "xw three", "xw one", 1, "\n\007Error: Pass phrases were different.  Try again.\n"},
        {"sizes out of range, then one from the menu", "100\n4096\nlots\n1\nCarol <carol@example.org>\nzq 9!\nzq 9!\n", 0,
         "pub   512/", "zq 9!", "", 3, "Please choose 1, 2 or 3, or a number of bits from 384 to 2048."},
        {"empty user IDs, then one", "512\n\n   \nDan <dan@example.org>\n%zq\n%zq\n", 0, "pub   512/", "%zq", "", 2,
         "\n\007A user ID is required.\n"},
        {"input ends before the pass phrase is confirmed", "3\nEve <eve@example.org>\npw\n", 10, "", "", "", 1,
         "\007Keygen error. \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh scratch folder with no fixture rings, so any ring found
        // afterwards was written by this run.
        Scratch s("kgi");
        Result r = s.Pgp({"-kg"}, {}, c.answers);
        EXPECT_EQ(r.rc, c.rc) << r.out << r.err;
        size_t seen = 0;
        // After each match the search resumes one character later, so each complaint is counted
        // once. With complaints 0 the loop does not run at all.
        for (size_t at = 0; c.complaints && (at = r.out.find(c.complaint, at)) != std::string::npos; at++) seen++;
        EXPECT_EQ(seen, static_cast<size_t>(c.complaints)) << r.out;
        // An empty listed string marks a case where no key is made; listed[0] is then its
        // terminating character.
        if (c.listed[0] == 0) {
            EXPECT_FALSE(Exists(s.ring + "/pubring.pgp"));
            EXPECT_FALSE(Exists(s.ring + "/secring.pgp"));
            continue;
        }
        EXPECT_NE(r.out.find("\n\007Key generation completed.\n"), std::string::npos) << r.out;
        // Pass phrases are never shown.
        EXPECT_EQ(r.out.find(c.passphrase), std::string::npos) << r.out;
        std::string uid = c.answers.substr(0, c.answers.find('>') + 1);
        uid = uid.substr(uid.rfind('\n') + 1);
        Result v = s.Pgp({"-kv"});
        EXPECT_NE(v.out.find(std::string(c.listed)), std::string::npos) << v.out;
        EXPECT_NE(v.out.find(uid), std::string::npos) << v.out;
        WriteAll(s.Path("note.txt"), "signed by the new key\n");
        // Signing in batch mode with the chosen pass phrase shows the secret key was stored under
        // it. A pass phrase that was refused during generation must fail with exit 20.
        EXPECT_EQ(s.Pgp({"+batchmode", "+force", "-sa", "note.txt"}, {std::string("PGPPASS=") + c.passphrase}).rc, 0);
        if (*c.notPassphrase) {
            EXPECT_EQ(s.Pgp({"+batchmode", "+force", "-sa", "note.txt"}, {std::string("PGPPASS=") + c.notPassphrase}).rc,
                      20);
        }
    }
}

// Bad inputs are built from Bob's exports: the binary key cut in half, plain text, and armor with
// one checksum character changed.
TEST(PgpKeys, BadInputGetsPgpMessagesAndLeavesRingsAlone) {
    Scratch s("bad");
    UseFixture(s);
    std::string ring = ReadAll(s.ring + "/pubring.pgp");
    s.Pgp({"+batchmode", "-kxa", "bob", "bobkey"});
    std::string armored = ReadAll(s.Path("bobkey.asc"));
    s.Pgp({"+batchmode", "-kx", "bob", "bobkey.pgp"});
    std::string binary = ReadAll(s.Path("bobkey.pgp"));
    WriteAll(s.Path("cut.pgp"), binary.substr(0, binary.size() / 2));
    WriteAll(s.Path("junk.pgp"), "not a key at all\n");
    std::string badCrc = armored;
    size_t crc = badCrc.find("\n=") + 2;
    // The changed character is the first one after the "\n=" that begins the checksum line. It
    // becomes A, or B if it already was A, so the checksum always changes.
    badCrc[crc] = badCrc[crc] == 'A' ? 'B' : 'A';
    WriteAll(s.Path("badcrc.asc"), badCrc);
    // Exit codes: 11 for a missing key file, 12 when adding fails, 5 for bad arguments or an
    // unknown + keyword, and 15 when viewing fails. In batch mode -kg cannot ask its questions, so
    // it is refused as invalid arguments.
    struct Case {
        std::vector<std::string> args;
        int rc;
        const char* text;
    } cases[] = {
        {{"+batchmode", "-ka", "missing.asc"}, 11, "\n\007Key file 'missing.asc' does not exist.\n"},
        {{"+batchmode", "-ka", "junk.pgp"}, 12, "\nNo keys found in 'junk.pgp'.\n\007Keyring add error. "},
        {{"+batchmode", "-ka", "cut.pgp"}, 12, "\007Keyring add error. "},
        {{"+batchmode", "-ka", "badcrc.asc"}, 12, "ERROR: Bad ASCII armor checksum"},
        {{"+batchmode", "-kg"}, 5, "\nInvalid arguments.\n"},
        {{"+nonsense", "-kv"}, 5, "pgp: unknown keyword: \"nonsense\""},
        {{"-kv", "x", "nosuchring"}, 15, "\n\007Keyring file 'nosuchring.pgp' does not exist. \n"},
        {{"-kv", "x", "junk.pgp"}, 15, "\007Keyring view error. "},
    };
    for (const auto& c : cases) {
        Result r = s.Pgp(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args[1] << ": " << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << c.args[1] << ": " << r.out << r.err;
    }
    // None of these failures may change the ring or leave pubring.pgp.$$$ behind.
    EXPECT_EQ(ReadAll(s.ring + "/pubring.pgp"), ring);
    EXPECT_FALSE(Exists(s.ring + "/pubring.pgp.$$$"));
}

}  // namespace

namespace {

// Bytes are appended to or prepended to the fixture rings. Each error must name the ring file and
// the byte offset where reading stopped. Keys placed before the damage must still serve, and keys
// after it must not be found.
TEST(PgpKeys, DamagedRingIsNamedWithThePlaceAndItsKeysBeforeItStillServe) {
    Scratch s("damaged");
    UseFixture(s);
    const std::string pubPath = s.ring + "/pubring.pgp", secPath = s.ring + "/secring.pgp";
    std::string pub = ReadAll(pubPath);
    std::string sec = ReadAll(secPath);
    std::string alice = KeyIdOf(s, "alice");
    WriteAll(s.Path("note.txt"), "hello\n");
    // sealed.pgp and signed.asc are made while both rings are whole; the cases below then decrypt
    // or check them with damaged rings.
    ASSERT_EQ(s.Pgp({"+batchmode", "-es", "note.txt", "alice", "-u", "alice", "-o", "sealed.pgp"}, {"PGPPASS=alice pass"}).rc, 0);
    ASSERT_EQ(s.Pgp({"+batchmode", "-sta", "note.txt", "-u", "alice", "-o", "signed.asc"}, {"PGPPASS=alice pass"}).rc, 0);
    // Damage appended to a ring is reported at the ring's original size, and damage prepended to
    // it is reported at byte 0.
    auto at = [](const std::string& path, size_t byte) {
        return "Key ring file '" + path + "' is damaged at byte " + std::to_string(byte);
    };
    const std::string pubAt = at(pubPath, pub.size()), secAt = at(secPath, sec.size());
    const std::string garbage = ": byte 0x67 does not start a packet.\n";
    const std::vector<std::string> decrypt = {"+batchmode", "+force", "sealed.pgp", "-o", "back.txt"};
    const std::vector<std::string> check = {"+batchmode", "+force", "signed.asc", "-o", "back.txt"};
    struct Case {
        const char* name;
        std::string pubRing, secRing;
        std::vector<std::string> args;
        int rc;
        std::string text;
        bool listsBoth;
        bool readsBack;  // back.txt then holds the note
    } cases[] = {
        {"garbage after the keys", pub + "garbage\n", sec, {"-kv"}, 15,
         pubAt + garbage + "\007Keyring view error. ", true, false},
        {"a packet cut short", pub + std::string("\xB4\x05x", 3), sec, {"-kvv"}, 15,
         pubAt + ": a packet runs past the end of the file.\n", true, false},
        {"encrypting", pub + "garbage", sec, {"+batchmode", "-e", "note.txt", "bob"}, 21,
         "\n\007Can't open key ring file '" + pubPath + "'\n" + pubAt + ":", false, false},
        {"encrypting to oneself", pub, sec + "garbage", {"+batchmode", "+encrypttoself", "-e", "note.txt", "bob"}, 21,
         "\n\007Can't open key ring file '" + secPath + "'\n" + secAt + garbage + "\007Encryption error\n", false, false},
        {"signing", pub, sec + std::string("\xA0\x01\x00", 3), {"+batchmode", "-s", "note.txt", "-u", "alice"}, 20,
         secAt + ": a packet of type 8 where a key ring has none.\n", false, false},
        {"decrypting with the key before the damage", pub, sec + "garbage", decrypt, 0,
         "\n\007Can't open key ring file '" + secPath + "'\n" + secAt + garbage +
             "\nKey for user ID: Alice Example <alice@example.org>\n", false, true},
        {"decrypting with the key after the damage", pub, "garbage" + sec, decrypt, 31,
         at(secPath, 0) + garbage + "\nThis message can only be read by:\n  Alice Example <alice@example.org>\n"
             "\n\007You do not have the secret key needed to decrypt this file.\n", false, false},
        {"checking with the signer before the damage", pub + "garbage", sec, check, 0,
         pubAt + garbage + ".\nGood signature from user \"Alice Example <alice@example.org>\".\n", false, true},
        {"checking with the signer after the damage", "garbage" + pub, sec, check, 1,
         "\nFile has signature.  Public key is required to check signature.\n\n\007Can't open key ring file '" +
             pubPath + "'\n" + at(pubPath, 0) + garbage + "\n\007Key matching expected Key ID " + alice +
             " not found in file '" + pubPath + "'.\n", false, true},
        {"removing a key that the damaged secret ring may hold", pub, sec + "garbage", {"+batchmode", "+force", "-kr", "bob"}, 0,
         "\nKey removed from key ring.\n\n\007Can't open key ring file '" + secPath + "'\n" + secAt + garbage, false, false},
    };
    // Each case rewrites both rings and deletes back.txt first, so no case sees another case's
    // damage or output.
    for (const auto& c : cases) {
        WriteAll(pubPath, c.pubRing);
        WriteAll(secPath, c.secRing);
        std::remove(s.Path("back.txt").c_str());
        Result r = s.Pgp(c.args, {"PGPPASS=alice pass"});
        EXPECT_EQ(r.rc, c.rc) << c.name << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << c.name << r.out << r.err;
        // both is true only when the output names both keys and the two-key count, meaning a full
        // listing was printed despite the damage.
        bool both = r.out.find("Alice Example") != std::string::npos && r.out.find("Bob Example") != std::string::npos &&
                    r.out.find("2 matching keys found.") != std::string::npos;
        EXPECT_EQ(both, c.listsBoth) << c.name << r.out;
        // "-" stands for a missing back.txt, so one comparison catches both a file that should be
        // absent and one with the wrong contents.
        EXPECT_EQ(Exists(s.Path("back.txt")) ? ReadAll(s.Path("back.txt")) : "-", c.readsBack ? "hello\n" : "-") << c.name;
        // A damaged ring is never written back: that would drop what follows the damage.
        if (c.pubRing != pub) {
            EXPECT_EQ(ReadAll(pubPath), c.pubRing) << c.name;
        }
        if (c.secRing != sec) {
            EXPECT_EQ(ReadAll(secPath), c.secRing) << c.name;
        }
    }
}

}  // namespace
