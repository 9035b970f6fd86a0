// GnuPG's outputs as ZOLT will read them: colon listings made by Debian's gpg
// (fixtures/make_listings.sh), status lines as the Windows gpg printed them under
// Wine, and the argument vectors and command lines that must carry any name.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#include "keys/keyring_rules.h"
#include "pgp/gnupg_rules.h"

namespace {

// Reads a fixture whole in binary mode, so line ends stay as stored. GNUPG_FIXTURES is joined to
// the name with nothing between, so it must end in a path separator.
std::string Fixture(const char *name)
{
    std::ifstream in(std::string(GNUPG_FIXTURES) + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the first key with any user ID containing the address as a substring, or nullptr if none
// does. The pointer refers into keys and is valid only while that vector is unchanged.
const GnupgKey *KeyOf(const std::vector<GnupgKey> &keys, const std::string &address)
{
    for (const GnupgKey &key : keys)
        for (const GnupgUserId &uid : key.userIds)
            if (uid.text.find(address) != std::string::npos)
                return &key;
    return nullptr;
}

// Needs exactly length characters, all uppercase hex digits, so lowercase hex fails.
bool IsHex(const std::string &text, size_t length)
{
    return text.size() == length && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

}  // namespace

// The version line is found even after warning lines and with text after "GnuPG". Only 2.2 and
// later count as usable, so 2.1.18 and 1.4.23 are recognised but refused. The other program is
// known by its banner or by its complaint about --version; it gets version 0.0 and is usable.
// Empty or foreign output gives Unknown.
TEST(GnupgRules, VersionOutputTellsTheProgram)
{
    struct Case {
        const char *output;
        PgpProgramKind kind;
        int major, minor;
        bool usable;
    } cases[] = {
        // The Windows build without a console, as ZOLT will see it.
        {"gpg: SetConsoleCP failed: Invalid access.\r\ngpg: Warning: Garbled console data possible\r\n"
         "gpg (GnuPG) 2.2.40\r\nlibgcrypt 1.10.1\r\nCopyright (C) 2022 g10 Code GmbH\r\n",
         PgpProgramKind::Gnupg, 2, 2, true},
        {"gpg (GnuPG) 2.4.5\nlibgcrypt 1.10.3\n", PgpProgramKind::Gnupg, 2, 4, true},
        {"gpg (GnuPG/MacGPG2) 2.2.41\n", PgpProgramKind::Gnupg, 2, 2, true},
        {"gpg (GnuPG) 2.1.18\n", PgpProgramKind::Gnupg, 2, 1, false},
        {"gpg (GnuPG) 1.4.23\nCopyright (C) 2015 Free Software Foundation, Inc.\n", PgpProgramKind::Gnupg, 1, 4, false},
        // The pgp companion: its banner, and its answer to --version.
        {"ZOLT pgp companion 1.0 - PGP 2.6.3i-compatible messages and keys.\n"
         "Built on libgcrypt and zlib; not a product of PGP's authors.\n", PgpProgramKind::Pgp2, 0, 0, true},
        {"pgp: illegal option -- -\n\nInvalid arguments.\n", PgpProgramKind::Pgp2, 0, 0, true},
        {"Pretty Good Privacy(tm) 2.6.3i - Public-key encryption for the masses.\n", PgpProgramKind::Pgp2, 0, 0, true},
        {"", PgpProgramKind::Unknown, 0, 0, false},
        {"GNU bash, version 5.2.15(1)-release\n", PgpProgramKind::Unknown, 0, 0, false},
    };
    for (const Case &c : cases) {
        PgpProgramIdentity id = IdentifyPgpProgram(c.output);
        EXPECT_EQ(c.kind, id.kind) << c.output;
        EXPECT_EQ(c.major, id.major) << c.output;
        EXPECT_EQ(c.minor, id.minor) << c.output;
        EXPECT_EQ(c.usable, id.usable) << c.output;
    }
}

// The public fixture lists 7 keys.
TEST(GnupgRules, ListingGivesKeysWithTheirStateAndAbilities)
{
    std::vector<GnupgKey> keys = ParseGnupgKeyListing(Fixture("public.colons"));
    ASSERT_EQ(7u, keys.size());

    const GnupgKey *ed = KeyOf(keys, "ed@example.org");
    ASSERT_TRUE(ed);
    EXPECT_FALSE(ed->secretListing);
    EXPECT_EQ(22, ed->primary.algorithm);
    EXPECT_EQ("ed25519", ed->primary.curve);
    EXPECT_TRUE(IsHex(ed->primary.fingerprint, 40));
    // The key ID is the last 16 hex digits of the 40-digit fingerprint, which is what substr(24)
    // gives. The same holds for the subkey.
    EXPECT_EQ(ed->primary.fingerprint.substr(24), ed->primary.keyId);
    EXPECT_TRUE(IsHex(ed->primary.keygrip, 40));
    ASSERT_EQ(1u, ed->subkeys.size());
    EXPECT_EQ("cv25519", ed->subkeys[0].curve);
    EXPECT_EQ("e", ed->subkeys[0].usage);
    EXPECT_EQ(ed->subkeys[0].fingerprint.substr(24), ed->subkeys[0].keyId);
    // Primary key and subkey each get their own keygrip.
    EXPECT_NE(ed->primary.keygrip, ed->subkeys[0].keygrip);
    EXPECT_GT(ed->primary.created, 0);
    EXPECT_EQ(0, ed->primary.expires);

    // In these cases, KeyIsUsable is false for expired and revoked keys and for a disabled key
    // even though it keeps both abilities. The signing-only key is still usable, so usability does
    // not need an encryption ability. A key without certification counts as usable.
    struct Case {
        const char *address;
        bool usable, canEncrypt, canSign, expired, revoked, disabled;
    } cases[] = {
        {"ed@example.org", true, true, true, false, false, false},
        {"rita@example.org", true, false, true, false, false, false},    // RSA without a subkey
        {"old@example.org", false, false, false, true, false, false},
        {"rex@example.org", false, false, false, false, true, false},
        {"dis@example.org", false, true, true, false, false, true},
        {"fay@example.net", true, true, true, false, false, false},      // not certified: still usable
    };
    for (const Case &c : cases) {
        const GnupgKey *key = KeyOf(keys, c.address);
        ASSERT_TRUE(key) << c.address;
        EXPECT_EQ(c.usable, KeyIsUsable(*key)) << c.address;
        EXPECT_EQ(c.canEncrypt, key->canEncrypt) << c.address;
        EXPECT_EQ(c.canSign, key->canSign) << c.address;
        EXPECT_EQ(c.expired, key->expired) << c.address;
        EXPECT_EQ(c.revoked, key->revoked) << c.address;
        EXPECT_EQ(c.disabled, key->disabled) << c.address;
    }
    EXPECT_EQ(1577923200, KeyOf(keys, "old@example.org")->primary.expires);

    // Escapes undone; the revoked user ID is never the one shown.
    const GnupgKey *tom = KeyOf(keys, "tj@example.org");
    ASSERT_TRUE(tom);
    ASSERT_EQ(2u, tom->userIds.size());
    // Escapes in the listing are undone, giving quotes, a backslash and a real tab in the text.
    EXPECT_EQ("Tom & \"Jerry\": 100% \\back\tslash <tj@example.org>", tom->userIds[0].text);
    EXPECT_EQ('r', tom->userIds[1].validity);
    // PrimaryUserIdOf skips the user ID with validity 'r' whether it is listed first or second.
    EXPECT_EQ(tom->userIds[0].text, PrimaryUserIdOf(*tom));
    GnupgKey revokedFirst = *tom;
    std::swap(revokedFirst.userIds[0], revokedFirst.userIds[1]);
    EXPECT_EQ(tom->userIds[0].text, PrimaryUserIdOf(revokedFirst));

    // Windows line ends read alike.
    std::string crlf;
    // Each LF becomes CR LF, and parsing must give the same keys and values.
    for (char c : Fixture("public.colons"))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::vector<GnupgKey> again = ParseGnupgKeyListing(crlf);
    ASSERT_EQ(keys.size(), again.size());
    EXPECT_EQ(ed->primary.keygrip, KeyOf(again, "ed@example.org")->primary.keygrip);
    EXPECT_EQ(tom->userIds[0].text, KeyOf(again, "tj@example.org")->userIds[0].text);
}

TEST(GnupgRules, EntriesFitTheKeyList)
{
    std::vector<GnupgKey> keys = ParseGnupgKeyListing(Fixture("public.colons"));
    std::vector<std::string> entries = GnupgPublicEntries(keys);
    // Only keys that can still take a message.
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("Ed Current <ed@example.org>\t" + KeyOf(keys, "ed@example.org")->primary.keyId, entries[0]);
    // The tab inside the user ID becomes a blank, because a tab ends the name part of an entry.
    EXPECT_EQ("Tom & \"Jerry\": 100% \\back slash <tj@example.org>", entries[1].substr(0, entries[1].find('\t')));
    EXPECT_EQ(KeyOf(keys, "tj@example.org")->primary.keyId, KeyIdOfEntry(entries[1]));
    EXPECT_EQ(KeyOf(keys, "fay@example.net")->primary.keyId, KeyIdOfEntry(entries[2]));

    std::vector<GnupgKey> secret = ParseGnupgKeyListing(Fixture("secret.colons"));
    // The secret listing has 6 keys. Secret parts are marked on the primary key and on the subkey.
    ASSERT_EQ(6u, secret.size());
    EXPECT_TRUE(secret[0].secretListing && secret[0].primary.secretHere && secret[0].subkeys[0].secretHere);
    // Signer entries have the form "user ID 0xKEYID", with no tab. Only 3 of the 6 secret keys
    // become signer entries.
    std::vector<std::string> signers = GnupgSecretEntries(secret);
    ASSERT_EQ(3u, signers.size());
    EXPECT_EQ("Ed Current <ed@example.org> 0x" + KeyOf(secret, "ed@example.org")->primary.keyId, signers[0]);
    EXPECT_EQ("Rita Signonly <rita@example.org> 0x" + KeyOf(secret, "rita@example.org")->primary.keyId, signers[1]);
    // Public keys never offer themselves for signing.
    EXPECT_TRUE(GnupgSecretEntries(keys).empty());

    // Splits on blanks, drops each "0x" and ignores the trailing blank.
    EXPECT_EQ((std::vector<std::string>{"CB0A3656781CF882", "1DC772D551625650"}),
              KeyIdsOfSelection("0xCB0A3656781CF882 0x1DC772D551625650 "));
    EXPECT_TRUE(KeyIdsOfSelection("").empty());
}

namespace {

// The status output, gpg's exit code and the problem ProblemOf should report for the two together.
struct StatusCase {
    const char *name;
    const char *status;
    int exitCode;
    GnupgProblem problem;
};

// What gpg 2.2.40 printed on its status descriptor (KEY_CONSIDERED lines left out).
const StatusCase StatusCases[] = {
    {"decrypted, good signature",
     "[GNUPG:] ENC_TO D608C828B968DEA7 18 0\n"
     "[GNUPG:] DECRYPTION_KEY 5721B41A80D589CE95EF1F64D608C828B968DEA7 D4CD76091562C69D01CFE3D3328C0200FB394ED0 u\n"
     "[GNUPG:] BEGIN_DECRYPTION\n[GNUPG:] DECRYPTION_INFO 2 9 0\n"
     "[GNUPG:] PLAINTEXT 74 1797566135 msg.txt\n[GNUPG:] PLAINTEXT_LENGTH 22\n"
     "[GNUPG:] NEWSIG ed@win.example\n[GNUPG:] SIG_ID tYWIdezygZJzUXsaV5hTJR8UuGo 2026-12-18 1797566135\n"
     "[GNUPG:] GOODSIG DAD040DE42A994D6 Ed Win <ed@win.example>\n"
     "[GNUPG:] VALIDSIG BC8148B79BF7D72E73A44786DAD040DE42A994D6 2026-12-18 1797566135 0 4 0 22 10 01 "
     "BC8148B79BF7D72E73A44786DAD040DE42A994D6\n"
     "[GNUPG:] TRUST_UNDEFINED 0 pgp\n[GNUPG:] DECRYPTION_OKAY\n[GNUPG:] GOODMDC\n[GNUPG:] END_DECRYPTION\n",
     0, GnupgProblem::None},
    {"decrypted, signer's key missing",
     "[GNUPG:] ENC_TO 9F9DC074088111C1 1 0\n[GNUPG:] BEGIN_DECRYPTION\n"
     "[GNUPG:] PLAINTEXT 74 1797566173 msg.txt\n[GNUPG:] NEWSIG\n"
     "[GNUPG:] ERRSIG 328C0200FB394ED0 22 10 01 1797566173 9 D4CD76091562C69D01CFE3D3328C0200FB394ED0\n"
     "[GNUPG:] NO_PUBKEY 328C0200FB394ED0\n[GNUPG:] DECRYPTION_OKAY\n[GNUPG:] GOODMDC\n[GNUPG:] END_DECRYPTION\n",
     2, GnupgProblem::None},
    {"bad signature",
     "gpg: NOTE: you should run 'diskperf -y' to enable the disk statistics\r\n"
     "[GNUPG:] NEWSIG ed@win.example\r\n[GNUPG:] BADSIG DAD040DE42A994D6 Ed Win <ed@win.example>\r\n"
     "gpg: BAD signature from \"Ed Win <ed@win.example>\" [ultimate]\r\n"
     "[GNUPG:] FAILURE gpg-exit 33554433\r\n",
     1, GnupgProblem::None},
    {"wrong passphrase for a key",
     "[GNUPG:] ENC_TO 9F9DC074088111C1 1 0\n[GNUPG:] ERROR pkdecrypt_failed 67108875\n"
     "[GNUPG:] BEGIN_DECRYPTION\n[GNUPG:] DECRYPTION_FAILED\n[GNUPG:] END_DECRYPTION\n",
     2, GnupgProblem::BadPassphrase},
    {"wrong passphrase, symmetric",
     "[GNUPG:] NEED_PASSPHRASE_SYM 9 3 2\n[GNUPG:] BEGIN_DECRYPTION\n[GNUPG:] DECRYPTION_INFO 2 9 0\n"
     "[GNUPG:] ERROR symkey_decrypt.maybe_error 11_BAD_PASSPHRASE\n[GNUPG:] DECRYPTION_FAILED\n"
     "[GNUPG:] END_DECRYPTION\n",
     2, GnupgProblem::BadPassphrase},
    {"empty passphrase line",
     "[GNUPG:] ENC_TO 9F9DC074088111C1 1 0\n[GNUPG:] ERROR pkdecrypt_failed 67109041\n"
     "[GNUPG:] BEGIN_DECRYPTION\n[GNUPG:] DECRYPTION_FAILED\n[GNUPG:] END_DECRYPTION\n",
     2, GnupgProblem::NoPassphrase},
    {"no secret key",
     "[GNUPG:] ENC_TO ED50B5F293B49024 18 0\n[GNUPG:] NO_SECKEY ED50B5F293B49024\n[GNUPG:] BEGIN_DECRYPTION\n"
     "[GNUPG:] DECRYPTION_FAILED\n[GNUPG:] END_DECRYPTION\n",
     2, GnupgProblem::NoSecretKey},
    {"one of two secret keys missing, the other's passphrase unknown",
     "[GNUPG:] ENC_TO ED50B5F293B49024 18 0\n[GNUPG:] ENC_TO 9F9DC074088111C1 1 0\n"
     "[GNUPG:] NO_SECKEY ED50B5F293B49024\n[GNUPG:] BEGIN_DECRYPTION\n[GNUPG:] DECRYPTION_FAILED\n",
     2, GnupgProblem::DecryptionFailed},
    {"unknown recipient",
     "[GNUPG:] INV_RECP 1 Tom & \"Jerry\" 100%25\n[GNUPG:] FAILURE encrypt 9\n", 2, GnupgProblem::InvalidRecipient},
    {"encrypted and signed",
     "[GNUPG:] BEGIN_SIGNING H10\n"
     "[GNUPG:] SIG_CREATED S 22 10 01 1797566135 BC8148B79BF7D72E73A44786DAD040DE42A994D6\n"
     "[GNUPG:] BEGIN_ENCRYPTION 2 9\n[GNUPG:] END_ENCRYPTION\n",
     0, GnupgProblem::None},
    {"no OpenPGP data", "[GNUPG:] NODATA 1\n[GNUPG:] FAILURE decrypt 58\n", 2, GnupgProblem::NoData},
    {"changed message", "[GNUPG:] BEGIN_DECRYPTION\n[GNUPG:] BADMDC\n", 2, GnupgProblem::IntegrityFailed},
    {"delete refused", "[GNUPG:] DELETE_PROBLEM 2\n", 2, GnupgProblem::DeleteRefused},
    {"output file not writable", "[GNUPG:] FAILURE decrypt 33587281\n", 2, GnupgProblem::Failed},
};

// Finds a case by its exact name and throws if there is none, so a mistyped name fails the test.
const StatusCase &CaseNamed(const std::string &name)
{
    for (const StatusCase &c : StatusCases)
        if (name == c.name)
            return c;
    throw std::runtime_error("no status case " + name);
}

}  // namespace

TEST(GnupgRules, StatusLinesGiveTheOutcome)
{
    for (const StatusCase &c : StatusCases)
        EXPECT_EQ(c.problem, ProblemOf(ParseGnupgStatus(c.status), c.exitCode)) << c.name;

    GnupgOutcome good = ParseGnupgStatus(CaseNamed("decrypted, good signature").status);
    EXPECT_TRUE(good.decryptionOkay);
    // ENC_TO key IDs are collected, and the plaintext name comes from the PLAINTEXT line.
    EXPECT_EQ(std::vector<std::string>{"D608C828B968DEA7"}, good.encryptedTo);
    EXPECT_EQ("msg.txt", good.plaintextName);
    EXPECT_FALSE(good.eyesOnly);
    ASSERT_EQ(1u, good.signatures.size());
    EXPECT_EQ(SignatureState::Good, good.signatures[0].state);
    EXPECT_EQ("DAD040DE42A994D6", good.signatures[0].keyId);
    EXPECT_EQ("Ed Win <ed@win.example>", good.signatures[0].userId);
    // fingerprint is the first VALIDSIG field and primaryFingerprint its last. created is the
    // seconds value on that line, and trust is the word after "TRUST_".
    EXPECT_EQ("BC8148B79BF7D72E73A44786DAD040DE42A994D6", good.signatures[0].fingerprint);
    EXPECT_EQ("BC8148B79BF7D72E73A44786DAD040DE42A994D6", good.signatures[0].primaryFingerprint);
    EXPECT_EQ(1797566135, good.signatures[0].created);
    EXPECT_EQ("UNDEFINED", good.signatures[0].trust);

    GnupgOutcome missing = ParseGnupgStatus(CaseNamed("decrypted, signer's key missing").status);
    EXPECT_TRUE(missing.decryptionOkay);
    ASSERT_EQ(1u, missing.signatures.size());
    // An ERRSIG line makes the signature MissingKey, with no user ID. Its key ID and full
    // fingerprint come from that line.
    EXPECT_EQ(SignatureState::MissingKey, missing.signatures[0].state);
    EXPECT_EQ("328C0200FB394ED0", missing.signatures[0].keyId);
    EXPECT_EQ("", missing.signatures[0].userId);
    EXPECT_EQ("D4CD76091562C69D01CFE3D3328C0200FB394ED0", missing.signatures[0].fingerprint);

    GnupgOutcome bad = ParseGnupgStatus(CaseNamed("bad signature").status);
    ASSERT_EQ(1u, bad.signatures.size());
    // The "gpg:" text lines and the CR LF line ends do not disturb the parse. BADSIG gives state
    // Bad and the user ID from the rest of its line.
    EXPECT_EQ(SignatureState::Bad, bad.signatures[0].state);
    EXPECT_EQ("Ed Win <ed@win.example>", bad.signatures[0].userId);

    GnupgOutcome nosec = ParseGnupgStatus(CaseNamed("no secret key").status);
    // NO_SECKEY key IDs are collected, and DECRYPTION_FAILED sets the flag.
    EXPECT_EQ(std::vector<std::string>{"ED50B5F293B49024"}, nosec.missingSecretKeys);
    EXPECT_TRUE(nosec.decryptionFailed);

    GnupgOutcome unknown = ParseGnupgStatus(CaseNamed("unknown recipient").status);
    // The INV_RECP reason number is dropped and "%25" is decoded to "%". FAILURE gives the
    // operation word and its number.
    EXPECT_EQ(std::vector<std::string>{"Tom & \"Jerry\" 100%"}, unknown.invalidRecipients);
    EXPECT_EQ("encrypt", unknown.failure);
    EXPECT_EQ(9u, unknown.failureCode);

    GnupgOutcome made = ParseGnupgStatus(CaseNamed("encrypted and signed").status);
    // Making a signature and encrypting set flags of their own but add no entries to signatures,
    // which come only from checking.
    EXPECT_TRUE(made.signatureMade && made.encryptionDone);
    EXPECT_TRUE(made.signatures.empty());

    // NEED_PASSPHRASE_SYM marks the message as symmetric.
    EXPECT_TRUE(ParseGnupgStatus(CaseNamed("wrong passphrase, symmetric").status).symmetric);
}

TEST(GnupgRules, StatusOfSeveralSignaturesEyesOnlyAndImport)
{
    // Two signatures: one good (its user ID %-escaped by gpg), one whose key is
    // missing; the older form without NEWSIG still separates them.
    const char *twoSigs =
        "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG A8A0B43DFFBA4C52 Tom & \"Jerry\": 100%25 \\back <tj@x>\n"
        "[GNUPG:] VALIDSIG 8CB9A0F7D9FBC102150F369EA8A0B43DFFBA4C52 2026-12-18 1797566224 0 4 0 22 8 01 "
        "8CB9A0F7D9FBC102150F369EA8A0B43DFFBA4C52\n[GNUPG:] TRUST_ULTIMATE 0 pgp\n"
        "[GNUPG:] NEWSIG\n[GNUPG:] ERRSIG 04C4DE354BED8E6A 22 8 01 1797566144 9 -\n";
    const char *withoutNewsig =
        "[GNUPG:] GOODSIG A8A0B43DFFBA4C52 Tom <tj@x>\n[GNUPG:] EXPKEYSIG 04C4DE354BED8E6A Old <old@x>\n";
    GnupgOutcome two = ParseGnupgStatus(twoSigs);
    ASSERT_EQ(2u, two.signatures.size());
    // "%25" is decoded in the GOODSIG user ID as well. The TRUST line goes to the signature before
    // it, so the second signature has no trust.
    EXPECT_EQ("Tom & \"Jerry\": 100% \\back <tj@x>", two.signatures[0].userId);
    EXPECT_EQ("ULTIMATE", two.signatures[0].trust);
    EXPECT_EQ(SignatureState::MissingKey, two.signatures[1].state);
    // An ERRSIG whose last field is "-" leaves the fingerprint empty.
    EXPECT_EQ("", two.signatures[1].fingerprint);
    EXPECT_EQ("", two.signatures[1].trust);
    GnupgOutcome older = ParseGnupgStatus(withoutNewsig);
    // Without NEWSIG, each GOODSIG or EXPKEYSIG line starts a new signature, and EXPKEYSIG gives
    // ExpiredKey.
    ASSERT_EQ(2u, older.signatures.size());
    EXPECT_EQ(SignatureState::ExpiredKey, older.signatures[1].state);
    EXPECT_EQ("Old <old@x>", older.signatures[1].userId);

    GnupgOutcome eyes = ParseGnupgStatus(
        "[GNUPG:] ENC_TO ADA99C696313639E 18 0\n[GNUPG:] BEGIN_DECRYPTION\n"
        "[GNUPG:] PLAINTEXT 62 1797566148 _CONSOLE\n[GNUPG:] DECRYPTION_OKAY\n[GNUPG:] END_DECRYPTION\n");
    // The PLAINTEXT line here, named _CONSOLE, sets eyesOnly.
    EXPECT_TRUE(eyes.eyesOnly);

    GnupgOutcome imported = ParseGnupgStatus(
        "[GNUPG:] IMPORTED 328C0200FB394ED0 Nat Native <nat@native.example>\n"
        "[GNUPG:] IMPORT_OK 1 D4CD76091562C69D01CFE3D3328C0200FB394ED0\n"
        "[GNUPG:] IMPORT_RES 2 0 1 0 1 0 0 0 0 0 0 0 0 0 0\n");
    // IMPORT_OK fingerprints are collected. From IMPORT_RES, the first field gives the 2 keys
    // considered, and 1 key is imported and 1 unchanged.
    EXPECT_EQ(std::vector<std::string>{"D4CD76091562C69D01CFE3D3328C0200FB394ED0"}, imported.importedFingerprints);
    EXPECT_EQ(2, imported.keysConsidered);
    EXPECT_EQ(1, imported.keysImported);
    EXPECT_EQ(1, imported.keysUnchanged);

    // The fingerprint after the type letter of KEY_CREATED is kept.
    EXPECT_EQ("D5B774692EEC8D247EDC83089F9DC074088111C1",
              ParseGnupgStatus("[GNUPG:] KEY_CREATED S D5B774692EEC8D247EDC83089F9DC074088111C1\n").keyCreated);
}

TEST(GnupgRules, ArgumentsForEachOperation)
{
    GnupgRequest encrypt;
    encrypt.operation = GnupgOperation::Encrypt;
    encrypt.homeDir = "C:\\Users\\Tom & Jerry\\gnupg";
    encrypt.input = "C:\\TEMP\\in.txt";
    encrypt.output = "C:\\TEMP\\out.asc";
    encrypt.recipients = {"0x1DC772D551625650", "CB0A3656781CF882"};
    encrypt.sign = true;
    encrypt.signer = "0xB7B5DD312A3CE4D4";
    encrypt.selfKey = "B7B5DD312A3CE4D4";
    encrypt.eyesOnly = true;
    // A descriptor of 0 is still set, so the loopback passphrase options appear. The requests
    // below leave it unset and get no passphrase options.
    encrypt.passphraseFd = 0;
    // Recipients are passed as given, "0x" included. selfKey becomes --encrypt-to and eyesOnly
    // becomes --for-your-eyes-only. The input comes last, after "--", so a name starting with "-"
    // is not read as an option.
    EXPECT_EQ((std::vector<std::string>{
                  "--batch", "--no-tty", "--yes", "--homedir", "C:\\Users\\Tom & Jerry\\gnupg", "--status-fd", "1",
                  "--pinentry-mode", "loopback", "--passphrase-fd", "0", "--no-auto-key-locate",
                  "--armor", "--textmode", "--encrypt", "--sign", "--local-user", "0xB7B5DD312A3CE4D4",
                  "--recipient", "0x1DC772D551625650", "--recipient", "CB0A3656781CF882",
                  "--encrypt-to", "B7B5DD312A3CE4D4", "--for-your-eyes-only",
                  "--output", "C:\\TEMP\\out.asc", "--", "C:\\TEMP\\in.txt"}),
              GnupgArguments(encrypt));

    // What each operation adds after the common options, and what it leaves out.
    struct Case {
        GnupgOperation operation;
        std::vector<std::string> tail;
    } cases[] = {
        {GnupgOperation::Decrypt, {"--decrypt", "--output", "out", "--", "in"}},
        {GnupgOperation::ClearSign, {"--clearsign", "--local-user", "me", "--output", "out", "--", "in"}},
        {GnupgOperation::Symmetric, {"--armor", "--textmode", "--symmetric", "--no-symkey-cache", "--output", "out",
                                     "--", "in"}},
        {GnupgOperation::ExportKey, {"--armor", "--export", "--output", "out", "--", "key"}},
        {GnupgOperation::ImportKeys, {"--import", "--", "in"}},
        {GnupgOperation::ListKeys, {"--with-colons", "--fixed-list-mode", "--with-fingerprint", "--with-keygrip",
                                    "--list-keys", "--", "key"}},
        {GnupgOperation::ListSecretKeys, {"--with-colons", "--fixed-list-mode", "--with-fingerprint",
                                          "--with-keygrip", "--list-secret-keys", "--", "key"}},
        {GnupgOperation::DeleteKey, {"--delete-keys", "--", "key"}},
        {GnupgOperation::GenerateKey, {"--quick-generate-key", "--", "key", "future-default", "default", "never"}},
        {GnupgOperation::AddSubkey, {"--quick-add-key", "--", "key", "future-default", "default", "never"}},
    };
    for (const Case &c : cases) {
        GnupgRequest r;
        r.operation = c.operation;
        r.input = "in";
        r.output = "out";
        r.key = "key";
        r.signer = "me";
        std::vector<std::string> args = GnupgArguments(r);
        // With no home directory and no passphrase descriptor, only these six arguments come
        // before each operation's own.
        std::vector<std::string> common = {"--batch", "--no-tty", "--yes", "--status-fd", "1", "--no-auto-key-locate"};
        ASSERT_GE(args.size(), common.size());
        EXPECT_EQ(common, std::vector<std::string>(args.begin(), args.begin() + common.size()));
        EXPECT_EQ(c.tail, std::vector<std::string>(args.begin() + common.size(), args.end()));
    }
    GnupgRequest all;
    all.operation = GnupgOperation::ListKeys;
    // With no key given, listing ends at --list-keys, with no "--" after it.
    EXPECT_EQ("--list-keys", GnupgArguments(all).back());
    GnupgRequest both;
    both.operation = GnupgOperation::DeleteKey;
    both.withSecretKey = true;
    both.key = "B7B5DD312A3CE4D4";
    both.trustAnyKey = true;
    std::vector<std::string> args = GnupgArguments(both);
    // withSecretKey turns deletion into --delete-secret-and-public-key. trustAnyKey adds an
    // "always" argument.
    EXPECT_NE(args.end(), std::find(args.begin(), args.end(), "--delete-secret-and-public-key"));
    EXPECT_NE(args.end(), std::find(args.begin(), args.end(), "always"));
}

namespace {

// Names a user may give a key or a file, each of which once broke a command line.
const std::vector<std::string> NastyArguments = {
    "Tom & Jerry.txt",
    "Tom & \"Jerry\" <tj@example.org>",
    "say \"hi\"",
    "100% ^caret !bang |pipe <in >out",
    "*.txt",
    "what?",
    "C:\\Program Files\\",
    "C:\\dir\\\\",
    "back\\\"slash",
    "\\\\server\\share\\a b",
    "",
    " leading and trailing ",
    "--output",
    "-r",
    "tab\there",
    "Ünïcödé <u@example.org>",
};

}  // namespace

TEST(GnupgRules, CommandLineCarriesEveryArgumentWhole)
{
    struct Case {
        const char *arg, *quoted;
    } cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"Tom & Jerry.txt", "\"Tom & Jerry.txt\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir\\", "\"C:\\dir\\\\\""},              // the closing quote stays a quote
        {"a\\b", "\"a\\b\""},                          // backslashes elsewhere stay as they are
        {"x\\\"y", "\"x\\\\\\\"y\""},                  // a backslash before a quote doubles
        {"*.txt", "\"*.txt\""},                        // quoted: gpg globs no quoted argument
    };
    // The program and each argument are quoted. A quote inside becomes \", and the backslashes
    // just before any quote, the closing one included, are doubled. Other backslashes stay single.
    // An empty argument becomes "" so it still counts as one.
    for (const Case &c : cases)
        EXPECT_EQ(std::string("\"C:\\bin\\gpg.exe\" ") + c.quoted, WindowsCommandLine("C:\\bin\\gpg.exe", {c.arg}))
            << c.arg;

    // Nasty values stay one element each, in their place.
    GnupgRequest r;
    r.operation = GnupgOperation::Encrypt;
    // Each value, even "--output", "-r" or an empty string, must come back as one element at its
    // own place, with the input last after "--".
    for (const std::string &nasty : NastyArguments) {
        r.recipients = {nasty};
        r.input = r.output = nasty;
        std::vector<std::string> args = GnupgArguments(r);
        EXPECT_EQ(nasty, *(std::find(args.begin(), args.end(), "--recipient") + 1));
        EXPECT_EQ(nasty, *(std::find(args.begin(), args.end(), "--output") + 1));
        EXPECT_EQ(nasty, args.back());
        EXPECT_EQ("--", args[args.size() - 2]);
    }

#ifdef _WIN32
    // Windows' own parser gives the arguments back as they were.
    std::string line = WindowsCommandLine("C:\\Program Files\\gpg.exe", NastyArguments);
    // CommandLineToArgvW takes UTF-16, so the UTF-8 line is widened first. Passing -1 counts the
    // terminating null, so wide includes it.
    int wide = MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0);
    std::wstring wline(wide, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, &wline[0], wide);
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(wline.c_str(), &argc);
    ASSERT_TRUE(argv);
    // argv[0] is the program, hence one more than the list.
    ASSERT_EQ(static_cast<int>(NastyArguments.size()) + 1, argc);
    for (int i = 1; i < argc; i++) {
        int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        // n counts the terminating null, so the string is sized n - 1.
        std::string back(n - 1, '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, &back[0], n, nullptr, nullptr);
        EXPECT_EQ(NastyArguments[i - 1], back);
    }
    // The argument array from CommandLineToArgvW is one allocation released with LocalFree.
    LocalFree(argv);
#endif
}
