/*
 * Shared helpers for the command layer: message output, GMT dates, answers read with or without
 * echo, path and extension rules, key display lines, ring loading with damage reports, and finding
 * and unlocking secret keys. Console text goes to Context::msg and answers come from Context::in,
 * so tests can replace both. Unlocking tries PGPPASS first, then each -z in order. UnlockSecret
 * then prompts up to three times unless batch or filter mode is set. UpdateValidity rewrites the
 * user-ID trust packets of a public ring from the owner trust of the keys that signed them.
 */
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include "app.h"

namespace pgp {

const char* const kCompanionVersion = "1.0";

void SayTo(FILE* f, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vfprintf(f, fmt, ap);
    va_end(ap);
}

void Say(Context& c, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vfprintf(c.msg, fmt, ap);
    va_end(ap);
}

// Marks the run so that the usage hint is printed before exit. The code is returned unchanged, so
// callers can write return Fail(c, code).
int Fail(Context& c, int code) {
    c.errorHint = true;
    return code;
}

// t is seconds since 1970, broken down in UTC with the platform's reentrant call.
static struct tm GmTime(uint32_t t) {
    time_t tt = static_cast<time_t>(t);
    struct tm tmv;
#ifdef _WIN32
    gmtime_s(&tmv, &tt);
#else
    gmtime_r(&tt, &tmv);
#endif
    return tmv;
}

// Zero stands for no date and gives ten blanks, the width of "yyyy/mm/dd", so listing columns stay
// aligned.
std::string DateString(uint32_t t) {
    if (t == 0) return std::string(10, ' ');
    struct tm g = GmTime(t);
    char buf[32];
    snprintf(buf, sizeof buf, "%4d/%02d/%02d", g.tm_year + 1900, g.tm_mon + 1, g.tm_mday);
    return buf;
}

// Adding 30 seconds before the minutes are cut off rounds to the nearest minute: 12:34:29 shows as
// 12:34, and 12:34:30 as 12:35.
std::string DateTimeString(uint32_t t) {
    struct tm g = GmTime(t + 30);  // minutes are rounded
    char buf[40];
    snprintf(buf, sizeof buf, "%4d/%02d/%02d %02d:%02d GMT", g.tm_year + 1900, g.tm_mon + 1, g.tm_mday,
             g.tm_hour, g.tm_min);
    return buf;
}

// The volatile writes on POSIX, like SecureZeroMemory on Windows, keep the clearing from being
// optimised away when the buffer is about to go out of use.
void WipeMemory(void* p, size_t n) {
#ifdef _WIN32
    SecureZeroMemory(p, n);
#else
    volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
    while (n--) *v++ = 0;
#endif
}

// One call reads at most 511 characters, and the rest of a longer line stays in the stream for the
// next read. The local buffer is wiped because the answer may be a passphrase. Returns false when
// there is no input stream or it has ended.
bool ReadAnswer(Context& c, std::string& line) {
    line.clear();
    char buf[512];
    if (!c.in || !fgets(buf, sizeof buf, c.in)) return false;
    line = buf;
    WipeMemory(buf, sizeof buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return true;
}

// The prompt is flushed so that it shows before the read blocks. Ended input yields an empty
// answer.
std::string AskLine(Context& c, const char* prompt) {
    Say(c, "%s", prompt);
    fflush(c.msg);
    std::string s;
    ReadAnswer(c, s);
    return s;
}

#ifdef _WIN32
// A console reads the line itself, without echo; the C library's buffer is
// empty between lines, since a console hands over one line at a time.
static bool ReadConsoleHidden(HANDLE h, std::string& line) {
    line.clear();
    char buf[256];
    DWORD got = 0;
    bool complete = false;
    // Reads until a newline arrives. A failed read, or a line that reaches 4096 characters without
    // a newline, counts as incomplete and gives false.
    while (!complete && line.size() < 4096 && ReadConsoleA(h, buf, sizeof buf, &got, nullptr) && got > 0) {
        line.append(buf, got);
        complete = line.find('\n') != std::string::npos;
    }
    WipeMemory(buf, sizeof buf);
    // Ctrl+Z at the start of a line is the end of input, as for the C library.
    if (!complete || (!line.empty() && line[0] == '\x1a')) {
        WipeMemory(&line[0], line.size());
        line.clear();
        return false;
    }
    // complete guarantees a line end here, so end is valid. The line end and everything after it
    // are wiped before being cut off.
    size_t end = line.find_first_of("\r\n");
    WipeMemory(&line[end], line.size() - end);
    line.resize(end);
    return true;
}
#endif

// Only the real stdin has echo turned off; a replaced Context::in is read as plain lines.
bool ReadHiddenAnswer(Context& c, std::string& line) {
    bool ok;
    if (c.in != stdin) {
        ok = ReadAnswer(c, line);
    } else {
#ifdef _WIN32
        HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        if (GetConsoleMode(h, &mode)) {
            // Line input and processed input keep whole-line reading and Ctrl+C handling while
            // echo is off, and the original mode is restored right after. Redirected stdin has no
            // console mode and is read plainly.
            SetConsoleMode(h, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
            ok = ReadConsoleHidden(h, line);
            SetConsoleMode(h, mode);
        } else {
            ok = ReadAnswer(c, line);
        }
#else
        struct termios old;
        bool tty = isatty(fileno(stdin)) && tcgetattr(fileno(stdin), &old) == 0;
        if (tty) {
            struct termios quiet = old;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // TCSAFLUSH discards input received but not yet read, both when echo goes off and when
            // it comes back.
            tcsetattr(fileno(stdin), TCSAFLUSH, &quiet);
        }
        ok = ReadAnswer(c, line);
        if (tty) tcsetattr(fileno(stdin), TCSAFLUSH, &old);
#endif
    }
    // The typed line end was not echoed.
    Say(c, "\n");
    return ok;
}

std::string AskSecret(Context& c, const char* prompt) {
    Say(c, "%s", prompt);
    fflush(c.msg);
    std::string s;
    ReadHiddenAnswer(c, s);
    return s;
}

// In batch or filter mode the question is shown and the default returned without reading.
// Otherwise only the first character counts: y or n, in either case. Anything else, an empty line
// or ended input gives the default.
bool AskYesNo(Context& c, const char* question, bool defaultYes) {
    Say(c, "%s", question);
    if (c.o.batch || c.o.filter) {
        Say(c, "\n");
        return defaultYes;
    }
    fflush(c.msg);
    char buf[128];
    if (!c.in || !fgets(buf, sizeof buf, c.in)) return defaultYes;
    char a = buf[0];
    if (a == 'y' || a == 'Y') return true;
    if (a == 'n' || a == 'N') return false;
    return defaultYes;
}

// On Windows a drive colon also separates, so the base name of "C:key.asc" is "key.asc".
static bool IsSep(char ch) {
#ifdef _WIN32
    return ch == '\\' || ch == '/' || ch == ':';
#else
    return ch == '/';
#endif
}

// On Windows the separator follows the directory's style: "a/b" with "x" gives "a/b/x", and "a\b"
// gives "a\b\x". A directory already ending in a separator is used as is.
std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (IsSep(dir.back())) return dir + name;
#ifdef _WIN32
    return dir + (dir.find('/') != std::string::npos && dir.find('\\') == std::string::npos ? "/" : "\\") + name;
#else
    return dir + "/" + name;
#endif
}

// A path ending in a separator has an empty base name.
std::string BaseName(const std::string& path) {
    size_t i = path.size();
    while (i > 0 && !IsSep(path[i - 1])) i--;
    return path.substr(i);
}

// Returns the position in the whole path of the last dot of the base name, so dots in directory
// names never count. On Windows any such dot marks an extension.
static size_t ExtensionDot(const std::string& path) {
    std::string base = BaseName(path);
    size_t dot = base.find_last_of('.');
    if (dot == std::string::npos) return std::string::npos;
#ifndef _WIN32
    // Unix names may hold many dots: only PGP's own suffixes count as extensions.
    std::string ext = base.substr(dot);
    for (auto& ch : ext) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    // The comparison ignores case: "msg.ASC" and "msg.$01" count, "notes.txt" does not.
    bool ours = ext == ".asc" || ext == ".pgp" || ext == ".sig" ||
                (ext.size() == 4 && ext[1] == '$' && isdigit(static_cast<unsigned char>(ext[2])) &&
                 isdigit(static_cast<unsigned char>(ext[3])));
    if (!ours) return std::string::npos;
#endif
    return path.size() - base.size() + dot;
}

bool HasExtension(const std::string& path) { return ExtensionDot(path) != std::string::npos; }

std::string DropExtension(const std::string& path) {
    size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

// "msg" with ".pgp" gives "msg.pgp". A name that already has an extension under ExtensionDot's
// rules is returned unchanged.
std::string DefaultExtension(const std::string& path, const std::string& ext) {
    return HasExtension(path) ? path : path + ext;
}

// Prints 16 bytes of the fingerprint as spaced hex pairs, with a double space after the eighth.
std::string FingerprintText(const PublicKey& k) {
    Bytes f = k.Fingerprint();
    std::string s = "Key fingerprint =";
    char buf[8];
    for (int i = 0; i < 16; i++) {
        if (i == 8) s += ' ';
        snprintf(buf, sizeof buf, " %02X", f[i]);
        s += buf;
    }
    return s;
}

// A key needs a readable block and at least 256 bits.
bool KeyIsUsable(const KeyBlock& k) { return k.readable && k.pub.Bits() >= 256; }

// The first user ID heads the block, empty if there is none, and the others follow as "Also known
// as" lines.
void ShowKey(Context& c, const KeyBlock& k) {
    std::vector<std::string> ids = k.UserIds();
    Say(c, "\nKey for user ID: %s\n", ids.empty() ? "" : ids[0].c_str());
    Say(c, "%d-bit key, key ID %s, created %s\n", k.pub.Bits(), k.pub.KeyIdHex().c_str(),
        DateString(k.pub.created).c_str());
    if (k.Revoked()) Say(c, "Key has been revoked.\n");
    for (size_t i = 1; i < ids.size(); i++) Say(c, "Also known as: %s\n", ids[i].c_str());
}

// Packet 0 is the key itself, so the search starts at 1. The first user ID equal byte for byte to
// uid decides. Its validity is the low two bits of a trust packet directly after it, else 0, and
// it is also 0 when uid is absent.
int UidValidity(const KeyBlock& k, const std::string& uid) {
    for (size_t i = 1; i < k.packets.size(); i++) {
        const RingPacket& p = k.packets[i];
        if (p.tag != kTagUserId) continue;
        if (std::string(reinterpret_cast<const char*>(p.Body()), p.BodyLength()) != uid) continue;
        if (i + 1 < k.packets.size() && k.packets[i + 1].tag == kTagTrust && k.packets[i + 1].BodyLength())
            return k.packets[i + 1].Body()[0] & 3;
        return 0;
    }
    return 0;
}

// After "pub" or "sec" the flag is "? " for an unreadable block, "- " when bit 0x20 of the key
// trust is set, and blanks otherwise. In list format a revoked key shows "# " instead. Outside
// list format a revoked key's user ID is replaced by the revocation text.
std::string KeyLine(const KeyBlock& k, bool listFormat) {
    char buf[64];
    const char* type = k.secret ? "sec" : "pub";
    const char* flag = !k.readable ? "? " : (k.KeyTrust() >= 0 && (k.KeyTrust() & 0x20)) ? "- " : "  ";
    if (listFormat && k.Revoked()) flag = "# ";
    snprintf(buf, sizeof buf, "%s%s%4u/%s %s ", type, flag, k.pub.Bits(), k.pub.KeyIdHex().c_str(),
             DateString(k.pub.created).c_str());
    std::string line = buf;
    if (listFormat) line += " ";
    if (!listFormat && k.Revoked()) line += "*** KEY REVOKED ***";
    else line += k.FirstUserId();
    return line;
}

void SayRingDamaged(Context& c, const std::string& path, const RingDamage& d) {
    Say(c, "\n\007Can't open key ring file '%s'\n", path.c_str());
    Say(c, "Key ring file '%s' is damaged at byte %llu: %s.\n", path.c_str(),
        static_cast<unsigned long long>(d.offset), d.what.c_str());
}

// On Corrupt the keys read before the damage stay in out after the message.
RingStatus LoadRingUpToDamage(Context& c, const std::string& path, std::vector<KeyBlock>& out) {
    RingDamage d;
    RingStatus st = LoadRing(path, out, &d);
    if (st == RingStatus::Corrupt) SayRingDamaged(c, path, d);
    return st;
}

// Callers of this variant get no keys at all from a damaged ring.
RingStatus LoadRingOrSay(Context& c, const std::string& path, std::vector<KeyBlock>& out) {
    RingStatus st = LoadRingUpToDamage(c, path, out);
    if (st == RingStatus::Corrupt) out.clear();
    return st;
}

// The -u user ID takes precedence over myname, and with neither the first readable secret key is
// taken. Keys are checked in ring order and the first match wins. Every failure prints a message
// and returns -1, including the Missing case that LoadRingOrSay leaves to its caller.
int FindSigningKey(Context& c, KeyBlock& key) {
    std::vector<KeyBlock> sec;
    RingStatus st = LoadRingOrSay(c, c.secringPath, sec);
    if (st == RingStatus::Missing) {
        Say(c, "\n\007Keyring file '%s' does not exist. \n", c.secringPath.c_str());
        return -1;
    }
    if (st == RingStatus::Corrupt) return -1;
    std::string who = c.o.haveUser ? c.o.user : c.o.myname;
    for (const auto& k : sec) {
        if (!k.readable) continue;
        if (who.empty() || MatchesUserId(k, who)) {
            key = k;
            return 0;
        }
    }
    if (who.empty()) Say(c, "\n\007Secret key ring '%s' is empty.\n", c.secringPath.c_str());
    else Say(c, "\n\007Key matching userid '%s' not found in file '%s'.\n", who.c_str(), c.secringPath.c_str());
    return -1;
}

// The 16-byte key handed to UnlockSecretKey is the MD5 of the passphrase bytes.
static Bytes PassKey(const std::string& pass) {
    return Md5(reinterpret_cast<const uint8_t*>(pass.data()), pass.size());
}

// Follows UnlockSecret's order, PGPPASS first and then each -z, but prints nothing and never
// prompts. A key with cipher 0 is unlocked without a passphrase.
bool TryUnlockQuietly(Context& c, const KeyBlock& key, RsaSecret& out) {
    SecretKey sk;
    if (!ParseSecretKey(key.packets[0].Body(), key.packets[0].BodyLength(), sk)) return false;
    if (sk.cipher == 0) return UnlockSecretKey(sk, Bytes(16, 0), out);
    if (c.havePgpPass && UnlockSecretKey(sk, PassKey(c.pgpPass), out)) return true;
    for (const auto& z : c.o.passphrases)
        if (UnlockSecretKey(sk, PassKey(z), out)) return true;
    return false;
}

// Returns -1 with badPassphrase false when the key packet does not parse or an unprotected key
// fails to unlock. badPassphrase true means every passphrase tried has failed.
int UnlockSecret(Context& c, const KeyBlock& key, RsaSecret& out, bool& badPassphrase) {
    badPassphrase = false;
    SecretKey sk;
    if (!ParseSecretKey(key.packets[0].Body(), key.packets[0].BodyLength(), sk)) return -1;
    if (sk.cipher == 0) {
        if (UnlockSecretKey(sk, Bytes(16, 0), out)) {
            Say(c, "\nAdvisory warning: This RSA secret key is not protected by a passphrase.\n");
            return 0;
        }
        return -1;
    }
    Say(c, "\nYou need a pass phrase to unlock your RSA secret key. ");
    std::vector<std::string> tries;
    if (c.havePgpPass) tries.push_back(c.pgpPass);
    for (const auto& z : c.o.passphrases) tries.push_back(z);
    for (const auto& t : tries)
        if (UnlockSecretKey(sk, PassKey(t), out)) {
            Say(c, "Pass phrase is good.  ");
            return 0;
        }
    if (!c.o.batch && !c.o.filter) {
        for (int attempt = 0; attempt < 3; attempt++) {
            // The bad-pass-phrase line comes before a prompt only after a failed try. The first
            // prompt goes without it when neither PGPPASS nor -z was given.
            if (attempt || !tries.empty()) Say(c, "\n\007Error:  Bad pass phrase.\n");
            ShowKey(c, key);
            std::string p = AskSecret(c, "\nEnter pass phrase: ");
            if (UnlockSecretKey(sk, PassKey(p), out)) {
                Say(c, "Pass phrase is good.  ");
                return 0;
            }
            // Ended input stops further prompts, since each would read only an empty answer.
            if (feof(c.in)) break;
        }
    }
    Say(c, "\n\007Error:  Bad pass phrase.\n");
    badPassphrase = true;
    return -1;
}

// For each user ID, only the signatures up to the next user ID whose following trust packet has
// bit 0x40 set are counted. A signer found by its 8-byte key ID with owner trust 6 or more (low
// three bits) makes the ID fully valid, value 3. Trust 5 counts as marginal: two marginals also
// give 3, one gives 2, and none gives 0.
void UpdateValidity(std::vector<KeyBlock>& pub) {
    for (auto& k : pub) {
        for (size_t i = 1; i < k.packets.size(); i++) {
            if (k.packets[i].tag != kTagUserId) continue;
            int best = 0, marginals = 0;
            for (size_t j = i + 1; j < k.packets.size() && k.packets[j].tag != kTagUserId; j++) {
                if (k.packets[j].tag != kTagSignature) continue;
                bool checked = j + 1 < k.packets.size() && k.packets[j + 1].tag == kTagTrust &&
                               k.packets[j + 1].BodyLength() && (k.packets[j + 1].Body()[0] & 0x40);
                if (!checked) continue;
                Signature s;
                if (!ParseSignature(k.packets[j].Body(), k.packets[j].BodyLength(), s) || s.keyId.size() != 8) continue;
                int signer = FindByKeyId(pub, s.keyId);
                if (signer < 0) continue;
                int trust = pub[signer].KeyTrust();
                if (trust < 0) continue;
                int owner = trust & 7;
                if (owner >= 6) best = 3;
                else if (owner == 5) marginals++;
            }
            if (best < 3) best = marginals >= 2 ? 3 : marginals == 1 ? 2 : 0;
            int old = 0;
            bool hasTrust = i + 1 < k.packets.size() && k.packets[i + 1].tag == kTagTrust;
            if (hasTrust && k.packets[i + 1].BodyLength()) old = k.packets[i + 1].Body()[0];
            // Only the low two validity bits change; the other bits of the old trust byte are
            // kept.
            int value = (old & ~3) | best;
            // Our own keys keep their full validity.
            if ((old & 3) > best && k.KeyTrust() >= 0 && (k.KeyTrust() & 7) == 7) value = old;
            // Inserting shifts later packets, but the new packet at i+1 is a trust packet, so the
            // next step of the loop passes over it.
            if (hasTrust) k.packets[i + 1] = TrustPacket(static_cast<uint8_t>(value));
            else k.packets.insert(k.packets.begin() + i + 1, TrustPacket(static_cast<uint8_t>(value)));
        }
    }
}

}  // namespace pgp
