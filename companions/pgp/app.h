// The command layer: options as PGP 2.6.3i reads them, the run context, and the
// key and message commands with PGP's console texts and exit codes.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "keyring.h"

namespace pgp {

enum ExitCode {
    kExitOk = 0, kExitInvalidFile = 1, kExitFileNotFound = 2, kExitUnknownFile = 3,
    kExitBadArg = 5, kExitOutOfMem = 7, kExitKeygen = 10, kExitNoKeyFile = 11,
    kExitKeyringAdd = 12, kExitKeyringExtract = 13, kExitKeyringView = 15,
    kExitKeyringRemove = 16, kExitKeyringCheck = 17, kExitKeySignature = 18,
    kExitSignature = 20, kExitRsaEncr = 21, kExitEncr = 22, kExitSignatureCheck = 30,
    kExitRsaDecr = 31, kExitDecr = 32, kExitDecompress = 33, kExitNoSuchKey = 67,
    kExitUnset = 127,
};

struct Options {
    // Letters.
    bool encrypt = false, sign = false, conventional = false, armor = false, textmode = false,
         detach = false, wipe = false, eyesOnly = false, filter = false, decryptOnly = false,
         preserveName = false, verboseFlag = false, help = false;
    bool armorLetter = false;  // -a itself: only the letter chooses armoring a file
    bool keyMode = false;
    char keyCommand = 0;
    bool keyDoubleV = false;
    bool fingerprints = false;  // 'c' in key mode
    bool keySigs = false;       // 's' in key mode (-krs)
    bool haveOutput = false;
    std::string output;
    bool haveUser = false;
    std::string user;
    std::vector<std::string> passphrases;  // -z, in order
    std::vector<std::string> args;
    std::vector<std::string> plusWords;    // +keyword[=value], applied after the config file

    // Keywords (config file and + options).
    bool batch = false, force = false, clearsig = true, compress = true, encryptToSelf = false,
         keepBinary = false, interactive = false, showPass = false, noManual = false, autosign = true;
    int verbose = 1;
    int armorLines = 720;
    bool legalKludge = true;
    std::string comment, pubring, secring, myname, charset, tmp, language, pager, randseed;
};

// Parses the command line (argv[0] excluded). On failure err holds PGP's stderr
// text (without the trailing "Invalid arguments.").
bool ParseCommandLine(const std::vector<std::string>& argv, Options& o, std::string& err);
// One "keyword[=value]" as config.txt or a + option gives it.
bool ApplyKeyword(Options& o, const std::string& word, bool commandLine, std::string& err);
bool ReadConfigFile(const std::string& path, Options& o, std::string& err);

struct Context {
    Options o;
    std::string argv0 = "pgp";
    std::string pgpPath;        // with a trailing separator
    bool havePgpPass = false;
    std::string pgpPass;
    FILE* msg = stdout;         // message stream
    bool errorHint = false;     // print the usage hint before exiting
    std::string pubringPath, secringPath;
    // Stdin answers for interactive questions; tests may replace it.
    FILE* in = stdin;
};

int RunPgp(const std::vector<std::string>& argv, Context& ctx);

// Helpers shared by the command files.
void Say(Context& c, const char* fmt, ...);
void SayTo(FILE* f, const char* fmt, ...);
int Fail(Context& c, int code);
std::string DateString(uint32_t t);      // yyyy/mm/dd, or 10 blanks for 0
std::string DateTimeString(uint32_t t);  // yyyy/mm/dd hh:mm GMT
bool AskYesNo(Context& c, const char* question, bool defaultYes);
std::string AskLine(Context& c, const char* prompt);
// As AskLine, without echo when the answer comes from a terminal.
std::string AskSecret(Context& c, const char* prompt);
// One answer line without its line end: false once the input has ended. The
// hidden one does not echo on a terminal or console.
bool ReadAnswer(Context& c, std::string& line);
bool ReadHiddenAnswer(Context& c, std::string& line);
void WipeMemory(void* p, size_t n);
std::string JoinPath(const std::string& dir, const std::string& name);
bool HasExtension(const std::string& path);
std::string DropExtension(const std::string& path);
std::string DefaultExtension(const std::string& path, const std::string& ext);
std::string BaseName(const std::string& path);
std::string FingerprintText(const PublicKey& k);
bool KeyIsUsable(const KeyBlock& k);
void ShowKey(Context& c, const KeyBlock& k);  // "Key for user ID:" block
int UidValidity(const KeyBlock& k, const std::string& uid);

// Key listings.
std::string KeyLine(const KeyBlock& k, bool listFormat);  // without the newline
int ViewKeyring(Context& c, const std::string& ringPath, const std::string& pattern, bool sigs,
                bool fingerprints, bool check, bool keyFileView, const std::string& shownName);
int ViewBlocks(Context& c, const std::vector<KeyBlock>& ring, const std::string& ringPath,
               const std::string& pattern, bool sigs, bool fingerprints, bool check, bool keyFileView,
               const std::string& shownName);
std::string ArmorVersion();

// Secret keys: finds and unlocks; prints PGP's texts. 0 on success, else a code
// for the caller (the caller adds "Signature error" etc.).
int UnlockSecret(Context& c, const KeyBlock& key, RsaSecret& out, bool& badPassphrase);
int FindSigningKey(Context& c, KeyBlock& key);
// Which ring is damaged and where, after PGP's own words for it.
void SayRingDamaged(Context& c, const std::string& path, const RingDamage& d);
// LoadRing that says so when the ring is damaged (Missing is left to the caller).
RingStatus LoadRingOrSay(Context& c, const std::string& path, std::vector<KeyBlock>& out);
// The same, but out keeps the keys before the damage: for reads that go on with them.
RingStatus LoadRingUpToDamage(Context& c, const std::string& path, std::vector<KeyBlock>& out);
// PGPPASS and -z only, and no words printed: for choosing among several keys.
bool TryUnlockQuietly(Context& c, const KeyBlock& key, RsaSecret& out);

// Maintenance: user-ID validity from signatures of ultimately or fully trusted keys.
void UpdateValidity(std::vector<KeyBlock>& pub);

int KeyCommand(Context& c);
int EncryptCommand(Context& c);
int DecryptCommand(Context& c);
// The decrypt/verify path on bytes already read (name is used for messages and naming).
int DecryptData(Context& c, const std::string& name, const Bytes& data);
int WipeCommand(Context& c);
bool WipeAndDelete(const std::string& path);

extern const char* const kCompanionVersion;

}  // namespace pgp
