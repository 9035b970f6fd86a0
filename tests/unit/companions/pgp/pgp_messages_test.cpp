// Message commands: encrypt, sign, decrypt, verify, with PGP's texts, output
// names and exit codes, and what happens to bad input.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "packets.h"
#include "streams.h"

#include "pgp_harness.h"

using namespace pgptest;

namespace {

// The letter holds a line starting with "From" and one starting with "-", which a clear signature
// escapes with "- ". It also holds a line with trailing blanks, which verifying strips. Several
// tests below compare against these exact bytes.
const char kLetter[] =
    "Dear Bob,\n"
    "From now on we meet on Tuesdays.\n"
    "-- \n"
    "trailing blanks here   \n"
    "Alice\n";

// Each run gets its pass phrase through PGPPASS in its environment; runs with no list get none.
const std::vector<std::string> kAlice = {"PGPPASS=alice pass"};
const std::vector<std::string> kBob = {"PGPPASS=bob pass"};

// Searches stdout and stderr joined, so a check holds whichever stream the program wrote the text
// to.
bool Has(const Result& r, const std::string& text) { return (r.out + r.err).find(text) != std::string::npos; }

// "-weats" encrypts, signs, armors, uses text mode and wipes the input. Alice is both signer and
// second recipient, so Bob and Alice can each decrypt.
TEST(PgpMessages, EncryptSignWipeThenDecryptVerifyRoundTrip) {
    Scratch s("weats");
    UseFixture(s);
    std::string alice = KeyIdOf(s, "alice");
    WriteAll(s.Path("letter.txt"), kLetter);
    // The signer is chosen by "0x" plus Alice's key ID rather than by her name.
    Result e = s.Pgp({"+bat", "-weats", "-u0x" + alice, "letter.txt", "bob", "alice"}, kAlice);
    ASSERT_EQ(e.rc, 0) << e.out << e.err;
    EXPECT_TRUE(Has(e, "\nTransport armor file: letter.txt.asc\n"));
    EXPECT_TRUE(Has(e, "\nFile letter.txt wiped and deleted. \n"));
    EXPECT_FALSE(Exists(s.Path("letter.txt")));
    std::string armored = ReadAll(s.Path("letter.txt.asc"));
    // rfind with start 0 can only match at position 0, so this is a prefix test.
    EXPECT_EQ(armored.rfind("-----BEGIN PGP MESSAGE-----\nVersion: ", 0), 0u);

    // No -o here: the output file takes the plaintext name stored in the message, which brings
    // back the wiped letter.txt.
    Result d = s.Pgp({"+bat", "letter.txt.asc"}, kBob);
    ASSERT_EQ(d.rc, 0) << d.out << d.err;
    EXPECT_EQ(ReadAll(s.Path("letter.txt")), kLetter);
    EXPECT_TRUE(Has(d, "\nFile is encrypted.  Secret key is required to read it. "));
    EXPECT_TRUE(Has(d, "\nGood signature from user \"Alice Example <alice@example.org>\".\nSignature made "));
    EXPECT_TRUE(Has(d, " using 1024-bit key, key ID " + alice + "\n"));
    EXPECT_TRUE(Has(d, "\nPlaintext filename: letter.txt"));

    // Alice can read it too (she was a recipient), and says so in verbose mode.
    Result v = s.Pgp({"+bat", "+force", "+ve=2", "letter.txt.asc", "-o", "again"}, kAlice);
    EXPECT_EQ(v.rc, 0) << v.out;
    // With +ve=2 the original name is reported in the verbose wording and the exit code is
    // printed; the normal "Plaintext filename:" line does not appear. The +force lets the run go
    // ahead whatever already exists.
    EXPECT_TRUE(Has(v, "Original plaintext file name was: 'letter.txt'\n"));
    EXPECT_TRUE(Has(v, "exitPGP: exitcode = 0\n"));
    EXPECT_FALSE(Has(v, "Plaintext filename:"));
    EXPECT_EQ(ReadAll(s.Path("again")), kLetter);
}

// Each case makes one kind of message from the same binary input, then Bob reads it back with -o;
// the bytes must come back unchanged whatever the kind.
TEST(PgpMessages, EveryKindOfMessageReadsBack) {
    Scratch s("kinds");
    UseFixture(s);
    // The explicit length keeps the leading NUL, which would otherwise end the string. Sixteen
    // covers the fifteen written bytes plus the literal's closing NUL, and the CR LF and 0x1a show
    // that binary mode keeps every byte.
    const std::string binary("\x00\x01\x02\xff\xfe binary\r\n\x1a", 16);
    // readArgs holds extra arguments for reading back. Only the conventional case needs one: its
    // pass phrase, given with -z.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* made;       // the file the companion writes
        const char* resultLine;
        bool signedGood;        // decrypt exits 0 in batch mode only then
        std::vector<std::string> readArgs;
    } cases[] = {
        {"encrypt binary", {"-e", "in.bin", "bob"}, "in.bin.pgp", "\nCiphertext file: in.bin.pgp\n", false, {}},
        {"sign binary", {"-s", "in.bin", "-u", "alice"}, "in.bin.pgp", "\nSignature file: in.bin.pgp\n", true, {}},
        {"armor only", {"-a", "in.bin"}, "in.bin.asc", "\nTransport armor file: in.bin.asc\n", false, {}},
        {"conventional", {"-ca", "-z", "secret words", "in.bin"}, "in.bin.asc", "\nTransport armor file: in.bin.asc\n", false, {"-zsecret words"}},
        {"encrypt and sign", {"-es", "in.bin", "bob", "-u", "alice"}, "in.bin.pgp", "\nCiphertext file: in.bin.pgp\n", true, {}},
        {"version 2 packets", {"+le=off", "-es", "in.bin", "bob", "-u", "alice"}, "in.bin.pgp", "\nCiphertext file: in.bin.pgp\n", true, {}},
    };
    // in.bin is written again on every pass, and both runs pass +force, so each case overwrites
    // the files the case before it left.
    for (const auto& c : cases) {
        WriteAll(s.Path("in.bin"), binary);
        std::vector<std::string> args = {"+bat", "+force"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result e = s.Pgp(args, kAlice);
        ASSERT_EQ(e.rc, 0) << c.name << e.out << e.err;
        EXPECT_TRUE(Has(e, c.resultLine)) << c.name << e.out;
        std::vector<std::string> read = {"+bat", "+force", c.made, "-o", "back.bin"};
        read.insert(read.end(), c.readArgs.begin(), c.readArgs.end());
        Result d = s.Pgp(read, kBob);
        // A batch-mode read exits 1 even on success unless it found a good signature, so the
        // expected code follows signedGood.
        EXPECT_EQ(d.rc, c.signedGood ? 0 : 1) << c.name << d.out << d.err;
        EXPECT_EQ(ReadAll(s.Path("back.bin")), binary) << c.name;
    }
}

// "-sta" makes a clear-signed text; +comment adds a Comment header to the signature block.
TEST(PgpMessages, ClearSignatureEscapesDashesAndCatchesChanges) {
    Scratch s("sta");
    UseFixture(s);
    WriteAll(s.Path("note.txt"), kLetter);
    Result e = s.Pgp({"+bat", "-sta", "note.txt", "-u", "alice", "+comment=From ZOLT"}, kAlice);
    ASSERT_EQ(e.rc, 0) << e.out;
    EXPECT_TRUE(Has(e, "\nClear signature file: note.txt.asc\n"));
    std::string signedText = ReadAll(s.Path("note.txt.asc"));
    // Only lines starting with "F" or "-" are escaped ("From" and "-- "), and the trailing blanks
    // stay in the signed text. The armor header lines come right after the fixed prefix.
    EXPECT_EQ(signedText.rfind("-----BEGIN PGP SIGNED MESSAGE-----\n\nDear Bob,\n- From now on we meet on Tuesdays.\n- -- \n"
                               "trailing blanks here   \nAlice\n\n-----BEGIN PGP SIGNATURE-----\nVersion: ", 0), 0u)
        << signedText;
    EXPECT_NE(signedText.find("\nCharset: noconv\nComment: From ZOLT\n\n"), std::string::npos);

    // No environment is passed: checking a signature needs only Alice's public key, not a pass
    // phrase.
    Result v = s.Pgp({"+bat", "note.txt.asc", "-o", "checked.txt"});
    EXPECT_EQ(v.rc, 0) << v.out;
    EXPECT_TRUE(Has(v, "\nGood signature from user \"Alice Example <alice@example.org>\".\n"));
    // Verification writes the text back without trailing blanks: "-- " becomes "--" and "here   "
    // becomes "here", while dash escapes are removed.
    std::string unblanked = kLetter;
    unblanked.replace(unblanked.find("-- \n"), 4, "--\n");
    unblanked.replace(unblanked.find("here   \n"), 8, "here\n");
    EXPECT_EQ(ReadAll(s.Path("checked.txt")), unblanked);

    // Trailing blanks do not count; a changed word does.
    std::string blanks = signedText;
    // Three blanks added after "Dear Bob," still verify, because trailing blanks are left out of
    // what is signed.
    blanks.replace(blanks.find("Dear Bob,"), 9, "Dear Bob,   ");
    WriteAll(s.Path("blanks.asc"), blanks);
    EXPECT_EQ(s.Pgp({"+bat", "blanks.asc", "-o", "b.txt"}).rc, 0);
    std::string changed = signedText;
    // "Thursday" has the same eight characters as "Tuesdays", so only the content changes, not the
    // length or the layout.
    changed.replace(changed.find("Tuesdays"), 8, "Thursday");
    WriteAll(s.Path("changed.asc"), changed);
    Result bad = s.Pgp({"+bat", "changed.asc", "-o", "c.txt"});
    EXPECT_EQ(bad.rc, 1);
    // The \007 bytes are the bell characters the program prints around the warning.
    EXPECT_TRUE(Has(bad, "\007\nWARNING: Bad signature, doesn't match file contents!\007\n\nBad signature from user \"Alice Example <alice@example.org>\".\nSignature made "))
        << bad.out;
}

// "..." with \n, \t, \\ and \" as in C.
std::string Unquote(const std::string& v) {
    std::string out;
    size_t open = v.find('"'), close = v.rfind('"');
    for (size_t i = open + 1; i < close; i++) {
        if (v[i] != '\\') {
            out += v[i];
            continue;
        }
        char e = v[++i];
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
    return out;
}

// text is the input to sign, asc is the expected clear-signed part before the signature block, and
// back is what verifying must write out.
struct ClearCase {
    std::string name, text, asc, back;
};

// A "case: " line starts a new case named by the rest of the line; the text:, asc: and back: lines
// that follow fill in the last case started.
std::vector<ClearCase> ReadClearCases() {
    std::vector<ClearCase> cases;
    std::stringstream in(ReadAll(CLEARSIGNED_CASES));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("case: ", 0) == 0) cases.push_back({line.substr(6), "", "", ""});
        else if (line.rfind("text:", 0) == 0) cases.back().text = Unquote(line);
        else if (line.rfind("asc:", 0) == 0) cases.back().asc = Unquote(line);
        else if (line.rfind("back:", 0) == 0) cases.back().back = Unquote(line);
    }
    return cases;
}

// Each case from the cases file is signed, checked for its layout up to the signature block, then
// verified and compared with its stripped text.
TEST(PgpMessages, ClearSignedTextsHavePgpLayoutAndComeBackWithoutTrailingBlanks) {
    Scratch s("stacases");
    UseFixture(s);
    std::vector<ClearCase> cases = ReadClearCases();
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        WriteAll(s.Path("t.txt"), c.text);
        Result e = s.Pgp({"+bat", "+force", "-sta", "t.txt", "-u", "alice"}, kAlice);
        ASSERT_EQ(e.rc, 0) << c.name << e.out;
        std::string asc = ReadAll(s.Path("t.txt.asc"));
        // Only the part before "-----BEGIN PGP SIGNATURE-----" is compared, so the signature
        // bytes, which change each time, are left out.
        EXPECT_EQ(asc.substr(0, asc.find("-----BEGIN PGP SIGNATURE-----\n")), c.asc) << c.name;
        Result v = s.Pgp({"+bat", "+force", "t.txt.asc", "-o", "back.txt"});
        EXPECT_EQ(v.rc, 0) << c.name << v.out;
        EXPECT_TRUE(Has(v, "\nGood signature from user \"Alice Example")) << c.name << v.out;
        EXPECT_EQ(ReadAll(s.Path("back.txt")), c.back) << c.name;
    }
}

// "-sb" writes a binary detached signature to doc.txt.sig. "-sba" with -o writes an armored one,
// which is marked as a PGP MESSAGE, not as a SIGNATURE.
TEST(PgpMessages, DetachedSignaturesCheckTheSeparateText) {
    Scratch s("sb");
    UseFixture(s);
    WriteAll(s.Path("doc.txt"), kLetter);
    ASSERT_EQ(s.Pgp({"+bat", "-sb", "doc.txt", "-u", "alice"}, kAlice).rc, 0);
    ASSERT_EQ(s.Pgp({"+bat", "-sba", "doc.txt", "-u", "alice", "-o", "doc.txt.asc"}, kAlice).rc, 0);
    EXPECT_EQ(ReadAll(s.Path("doc.txt.asc")).rfind("-----BEGIN PGP MESSAGE-----\n", 0), 0u);
    // Given only a signature, the program looks for the text in doc.txt, the signature's name
    // without its extension. Exit 0 comes from the good signature, even though no file is written.
    for (const char* sig : {"doc.txt.sig", "doc.txt.asc"}) {
        Result v = s.Pgp({"+bat", sig});
        EXPECT_EQ(v.rc, 0) << sig << v.out;
        EXPECT_TRUE(Has(v, std::string("\nFile '") + sig + "' has signature, but with no text.\nText is assumed to be in file 'doc.txt'.\n"));
        EXPECT_TRUE(Has(v, "\nGood signature from user \"Alice Example"));
        EXPECT_TRUE(Has(v, "\nSignature and text are separate.  No output file produced. "));
    }
    // Appending "P.S." changes the text the stored signature covers, so it must now fail with exit
    // 1.
    WriteAll(s.Path("doc.txt"), std::string(kLetter) + "P.S.\n");
    Result bad = s.Pgp({"+bat", "doc.txt.sig"});
    EXPECT_EQ(bad.rc, 1);
    EXPECT_TRUE(Has(bad, "\nBad signature from user \"Alice Example"));
}

// The first block builds a damaged or unsuitable input for each failure case; the table then
// checks exit code, message and that no output file was left.
TEST(PgpMessages, FailuresSayWhatPgpSaysAndLeaveNoPlaintext) {
    Scratch s("fail");
    UseFixture(s);
    WriteAll(s.Path("m.txt"), kLetter);
    // No -o, so the armored ciphertext lands in m.txt.asc, which is read just below.
    ASSERT_EQ(s.Pgp({"+bat", "-eat", "m.txt", "bob"}).rc, 0);
    ASSERT_EQ(s.Pgp({"+bat", "-ca", "-zsecret words", "m.txt", "-o", "conv.asc"}).rc, 0);
    ASSERT_EQ(s.Pgp({"+bat", "-sa", "m.txt", "-u", "alice", "-o", "signed.asc"}, kAlice).rc, 0);
    ASSERT_EQ(s.Pgp({"+bat", "-e", "m.txt", "bob", "-o", "bin.pgp"}).rc, 0);
    std::string armored = ReadAll(s.Path("m.txt.asc"));
    std::string binary = ReadAll(s.Path("bin.pgp"));
    // Dropping the last 20 bytes gives a message cut short.
    WriteAll(s.Path("cut.pgp"), binary.substr(0, binary.size() - 20));
    // Flip a check byte of the encrypted packet: the 8th byte of its body, after
    // the session-key packet and the 5-byte header. PGP 2 carries no other check.
    size_t pkeEnd = static_cast<uint8_t>(binary[0]) == 0x84 ? 2 + static_cast<uint8_t>(binary[1])
                                                             : 3 + (static_cast<uint8_t>(binary[1]) << 8) + static_cast<uint8_t>(binary[2]);
    // pkeEnd comes from the first packet's header. With first byte 0x84 the length is the next
    // byte: a length of 140 gives pkeEnd 142. Otherwise the next two bytes hold the length, high
    // byte first, and 3 is added. The flipped byte then sits at pkeEnd + 12, for example 154.
    std::string flipped = binary;
    flipped[pkeEnd + 5 + 7] ^= 0x55;
    WriteAll(s.Path("flip.pgp"), flipped);
    // Cutting before the first '=' leaves armor with no ending.
    WriteAll(s.Path("noend.asc"), armored.substr(0, armored.find("=")));
    std::string wrapped = armored;
    // The cut comes 30 characters into the first line after the blank line that ends the armor
    // headers, which splits one armor line in two.
    size_t line = wrapped.find("\n\n") + 2;
    wrapped.insert(line + 30, "\n");
    WriteAll(s.Path("wrapped.asc"), wrapped);
    WriteAll(s.Path("plain.txt"), "just words\n");
    // A ring without Alice, for the missing signer.
    Scratch lone("lone");
    UseFixture(lone);
    lone.Pgp({"+bat", "+force", "-kr", "alice"});
    Shell("cp " + Quote(s.Path("signed.asc")) + " " + Quote(lone.dir));

    // output names a file the failed run must not have created: either the -o target or the name
    // the program would have chosen.
    struct Case {
        std::string file;
        std::vector<std::string> extra;
        std::vector<std::string> env;
        int rc;
        std::string text;
        const char* output;  // must not exist afterwards
    } cases[] = {
        {"m.txt.asc", {"-o", "m.out"}, {"PGPPASS=wrong"}, 31,
         "\n\007Error:  Bad pass phrase.\n\nThis message can only be read by:\n  Bob Example <bob@example.org>\n\n\007You do not have the secret key needed to decrypt this file.\n", "m.out"},
        {"conv.asc", {"-zwrong words"}, {}, 32, "\nFile is conventionally encrypted.  \nYou need a pass phrase to decrypt this file. \n\007Error:  Bad pass phrase.\n", "conv"},
        {"cut.pgp", {"-o", "cut.out"}, kBob, 3, "\n\007", "cut.out"},
        {"flip.pgp", {"-o", "flip.out"}, kBob, 31, "\n\007Error: Decrypted plaintext is corrupted.\n", "flip.out"},
        {"noend.asc", {"-o", "noend.out"}, kBob, 1, "\n\007Error: Transport armor stripping failed for file noend.asc\n", "noend.out"},
        {"wrapped.asc", {"-o", "wrapped.out"}, kBob, 1, "ERROR: Bad ASCII armor character, line 4.\n", "wrapped.out"},
        {"plain.txt", {}, {}, 3, "\007\nError: 'plain.txt' is not a ciphertext, signature, or key file.\n", "plain"},
        {"nothere.asc", {}, {}, 2, "\n\007File 'nothere.asc' does not exist.\n", "nothere"},
    };
    // Every run is in batch mode, with the case's own extra arguments and environment appended.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"+bat", c.file};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Result r = s.Pgp(args, c.env);
        EXPECT_EQ(r.rc, c.rc) << c.file << r.out << r.err;
        EXPECT_TRUE(Has(r, c.text)) << c.file << ": " << r.out << r.err;
        EXPECT_FALSE(Exists(s.Path(c.output))) << c.file;
    }
    // With Alice's key gone, the signature cannot be checked: the key ID is named and the run
    // exits 1.
    Result missing = lone.Pgp({"+bat", "signed.asc"});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_TRUE(Has(missing, "\n\007Key matching expected Key ID " + KeyIdOf(s, "alice") + " not found in file '" + lone.ring + "/pubring.pgp'.\n"))
        << missing.out;
    EXPECT_TRUE(Has(missing, "\nWARNING: Can't find the right public key-- can't check signature integrity.\n"));

    // A recipient with no key in the ring stops encryption with exit 21.
    Result unknown = s.Pgp({"+bat", "+force", "-ea", "m.txt", "carol"});
    EXPECT_EQ(unknown.rc, 21);
    EXPECT_TRUE(Has(unknown, "\n\007Cannot find the public key matching userid 'carol'\nThis user will not be able to decrypt this message.\n\007Encryption error\n"));
    // A wrong pass phrase for the signing key stops signing with exit 20.
    Result noSigner = s.Pgp({"+bat", "+force", "-sa", "m.txt", "-u", "alice"}, {"PGPPASS=wrong"});
    EXPECT_EQ(noSigner.rc, 20);
    EXPECT_TRUE(Has(noSigner, "\007Signature error\n"));
}

// In batch mode an existing output file is refused with exit 127 and left untouched, both for
// encrypting and for decrypting (exit 3). +force overwrites it.
TEST(PgpMessages, ExistingOutputNeedsForceInBatchMode) {
    Scratch s("exists");
    UseFixture(s);
    WriteAll(s.Path("m.txt"), kLetter);
    ASSERT_EQ(s.Pgp({"+bat", "-ea", "m.txt", "bob"}).rc, 0);
    std::string first = ReadAll(s.Path("m.txt.asc"));
    Result again = s.Pgp({"+bat", "-ea", "m.txt", "bob"});
    EXPECT_EQ(again.rc, 127);
    EXPECT_TRUE(Has(again, "\n\007Output file 'm.txt.asc' already exists.\n"));
    EXPECT_EQ(ReadAll(s.Path("m.txt.asc")), first);
    Result dec = s.Pgp({"+bat", "m.txt.asc"}, kBob);
    EXPECT_EQ(dec.rc, 3);
    EXPECT_EQ(ReadAll(s.Path("m.txt")), kLetter);
    EXPECT_EQ(s.Pgp({"+bat", "+force", "-ea", "m.txt", "bob"}).rc, 0);
    // The fresh encryption differs from the first, which shows the file was really rewritten.
    EXPECT_NE(ReadAll(s.Path("m.txt.asc")), first);
}

// "-meat" marks the message for display only. In batch mode decrypting asks, gets no answer, exits
// 1 and writes nothing.
TEST(PgpMessages, EyesOnlyIsShownNeverSaved) {
    Scratch s("eyes");
    UseFixture(s);
    WriteAll(s.Path("secret.txt"), kLetter);
    Result e = s.Pgp({"+bat", "-meat", "secret.txt", "bob", "+comment=FOR YOUR EYES ONLY"});
    ASSERT_EQ(e.rc, 0) << e.out;
    EXPECT_NE(ReadAll(s.Path("secret.txt.asc")).find("\nComment: FOR YOUR EYES ONLY\n"), std::string::npos);
    Shell("rm " + Quote(s.Path("secret.txt")));
    Result batch = s.Pgp({"+bat", "secret.txt.asc"}, kBob);
    EXPECT_EQ(batch.rc, 1);
    EXPECT_TRUE(Has(batch, "\n\nThis message is marked \"For your eyes only\".  Display now (Y/n)? \n"));
    EXPECT_FALSE(Exists(s.Path("secret.txt")));
    // An interactive run with the pass phrase given by -z; the two newlines on stdin answer the
    // prompts with their defaults, and the text is shown, not saved.
    Result shown = s.Pgp({"-m", "-z", "bob pass", "secret.txt.asc"}, {}, "\n\n");
    EXPECT_EQ(shown.rc, 0) << shown.out << shown.err;
    EXPECT_TRUE(Has(shown, "Plaintext message follows...\n------------------------------\nDear Bob,\n"));
    EXPECT_FALSE(Exists(s.Path("secret.txt")));
    // Three non-text bytes, so a display-only message must be refused.
    WriteAll(s.Path("bin.dat"), std::string("\x01\x02\x03", 3));
    Result notText = s.Pgp({"+bat", "-me", "bin.dat", "bob"});
    EXPECT_EQ(notText.rc, 1);
    EXPECT_TRUE(Has(notText, "\n\007Error: Only text files may be sent as display-only.\n"));
}

// "-kxa bob bob" writes Bob's public key, armored, to bob.asc. Given alone, the file is listed
// rather than decrypted, and the run exits 1.
TEST(PgpMessages, PublicKeyBlockGivenAloneIsListed) {
    Scratch s("keyblock");
    UseFixture(s);
    s.Pgp({"+bat", "-kxa", "bob", "bob"});
    Result r = s.Pgp({"+bat", "bob.asc"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(Has(r, "\nFile contains key(s).  Contents follow...\nKey ring: 'bob.$00'\n")) << r.out;
    EXPECT_TRUE(Has(r, "Bob Example <bob@example.org>\nsig"));
}

}  // namespace

namespace {

// The rings are moved out of the ring folder, and config.txt names them with a quoted value, an
// upper-case key and a CR LF line end, so each form must be read.
TEST(PgpMessages, ConfigRingsFilterModeAndPassPhraseDescriptor) {
    Scratch s("config");
    UseFixture(s);
    // Rings named by the configuration file are used as given.
    Shell("mkdir " + Quote(s.Path("elsewhere")) + " && mv " + Quote(s.ring) + "/*.pgp " + Quote(s.Path("elsewhere")));
    WriteAll(s.ring + "/config.txt", "# rings live elsewhere\nPubRing = \"" + s.Path("elsewhere/pubring.pgp") +
                                         "\"\nSECRING=" + s.Path("elsewhere/secring.pgp") + "\r\nArmor = on\n");
    Result v = s.Pgp({"-kv"});
    EXPECT_EQ(v.rc, 0) << v.out << v.err;
    // The listing names the ring from the configuration file, and nothing says the configuration
    // file is missing.
    EXPECT_NE(v.out.find("Key ring: '" + s.Path("elsewhere/pubring.pgp") + "'"), std::string::npos) << v.out;
    EXPECT_EQ(v.err.find("No configuration file found."), std::string::npos);

    // Filter mode: data on stdin and stdout, messages on stderr; ARMOR from the file.
    Result e = s.Pgp({"+bat", "-ef", "bob"}, {}, "piped words\n");
    // Armor was switched on only by the configuration file, yet stdout starts as an armored
    // message.
    EXPECT_EQ(e.rc, 0) << e.err;
    EXPECT_EQ(e.out.rfind("-----BEGIN PGP MESSAGE-----", 0), 0u) << e.out;
    EXPECT_NE(e.err.find("Recipients' public key(s) will be used to encrypt."), std::string::npos);
    // PGPPASSFD=0: the pass phrase is the first line of stdin, the message follows.
    Result d = s.Pgp({"+bat", "-f"}, {"PGPPASSFD=0"}, "bob pass\n" + e.out);
    // The unsigned message gives exit 1 in batch mode, but the plaintext still reaches stdout.
    EXPECT_EQ(d.rc, 1) << d.err;
    EXPECT_EQ(d.out, "piped words\n");
}

}  // namespace

namespace {

TEST(PgpMessages, TextThatMerelyStartsLikeAPacketIsStillWrapped) {
    Scratch s("ctb");
    UseFixture(s);
    // 0xAE is a literal packet's first byte, and also a registered sign.
    const std::string text = "\xae registered, not a packet\n";
    WriteAll(s.Path("r.txt"), text);
    // Text mode plus armor; reading back must give the same text, not treat it as an inner packet.
    ASSERT_EQ(s.Pgp({"+bat", "+force", "-eat", "r.txt", "bob"}).rc, 0);
    Result d = s.Pgp({"+bat", "+force", "r.txt.asc", "-o", "r.out"}, kBob);
    // Exit 1 only because the message is unsigned in batch mode.
    EXPECT_EQ(d.rc, 1) << d.out;
    EXPECT_EQ(ReadAll(s.Path("r.out")), text);
}

// Runs the program in s's folder and gives its own peak resident size in KiB.
long PeakKib(const Scratch& s, const std::vector<std::string>& args, int& rc) {
    // The child moves into the scratch folder, uses its ring through PGPPATH and silences its
    // output. It exits 126 if that setup fails and 127 if the program cannot be started.
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(s.dir.c_str()) != 0) _exit(126);
        setenv("PGPPATH", s.ring.c_str(), 1);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
        std::vector<char*> argv = {const_cast<char*>(PGP_EXE)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(PGP_EXE, argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru = {};
    // wait4 returns the finished child's resource use, so ru_maxrss is that one run's peak, not
    // the test's own.
    wait4(pid, &status, 0, &ru);
    // A run killed by a signal reports rc -1.
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ru.ru_maxrss;
}

// A compressed packet holding a literal of size zero bytes: a few hundred KiB
// that inflate to hundreds of MiB.
std::string Bomb(uint64_t size) {
    // The compressed stream is written into out after its two leading bytes, through the deflate
    // stage into the byte sink.
    pgp::Bytes out = {0xA3, 0x01};
    pgp::BytesSink sink(out);
    pgp::DeflateSink z(sink);
    // The literal's length counts the six bytes after its header ('b' and five zeros) plus the
    // size bytes of data.
    pgp::Bytes head = pgp::PacketHeader(pgp::kTagLiteral, static_cast<size_t>(size + 6), 2);
    head.insert(head.end(), {'b', 0, 0, 0, 0, 0});
    z.Write(head);
    pgp::Bytes zeros(1 << 20, 0);
    // Writes whole 1 MiB blocks until size is reached. The sizes used are whole MiB, so exactly
    // size zero bytes follow; 16 MiB takes 16 writes.
    for (uint64_t done = 0; done < size; done += zeros.size()) z.Write(zeros);
    z.Finish();
    return std::string(out.begin(), out.end());
}

// The same bomb at 16 MiB and at 512 MiB must write the full output to disk, while the peak memory
// barely grows.
TEST(PgpMessages, ACompressionBombCostsDiskNotMemory) {
    Scratch s("bomb");
    long peak[2] = {0, 0};
    // 16 MiB and 512 MiB, a factor of 32.
    const uint64_t sizes[2] = {16ull << 20, 512ull << 20};
    for (int i = 0; i < 2; i++) {
        WriteAll(s.Path("bomb.pgp"), Bomb(sizes[i]));
        int rc = -1;
        peak[i] = PeakKib(s, {"+bat", "+force", "bomb.pgp", "-o", "bomb.out"}, rc);
        EXPECT_EQ(rc, 1) << sizes[i];  // batch mode without a signature
        struct stat st = {};
        EXPECT_EQ(stat(s.Path("bomb.out").c_str(), &st), 0);
        // The output holds every inflated byte, so the data went to disk rather than being
        // dropped.
        EXPECT_EQ(static_cast<uint64_t>(st.st_size), sizes[i]);
        // Removed between runs so the second run starts with no output file and the disk space is
        // freed.
        unlink(s.Path("bomb.out").c_str());
    }
    // Thirty-two times the data, not even a few more MiB of memory.
    EXPECT_LT(peak[1], peak[0] + 8 * 1024) << peak[0] << " KiB, then " << peak[1] << " KiB";
}

}  // namespace
