/*
 * Entry point for the companion tool. It initialises the crypto library, parses the command line,
 * and merges the first config file found under PGPPATH or HOME. It gathers pass phrases from the
 * environment and an optional descriptor, sends messages to stderr when data goes to stdout,
 * resolves the keyring paths, and dispatches one command. The command line's + words are applied
 * both before and after the config file, so they are in force while it is read and still win over
 * it.
 */
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
// On Windows the PGPPASSFD read below goes through _read.
#define read _read
#else
#include <unistd.h>
#endif

namespace pgp {

namespace {

// Always writes to stderr, whatever c.msg is.
void Banner(Context& c) {
    fprintf(stderr, "ZOLT pgp companion %s - PGP 2.6.3i-compatible messages and keys.\n", kCompanionVersion);
    fprintf(stderr, "Built on libgcrypt and zlib; not a product of PGP's authors.\n");
    fprintf(stderr, "Current time: %s\n", DateTimeString(static_cast<uint32_t>(time(nullptr))).c_str());
}

void Usage(Context& c) {
    Say(c,
        "\nUsage summary:\n"
        "To encrypt a plaintext file with recipient's public key, type:\n"
        "   pgp -e textfile her_userid [other userids] (produces textfile.pgp)\n"
        "To sign a plaintext file with your secret key:\n"
        "   pgp -s textfile [-u your_userid]           (produces textfile.pgp)\n"
        "To sign a plaintext file with your secret key, and then encrypt it\n"
        "   with recipient's public key, producing a .pgp file:\n"
        "   pgp -es textfile her_userid [other userids] [-u your_userid]\n"
        "To encrypt with conventional encryption only:\n"
        "   pgp -c textfile\n"
        "To decrypt or check a signature for a ciphertext (.pgp) file:\n"
        "   pgp ciphertextfile [-o plaintextfile]\n"
        "To produce output in ASCII for email, add the -a option to other options.\n"
        "To generate your own unique public/secret key pair:  pgp -kg\n"
        "   without questions, for scripts:  pgp -kg 1024 -u \"Your Name <you@example.org>\"\n"
        "   with the pass phrase in PGPPASS or given by -z\"pass phrase\" (+batchmode allowed)\n"
        "Key management: -kv[v][c] [userid] [ring]  view;  -kc check;  -ka keyfile [ring]  add;\n"
        "   -kx[a] userid keyfile [ring]  extract;  -kr userid [ring]  remove;\n"
        "   -ks her_userid [-u your_userid] [ring]  certify her key.\n"
        "Options: +batchmode +force +verbose=0|1|2 +comment=\"...\" -o file -f -z pass\n");
}

// present tells an unset variable from one set to an empty string.
std::string GetEnv(const char* name, bool& present) {
    const char* v = getenv(name);
    present = v != nullptr;
    return v ? v : "";
}

}  // namespace

int RunPgp(const std::vector<std::string>& argv, Context& c) {
    if (!CryptoInit()) {
        fprintf(stderr, "\n\007Error: the IDEA cipher is not available in this libgcrypt.\n");
        return kExitUnknownFile;
    }
    std::string err;
    Options& o = c.o;
    if (!ParseCommandLine(argv, o, err)) {
        // The program name is prefixed unless the message already starts with "pgp:".
        fprintf(stderr, "%s%s", err.compare(0, 4, "pgp:") == 0 ? "" : (c.argv0 + ": ").c_str(), err.c_str());
        fprintf(stderr, "\nInvalid arguments.\n");
        return kExitBadArg;
    }
    // +batchmode and friends from the command line must be known before the config
    // file is read, but the file must not override them: apply them twice.
    for (const auto& w : o.plusWords) {
        std::string e;
        // Errors abort only in this first pass; the second pass below reapplies the same words and
        // ignores errors.
        if (!ApplyKeyword(o, w, true, e)) {
            fprintf(stderr, "%s", e.c_str());
            fprintf(stderr, "\nInvalid arguments.\n");
            return kExitBadArg;
        }
    }
    bool have = false;
    std::string path = GetEnv("PGPPATH", have);
    // An empty PGPPATH counts as unset. The fallback is an empty path on Windows, and HOME/.pgp
    // elsewhere, or empty when HOME is unset or empty.
    if (!have || path.empty()) {
#ifdef _WIN32
        path = "";
#else
        bool h;
        std::string home = GetEnv("HOME", h);
        path = home.empty() ? "" : home + "/.pgp";
#endif
    }
    c.pgpPath = path;
    // fromFile starts as the command-line options, so the file changes only what it sets.
    Options fromFile = o;
#ifdef _WIN32
    const char* configNames[] = {"pgp.ini", "config.txt"};
#else
    const char* configNames[] = {".pgprc", "config.txt"};
#endif
    bool foundConfig = false;
    // The first existing name is read and the rest are skipped.
    for (const char* name : configNames) {
        std::string cfg = JoinPath(path, name);
        if (!FileExists(cfg)) continue;
        foundConfig = true;
        std::string e;
        if (!ReadConfigFile(cfg, fromFile, e)) {
            fprintf(stderr, "%s", e.c_str());
            fprintf(stderr, "\nInvalid arguments.\n");
            return kExitBadArg;
        }
        break;
    }
    // Settings from the file, then the command line's + words over them.
    Options merged = fromFile;
    // Pass phrases from the command line replace any the file set.
    merged.passphrases = o.passphrases;
    for (const auto& w : o.plusWords) {
        std::string e;
        ApplyKeyword(merged, w, true, e);
    }
    // Letters set on the command line win over the file's defaults.
    merged.armor = fromFile.armor || o.armor;
    merged.textmode = fromFile.textmode || o.textmode;
    o = merged;
    if (o.verboseFlag && o.verbose < 2) o.verbose = 2;
    c.pgpPass = GetEnv("PGPPASS", c.havePgpPass);
    // PGPPASSFD=n: the first line on descriptor n is one more pass phrase, first in line.
    bool haveFd = false;
    std::string fdText = GetEnv("PGPPASSFD", haveFd);
    if (haveFd && !fdText.empty()) {
        // A non-numeric value gives atoi 0, so stdin is read. Reading stops at newline, end of
        // input, a failed read or 1024 characters, and the line is put first even when empty.
        int fd = atoi(fdText.c_str());
        std::string line;
        char ch;
        while (line.size() < 1024 && read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        o.passphrases.insert(o.passphrases.begin(), line);
    }

    // Data on stdout moves the messages to stderr.
    bool dataToStdout = o.filter || (o.haveOutput && o.output == "-");
    // With data on stdout, messages go to stderr so they do not mix with the data.
    c.msg = dataToStdout ? stderr : stdout;
#ifdef _WIN32
    // Binary mode keeps the C runtime from translating bytes in piped data.
    if (dataToStdout) _setmode(_fileno(stdout), _O_BINARY);
    if (o.filter) _setmode(_fileno(stdin), _O_BINARY);
#endif
    if (o.verbose > 0) Banner(c);
    // Printed even when verbose is 0.
    if (!foundConfig) fprintf(stderr, "\007No configuration file found.\n");
    // The C library may buffer stderr when it goes to a file: the banner must
    // still come before everything else in a shared output file.
    fflush(stderr);

    c.pubringPath = o.pubring.empty() ? JoinPath(path, "pubring.pgp") : o.pubring;
    c.secringPath = o.secring.empty() ? JoinPath(path, "secring.pgp") : o.secring;

    // Order matters: help, key mode, no input, wipe alone, then decrypt when no sign, encrypt,
    // conventional or armor letter is set, otherwise encrypt.
    int code;
    if (o.help) {
        Usage(c);
        code = kExitBadArg;
    } else if (o.keyMode) {
        code = o.keyCommand ? KeyCommand(c) : (Usage(c), kExitBadArg);
    } else if (o.args.empty() && !o.filter) {
        Say(c, "\nThis companion reads and writes PGP 2.6 messages and keys for ZOLT.\n");
        Say(c, "\nFor a usage summary, type:  pgp -h\n");
        code = kExitBadArg;
    } else if (o.wipe && !o.sign && !o.encrypt && !o.conventional && !o.armorLetter) {
        code = WipeCommand(c);
    } else if (!o.sign && !o.encrypt && !o.conventional && !o.armorLetter) {
        code = DecryptCommand(c);
    } else {
        code = EncryptCommand(c);
    }
    // The hint follows only failures, and only when errorHint was set.
    if (c.errorHint && code != kExitOk) {
        Say(c, "\nFor a usage summary, type:  pgp -h\n");
        Say(c, "For more detailed help, consult the PGP User's Guide.\n");
    }
    if (o.verbose >= 2) Say(c, "exitPGP: exitcode = %d\n", code);
    fflush(stdout);
    fflush(stderr);
    return code;
}

}  // namespace pgp
