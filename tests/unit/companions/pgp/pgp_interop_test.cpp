// The companion against Debian's gpg1 (GnuPG 1.4), which reads and writes PGP 2.6
// messages: keys and every kind of message, both ways, one test per kind.
#include <gtest/gtest.h>

#include <algorithm>

#include "pgp_harness.h"

using namespace pgptest;

namespace {

// Checks that the companion and gpg1 work together in both directions. Keys exported by one are
// imported by the other with the same IDs and fingerprints. Messages the companion writes are
// decrypted and verified by gpg1, and messages gpg1 writes in its --pgp2 mode are read by the
// companion. Each test starts from the Interop fixture: SetUp copies the shared Alice and Bob
// rings into a new scratch folder and builds a gpg1 home from keys the companion exported. kText
// ends a line with trailing blanks and has a "-- " line, so both tools' whitespace handling in
// clear-signed text is exercised.
const char kText[] = "Meet me at the old mill.\n-- \nFrom Alice, with trailing blanks   \n";

// A companion scratch folder with the fixture rings and a gpg1 home beside it
// holding Bob's key pair and Alice's public key, all exported by the companion.
class Interop : public ::testing::Test {
protected:
    // Order matters here. The rings must be copied before the three -kxa exports, and the exported
    // files must exist before gpg1 imports them. Giving ring/secring.pgp as the ring argument
    // exports Bob's secret key, which gpg1 needs to decrypt and sign as Bob. A failed ASSERT here
    // stops the test before its body runs.
    void SetUp() override {
        UseFixture(s);
        home = s.Path("gnupg");
        Shell("mkdir -m 700 " + Quote(home));
        ASSERT_EQ(s.Pgp({"+bat", "-kxa", "bob", "bobpub"}).rc, 0);
        ASSERT_EQ(s.Pgp({"+bat", "-kxa", "bob", "bobsec", "ring/secring.pgp"}).rc, 0);
        ASSERT_EQ(s.Pgp({"+bat", "-kxa", "alice", "alicepub"}).rc, 0);
        // -kxa adds .asc to the name it is given, so "bobpub" is imported as bobpub.asc.
        for (const char* f : {"bobpub.asc", "bobsec.asc", "alicepub.asc"}) {
            Result r = Gpg("--import " + std::string(f));
            ASSERT_EQ(r.rc, 0) << f << r.err;
        }
    }

    // Runs gpg1 from the scratch folder with its own homedir, with stdin from /dev/null and
    // --batch --no-tty, so it cannot prompt. Its output goes to .gout and .gerr rather than the
    // .out and .err that Scratch::Pgp uses, so the two tools' captures never overwrite each other.
    Result Gpg(const std::string& args) {
        Result r;
        std::string cmd = "cd " + Quote(s.dir) + " && gpg1 --batch --no-tty --homedir " + Quote(home) +
                          " --allow-weak-digest-algos --allow-non-selfsigned-uid --always-trust " + args +
                          " >" + Quote(s.Path(".gout")) + " 2>" + Quote(s.Path(".gerr")) + " </dev/null";
        r.rc = Shell(cmd);
        r.out = ReadAll(s.Path(".gout"));
        r.err = ReadAll(s.Path(".gerr"));
        return r;
    }

    Scratch s{"interop"};
    std::string home;
};

// Joins the whitespace-separated words with one blank after each, so texts compare equal when only
// spacing and line ends differ: "a  b\n" and "a b" both give "a b ".
std::string Words(const std::string& text) {
    std::string w;
    std::stringstream ss(text);
    std::string word;
    while (ss >> word) w += word + " ";
    return w;
}

// Takes the rest of the line after "Key fingerprint =" (17 characters) and removes every blank, so
// sixteen two-digit hex groups become 32 characters. Returns "" when the listing has no
// fingerprint line.
std::string Fingerprint(const std::string& listing) {
    size_t at = listing.find("Key fingerprint =");
    if (at == std::string::npos) return "";
    std::string line = listing.substr(at + 17, listing.find('\n', at) - at - 17);
    line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    return line;
}

TEST_F(Interop, KeysCrossOverWithTheSameIdsAndFingerprints) {
    Result ours = s.Pgp({"-kvc", "bob"});
    Result theirs = Gpg("--fingerprint --with-colons bob");
    ASSERT_EQ(theirs.rc, 0) << theirs.err;
    std::string fp = Fingerprint(ours.out);
    ASSERT_EQ(fp.size(), 32u) << ours.out;
    // gpg1's colon listing has the fingerprint as one unspaced field after "fpr" and nine colons,
    // so the blank-stripped companion fingerprint can be searched for as it stands.
    EXPECT_NE(theirs.out.find("fpr:::::::::" + fp + ":"), std::string::npos) << theirs.out;
    EXPECT_NE(theirs.out.find(KeyIdOf(s, "bob") + ":"), std::string::npos);
    // gpg1 accepts the self-signature the companion made.
    Result sigs = Gpg("--check-sigs --with-colons bob");
    // In gpg1's colon output, a sig record whose second field is ! is a signature that checked as
    // good.
    EXPECT_NE(sigs.out.find("\nsig:!:"), std::string::npos) << sigs.out << sigs.err;
    Result secret = Gpg("--list-secret-keys bob");
    EXPECT_NE(secret.out.find(KeyIdOf(s, "bob")), std::string::npos) << secret.out << secret.err;

    // And back: gpg1's export of the same key adds to a fresh ring unchanged in meaning.
    ASSERT_EQ(Gpg("--armor -o fromgpg.asc --export bob").rc, 0);
    // This scratch folder has no fixture rings, so the only Bob key it can list is the one
    // imported from gpg1's export.
    Scratch fresh("fromgpg");
    Shell("cp " + Quote(s.Path("fromgpg.asc")) + " " + Quote(fresh.dir));
    Result add = fresh.Pgp({"+bat", "-ka", "fromgpg.asc"});
    EXPECT_EQ(add.rc, 0) << add.out << add.err;
    Result back = fresh.Pgp({"-kvc"});
    EXPECT_EQ(Fingerprint(back.out), fp);
    EXPECT_NE(back.out.find("pub  1024/" + KeyIdOf(s, "bob") + " "), std::string::npos) << back.out;
}

// The companion always gets Alice's pass phrase in PGPPASS. gpg1 gets Bob's pass phrase for
// messages encrypted to him, and "secret words" for the conventional case, whose pass phrase was
// given attached to -z. One case overrides text with input that has no final line break.
TEST_F(Interop, GpgReadsWhatTheCompanionWrites) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool signedMsg;
        std::string gpgArgs;
        const char* text = kText;
    } cases[] = {
        {"encrypt", {"-eat", "in.txt", "bob"}, false, "--passphrase 'bob pass' -o out.txt --decrypt in.txt.asc"},
        {"sign", {"-sat", "+clearsig=off", "in.txt", "-u", "alice"}, true, "-o out.txt --decrypt in.txt.asc"},
        {"encrypt and sign", {"-seat", "in.txt", "bob", "-u", "alice"}, true, "--passphrase 'bob pass' -o out.txt --decrypt in.txt.asc"},
        {"clear-sign", {"-sta", "in.txt", "-u", "alice"}, true, "-o out.txt --decrypt in.txt.asc"},
        {"clear-sign without a final line break", {"-sta", "in.txt", "-u", "alice"}, true,
         "-o out.txt --decrypt in.txt.asc", "Meet me\nat the mill  "},
        {"conventional", {"-ca", "-zsecret words", "in.txt"}, false, "--passphrase 'secret words' -o out.txt --decrypt in.txt.asc"},
    };
    // in.txt.asc and out.txt are deleted before each case, so a case cannot pass on files left by
    // the one before it.
    for (const auto& c : cases) {
        WriteAll(s.Path("in.txt"), c.text);
        Shell("rm -f " + Quote(s.Path("in.txt.asc")) + " " + Quote(s.Path("out.txt")));
        std::vector<std::string> args = {"+bat"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result made = s.Pgp(args, {"PGPPASS=alice pass"});
        ASSERT_EQ(made.rc, 0) << c.name << made.out;
        Result read = Gpg(c.gpgArgs);
        EXPECT_EQ(read.rc, 0) << c.name << read.err;
        // gpg1 drops trailing blanks and adds a line end when it writes clear-signed
        // text; the words must still be the same.
        EXPECT_EQ(Words(ReadAll(s.Path("out.txt"))), Words(c.text)) << c.name;
        // Only cases that Alice signed also look in gpg1's stderr for a good signature from her
        // full user ID.
        if (c.signedMsg) {
            EXPECT_NE(read.err.find("Good signature from \"Alice Example <alice@example.org>\""), std::string::npos)
                << c.name << read.err;
        }
    }
}

// gpg1 writes four messages from g.txt: clear-signed by Bob, encrypted to Alice, conventionally
// encrypted with "mill words", and a detached armored signature. The companion then reads each
// one.
TEST_F(Interop, TheCompanionReadsWhatGpgWritesInItsPgp2Mode) {
    WriteAll(s.Path("g.txt"), kText);
    ASSERT_EQ(Gpg("--pgp2 --passphrase 'bob pass' -u bob --clearsign -o g-clear.asc g.txt").rc, 0);
    ASSERT_EQ(Gpg("--pgp2 -ea -r alice -o g-enc.asc g.txt").rc, 0);
    ASSERT_EQ(Gpg("--pgp2 --passphrase 'mill words' -ca -o g-conv.asc g.txt").rc, 0);
    ASSERT_EQ(Gpg("--pgp2 --passphrase 'bob pass' -u bob -sab -o g.txt.asc g.txt").rc, 0);

    Result clear = s.Pgp({"+bat", "g-clear.asc", "-o", "clear.out"});
    EXPECT_EQ(clear.rc, 0) << clear.out;
    EXPECT_NE(clear.out.find("\nGood signature from user \"Bob Example <bob@example.org>\".\n"), std::string::npos) << clear.out;
    // The last line end belongs to the armor; trailing blanks go as they do in PGP 2.6.3.
    EXPECT_EQ(ReadAll(s.Path("clear.out")) + "\n", "Meet me at the old mill.\n--\nFrom Alice, with trailing blanks\n");

    Result enc = s.Pgp({"+bat", "g-enc.asc", "-o", "enc.out"}, {"PGPPASS=alice pass"});
    EXPECT_EQ(enc.rc, 1) << enc.out;  // batch mode: no signature, still a success
    EXPECT_EQ(ReadAll(s.Path("enc.out")), kText);

    // The pass phrase comes through -z on the command line, so no PGPPASS is passed for this case.
    Result conv = s.Pgp({"+bat", "g-conv.asc", "-o", "conv.out", "-z", "mill words"});
    EXPECT_EQ(conv.rc, 1) << conv.out;
    EXPECT_NE(conv.out.find("\nFile is conventionally encrypted.  "), std::string::npos);
    EXPECT_EQ(ReadAll(s.Path("conv.out")), kText);

    // Given only the signature file, the companion takes the signed text from the same name
    // without .asc, which is g.txt, written at the start of this test.
    Result detached = s.Pgp({"+bat", "g.txt.asc"});
    EXPECT_EQ(detached.rc, 0) << detached.out;
    EXPECT_NE(detached.out.find("\nText is assumed to be in file 'g.txt'.\n"), std::string::npos);
    EXPECT_NE(detached.out.find("\nGood signature from user \"Bob Example <bob@example.org>\".\n"), std::string::npos);
}

}  // namespace
