/*
 * Implements the message commands: signing and encrypting a file, wiping one, and decrypting or
 * checking a message. EncryptCommand reads its input twice. The first pass gets the literal's
 * canonical length and the signature digest. The second pass sends the data through optional
 * compression, the IDEA CFB seal and armor into a scratch file, which CommitOutput then moves to
 * the output name. DecryptFrom either reads binary packets straight away or de-armors each armor
 * block into a scratch file, and then Process walks the packets, recursing through the decryption
 * and inflation layers. Process collects session-key and signature packets in DecryptState, and
 * the signatures are checked against the literal's data in OutputLiteral, or against a separate
 * file in CheckDetached.
 */
#include <cstring>
#include <ctime>
#include <memory>

#include "app.h"
#include "armor.h"
#include "streams.h"

#ifdef _WIN32
#include <conio.h>
#include <io.h>
#endif

namespace pgp {

namespace {

// On Windows a CR is put before every LF, so "a\nb" becomes "a\r\nb". The input is taken to hold
// bare LFs only, and the reserve leaves room for about one line end per 32 bytes. Other systems
// get the string back unchanged.
std::string LocalText(const std::string& lf) {
#ifdef _WIN32
    std::string out;
    out.reserve(lf.size() + lf.size() / 32);
    for (char ch : lf) {
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return out;
#else
    return lf;
#endif
}

// Only the first 8192 bytes are looked at. Bytes 0 to 6 and 0x0E to 0x1F reject the data, except
// 0x1A and 0x1B. So BEL, BS, TAB, LF, VT, FF and CR all still count as text. Empty data counts as
// text.
bool LooksText(const Bytes& d) {
    size_t n = d.size() < 8192 ? d.size() : 8192;
    for (size_t i = 0; i < n; i++) {
        uint8_t ch = d[i];
        if (ch < 7 || (ch >= 0x0E && ch < 0x20 && ch != 0x1A && ch != 0x1B)) return false;
    }
    return true;
}

// Compares the head of the data with fixed leading signatures of archive and image formats, one of
// them at offset 2. A match keeps the payload from being compressed a second time.
bool LooksCompressed(const Bytes& d) {
    auto at = [&](size_t off, const char* magic) {
        size_t len = strlen(magic);
        return d.size() >= off + len && memcmp(d.data() + off, magic, len) == 0;
    };
    if (d.size() >= 2 && d[0] == 0x1F && (d[1] == 0x8B || d[1] == 0x9D || d[1] == 0x9E)) return true;
    if (d.size() >= 2 && d[0] == 0x60 && d[1] == 0xEA) return true;  // Arj
    return at(0, "PK\003\004") || at(0, "ZOO ") || at(0, "Rar!") || at(2, "-lh") || at(0, "HPAK") ||
           at(0, "GIF8");
}

// Takes old-format packet headers only: bit 7 set and bit 6 clear. The tag is bits 2 to 5, so 0x85
// gives (0x85 >> 2) & 15 = 1. Only the listed message and key tags count.
bool LooksPgp(const Bytes& d) {
    if (d.empty() || !(d[0] & 0x80) || (d[0] & 0x40)) return false;
    int tag = (d[0] >> 2) & 15;
    return tag == kTagPke || tag == kTagSignature || tag == kTagSecretKey || tag == kTagPublicKey ||
           tag == kTagCompressed || tag == kTagConventional || tag == kTagLiteral;
}

// Whole packets from the first byte to the last: the test for input that is
// already PGP data. The first byte alone would take a text that starts with,
// say, a registered sign for a packet.
bool IsPacketChain(FILE* f, uint64_t size, const Bytes& head) {
    // A cheap first test on the buffered head before any seeking is done.
    if (!LooksPgp(head)) return false;
    uint64_t pos = 0;
    bool ok = false;
    while (true) {
        uint8_t h[5];
        if (pos == size) {
            ok = true;
            break;
        }
        // Each step seeks to the next header and reads only its CTB and length bytes, so packet
        // bodies are skipped rather than read.
        if (!SeekFile(f, pos) || fread(h, 1, 1, f) != 1) break;
        if (h[0] == 0x1A) break;  // the end of PGP data, but not of the file
        if (!(h[0] & 0x80) || (h[0] & 0x40)) break;
        int lenLen = h[0] & 3;
        // An open-length packet runs to the end of the file, so the chain is accepted at that
        // point.
        if (lenLen == 3) {
            ok = true;
            break;
        }
        // The two low bits give 1, 2 or 4 length bytes. For example, 0x88 0x05 is one length byte
        // giving 5, so pos moves on by 1 + 1 + 5 = 7.
        size_t n = lenLen == 0 ? 1 : lenLen == 1 ? 2 : 4;
        if (fread(h + 1, 1, n, f) != n) break;
        uint64_t len = 0;
        for (size_t i = 0; i < n; i++) len = (len << 8) | h[1 + i];
        // Since the fread calls above got 1 + n bytes at pos, size - pos - 1 - n does not wrap
        // when size is the real file length. A body longer than what is left means the chain is
        // not whole.
        if (len > size - pos - 1 - n) break;
        pos += 1 + n + len;
    }
    // Rewinds whatever the result, because every caller reads the input again from its first byte.
    SeekFile(f, 0);
    return ok;
}

// Splits on LF and drops one CR before it. A last line without an LF is kept, and a final LF adds
// no empty line. So "a\r\nb" gives ["a", "b"] and "a\n" gives ["a"].
std::vector<std::string> SplitLines(const Bytes& d) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < d.size(); i++) {
        char ch = static_cast<char>(d[i]);
        if (ch == '\n') {
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) {
        if (cur.back() == '\r') cur.pop_back();
        lines.push_back(cur);
    }
    return lines;
}

enum class WriteResult { Ok, Exists, Failed };

WriteResult WriteOutput(Context& c, std::string& path, const uint8_t* data, size_t len);

// path is passed by reference: when the user gives another name, the caller sees the name that was
// finally written.
WriteResult WriteOutput(Context& c, std::string& path, const uint8_t* data, size_t len) {
    if (path == "/dev/null" || path == "NUL") return WriteResult::Ok;  // discards, as PGP does
    // A filter or "-" writes to stdout with no existence check.
    if (c.o.filter || path == "-") {
        fwrite(data, 1, len, stdout);
        fflush(stdout);
        return WriteResult::Ok;
    }
    // An existing file is replaced only with +force. In batch mode the call stops with Exists, and
    // otherwise the user is asked.
    if (FileExists(path) && !c.o.force) {
        if (c.o.batch) {
            Say(c, "\n\007Output file '%s' already exists.\n", path.c_str());
            return WriteResult::Exists;
        }
        std::string q = "\n\007Output file '" + path + "' already exists.  Overwrite (y/N)? ";
        if (!AskYesNo(c, q.c_str(), false)) {
            std::string other = AskLine(c, "\nEnter new file name: ");
            if (other.empty()) return WriteResult::Exists;
            path = other;
            // Recurses with the new name, so that name is checked and asked about in the same way.
            // An empty answer ends the call with Exists.
            return WriteOutput(c, path, data, len);
        }
    }
    if (!WriteFileAtomic(path, data, len)) {
        Say(c, "\n\007Unable to create output file '%s'\n", path.c_str());
        return WriteResult::Failed;
    }
    return WriteResult::Ok;
}

// Returns the path up to and including its last separator, or "." when there is none. So "a/b.txt"
// gives "a/" and "b.txt" gives ".". On Windows "\" and a drive colon also count, so "C:x" gives
// "C:".
std::string FolderOf(const std::string& path) {
    size_t i = path.size();
#ifdef _WIN32
    while (i > 0 && path[i - 1] != '\\' && path[i - 1] != '/' && path[i - 1] != ':') i--;
#else
    while (i > 0 && path[i - 1] != '/') i--;
#endif
    return i ? path.substr(0, i) : std::string(".");
}

// Copies a finished scratch file to path through a scratch name beside it.
bool CopyIntoPlace(const std::string& from, const std::string& path) {
    // Used by CommitOutput when a plain rename fails, since rename cannot move a file between file
    // systems.
    FILE* in = fopen(from.c_str(), "rb");
    if (!in) return false;
    std::string tmp;
    // The copy goes to a scratch file in the destination folder, so the final rename stays within
    // one folder and a reader never sees part of the output.
    FILE* out = CreateTempFile(FolderOf(path), tmp, false);
    bool ok = out != nullptr;
    uint8_t buf[65536];
    size_t n;
    while (ok && (n = fread(buf, 1, sizeof buf, in)) > 0) ok = fwrite(buf, 1, n, out) == n;
    ok = ok && !ferror(in);
    fclose(in);
    // fclose is checked because buffered data is only written out on close.
    if (out) ok = fclose(out) == 0 && ok;
    if (ok) ok = RenameFile(tmp, path);
    // On any failure the half-made copy beside the destination is removed, and the output name is
    // left as it was.
    if (!ok && out) RemoveFile(tmp);
    return ok;
}

// A finished scratch file takes the output's name, after PGP's question when
// that name is taken. The scratch file is gone afterwards in every case.
WriteResult CommitOutput(Context& c, std::string& path, const std::string& tmp) {
    // A loop rather than recursion: each new name the user gives is checked again for existence.
    while (FileExists(path) && !c.o.force) {
        if (c.o.batch) {
            Say(c, "\n\007Output file '%s' already exists.\n", path.c_str());
            RemoveFile(tmp);
            return WriteResult::Exists;
        }
        std::string q = "\n\007Output file '" + path + "' already exists.  Overwrite (y/N)? ";
        if (AskYesNo(c, q.c_str(), false)) break;
        std::string other = AskLine(c, "\nEnter new file name: ");
        if (other.empty()) {
            RemoveFile(tmp);
            return WriteResult::Exists;
        }
        path = other;
    }
    // Tries the rename first and falls back to a copy. After a copy the scratch file still exists,
    // which is why it is removed on success as well.
    if (RenameFile(tmp, path) || CopyIntoPlace(tmp, path)) {
        RemoveFile(tmp);
        return WriteResult::Ok;
    }
    RemoveFile(tmp);
    Say(c, "\n\007Unable to create output file '%s'\n", path.c_str());
    return WriteResult::Failed;
}

// Folds the name to lower case on Windows only. It is the name stored in the literal packet.
std::string LowerName(std::string s) {
#ifdef _WIN32
    for (auto& ch : s) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
#endif
    return s;
}

// data: the signed bytes, hashed already; finished here with the class and time.
int SignData(Context& c, Md5Context& data, int sigClass, Bytes& sigPacket) {
    // Any failure to find, unlock or use the key prints "Signature error" and ends with
    // kExitSignature.
    Say(c, "\nA secret key is required to make a signature. ");
    if (!c.o.haveUser && c.o.myname.empty())
        Say(c, "\nYou specified no user ID to select your secret key,\n"
               "so the default user ID and key will be the most recently\n"
               "added key on your secret keyring.\n");
    KeyBlock key;
    if (FindSigningKey(c, key) != 0) {
        Say(c, "\007Signature error\n");
        return Fail(c, kExitSignature);
    }
    ShowKey(c, key);
    RsaSecret sk;
    bool bad;
    if (UnlockSecret(c, key, sk, bad) != 0) {
        Say(c, "\007Signature error\n");
        return Fail(c, kExitSignature);
    }
    Say(c, "Just a moment....");
    // The creation time is the current time in seconds, cut to 32 bits. SignatureDigestFinish
    // folds it into the digest together with sigClass.
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    Signature s;
    if (!MakeSignature(sk, key.pub.KeyId(), sigClass, now, SignatureDigestFinish(data, sigClass, now), s)) {
        Say(c, "\007Signature error\n");
        return Fail(c, kExitSignature);
    }
    Say(c, "\n");
    // The version byte is outside the signed digest: +legal_kludge=off writes 2.
    if (!c.o.legalKludge) s.version = 2;
    sigPacket = MakePacket(kTagSignature, SignatureBody(s), 1);
    return 0;
}

// "-@file", or "-@" followed by a file name in the next argument, is replaced by that file's
// lines. Other arguments pass through in order, so {"-@", "list", "bob"} gives the lines of list,
// then "bob".
std::vector<std::string> ExpandRecipients(Context& c, const std::vector<std::string>& in) {
    std::vector<std::string> out;
    for (size_t i = 0; i < in.size(); i++) {
        const std::string& r = in[i];
        if (r.compare(0, 2, "-@") != 0) {
            out.push_back(r);
            continue;
        }
        // A "-@" that is the last argument gets an empty file name, and the fopen below then
        // fails.
        std::string file = r.size() > 2 ? r.substr(2) : (i + 1 < in.size() ? in[++i] : "");
        Say(c, "\nIncluding \"%s\"...\n", file.c_str());
        FILE* f = fopen(file.c_str(), "rb");
        // A file that cannot be opened adds nothing, after the "Including" message has been shown.
        if (!f) continue;
        char buf[300];
        while (fgets(buf, sizeof buf, f)) {
            std::string l = buf;
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r' || l.back() == ' ' || l.back() == '\t')) l.pop_back();
            if (l.empty() || l[0] == '#') continue;
            out.push_back(l.substr(0, 255));
        }
        fclose(f);
    }
    return out;
}

void UntrustedWarning(Context& c, const std::string& uid) {
    Say(c, "\007\nWARNING:  Because this public key is not certified with a trusted\n"
           "signature, it is not known with high confidence that this public key\n"
           "actually belongs to: \"%s\".\n", uid.c_str());
}

int CollectRecipients(Context& c, std::vector<PublicKey>& keys) {
    Say(c, "\n\nRecipients' public key(s) will be used to encrypt. ");
    // Without a filter, args[0] is the input file, so recipients start at the second argument.
    std::vector<std::string> names(c.o.args.begin() + (c.o.filter ? 0 : 1), c.o.args.end());
    names = ExpandRecipients(c, names);
    if (names.empty()) {
        Say(c, "\nA user ID is required to select the recipient's public key. ");
        if (c.o.batch || c.o.filter) {
            Say(c, "\n\007Encryption error\n");
            return Fail(c, kExitRsaEncr);
        }
        std::string r = AskLine(c, "\nEnter the recipient's user ID: ");
        if (!r.empty()) names.push_back(r);
    }
    std::vector<KeyBlock> ring;
    RingStatus st = LoadRingOrSay(c, c.pubringPath, ring);
    if (st != RingStatus::Ok) {
        if (st == RingStatus::Missing) Say(c, "\n\007Keyring file '%s' does not exist. \n", c.pubringPath.c_str());
        Say(c, "\007Encryption error\n");
        return Fail(c, kExitRsaEncr);
    }
    // Encrypt-to-self adds the first secret key matching myname, or the first secret key of all
    // when myname is empty. It is added as "0x" plus its 16-digit key ID, so it is found in the
    // public ring like any other name.
    if (c.o.encryptToSelf) {
        std::vector<KeyBlock> sec;
        // As with the public ring: a damaged ring stops encryption rather than
        // silently leaving the sender out.
        if (LoadRingOrSay(c, c.secringPath, sec) == RingStatus::Corrupt) {
            Say(c, "\007Encryption error\n");
            return Fail(c, kExitRsaEncr);
        }
        for (const auto& s : sec)
            if (c.o.myname.empty() || MatchesUserId(s, c.o.myname)) {
                names.push_back("0x" + s.pub.KeyIdHex16());
                break;
            }
    }
    for (const auto& name : names) {
        const KeyBlock* found = nullptr;
        for (const auto& k : ring)
            if (KeyIsUsable(k) && !k.Revoked() && MatchesUserId(k, name)) { found = &k; break; }
        if (!found) {
            Say(c, "\n\007Key matching userid '%s' not found in file '%s'.\n", name.c_str(), c.pubringPath.c_str());
            Say(c, "\n\007Cannot find the public key matching userid '%s'\n"
                   "This user will not be able to decrypt this message.\n", name.c_str());
            continue;
        }
        bool dup = false;
        // Keys are compared by key ID, so a name repeated in a list, or the sender's own key, is
        // encrypted to only once.
        for (const auto& k : keys) dup = dup || k.KeyId() == found->pub.KeyId();
        if (dup) continue;
        if (c.o.verbose > 0) ShowKey(c, *found);
        std::string uid = found->FirstUserId();
        // A user ID with validity below 3 only gets a warning. The key is still used.
        if (UidValidity(*found, uid) < 3) UntrustedWarning(c, uid);
        keys.push_back(found->pub);
    }
    // Fails only when no name found any key at all.
    if (keys.empty()) {
        Say(c, "\007Encryption error\n");
        return Fail(c, kExitRsaEncr);
    }
    return 0;
}

// The first -z phrase is used without asking. The IDEA key is the MD5 of the phrase, 16 bytes. In
// batch or filter mode with no -z phrase this returns false, and when encrypting the phrase must
// be typed twice.
bool ConventionalKey(Context& c, bool encrypting, Bytes& key) {
    if (!c.o.passphrases.empty()) {
        const std::string& p = c.o.passphrases[0];
        key = Md5(reinterpret_cast<const uint8_t*>(p.data()), p.size());
        return true;
    }
    if (c.o.batch || c.o.filter) return false;
    std::string p = AskSecret(c, "\nEnter pass phrase: ");
    if (encrypting && AskSecret(c, "\nEnter same pass phrase again: ") != p) {
        Say(c, "\n\007Error: Pass phrases were different.  Try again.\n");
        return false;
    }
    key = Md5(reinterpret_cast<const uint8_t*>(p.data()), p.size());
    return true;
}

}  // namespace

// Overwrites the file's full length with NonceBytes output in 64 KiB pieces, flushes, and removes
// the file only if every write and the flush succeeded. An empty file is removed straight away. A
// file that cannot be opened for update is left in place.
bool WipeAndDelete(const std::string& path) {
    FILE* f = fopen(path.c_str(), "r+b");
    if (!f) return false;
    uint64_t size = 0;
    bool ok = FileSize(f, size);
    Bytes buf(65536);
    for (uint64_t done = 0; ok && done < size;) {
        size_t n = size - done < buf.size() ? static_cast<size_t>(size - done) : buf.size();
        NonceBytes(buf.data(), n);
        ok = fwrite(buf.data(), 1, n, f) == n;
        done += n;
    }
    ok = fflush(f) == 0 && ok;
    fclose(f);
    return ok && RemoveFile(path);
}

int WipeCommand(Context& c) {
    // Takes exactly one argument, the file to wipe.
    if (c.o.args.size() != 1) {
        Say(c, "\nInvalid arguments.\n");
        return Fail(c, kExitBadArg);
    }
    const std::string& f = c.o.args[0];
    if (!FileExists(f)) {
        Say(c, "\n\007File '%s' does not exist.\n", f.c_str());
        return Fail(c, kExitUnknownFile);
    }
    if (!WipeAndDelete(f)) {
        Say(c, "\n\007Error: Can't wipe out file '%s' - read only, maybe?\n", f.c_str());
        return Fail(c, kExitUnknownFile);
    }
    Say(c, "\nFile %s wiped and deleted. \n", f.c_str());
    return kExitOk;
}

namespace {

// Stands in for the output when it is /dev/null or NUL: every write succeeds and goes nowhere.
class NullSink : public Sink {
public:
    bool Write(const uint8_t*, size_t) override { return true; }
};

const char* LocalEol() {
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

// The clear-signed form: a text for people to read, made and kept in memory.
int ClearSign(Context& c, FILE* in, std::string& outName) {
    Options& o = c.o;
    // The whole input is read into memory, since it is split into lines, signed and then written
    // out with dash-escaping.
    Bytes data;
    SeekFile(in, 0);
    BytesSink all(data);
    StreamError e;
    FileSource text(e, in);
    bool writeFailed;
    if (!CopyAll(text, all, writeFailed)) {
        Say(c, "\n\007Error reading the text to sign.\n");
        return Fail(c, kExitUnknownFile);
    }
    std::vector<std::string> lines = SplitLines(data);
    // The text is followed by one line break. A text that ends in a line end
    // shows it as an empty line, which readers take for the signed last line
    // end; a text without one ends right before the signature and is signed
    // without one.
    bool lastLineEnded = data.empty() || data.back() == '\n';
    std::vector<std::string> signedLines = lines;
    // For example, "hi\n" gives lines ["hi"] and signs ["hi", ""], and is written as "hi\n\n".
    // "hi" signs ["hi"] and is written as "hi\n".
    if (lastLineEnded) signedLines.push_back(std::string());
    Bytes sig;
    Md5Context md;
    md.Update(ClearSignedCanonical(signedLines));
    // Class 1 is the text-signature class, as EncryptCommand's sigClass also uses it.
    int rc = SignData(c, md, 1, sig);
    if (rc) return rc;
    std::string out = "-----BEGIN PGP SIGNED MESSAGE-----\n\n";
    for (const auto& l : lines) {
        // Dash-escapes lines that begin with '-' or "From " by putting "- " in front.
        // VerifyClearSigned receives d.textLines with this undone.
        if ((!l.empty() && l[0] == '-') || l.compare(0, 5, "From ") == 0) out += "- ";
        out += l + "\n";
    }
    if (lastLineEnded) out += "\n";
    // "noconv" stands in the Charset header when no charset is set.
    out += ArmorBlock(sig, "SIGNATURE", ArmorVersion(), o.comment, o.charset.empty() ? "noconv" : o.charset);
    std::string t = LocalText(out);
    WriteResult w = WriteOutput(c, outName, reinterpret_cast<const uint8_t*>(t.data()), t.size());
    // A refused overwrite returns kExitUnset instead of going through Fail.
    if (w == WriteResult::Exists) return kExitUnset;
    if (w == WriteResult::Failed) return Fail(c, kExitUnknownFile);
    return kExitOk;
}

// The input file from the start, as the literal carries it: canonical for text.
bool FeedInput(FILE* in, bool text, Sink& to) {
    SeekFile(in, 0);
    CanonicalSink canonical(to);
    Sink& sink = text ? static_cast<Sink&>(canonical) : to;
    Bytes buf(256 * 1024);
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), in)) > 0)
        if (!sink.Write(buf.data(), n)) return false;
    return !ferror(in);
}

// The literal body is a mode byte, a name-length byte, the name and a 4-byte time. Its length is
// therefore dataLen + name + 6: 100 bytes of data named "a.txt" give 111. The name is cut to 255
// so its length fits in one byte.
Bytes LiteralHeader(const Literal& l, uint64_t dataLen) {
    std::string name = l.name.size() > 255 ? l.name.substr(0, 255) : l.name;
    // PGP 2.6 always gives text-mode literals a 4-byte length.
    Bytes out = PacketHeader(kTagLiteral, static_cast<size_t>(dataLen + name.size() + 6), l.mode == 't' ? 2 : -1);
    out.push_back(static_cast<uint8_t>(l.mode));
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    PutU32(out, l.time);
    return out;
}

// Owns an open scratch file and its path. Drop, which the destructor also calls, closes the file,
// wipes it first when it holds plaintext, and removes it. Clearing path hands the file over so
// that it survives.
struct ScratchFile {
    FILE* f = nullptr;
    std::string path;
    bool wipe = false;  // plaintext: overwritten before it goes
    ~ScratchFile() { Drop(); }
    void Drop() {
        if (f) fclose(f);
        f = nullptr;
        if (!path.empty()) {
            if (wipe) WipeAndDelete(path);
            // WipeAndDelete already removes the file when it succeeds. This call covers the case
            // where wiping failed.
            RemoveFile(path);
        }
        path.clear();
    }
};

}  // namespace

int EncryptCommand(Context& c) {
    Options& o = c.o;
    std::string input = o.filter ? "stdin" : (o.args.empty() ? "" : o.args[0]);
    // Eyes-only messages are always text.
    bool text = o.textmode || o.eyesOnly;
    // Clear signing applies only to an armored text signature that is neither encrypted nor
    // detached, with clearsig on and not eyes-only.
    bool clearSign = o.sign && text && o.armor && !o.encrypt && !o.detach && !o.conventional && o.clearsig && !o.eyesOnly;
    std::string outName;
    if (o.haveOutput) outName = o.output;
    else if (o.filter) outName = "-";
    else outName = DropExtension(input) + (o.armor ? ".asc" : (o.sign && o.detach) ? ".sig" : ".pgp");

    // The input is read twice (the signature and the literal's length come before
    // the data), so stdin is kept in a scratch file first.
    ScratchFile spool;
    FILE* in = nullptr;
    if (o.filter) {
        spool.f = CreateTempFile(o.tmp, spool.path);
        // Spooled stdin is plaintext, so it is wiped when the spool goes.
        spool.wipe = true;
        bool ok = spool.f != nullptr;
        uint8_t buf[65536];
        size_t n;
        while (ok && (n = fread(buf, 1, sizeof buf, stdin)) > 0) ok = fwrite(buf, 1, n, spool.f) == n;
        // Flushed so that the reads through the same FILE that follow see every byte.
        if (!ok || fflush(spool.f) != 0) {
            Say(c, "\n\007Unable to create temporary file.\n");
            return Fail(c, kExitUnknownFile);
        }
        in = spool.f;
    } else {
        in = fopen(input.c_str(), "rb");
        if (!in) {
            Say(c, "\n\007File '%s' does not exist.\n", input.c_str());
            return Fail(c, kExitFileNotFound);
        }
    }
    // Closes a file opened here on every return. The spool is left to its ScratchFile, which is
    // why nullptr is given in filter mode.
    std::unique_ptr<FILE, int (*)(FILE*)> inputCloser(o.filter ? nullptr : in, fclose);
    uint64_t size = 0;
    FileSize(in, size);
    // The head, at most 8192 bytes, feeds the text, compression and PGP tests. If FileSize fails,
    // size stays 0 and the head is empty.
    Bytes head(size < 8192 ? static_cast<size_t>(size) : 8192);
    if (!head.empty()) head.resize(fread(head.data(), 1, head.size(), in));
    SeekFile(in, 0);

    // Text that turns out not to be text is sent as binary and is not clear-signed. Eyes-only is
    // refused outright.
    if (text && !LooksText(head)) {
        if (o.eyesOnly) {
            Say(c, "\n\007Error: Only text files may be sent as display-only.\n");
            return Fail(c, kExitInvalidFile);
        }
        Say(c, "\nNote: '%s' is not a pure text file.\nFile will be treated as binary data.\n", input.c_str());
        text = false;
        clearSign = false;
    }
    if (clearSign) {
        int rc = ClearSign(c, in, outName);
        if (rc) return rc;
    } else {
        bool rawPgp = false;
        // Only a named input file is tested. +force takes the input as PGP data, batch mode does
        // not, and otherwise the user is asked.
        if (!o.filter && IsPacketChain(in, size, head)) {
            if (o.force) rawPgp = true;
            else if (!o.batch) {
                std::string q = "\n\007Input file '" + input + "' looks like it may have been created by PGP. " +
                                "\nIs it safe to assume that it was created by PGP (y/N)? ";
                rawPgp = AskYesNo(c, q.c_str(), false);
            }
        }
        // PGP data goes in as it is, though a text signature keeps its class.
        int sigClass = text ? 1 : 0;
        if (rawPgp) text = false;
        Literal lit;
        // Literal time is always 0. The name "_CONSOLE" is what OutputLiteral takes as the
        // eyes-only mark.
        lit.mode = text ? 't' : 'b';
        lit.name = o.eyesOnly ? "_CONSOLE" : o.filter ? "stdin" : LowerName(BaseName(input));
        lit.time = 0;

        // First pass: the literal's length in its canonical form, and the digest.
        uint64_t dataLen = size;
        Bytes sig;
        if (text || o.sign) {
            Md5Context md;
            Md5Sink hash(md);
            // Always counts, and passes the bytes on to the hash only when signing.
            CountSink count(o.sign ? &hash : nullptr);
            if (!FeedInput(in, text, count)) {
                Say(c, "\n\007Error reading file '%s'.\n", input.c_str());
                return Fail(c, kExitUnknownFile);
            }
            dataLen = count.count;
            if (o.sign) {
                int rc = SignData(c, md, sigClass, sig);
                if (rc) return rc;
            }
        }
        // The literal's 4-byte length field must hold the data plus the name plus 6 header bytes.
        if (dataLen + lit.name.size() + 6 > 0xFFFFFFFFull) {
            Say(c, "\n\007Error: '%s' is too large for a PGP 2 message (4 GB at most).\n", input.c_str());
            return Fail(c, kExitInvalidFile);
        }
        // A detached signature is never sealed, even when encryption was asked for.
        bool sealed = !(o.sign && o.detach) && (o.encrypt || o.conventional);
        std::vector<PublicKey> keys;
        Bytes key;
        if (sealed && o.encrypt) {
            int rc = CollectRecipients(c, keys);
            if (rc) return rc;
            // Each message gets a fresh 16-byte session key, which PkePacket then seals for every
            // recipient.
            key = RandomBytes(16);
        } else if (sealed) {
            Say(c, "\nYou need a pass phrase to encrypt the file. ");
            if (!ConventionalKey(c, true, key)) {
                Say(c, "\007Encryption error\n");
                return Fail(c, kExitEncr);
            }
        }

        // Second pass, through the layers into a scratch file beside the output.
        bool discard = outName == "/dev/null" || outName == "NUL";
        bool toStdout = !discard && (o.filter || outName == "-");
        ScratchFile result, cipher;
        // The scratch file lies in the output's folder, so CommitOutput can usually rename it into
        // place.
        if (!discard && !toStdout) {
            result.f = CreateTempFile(FolderOf(outName), result.path, false);
            if (!result.f) {
                Say(c, "\n\007Unable to create output file '%s'\n", outName.c_str());
                return Fail(c, kExitUnknownFile);
            }
        }
        NullSink none;
        FileSink file(toStdout ? stdout : result.f);
        Sink& dest = discard ? static_cast<Sink&>(none) : file;
        std::unique_ptr<ArmorSink> armor;
        if (o.armor) {
            std::string headText = LocalText(ArmorHead("MESSAGE", ArmorVersion(), o.comment, ""));
            // Armor wraps the destination, so its header and its line ends use this system's
            // convention.
            armor.reset(new ArmorSink(dest, headText, "MESSAGE", LocalEol()));
        }
        Sink& out = armor ? static_cast<Sink&>(*armor) : dest;

        // Writes the signature packet, if any, then the literal header and the data, in that
        // order.
        auto payload = [&](Sink& to) {
            Bytes litHead = LiteralHeader(lit, dataLen);
            // Raw PGP input, and data whose head already looks compressed, are stored as they are.
            if (o.compress && !rawPgp && !LooksCompressed(head)) {
                // By ReadHead's rules, 0xA3 is tag 8 with an open length. 0x01 is the algorithm
                // byte that Process requires after it.
                static const uint8_t kCompressed[2] = {0xA3, 0x01};
                if (!to.Write(kCompressed, 2)) return false;
                DeflateSink z(to);
                return z.Write(sig) && z.Write(litHead) && FeedInput(in, text, z) && z.Finish();
            }
            if (!to.Write(sig)) return false;
            // Raw PGP input follows the signature unchanged, with no literal header and no
            // canonical form.
            if (rawPgp) return FeedInput(in, false, to);
            return to.Write(litHead) && FeedInput(in, text, to);
        };
        bool ok;
        if (o.sign && o.detach) {
            ok = out.Write(sig);
        } else if (sealed) {
            // The sealed packet's length comes before its data: the ciphertext
            // waits in a scratch file until it is known.
            cipher.f = CreateTempFile(o.tmp, cipher.path);
            ok = cipher.f != nullptr;
            // counted outlives the inner scope, so the ciphertext length is still known after
            // cipherFile and the CFB sink are gone.
            CountSink counted(nullptr);
            if (ok) {
                FileSink cipherFile(cipher.f);
                CountSink count(&cipherFile);
                CfbSink seal(count, key);
                ok = payload(seal) && fflush(cipher.f) == 0;
                counted.count = count.count;
            }
            // The conventional packet's 4-byte length must hold the whole ciphertext.
            if (ok && counted.count > 0xFFFFFFFFull) {
                Say(c, "\n\007Error: '%s' is too large for a PGP 2 message (4 GB at most).\n", input.c_str());
                return Fail(c, kExitInvalidFile);
            }
            Bytes packets;
            for (const auto& k : keys) {
                Bytes pke = PkePacket(k, key);
                // 0x84 is tag 1 with one length byte, so the version byte sits at index 2.
                // Otherwise there are two length bytes and it sits at index 3. It is set to 2 as
                // for signatures.
                if (!o.legalKludge) pke[pke[0] == 0x84 ? 2 : 3] = 2;
                packets.insert(packets.end(), pke.begin(), pke.end());
            }
            // The session-key packets come first, then this header with the known length, then the
            // ciphertext copied back from its scratch file.
            Bytes h = PacketHeader(kTagConventional, static_cast<size_t>(counted.count), 2);
            packets.insert(packets.end(), h.begin(), h.end());
            ok = ok && out.Write(packets);
            if (ok) {
                StreamError e;
                SeekFile(cipher.f, 0);
                FileSource sealedData(e, cipher.f);
                bool writeFailed;
                ok = CopyAll(sealedData, out, writeFailed);
            }
            cipher.Drop();
        } else {
            ok = payload(out);
        }
        // Finish writes the armor's last line and tail, and its result is part of success.
        if (armor) ok = ok && armor->Finish();
        if (toStdout) ok = fflush(stdout) == 0 && ok;
        if (result.f) {
            // Closed and checked here, because buffered output may fail only on close.
            ok = fclose(result.f) == 0 && ok;
            result.f = nullptr;
        }
        if (!ok) {
            Say(c, "\n\007Unable to create output file '%s'\n", outName.c_str());
            return Fail(c, kExitUnknownFile);
        }
        if (!result.path.empty()) {
            WriteResult w = CommitOutput(c, outName, result.path);
            // The scratch path is cleared so the ScratchFile destructor does not touch the file
            // CommitOutput has already dealt with.
            result.path.clear();
            if (w == WriteResult::Exists) return kExitUnset;
            if (w == WriteResult::Failed) return Fail(c, kExitUnknownFile);
        }
    }
    // The input is closed before it can be wiped, since WipeAndDelete opens it again and removes
    // it.
    inputCloser.reset();
    if (outName != "-" && !o.filter) {
        if (clearSign) Say(c, "\nClear signature file: %s\n", outName.c_str());
        else if (o.armor) Say(c, "\nTransport armor file: %s\n", outName.c_str());
        else if (o.encrypt || o.conventional) Say(c, "\nCiphertext file: %s\n", outName.c_str());
        else Say(c, "\nSignature file: %s\n", outName.c_str());
    }
    // The input is wiped only after the output has been written, and never in filter mode.
    if (o.wipe && !o.filter) {
        if (WipeAndDelete(input)) Say(c, "\nFile %s wiped and deleted. \n", input.c_str());
        else {
            Say(c, "\n\007Error: Can't wipe out file '%s' - read only, maybe?\n", input.c_str());
            return Fail(c, kExitUnknownFile);
        }
    }
    return kExitOk;
}

namespace {

// Shared by every Process level of one message: signatures wait here for their literal, and the
// public ring is loaded only once.
struct DecryptState {
    std::string inputName;   // as given, for messages and naming
    std::string shownName;   // the de-armored name, for key listings
    // Read at the end of DecryptFrom: in batch mode a message with no good signature gives
    // kExitInvalidFile.
    bool goodSignature = false;
    std::vector<Signature> pending;  // signatures waiting for their literal
    std::vector<KeyBlock> pub;
    bool pubLoaded = false;
    // Set after a literal is written. DecryptFrom then stops reading further armor blocks.
    bool wroteOutput = false;
};

// A damaged ring is named once; the keys before the damage still serve.
const std::vector<KeyBlock>& PubRing(Context& c, DecryptState& st) {
    if (!st.pubLoaded) {
        LoadRingUpToDamage(c, c.pubringPath, st.pub);
        st.pubLoaded = true;
    }
    return st.pub;
}

// digest: of the data as it came; canonical, when given, is tried as well (a
// binary signature made over a text file's canonical form).
void ReportSignature(Context& c, DecryptState& st, const Signature& s, const Bytes& digest, const Bytes* canonical) {
    Say(c, "\nFile has signature.  Public key is required to check signature.\n");
    const auto& ring = PubRing(c, st);
    int at = FindByKeyId(ring, s.keyId);
    if (at < 0) {
        Say(c, "\n\007Key matching expected Key ID %s not found in file '%s'.\n", s.KeyIdHex().c_str(),
            c.pubringPath.c_str());
        if (!c.o.batch && !c.o.filter) AskLine(c, "Enter public key filename: ");
        Say(c, "\nWARNING: Can't find the right public key-- can't check signature integrity.\n");
        return;
    }
    const KeyBlock& k = ring[at];
    Say(c, ".");
    SigCheck r = VerifySignature(k.pub, s, digest);
    if (r != SigCheck::Good && canonical) {
        SigCheck r2 = VerifySignature(k.pub, s, *canonical);
        if (r2 == SigCheck::Good) r = r2;
    }
    std::string uid = k.FirstUserId();
    if (r == SigCheck::Corrupt) {
        // A corrupt RSA block is reported, and then also as a bad signature.
        Say(c, "\n\007Error: RSA-decrypted block is corrupted.\n"
               "This may be caused either by corrupted data or by using the wrong RSA key.\n");
    }
    if (r == SigCheck::Good) {
        Say(c, "\nGood signature from user \"%s\".\n", uid.c_str());
        st.goodSignature = true;
    } else {
        Say(c, "\007\nWARNING: Bad signature, doesn't match file contents!\007\n");
        Say(c, "\nBad signature from user \"%s\".\n", uid.c_str());
    }
    Say(c, "Signature made %s using %u-bit key, key ID %s\n", DateTimeString(s.created).c_str(), k.pub.Bits(),
        k.pub.KeyIdHex().c_str());
    // A revoked key warns whatever the result. The untrusted warning is given only for a good
    // signature from a key that is not revoked.
    if (k.Revoked())
        Say(c, "\007\nWARNING:  This key has been revoked by its owner,\npossibly because the secret key was compromised.\n"
               "This could mean that this signature is a forgery.\n");
    else if (r == SigCheck::Good && UidValidity(k, uid) < 3)
        UntrustedWarning(c, uid);
}

// Any key, not a whole line, on a console; a line otherwise.
void WaitForKey(Context& c) {
#ifdef _WIN32
    if (c.in == stdin && _isatty(_fileno(stdin))) {
        _getch();
        return;
    }
#endif
    // Reads one character: on a line-buffered input that is the first of a line, and the rest
    // stays unread.
    if (c.in) fgetc(c.in);
}

// Text-mode plaintext is written with this system's line ends: every CR goes.
class LocalTextSink : public Sink {
public:
    explicit LocalTextSink(Sink& below) : below_(below) {}
    bool Write(const uint8_t* data, size_t len) override {
        out_.clear();
        for (size_t i = 0; i < len; i++) {
            if (data[i] == '\r') continue;
#ifdef _WIN32
            if (data[i] == '\n') out_.push_back('\r');
#endif
            out_.push_back(data[i]);
        }
        return below_.Write(out_);
    }
private:
    Sink& below_;
    Bytes out_;
};

// The plaintext was written to a scratch file that the caller wipes. Here it is rewound and copied
// to stdout, and never gets a named output.
void ShowEyesOnly(Context& c, FILE* text) {
    Say(c, "\n\nPlaintext message follows...\n------------------------------\n");
    fflush(c.msg);
    SeekFile(text, 0);
    uint8_t buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, text)) > 0) fwrite(buf, 1, n, stdout);
    fflush(stdout);
    Say(c, "\nDone...hit any key\r");
    fflush(c.msg);
    WaitForKey(c);
    // Clear what was shown, as PGP does before it returns.
    Say(c, "\n\033[0;0H\033[J\r           \r");
}

// An inflate error has its own message. A depth above 0 means the damage is inside decrypted data,
// not in the file or its armor.
int StreamFailure(Context& c, const StreamError& e) {
    if (e.kind == StreamError::Inflate) {
        Say(c, "\n\007ZIP Decompression error\n");
        return Fail(c, kExitDecompress);
    }
    Say(c, e.depth > 0 ? "\n\007Error: Decrypted plaintext is corrupted.\n"
                       : "\n\007Error: Transport armor or file is damaged: a packet is cut short.\n");
    return Fail(c, kExitUnknownFile);
}

int OutputLiteral(Context& c, DecryptState& st, const Literal& lit, Source& data) {
    if (c.o.verbose >= 2) {
        Say(c, "File type: '%c'\n", lit.mode);
        Say(c, "Original plaintext file name was: '%s'\n", lit.name.c_str());
    }
    // An eyes-only literal, or the -m option, sends the data to the console and ignores the output
    // name.
    bool console = lit.name == "_CONSOLE" || c.o.eyesOnly;
    std::string out;
    // The output name is chosen in this order: -o, "-" for a filter, the stored name with
    // preserveName, then the input name without its extension.
    if (c.o.haveOutput) out = c.o.output;
    else if (c.o.filter) out = "-";
    else if (c.o.preserveName && !lit.name.empty()) out = lit.name;
    else out = DropExtension(st.inputName);
    bool discard = !console && (out == "/dev/null" || out == "NUL");
    bool toStdout = !console && !discard && (out == "-" || c.o.filter);

    // The data goes to a scratch file beside the output (or to stdout) while the
    // signatures are hashed; it takes the output's name only when all is well.
    std::string tmp;
    FILE* f = nullptr;
    if (toStdout) {
        f = stdout;
    } else if (!discard) {
        // Eyes-only plaintext goes to the tmp folder and is wiped by drop. Other output goes
        // beside its final name.
        f = CreateTempFile(console ? c.o.tmp : FolderOf(out), tmp, console);
        if (!f) {
            Say(c, "\n\007Unable to create output file '%s'\n", out.c_str());
            return Fail(c, kExitUnknownFile);
        }
    }
    auto drop = [&]() {
        if (f && f != stdout) fclose(f);
        f = nullptr;
        if (!tmp.empty()) {
            if (console) WipeAndDelete(tmp);
            RemoveFile(tmp);
        }
    };
    std::vector<std::unique_ptr<Md5Context>> digests;
    // One digest per waiting signature, since each is finished with its own class and time.
    for (size_t i = 0; i < st.pending.size(); i++) digests.emplace_back(new Md5Context);
    NullSink none;
    FileSink file(f);
    LocalTextSink text(file);
    Sink& sink = discard ? static_cast<Sink&>(none) : (lit.mode == 't' || console) ? static_cast<Sink&>(text) : file;
    Bytes buf(256 * 1024);
    bool writeFailed = false;
    size_t n;
    while ((n = data.Read(buf.data(), buf.size())) > 0) {
        // Hashed before LocalTextSink changes line ends, because the signed data is the literal as
        // stored.
        for (auto& d : digests) d->Update(buf.data(), n);
        if (!sink.Write(buf.data(), n)) {
            writeFailed = true;
            break;
        }
        // A read shorter than the buffer is taken as the end of the data.
        if (n < buf.size()) break;
    }
    if (f && fflush(f) != 0) writeFailed = true;
    // A stream error counts even after a partial write: the scratch file is dropped and nothing
    // takes the output name.
    if (data.err.kind != StreamError::None) {
        drop();
        return StreamFailure(c, data.err);
    }
    if (writeFailed) {
        drop();
        Say(c, "\n\007Error writing file '%s'.\n", toStdout ? "stdout" : out.c_str());
        return Fail(c, kExitUnknownFile);
    }
    // Signatures first: the signed data is the literal's data as stored.
    for (size_t i = 0; i < st.pending.size(); i++) {
        const Signature& s = st.pending[i];
        ReportSignature(c, st, s, SignatureDigestFinish(*digests[i], s.sigClass, s.created), nullptr);
    }
    st.pending.clear();
    if (console) {
        bool show = true;
        // Only a message marked "_CONSOLE" asks before it is shown. The default answer is yes,
        // except in batch or filter mode.
        if (lit.name == "_CONSOLE")
            show = AskYesNo(c, "\n\nThis message is marked \"For your eyes only\".  Display now (Y/n)? ",
                            !(c.o.batch || c.o.filter));
        if (show) ShowEyesOnly(c, f);
        drop();
        return kExitOk;
    }
    if (out != "-" && c.o.verbose == 1) Say(c, "\nPlaintext filename: %s", out.c_str());
    if (!toStdout && !discard) {
        bool closed = fclose(f) == 0;
        f = nullptr;
        WriteResult w = closed ? CommitOutput(c, out, tmp) : WriteResult::Failed;
        if (!closed) {
            RemoveFile(tmp);
            Say(c, "\n\007Unable to create output file '%s'\n", out.c_str());
        }
        // A refused overwrite returns kExitUnknownFile as it is, not through Fail.
        if (w == WriteResult::Exists) return kExitUnknownFile;
        if (w == WriteResult::Failed) return Fail(c, kExitUnknownFile);
    }
    if (out != "-") Say(c, "\n");
    st.wroteOutput = true;
    return kExitOk;
}

int ListKeyFile(Context& c, DecryptState& st, const Bytes& data) {
    std::vector<KeyBlock> blocks;
    RingDamage damage;
    // With damage given, blocks holds the keys read before the damaged place, so those are listed
    // before the error.
    bool whole = ParseKeyData(data, blocks, &damage);
    if (!blocks.empty()) {
        Say(c, "\nFile contains key(s).  Contents follow...");
        fflush(c.msg);
        ViewBlocks(c, blocks, st.shownName, "", true, false, false, true, st.shownName);
    }
    if (!whole) {
        SayRingDamaged(c, st.shownName, damage);
        Say(c, "\007Keyring view error. \n");
        return Fail(c, kExitKeyringView);
    }
    if (!c.o.batch && !c.o.filter) {
        std::string ring = !blocks.empty() && blocks[0].secret ? c.secringPath : c.pubringPath;
        std::string q = "\nDo you want to add this keyfile to keyring '" + ring + "' (y/N)? ";
        // A yes only prints a hint. The keys are not added here.
        if (AskYesNo(c, q.c_str(), false)) {
            Say(c, "\nUse pgp -ka to add these keys.\n");
        }
    }
    return kExitOk;
}

int Process(Context& c, DecryptState& st, Source& src, int depth);

// Decrypts the first 10 bytes with a fresh cipher. The key is taken as right when bytes 8 and 9
// repeat bytes 6 and 7.
bool PrefixOpens(const Bytes& key, const uint8_t prefix[10]) {
    uint8_t p[10];
    memcpy(p, prefix, 10);
    IdeaCfb cipher(key);
    cipher.Decrypt(p, 10);
    return p[6] == p[8] && p[7] == p[9];
}

// The rest of a tag-9 body whose prefix the key opened.
int ProcessSealed(Context& c, DecryptState& st, const Bytes& key, const uint8_t prefix[10], Source& body, int depth) {
    uint8_t p[10];
    memcpy(p, prefix, 10);
    IdeaCfb cipher(key);
    cipher.Decrypt(p, 10);
    cipher.Sync();
    CfbSource plain(body, cipher);
    return Process(c, st, plain, depth + 1);
}

int OpenPublicKeyEncrypted(Context& c, DecryptState& st, const std::vector<Pke>& pkes, Source& body, int depth) {
    Say(c, "\nFile is encrypted.  Secret key is required to read it. ");
    std::vector<KeyBlock> sec;
    LoadRingUpToDamage(c, c.secringPath, sec);
    // Lists each recipient by the first user ID of its public key, or by the last 4 bytes of its
    // key ID when the key is not in the ring.
    auto cannotRead = [&]() {
        const auto& ring = PubRing(c, st);
        Say(c, "\nThis message can only be read by:\n");
        for (const auto& p : pkes) {
            int at = FindByKeyId(ring, p.keyId);
            if (at >= 0) Say(c, "  %s\n", ring[at].FirstUserId().c_str());
            else Say(c, "  keyID: %s\n", HexUpper(p.keyId.data() + 4, 4).c_str());
        }
        Say(c, "\n\007You do not have the secret key needed to decrypt this file.\n");
        return Fail(c, kExitRsaDecr);
    };
    // A message for several of our keys opens with whichever key the given pass
    // phrases unlock; only when none does is the first one asked for.
    const Pke* chosen = nullptr;
    int chosenAt = -1;
    RsaSecret sk;
    for (const auto& p : pkes) {
        int at = FindByKeyId(sec, p.keyId);
        // Only packets for readable keys in the secret ring are considered.
        if (at < 0 || !sec[at].readable) continue;
        // The first such key is kept as the one to ask for, unless a later key unlocks quietly
        // first.
        if (!chosen) {
            chosen = &p;
            chosenAt = at;
        }
        if (TryUnlockQuietly(c, sec[at], sk)) {
            chosen = &p;
            chosenAt = at;
            break;
        }
    }
    if (!chosen) return cannotRead();
    ShowKey(c, sec[chosenAt]);
    bool bad;
    // UnlockSecret is called on the chosen key in every case, and may ask for its pass phrase.
    if (UnlockSecret(c, sec[chosenAt], sk, bad) != 0) return cannotRead();
    Say(c, "Just a moment....");
    Bytes session;
    if (OpenPke(sk, *chosen, session) != PkeResult::Ok) {
        Say(c, "\n\007Error: RSA-decrypted block is corrupted.\n"
               "This may be caused either by corrupted data or by using the wrong RSA key.\n");
        return Fail(c, kExitRsaDecr);
    }
    uint8_t prefix[10];
    bool have = body.ReadExactly(prefix, 10);
    // A stream error while reading the prefix is reported as such. A short prefix without one
    // counts as corrupt plaintext.
    if (!have && body.err.kind != StreamError::None) return StreamFailure(c, body.err);
    if (!have || !PrefixOpens(session, prefix)) {
        Say(c, "\n\007Error: Decrypted plaintext is corrupted.\n");
        return Fail(c, kExitRsaDecr);
    }
    Say(c, "\n");
    return ProcessSealed(c, st, session, prefix, body, depth);
}

// If the prefix could not be read, no phrase is accepted and the call ends with "Bad pass phrase".
int OpenConventional(Context& c, DecryptState& st, Source& body, int depth) {
    Say(c, "\nFile is conventionally encrypted.  ");
    Say(c, "\nYou need a pass phrase to decrypt this file. ");
    uint8_t prefix[10];
    bool have = body.ReadExactly(prefix, 10);
    if (!have && body.err.kind != StreamError::None) return StreamFailure(c, body.err);
    auto keyOf = [](const std::string& z) { return Md5(reinterpret_cast<const uint8_t*>(z.data()), z.size()); };
    // Each -z phrase is tried quietly first.
    for (const auto& z : c.o.passphrases)
        if (have && PrefixOpens(keyOf(z), prefix)) {
            Say(c, "Just a moment....\n");
            return ProcessSealed(c, st, keyOf(z), prefix, body, depth);
        }
    if (!c.o.batch && !c.o.filter) {
        // At most three phrases are asked for, and fewer if c.in reaches its end.
        for (int attempt = 0; attempt < 3; attempt++) {
            if (attempt) Say(c, "\n\007Error:  Bad pass phrase.\n");
            std::string p = AskSecret(c, "\nEnter pass phrase: ");
            if (have && PrefixOpens(keyOf(p), prefix)) {
                Say(c, "Just a moment....\n");
                return ProcessSealed(c, st, keyOf(p), prefix, body, depth);
            }
            if (!c.in || feof(c.in)) break;
        }
    }
    Say(c, "\n\007Error:  Bad pass phrase.\n");
    return Fail(c, kExitDecr);
}

enum class HeadResult { Ok, End, Unsupported, Truncated };

// raw keeps the header's bytes, so a key file can be put back together whole from its first
// header.
struct Head {
    int tag = 0;
    uint8_t ctb = 0;
    bool open = false;
    uint64_t length = 0;
    Bytes raw;
};

// A packet header; a 0x1A byte or the end at a packet boundary is the end.
HeadResult ReadHead(Source& s, Head& h) {
    uint8_t ctb;
    h.raw.clear();
    if (s.Read(&ctb, 1) != 1 || ctb == 0x1A) return HeadResult::End;
    h.ctb = ctb;
    h.raw.push_back(ctb);
    if (!(ctb & 0x80) || (ctb & 0x40)) return HeadResult::Unsupported;
    h.tag = (ctb >> 2) & 15;
    int lenLen = ctb & 3;
    h.open = lenLen == 3;
    h.length = 0;
    // An open length has no length bytes. BodySource then reads until its source ends.
    if (h.open) return HeadResult::Ok;
    size_t n = lenLen == 0 ? 1 : lenLen == 1 ? 2 : 4;
    uint8_t b[4];
    if (s.Read(b, n) != n) return HeadResult::Truncated;
    h.raw.insert(h.raw.end(), b, b + n);
    for (size_t i = 0; i < n; i++) h.length = (h.length << 8) | b[i];
    return HeadResult::Ok;
}

// Session keys and signatures are read whole; none PGP writes comes near this.
bool ReadSmall(BodySource& body, Bytes& out) {
    const size_t kMax = 65536;
    if (!body.Open() && body.Left() > kMax) return false;
    out.resize(body.Open() ? kMax + 1 : static_cast<size_t>(body.Left()));
    size_t n = body.Read(out.data(), out.size());
    out.resize(n);
    return n <= kMax && body.err.kind == StreamError::None;
}

int Unsupported(Context& c) {
    Say(c, "\n\007Unsupported packet format - you need a newer version of PGP for this file.\n");
    return Fail(c, kExitUnknownFile);
}

int Nested(Context& c, uint8_t ctb) {
    Say(c, "\007\nERROR: Nested data has unexpected format. CTB=0x%02X\n", ctb);
    return Fail(c, kExitUnknownFile);
}

int CheckDetached(Context& c, DecryptState& st) {
    // A detached signature: the text lies in a file of its own.
    Say(c, "\nFile '%s' has signature, but with no text.", st.inputName.c_str());
    std::string textFile;
    // The signed text is named by the second argument, or else by the input name without its
    // extension when it has one. Otherwise the user is asked, except in batch or filter mode.
    if (c.o.args.size() >= 2) textFile = c.o.args[1];
    else if (HasExtension(st.inputName)) textFile = DropExtension(st.inputName);
    FILE* text = textFile.empty() ? nullptr : fopen(textFile.c_str(), "rb");
    if (!text) {
        if (c.o.batch || c.o.filter) {
            Say(c, "\n\007Error: the signed text was not found.\n");
            return Fail(c, kExitSignatureCheck);
        }
        textFile = AskLine(c, "\nPlease enter filename of material that signature applies to: ");
        text = textFile.empty() ? nullptr : fopen(textFile.c_str(), "rb");
        if (!text) {
            Say(c, "\n\007File '%s' does not exist.\n", textFile.c_str());
            return Fail(c, kExitSignatureCheck);
        }
    } else {
        Say(c, "\nText is assumed to be in file '%s'.\n", textFile.c_str());
    }
    for (const auto& s : st.pending) {
        // Both forms in one pass: a binary signature may have been made over the
        // canonical text.
        Md5Context raw, canon;
        Md5Sink canonHash(canon);
        CanonicalSink canonical(canonHash);
        SeekFile(text, 0);
        uint8_t buf[65536];
        size_t n;
        // The text file is read again for each waiting signature, giving a raw and a canonical
        // digest in one pass.
        while ((n = fread(buf, 1, sizeof buf, text)) > 0) {
            raw.Update(buf, n);
            canonical.Write(buf, n);
        }
        Bytes dRaw = SignatureDigestFinish(raw, s.sigClass, s.created);
        Bytes dCanon = SignatureDigestFinish(canon, s.sigClass, s.created);
        // A text signature (class 1) is checked against the canonical form only. A binary one
        // tries the raw bytes first.
        if (s.sigClass == 1) ReportSignature(c, st, s, dCanon, nullptr);
        else ReportSignature(c, st, s, dRaw, &dCanon);
    }
    fclose(text);
    st.pending.clear();
    Say(c, "\nSignature and text are separate.  No output file produced. \n");
    return kExitOk;
}

int Process(Context& c, DecryptState& st, Source& src, int depth) {
    // More than 8 nested layers of compression and encryption are refused.
    if (depth > 8) return Unsupported(c);
    std::vector<Pke> pkes;
    bool sawLiteral = false, first = true;
    while (true) {
        Head h;
        HeadResult r = ReadHead(src, h);
        if (src.err.kind != StreamError::None) return StreamFailure(c, src.err);
        if (r == HeadResult::End) break;
        if (r == HeadResult::Unsupported) {
            if (depth > 0) return Nested(c, h.ctb);
            return Unsupported(c);
        }
        if (r == HeadResult::Truncated) {
            Say(c, depth > 0 ? "\n\007Error: Decrypted plaintext is corrupted.\n"
                             : "\n\007Error: Transport armor or file is damaged: a packet is cut short.\n");
            return Fail(c, kExitUnknownFile);
        }
        BodySource body(src, h.length, h.open, depth);
        switch (h.tag) {
        // Session-key packets are collected until the sealed packet that follows them.
        case kTagPke: {
            Bytes b;
            Pke k;
            bool whole = ReadSmall(body, b);
            if (body.err.kind != StreamError::None) return StreamFailure(c, body.err);
            if (!whole || !ParsePke(b.data(), b.size(), k) || (k.version != 2 && k.version != 3)) return Unsupported(c);
            pkes.push_back(k);
            break;
        }
        case kTagConventional:
            // The sealed packet ends this level: what follows is read inside it. Without
            // session-key packets it is taken as conventionally encrypted.
            return pkes.empty() ? OpenConventional(c, st, body, depth) : OpenPublicKeyEncrypted(c, st, pkes, body, depth);
        case kTagCompressed: {
            uint8_t algorithm = 0;
            bool have = body.Read(&algorithm, 1) == 1;
            if (body.err.kind != StreamError::None) return StreamFailure(c, body.err);
            // Only algorithm 1 is inflated.
            if (!have || algorithm != 1) return Unsupported(c);
            InflateSource inner(body);
            int rc = Process(c, st, inner, depth + 1);
            if (rc) return rc;
            // Whatever the inflated stream left in the packet body is read and thrown away, so the
            // next header lines up.
            if (!body.Drain()) return StreamFailure(c, body.err);
            break;
        }
        case kTagSignature: {
            Bytes b;
            Signature s;
            bool whole = ReadSmall(body, b);
            if (body.err.kind != StreamError::None) return StreamFailure(c, body.err);
            if (!whole || !ParseSignature(b.data(), b.size(), s)) {
                Say(c, "\n\007Error: Badly-formed or corrupted signature certificate.\n");
                return Fail(c, kExitSignatureCheck);
            }
            if ((s.version != 2 && s.version != 3) || (s.sigClass != 0 && s.sigClass != 1)) return Unsupported(c);
            // Kept until a literal, or the end of the top level, gives the data it covers.
            st.pending.push_back(s);
            break;
        }
        case kTagLiteral: case kTagOldLiteral: {
            Literal lit;
            uint8_t head[2], time[4];
            bool ok = body.ReadExactly(head, 2);
            if (ok) {
                lit.mode = static_cast<char>(head[0]);
                lit.name.resize(head[1]);
                // An empty name needs no read, since &lit.name[0] of a zero-size string is not
                // read into.
                ok = (head[1] == 0 || body.ReadExactly(reinterpret_cast<uint8_t*>(&lit.name[0]), head[1])) &&
                     body.ReadExactly(time, 4);
            }
            if (body.err.kind != StreamError::None) return StreamFailure(c, body.err);
            if (!ok) {
                Say(c, "\n\007Error: Decrypted plaintext is corrupted.\n");
                return Fail(c, kExitUnknownFile);
            }
            lit.time = GetU32(time);
            sawLiteral = true;
            int rc = OutputLiteral(c, st, lit, body);
            if (rc) return rc;
            break;
        }
        case kTagPublicKey: case kTagSecretKey: {
            // A key packet counts only as the first packet of the top level. The rest of the
            // source is then read whole as a key file.
            if (depth > 0 || !first) return Nested(c, h.ctb);
            // Key files are small: the whole file, header and all.
            Bytes all = h.raw;
            BytesSink keep(all);
            bool writeFailed;
            if (!CopyAll(src, keep, writeFailed)) return StreamFailure(c, src.err);
            return ListKeyFile(c, st, all);
        }
        // Comment and trust packets are skipped.
        case kTagComment: case kTagTrust:
            if (!body.Drain()) return StreamFailure(c, body.err);
            break;
        default:
            if (depth > 0) return Nested(c, h.ctb);
            return Unsupported(c);
        }
        first = false;
    }
    // Signatures left with no literal at the top level are detached, so the text is looked for in
    // a file of its own.
    if (depth == 0 && !st.pending.empty() && !sawLiteral) return CheckDetached(c, st);
    return kExitOk;
}

int VerifyClearSigned(Context& c, DecryptState& st, const Dearmored& d) {
    // The digest covers the canonical form of the text lines, the same function ClearSign used.
    Bytes signedText = ClearSignedCanonical(d.textLines);
    Packet p;
    Signature s;
    if (ReadPacket(d.data, 0, p) != ReadResult::Ok || p.tag != kTagSignature ||
        !ParseSignature(d.data.data() + p.bodyStart, p.end - p.bodyStart, s)) {
        Say(c, "\n\007Error: Badly-formed or corrupted signature certificate.\n");
        return Fail(c, kExitSignatureCheck);
    }
    if (s.version != 2 && s.version != 3) return Unsupported(c);
    // The visible text, dash-escaping undone and trailing blanks (not tabs)
    // dropped, as they are from what was signed; the extra empty line before the
    // signature only ends the last line.
    std::string text;
    // For example, lines ["a  ", "b"] give "a\r\nb". LocalTextSink later turns these line ends
    // into local ones.
    for (size_t i = 0; i < d.textLines.size(); i++) {
        if (i) text += "\r\n";
        const std::string& l = d.textLines[i];
        size_t n = l.size();
        while (n && l[n - 1] == ' ') n--;
        text.append(l, 0, n);
    }
    if (c.o.verbose >= 2) {
        Say(c, "File type: 't'\n");
        Say(c, "Original plaintext file name was: ''\n");
    }
    ReportSignature(c, st, s, SignatureDigest(signedText, s.sigClass, s.created), nullptr);
    Literal lit;
    lit.mode = 't';
    lit.name = "";
    // Already reported: write the text without checking again.
    StreamError e;
    MemorySource data(e, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // st.pending is empty here, so OutputLiteral checks no signature a second time.
    return OutputLiteral(c, st, lit, data);
}

// Binary packets straight from the source; armor blocks one by one through a
// scratch file that holds the de-armored data.
int DecryptFrom(Context& c, const std::string& name, Source& src, int firstByte) {
    DecryptState st;
    st.inputName = name;
    st.shownName = name;
    // A first byte with bit 7 set is taken as binary packets. Anything else, including empty input
    // given as -1, is scanned for armor.
    if (firstByte >= 0 && (firstByte & 0x80)) {
        int rc = Process(c, st, src, 0);
        if (rc) return rc;
    } else {
        SourceLines lines(src);
        std::string line;
        int block = 0;
        while (true) {
            bool begin = false;
            while (!begin && lines.Next(line)) begin = line.compare(0, 15, "-----BEGIN PGP ") == 0;
            if (!begin) break;
            // Puts the BEGIN line back so DearmorLines sees the whole block.
            lines.Unread();
            if (block) Say(c, "\nLooking for next packet in '%s'...\n", name.c_str());
            std::string tmp;
            FILE* f = CreateTempFile(c.o.tmp, tmp);
            if (!f) {
                Say(c, "\n\007Unable to create temporary file.\n");
                return Fail(c, kExitUnknownFile);
            }
            FileSink sink(f);
            Dearmored d = DearmorLines(lines, sink);
            Say(c, "%s", d.messages.c_str());
            int rc = kExitOk;
            if (!d.ok || fflush(f) != 0) {
                Say(c, "\n\007Error: Transport armor stripping failed for file %s\n", name.c_str());
                rc = Fail(c, kExitInvalidFile);
            } else {
                char ext[8];
                // Key listings name block 0 of "msg.asc" as the input name without its extension
                // plus ".$00". The number wraps at 100.
                snprintf(ext, sizeof ext, ".$%02d", block % 100);
                st.shownName = DropExtension(name) + ext;
                if (d.clearSigned) {
                    rc = VerifyClearSigned(c, st, d);
                } else {
                    SeekFile(f, 0);
                    StreamError e;
                    FileSource packets(e, f);
                    rc = Process(c, st, packets, 0);
                }
            }
            fclose(f);
            RemoveFile(tmp);
            if (rc) return rc;
            block++;
            // Further blocks go to the same output name only with +force; stop after
            // the first block unless there is nothing written yet.
            if (st.wroteOutput) break;
        }
        if (block == 0) {
            Say(c, "\007\nError: '%s' is not a ciphertext, signature, or key file.\n", name.c_str());
            return Fail(c, kExitUnknownFile);
        }
    }
    // In batch mode any message without a good signature, including one that was only decrypted,
    // gives kExitInvalidFile.
    if (c.o.batch && !st.goodSignature) return kExitInvalidFile;
    return kExitOk;
}

}  // namespace

int DecryptCommand(Context& c) {
    // Without a filter, args[0] must exist.
    std::string name = c.o.filter ? "stdin" : c.o.args[0];
    StreamError e;
    if (c.o.filter) {
        FileSource in(e, stdin);
        return DecryptFrom(c, name, in, in.Peek());
    }
    // A missing name with no extension tries ".asc", ".pgp" and ".sig", in that order.
    if (!FileExists(name) && !HasExtension(name)) {
        for (const char* ext : {".asc", ".pgp", ".sig"})
            if (FileExists(name + ext)) {
                name += ext;
                break;
            }
    }
    FILE* f = fopen(name.c_str(), "rb");
    if (!f) {
        Say(c, "\n\007File '%s' does not exist.\n", name.c_str());
        return Fail(c, kExitFileNotFound);
    }
    FileSource in(e, f);
    int rc = DecryptFrom(c, name, in, in.Peek());
    fclose(f);
    return rc;
}

// Decrypts a message held in memory. Empty data goes down the armor path and ends with the "not a
// ciphertext" error.
int DecryptData(Context& c, const std::string& name, const Bytes& data) {
    StreamError e;
    MemorySource in(e, data.data(), data.size());
    return DecryptFrom(c, name, in, data.empty() ? -1 : data[0]);
}

}  // namespace pgp
