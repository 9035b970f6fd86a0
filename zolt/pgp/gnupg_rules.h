// GnuPG (gpg 2.2 and later) as a second engine beside PGP 2.x: which of the two
// a program is, what gpg's colon listings and status lines say, and gpg's argument
// vectors. No Win32 call here; nothing here runs gpg.
//
// Everything gpg says about keys and signatures is read from its machine-readable
// output (--with-colons, --status-fd), never from its messages, which change with
// the version and the language.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- Which program answers "--version"

enum class PgpProgramKind { Unknown, Pgp2, Gnupg };
struct PgpProgramIdentity {
    PgpProgramKind kind = PgpProgramKind::Unknown;
    int major = 0, minor = 0, micro = 0;   // GnuPG's version
    bool usable = false;                   // PGP 2.x, or GnuPG 2.2 or later
};
// Reads the first lines of what the program printed (standard output and error
// together). gpg names itself "gpg (GnuPG) 2.2.40"; PGP 2.x prints its banner, or
// only "illegal option" and "Invalid arguments." to an option it does not know.
PgpProgramIdentity IdentifyPgpProgram(const std::string &versionOutput);

// ---- Key listings: gpg --with-colons --fixed-list-mode --with-fingerprint
//      --with-keygrip --list-keys (or --list-secret-keys)

// A primary key or a subkey.
struct GnupgKeyPart {
    std::string keyId;          // 16 hex digits
    std::string fingerprint;    // 40 hex digits (v4)
    std::string keygrip;        // what the agent's cache is keyed on
    int algorithm = 0;          // OpenPGP number: 1 RSA, 17 DSA, 18 ECDH, 22 EdDSA, ...
    int bits = 0;
    std::string curve;          // "ed25519", "cv25519", ... for ECC keys
    int64_t created = 0, expires = 0;   // seconds since 1970; 0: never
    char validity = '-';        // field 2: 'i' invalid, 'r' revoked, 'e' expired, 'u', 'f', ...
    std::string usage;          // field 12 as listed: "e", "sc", "scESC", ...
    bool secretHere = false;    // secret listing: the secret part is on this machine
};

struct GnupgUserId {
    std::string text;           // UTF-8, escapes undone
    char validity = '-';
};

struct GnupgKey {
    bool secretListing = false; // from "sec" rather than "pub"
    GnupgKeyPart primary;
    std::vector<GnupgKeyPart> subkeys;
    std::vector<GnupgUserId> userIds;
    bool invalid = false, expired = false, revoked = false, disabled = false;
    // What the key as a whole can still do (the capitals of field 12): an expired
    // or revoked encryption subkey no longer counts.
    bool canEncrypt = false, canSign = false;
};

std::vector<GnupgKey> ParseGnupgKeyListing(const std::string &colonListing);

// The first user ID that is not revoked, else the first; empty when there is none.
std::string PrimaryUserIdOf(const GnupgKey &key);
bool KeyIsUsable(const GnupgKey &key);

// The key list's entries (zolt/keys/keyring_rules.h) for GnuPG's keys, so that the
// list, its search and its selection work unchanged: "user ID<TAB>key ID" for the
// usable keys that can encrypt, and "user ID 0xkey ID" for the usable secret keys
// that can sign. Key IDs are the 16-digit ones; a TAB in a user ID becomes a blank.
std::vector<std::string> GnupgPublicEntries(const std::vector<GnupgKey> &keys);
std::vector<std::string> GnupgSecretEntries(const std::vector<GnupgKey> &keys);
// The key IDs of a selection text ("0x... 0x... "), without their "0x".
std::vector<std::string> KeyIdsOfSelection(const std::string &selectionText);

// ---- What an operation did: the lines of --status-fd

enum class SignatureState { Good, Bad, MissingKey, ExpiredSignature, ExpiredKey, RevokedKey, Unchecked };
struct GnupgSignature {
    SignatureState state = SignatureState::Unchecked;
    std::string keyId;              // as the status line names it (long key ID)
    std::string userId;             // the signer's primary user ID, UTF-8; empty without the key
    std::string fingerprint;        // of the signing (sub)key, when known
    std::string primaryFingerprint; // of its primary key, when known
    int64_t created = 0;
    std::string trust;              // "UNDEFINED", "NEVER", "MARGINAL", "FULLY", "ULTIMATE" or empty
};

struct GnupgOutcome {
    std::vector<GnupgSignature> signatures;
    std::vector<std::string> encryptedTo;        // ENC_TO key IDs
    std::vector<std::string> missingSecretKeys;  // NO_SECKEY key IDs
    std::vector<std::string> invalidRecipients;  // INV_RECP: what was asked for
    std::vector<std::string> invalidSigners;     // INV_SGNR
    bool symmetric = false;          // a passphrase-only message
    bool decryptionOkay = false;
    bool decryptionFailed = false;
    bool badPassphrase = false;
    bool noPassphrase = false;       // gpg was given none (or an empty line)
    bool integrityFailed = false;    // BADMDC: the message was changed
    bool eyesOnly = false;           // the sender asked for "for your eyes only"
    std::string plaintextName;       // the file name the message carries
    bool signatureMade = false;      // SIG_CREATED
    bool encryptionDone = false;     // END_ENCRYPTION
    bool noData = false;             // no OpenPGP data found
    std::string keyCreated;          // KEY_CREATED's fingerprint
    std::vector<std::string> importedFingerprints;   // IMPORT_OK
    int keysConsidered = 0, keysImported = 0, keysUnchanged = 0, secretKeysRead = 0;  // IMPORT_RES
    bool deleteRefused = false;      // DELETE_PROBLEM
    std::string failure;             // the first FAILURE's location ("decrypt", "sign-encrypt", ...)
    unsigned failureCode = 0;        // its libgpg-error code, source stripped
};
GnupgOutcome ParseGnupgStatus(const std::string &statusText);

// The one thing to tell the user when an operation did not do what was asked,
// most specific first; signatures are judged apart (GnupgSignature::state).
enum class GnupgProblem {
    None, BadPassphrase, NoPassphrase, NoSecretKey, InvalidRecipient, InvalidSigner,
    IntegrityFailed, DecryptionFailed, NoData, DeleteRefused, Failed
};
// exitCode: gpg's (0 done, 1 a bad signature, 2 any other error).
GnupgProblem ProblemOf(const GnupgOutcome &outcome, int exitCode);

// ---- Argument vectors

enum class GnupgOperation {
    Encrypt,          // armored text mode, to the recipients; signed and to self on request
    Decrypt,          // also checks the signatures inside, and reads clear-signed text
    ClearSign,
    Symmetric,        // passphrase only
    ExportKey,        // armored
    ImportKeys,
    ListKeys,         // colon listing with fingerprints and keygrips
    ListSecretKeys,
    DeleteKey,
    GenerateKey,
    AddSubkey,
};

struct GnupgRequest {
    GnupgOperation operation = GnupgOperation::Decrypt;
    std::string homeDir;                  // --homedir; empty: gpg's own
    std::string input, output;            // file paths
    std::vector<std::string> recipients;  // key IDs, fingerprints or names
    std::string signer;                   // --local-user; empty: gpg's default key
    bool sign = false;                    // Encrypt: sign as well
    std::string selfKey;                  // Encrypt: also to this key, the user's own
    bool eyesOnly = false;                // Encrypt, Symmetric
    bool trustAnyKey = false;             // --trust-model always
    // ExportKey, DeleteKey, ListKeys: the key; GenerateKey: the user ID;
    // AddSubkey: the primary key's fingerprint.
    std::string key;
    bool withSecretKey = false;           // DeleteKey: the secret key too (needs the fingerprint)
    // GenerateKey, AddSubkey. "future-default" makes an Ed25519 key with a Cv25519
    // encryption subkey in one go; an RSA primary key only signs and needs an
    // AddSubkey with usage "encr".
    std::string algorithm = "future-default", usage = "default", expiry = "never";
    int statusFd = 1;
    // The descriptor the passphrase comes on (0, the standard input, is the one
    // Windows gpg takes as a descriptor; higher numbers are read as handles).
    // -1: no passphrase is given.
    int passphraseFd = -1;
};

// One element for each argument as gpg must see it: values are never split,
// joined or quoted here, and file names and user IDs come after "--".
std::vector<std::string> GnupgArguments(const GnupgRequest &request);

// A Windows command line that gives the program exactly these arguments, for
// CreateProcess: never for cmd.exe, which reads "&", "%" and "^" itself. Every
// argument is quoted, so that gpg's own parser (it globs unquoted "*" and "?")
// and the C run time's read it alike.
std::string WindowsCommandLine(const std::string &program, const std::vector<std::string> &arguments);
