/*
 * Implements the key-ring commands that KeyCommand selects by c.o.keyCommand: list or check, add,
 * extract, remove, sign and generate. Each command loads a ring into a vector of KeyBlock, changes
 * the blocks in memory and writes the whole ring back with SaveRing, so nothing reaches disk
 * before every change is made. Within a block the key packet comes first and each user ID is
 * followed by its signatures; in public rings a packet may be followed by a trust packet whose
 * first byte TrustAfter reads. KeyIndex maps 8-byte key IDs to blocks for finding signers; its
 * pointers stay valid only while the indexed vector is not resized.
 */
#include <cctype>
#include <cstring>
#include <ctime>
#include <map>

#include "app.h"
#include "armor.h"

namespace pgp {

namespace {

using KeyIndex = std::map<Bytes, const KeyBlock*>;

// emplace keeps the first block seen for a key ID, so blocks indexed earlier win over later copies
// of the same key.
void IndexRing(const std::vector<KeyBlock>& ring, KeyIndex& idx) {
    for (const auto& k : ring) idx.emplace(k.pub.KeyId(), &k);
}

// Ring names from the command line get the .pgp extension by way of DefaultExtension.
std::string RingArg(const std::string& a) { return DefaultExtension(a, ".pgp"); }

enum class CheckMark { Good, Bad, Unknown, Malformed };

// The tests run in this order, and the order decides the mark: a key ID that is not 8 bytes is
// Malformed; an ID not in idx is Unknown with signer left null; a found signer is reported even
// when the version is not 2 or 3 (Malformed) or its key is unreadable (Unknown). Only then is the
// digest over key, user ID, class and time verified, and any result other than Good or Bad counts
// as Malformed.
CheckMark CheckKeySig(const KeyBlock& key, const std::string& uid, const Signature& s, const KeyIndex& idx,
                      const KeyBlock** signer) {
    *signer = nullptr;
    if (s.keyId.size() != 8) return CheckMark::Malformed;
    auto it = idx.find(s.keyId);
    if (it == idx.end()) return CheckMark::Unknown;
    *signer = it->second;
    if (s.version != 2 && s.version != 3) return CheckMark::Malformed;
    if (!(*signer)->readable) return CheckMark::Unknown;
    Bytes digest = SignatureDigestKey(key.pub, uid, s.sigClass, s.created);
    switch (VerifySignature((*signer)->pub, s, digest)) {
    case SigCheck::Good: return CheckMark::Good;
    case SigCheck::Bad: return CheckMark::Bad;
    default: return CheckMark::Malformed;
    }
}

// Only the low three bits count; 3 and 4 have no word and read, like 0, as undefined. Example:
// 0x87 gives 7, ultimate.
const char* TrustWord(int t) {
    switch (t & 7) {
    case 0: return "undefined";
    case 1: return "unknown";
    case 2: return "untrusted";
    case 5: return "marginal";
    case 6: return "complete";
    case 7: return "ultimate";
    default: return "undefined";
    }
}

// The low two bits give validity: 0x03 reads complete, 0 undefined.
const char* ValidityWord(int v) {
    switch (v & 3) {
    case 1: return "untrusted";
    case 2: return "marginal";
    case 3: return "complete";
    default: return "undefined";
    }
}

// Returns the first body byte of a trust packet directly after packet i, or -1 when the next
// packet is missing, is not a trust packet, or is empty. With packets key, trust, userid,
// trust(0x03), TrustAfter(k, 2) is 3.
int TrustAfter(const KeyBlock& k, size_t i) {
    if (i + 1 < k.packets.size() && k.packets[i + 1].tag == kTagTrust && k.packets[i + 1].BodyLength())
        return k.packets[i + 1].Body()[0];
    return -1;
}

// The string is built from body and length, so a user ID needs no terminator.
std::string Uid(const RingPacket& p) { return std::string(reinterpret_cast<const char*>(p.Body()), p.BodyLength()); }

}  // namespace

// Returns the number of matching keys or -1; a missing ring prints no listing at all.
int ViewKeyring(Context& c, const std::string& ringPath, const std::string& pattern, bool sigs,
                bool fingerprints, bool check, bool keyFileView, const std::string& shownName) {
    std::vector<KeyBlock> ring;
    RingDamage damage;
    RingStatus st = LoadRing(ringPath, ring, &damage);
    if (st == RingStatus::Missing) {
        Say(c, "\n\007Keyring file '%s' does not exist. \n", ringPath.c_str());
        return -1;
    }
    int count = ViewBlocks(c, ring, ringPath, pattern, sigs, fingerprints, check, keyFileView, shownName);
    if (st == RingStatus::Corrupt) {
        // The keys before the damage are listed; the listing still fails.
        SayRingDamaged(c, ringPath, damage);
        return -1;
    }
    return count;
}

int ViewBlocks(Context& c, const std::vector<KeyBlock>& ring, const std::string& ringPath,
               const std::string& pattern, bool sigs, bool fingerprints, bool check, bool keyFileView,
               const std::string& shownName) {
    // The other rings only lend names and flags: a damaged one is named and its
    // keys before the damage still lend them.
    std::vector<KeyBlock> pubNames;
    // Keys of the listed ring are indexed first, so they win over a copy of the same key lent by
    // the public ring.
    KeyIndex idx;
    IndexRing(ring, idx);
    if ((sigs || check) && ringPath != c.pubringPath) {
        LoadRingUpToDamage(c, c.pubringPath, pubNames);
        for (const auto& k : pubNames) idx.emplace(k.pub.KeyId(), &k);
    }
    // The trust table is printed only when checking every key outside a key-file view, and only
    // then is the secret ring needed, to flag keys that have a secret half.
    bool trustTable = check && IsAllPattern(pattern) && !keyFileView;
    std::vector<KeyBlock> secLoaded;
    bool secListed = ringPath == c.secringPath;
    if (trustTable && !secListed) LoadRingUpToDamage(c, c.secringPath, secLoaded);
    // When the secret ring is the one being listed it is reused instead of being loaded a second
    // time.
    const std::vector<KeyBlock>& sec = secListed ? ring : secLoaded;

    // The whole listing is gathered in one string and written at the end with a single fwrite.
    std::string out;
    out.reserve(ring.size() * 80 + 256);
    out += "\nKey ring: '" + (shownName.empty() ? ringPath : shownName) + "'";
    if (!IsAllPattern(pattern)) out += ", looking for user ID \"" + pattern + "\".";
    out += "\nType Bits/KeyID    Date       User ID\n";
    int count = 0;
    const std::string blanks30(30, ' ');
    for (const auto& k : ring) {
        if (!MatchesUserId(k, pattern)) continue;
        count++;
        out += KeyLine(k, false);
        out += '\n';
        bool first = true;
        bool revoked = k.Revoked();
        for (size_t i = 1; i < k.packets.size(); i++) {
            const RingPacket& p = k.packets[i];
            if (p.tag == kTagUserId) {
                // The first user ID gets its own indented line here only on a revoked key, later
                // ones always do; the fingerprint follows the first user ID when asked for.
                if (!first || revoked) out += blanks30 + Uid(p) + "\n";
                if (first && fingerprints) out += "            " + FingerprintText(k.pub) + "\n";
                first = false;
                continue;
            }
            // Signatures are listed only with sigs or check; trust and other packets are passed
            // over.
            if (p.tag != kTagSignature || (!sigs && !check)) continue;
            Signature s;
            // A signature whose key ID is not 8 bytes counts as unparsed: it shows the ID 00000000
            // and, when checking, is Malformed.
            bool parsed = ParseSignature(p.Body(), p.BodyLength(), s) && s.keyId.size() == 8;
            if (parsed && s.sigClass == 0x20) continue;  // revocations show as the KEY REVOKED line
            std::string uid;
            // The signed user ID is the nearest user ID before the signature; the scan stops above
            // the key packet, so a signature ahead of every user ID gets an empty uid.
            for (size_t j = i; j > 0; j--)
                if (k.packets[j].tag == kTagUserId) { uid = Uid(k.packets[j]); break; }
            const KeyBlock* signer = nullptr;
            auto it = parsed ? idx.find(s.keyId) : idx.end();
            if (it != idx.end()) signer = it->second;
            std::string name = signer ? signer->FirstUserId() : "(Unknown signator, can't be checked)";
            std::string id = parsed ? s.KeyIdHex() : "00000000";
            if (check) {
                CheckMark m = parsed ? CheckKeySig(k, uid, s, idx, &signer) : CheckMark::Malformed;
                // Marks: ! good, * bad, ? unknown or unreadable signer, % malformed.
                char mark = m == CheckMark::Good ? '!' : m == CheckMark::Bad ? '*' : m == CheckMark::Unknown ? '?' : '%';
                if (m == CheckMark::Bad) name = "\007**** BAD SIGNATURE! ****";
                else if (m == CheckMark::Malformed) name = "(Malformed signature)";
                out += std::string("sig") + mark + "      " + id + " " + DateString(parsed ? s.created : 0) + "  " + name + "\n";
            } else {
                // Without checking, bit 0x40 of the trailing trust byte means the signature was
                // checked earlier and gets a blank mark; anything else gets ?.
                int t = TrustAfter(k, i);
                char mark = (t >= 0 && (t & 0x40)) ? ' ' : '?';
                out += std::string("sig") + mark + "      " + id + "             " + name + "\n";
            }
        }
    }
    out += count == 1 ? "1 matching key found.\n" : std::to_string(count) + " matching keys found.\n";

    if (trustTable) {
        KeyIndex secIdx;
        IndexRing(sec, secIdx);
        out += "\n  KeyID    Trust     Validity  User ID\n";
        char buf[512];
        for (const auto& k : ring) {
            int kt = k.KeyTrust();
            // Revocation wins: # for a revoked key, else * when the key is in the secret ring or
            // its key trust has bit 0x80, else a blank.
            char flag = k.Revoked() ? '#' : (secIdx.count(k.pub.KeyId()) || (kt >= 0 && (kt & 0x80))) ? '*' : ' ';
            bool first = true;
            for (size_t i = 1; i < k.packets.size(); i++) {
                const RingPacket& p = k.packets[i];
                if (p.tag == kTagUserId) {
                    // A user ID's validity is the trust byte after it; the key's trust word
                    // appears only on the first user ID row, later rows are indented 21 spaces.
                    int v = TrustAfter(k, i);
                    if (first)
                        snprintf(buf, sizeof buf, "%c %s %-9s %-9s %s\n", flag, k.pub.KeyIdHex().c_str(),
                                 TrustWord(kt < 0 ? 0 : kt), ValidityWord(v < 0 ? 0 : v), Uid(p).c_str());
                    else
                        snprintf(buf, sizeof buf, "%21s%-9s  %s\n", "", ValidityWord(v < 0 ? 0 : v), Uid(p).c_str());
                    out += buf;
                    first = false;
                } else if (p.tag == kTagSignature) {
                    Signature s;
                    // Revocations and signatures that do not parse to an 8-byte key ID are left
                    // out of the table.
                    if (!ParseSignature(p.Body(), p.BodyLength(), s) || s.keyId.size() != 8 || s.sigClass == 0x20) continue;
                    int t = TrustAfter(k, i);
                    auto it = idx.find(s.keyId);
                    std::string who = it != idx.end() ? it->second->FirstUserId() : "(KeyID: " + s.KeyIdHex() + ")";
                    // The trust word shown is the signer's own key trust, undefined when the
                    // signer is not indexed; c marks a signature whose trust byte has bit 0x80.
                    int signerTrust = it != idx.end() ? it->second->KeyTrust() : 0;
                    snprintf(buf, sizeof buf, "%c %8s %-9s %9s  %s\n", (t >= 0 && (t & 0x80)) ? 'c' : ' ', "",
                             TrustWord(signerTrust < 0 ? 0 : signerTrust), "", who.c_str());
                    out += buf;
                }
            }
        }
    }
    fwrite(out.data(), 1, out.size(), stdout);
    fflush(stdout);
    return count;
}

namespace {

// One argument ending in .pgp, in any case, names the ring and anything else is a pattern:
// Keys.PGP names a ring, while .pgp alone, only four characters, is a pattern. With two arguments
// the first is the pattern and the second the ring.
int KeyView(Context& c) {
    const auto& a = c.o.args;
    std::string pattern, ring = c.pubringPath;
    if (a.size() == 1) {
        std::string low = a[0];
        for (auto& ch : low) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        if (low.size() > 4 && low.compare(low.size() - 4, 4, ".pgp") == 0) ring = a[0];
        else pattern = a[0];
    } else if (a.size() >= 2) {
        pattern = a[0];
        ring = RingArg(a[1]);
    }
    // Letter c turns on signature checking and, for an all-keys check, the trust table; keyDoubleV
    // lists signatures without checking them.
    bool check = c.o.keyCommand == 'c';
    int n = ViewKeyring(c, ring, pattern, c.o.keyDoubleV, c.o.fingerprints, check, false, "");
    if (n < 0) {
        Say(c, check ? "\007Keyring check error. \n" : "\007Keyring view error. \n");
        return Fail(c, check ? kExitKeyringCheck : kExitKeyringView);
    }
    // A specific pattern also reports how many keys matched: none gives kExitNoSuchKey, more than
    // one gives 1; listing every key returns kExitOk even on an empty ring.
    if (!IsAllPattern(pattern)) {
        if (n == 0) return kExitNoSuchKey;
        if (n > 1) return 1;
    }
    return kExitOk;
}

struct AddCounts {
    int keys = 0, sigs = 0, uids = 0, revocations = 0;
};

// New keys are copied without trust and comment packets and, in a public ring, get fresh zero
// trust packets; known keys gain only the user IDs and signatures they lack. Afterwards every
// unchecked signature of a public ring is verified and marked, validity is recomputed, and the
// ring is saved once.
int KeyAdd(Context& c) {
    const auto& a = c.o.args;
    Bytes data;
    std::string keyfile;
    if (c.o.filter) {
        uint8_t buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) data.insert(data.end(), buf, buf + n);
        keyfile = "stdin";
    } else {
        if (a.empty()) {
            Say(c, "\nInvalid arguments.\n");
            return Fail(c, kExitBadArg);
        }
        keyfile = a[0];
        // The name is tried as given, then with .asc, then with .pgp; keyfile keeps the name that
        // was read, for later messages.
        if (!ReadFileBytes(keyfile, data) && !ReadFileBytes(keyfile = DefaultExtension(a[0], ".asc"), data) &&
            !ReadFileBytes(keyfile = DefaultExtension(a[0], ".pgp"), data)) {
            Say(c, "\n\007Key file '%s' does not exist.\n", a[0].c_str());
            return Fail(c, kExitNoKeyFile);
        }
    }
    std::string text(data.begin(), data.end());
    std::vector<KeyBlock> incoming;
    bool parsed = false;
    // Armor is looked for only when the first byte lacks the high bit, which every binary PGP
    // packet tag byte has set.
    if (!data.empty() && !(data[0] & 0x80) && FindArmorBegin(text) != std::string::npos) {
        // Every armored key block in the file counts, as in a mail with several keys.
        size_t at = 0;
        parsed = true;
        while ((at = FindArmorBegin(text, at)) != std::string::npos) {
            Dearmored d = Dearmor(text, at);
            Say(c, "%s", d.messages.c_str());
            if (!d.ok) {
                Say(c, "\n\007Error: Transport armor stripping failed for file %s\n", keyfile.c_str());
                Say(c, "\007Keyring add error. \n");
                return Fail(c, kExitKeyringAdd);
            }
            std::vector<KeyBlock> part;
            if (!ParseKeyData(d.data, part)) { parsed = false; break; }
            incoming.insert(incoming.end(), part.begin(), part.end());
            // The search resumes at the end of the block just read, or one past its start when
            // Dearmor reports no progress, so the loop cannot stall.
            at = d.end > at ? d.end : at + 1;
        }
    } else {
        parsed = ParseKeyData(data, incoming);
    }
    // A single block that fails to parse rejects the whole input, even when earlier blocks were
    // fine.
    if (!parsed || incoming.empty()) {
        Say(c, "\nNo keys found in '%s'.\n", keyfile.c_str());
        Say(c, "\007Keyring add error. \n");
        return Fail(c, kExitKeyringAdd);
    }
    bool secret = incoming[0].secret;
    // Without filter the second argument names the ring; with filter the first does, since the key
    // data comes from stdin; otherwise the first incoming key picks the secret or public ring.
    std::string ring = a.size() >= 2 && !c.o.filter ? RingArg(a[1]) : (c.o.filter && a.size() >= 1 ? RingArg(a[0]) : (secret ? c.secringPath : c.pubringPath));
    std::vector<KeyBlock> existing;
    RingStatus st = LoadRingOrSay(c, ring, existing);
    if (st == RingStatus::Corrupt) {
        Say(c, "\007Keyring add error. \n");
        return Fail(c, kExitKeyringAdd);
    }
    // An existing ring's kind wins over the incoming one; an empty or missing ring takes the kind
    // of the first incoming key, and keys of the other kind are skipped.
    bool ringIsSecret = !existing.empty() ? existing[0].secret : secret;

    std::map<Bytes, size_t> where;
    // where maps key ID to position; new keys are given positions from existing.size() on, so a
    // key repeated in the same input is recognised and skipped.
    for (size_t i = 0; i < existing.size(); i++) where.emplace(existing[i].pub.KeyId(), i);
    // Signatures are checked against this ring and the incoming keys together.
    std::vector<KeyBlock> pubForSigs;
    if (ringIsSecret) LoadRingUpToDamage(c, c.pubringPath, pubForSigs);
    AddCounts counts;
    std::vector<KeyBlock> added;
    Say(c, "\nLooking for new keys...\n");
    for (const auto& in : incoming) {
        if (in.secret != ringIsSecret) continue;
        auto it = where.find(in.pub.KeyId());
        if (it == where.end()) {
            KeyBlock nb;
            nb.pub = in.pub;
            nb.secret = in.secret;
            nb.readable = in.readable;
            // The key packet is kept, trust and comment packets are dropped, and a secret ring
            // also drops signatures. In a public ring a zero trust packet follows every kept
            // packet, so the check pass finds one after each signature.
            nb.packets.push_back(in.packets[0]);
            if (!ringIsSecret) nb.packets.push_back(TrustPacket(0));
            for (size_t i = 1; i < in.packets.size(); i++) {
                const RingPacket& p = in.packets[i];
                if (p.tag == kTagTrust || p.tag == kTagComment) continue;
                if (ringIsSecret && p.tag == kTagSignature) continue;
                nb.packets.push_back(p);
                if (!ringIsSecret) nb.packets.push_back(TrustPacket(0));
                if (p.tag == kTagSignature) {
                    Signature s;
                    if (ParseSignature(p.Body(), p.BodyLength(), s) && s.sigClass == 0x20) counts.revocations++;
                }
            }
            Say(c, "%s\n", KeyLine(nb, true).c_str());
            if (c.o.batch) Say(c, "Updated keyID: 0x%s\n", nb.pub.KeyIdHex().c_str());
            where.emplace(in.pub.KeyId(), existing.size() + added.size());
            added.push_back(std::move(nb));
            counts.keys++;
            continue;
        }
        if (it->second >= existing.size()) continue;  // the same key twice in one file
        KeyBlock& have = existing[it->second];
        std::vector<std::string> haveIds = have.UserIds();
        // Walk the incoming user IDs; merge new ones and new signatures on known ones.
        std::string curUid;
        // curUid names the user ID the following signatures belong to; it is emptied after a new
        // user ID because that ID's signatures were already copied, and signatures ahead of any
        // user ID are ignored.
        for (size_t i = 1; i < in.packets.size(); i++) {
            const RingPacket& p = in.packets[i];
            if (p.tag == kTagUserId) {
                curUid = Uid(p);
                bool known = false;
                for (const auto& h : haveIds) known = known || h == curUid;
                if (known) continue;
                have.packets.push_back(p);
                if (!ringIsSecret) have.packets.push_back(TrustPacket(0));
                haveIds.push_back(curUid);
                Say(c, "New userid: \"%s\".\n", curUid.c_str());
                counts.uids++;
                // Its signatures come along below, as they follow in the file.
                for (size_t j = i + 1; j < in.packets.size() && in.packets[j].tag != kTagUserId; j++) {
                    if (in.packets[j].tag != kTagSignature || ringIsSecret) continue;
                    have.packets.push_back(in.packets[j]);
                    have.packets.push_back(TrustPacket(0));
                    counts.sigs++;
                }
                curUid = std::string();
                continue;
            }
            if (p.tag != kTagSignature || ringIsSecret || curUid.empty()) continue;
            // Is this signature already on that user ID?
            size_t uidAt = 0, endAt = have.packets.size();
            for (size_t j = 1; j < have.packets.size(); j++)
                if (have.packets[j].tag == kTagUserId && Uid(have.packets[j]) == curUid) {
                    uidAt = j;
                    for (endAt = j + 1; endAt < have.packets.size() && have.packets[endAt].tag != kTagUserId; endAt++) {}
                    break;
                }
            if (!uidAt) continue;
            bool dup = false;
            // Duplicates are found by comparing whole raw packets within that run.
            for (size_t j = uidAt + 1; j < endAt; j++) dup = dup || have.packets[j].raw == p.raw;
            if (dup) continue;
            // The signature and a zero trust packet go at the end of the run, keeping signatures
            // after their user ID.
            have.packets.insert(have.packets.begin() + endAt, {p, TrustPacket(0)});
            Signature s;
            std::string signerName;
            if (ParseSignature(p.Body(), p.BodyLength(), s)) {
                // The signer's name is looked up only among the ring's existing keys; without a
                // name the message shows the key ID.
                int si = FindByKeyId(existing, s.keyId);
                if (si >= 0) signerName = existing[si].FirstUserId();
            }
            if (signerName.empty()) Say(c, "New signature from keyID %s on userid \"%s\"\n", s.KeyIdHex().c_str(), curUid.c_str());
            else Say(c, "New signature from %s\non userid \"%s\"\n", signerName.c_str(), curUid.c_str());
            counts.sigs++;
        }
    }
    // Nothing new leaves the ring file untouched and still returns kExitOk.
    if (counts.keys == 0 && counts.sigs == 0 && counts.uids == 0) {
        Say(c, "No new keys or signatures in keyfile.\n");
        return kExitOk;
    }
    std::vector<KeyBlock> result = added;  // new keys go in front
    result.insert(result.end(), existing.begin(), existing.end());
    if (!ringIsSecret) {
        Say(c, "\nChecking signatures...\n");
        // Signers are indexed in a copy taken before marking, so idx pointers stay fixed while
        // trust packets in result are rewritten.
        std::vector<KeyBlock> all = result;
        KeyIndex idx;
        IndexRing(all, idx);
        for (auto& k : result) {
            bool shown = false;
            std::string uid;
            for (size_t i = 1; i < k.packets.size(); i++) {
                if (k.packets[i].tag == kTagUserId) uid = Uid(k.packets[i]);
                if (k.packets[i].tag != kTagSignature) continue;
                int t = TrustAfter(k, i);
                // Only a signature followed by a trust packet without bit 0x40 is checked, and
                // revocations and unparsable ones are passed over; the key line is printed once,
                // before its first checked signature.
                if (t < 0 || (t & 0x40)) continue;  // checked before
                Signature s;
                if (!ParseSignature(k.packets[i].Body(), k.packets[i].BodyLength(), s) || s.sigClass == 0x20) continue;
                const KeyBlock* signer = nullptr;
                CheckMark m = CheckKeySig(k, uid, s, idx, &signer);
                if (!shown) {
                    Say(c, "%s\n", KeyLine(k, false).c_str());
                    shown = true;
                }
                char mark = m == CheckMark::Good ? '!' : m == CheckMark::Bad ? '*' : m == CheckMark::Unknown ? '?' : '%';
                std::string name = signer ? signer->FirstUserId() : "(Unknown signator, can't be checked)";
                if (m == CheckMark::Bad) name = "\007**** BAD SIGNATURE! ****";
                Say(c, "sig%c      %s %s  %s\n", mark, s.KeyIdHex().c_str(), DateString(s.created).c_str(), name.c_str());
                if (m == CheckMark::Good) {
                    int signerTrust = signer && signer->KeyTrust() >= 0 ? signer->KeyTrust() & 7 : 0;
                    // The trust byte becomes 0x40 plus the signer's key trust in the low three
                    // bits: a signer with trust 0x86 gives 0x46, an untrusted or unknown one 0x40.
                    // Bad and unknown signatures keep 0 and are checked again on the next add.
                    k.packets[i + 1] = TrustPacket(static_cast<uint8_t>(0x40 | signerTrust));
                }
            }
        }
        // Validity is recomputed over the merged ring before saving; a secret ring skips both
        // checking and validity.
        UpdateValidity(result);
    }
    if (!SaveRing(ring, result)) {
        Say(c, "\n\007Can't open key ring file '%s'\n", ring.c_str());
        Say(c, "\007Keyring add error. \n");
        return Fail(c, kExitKeyringAdd);
    }
    Say(c, "\nKeyfile contains:\n");
    if (counts.keys) Say(c, "%4d new key(s)\n", counts.keys);
    if (counts.sigs) Say(c, "%4d new signatures(s)\n", counts.sigs);
    if (counts.uids) Say(c, "%4d new user ID(s)\n", counts.uids);
    if (counts.revocations) Say(c, "%4d new revocation(s)\n", counts.revocations);
    return kExitOk;
}


// An all-keys pattern takes every block, any other pattern only the first match. The chosen blocks
// are serialized once, then written armored, with a listing in front for a single key, or as
// binary, to stdout in filter mode or to a file.
int KeyExtract(Context& c) {
    const auto& a = c.o.args;
    std::string pattern = a.size() >= 1 ? a[0] : "";
    std::string ring = a.size() >= 3 ? RingArg(a[2]) : c.pubringPath;
    std::vector<KeyBlock> blocks;
    RingStatus st = LoadRingOrSay(c, ring, blocks);
    if (st == RingStatus::Missing) {
        Say(c, "\n\007Keyring file '%s' does not exist. \n", ring.c_str());
        Say(c, "\007Keyring extract error. \n");
        return Fail(c, kExitKeyringExtract);
    }
    if (st == RingStatus::Corrupt) {
        Say(c, "\007Keyring extract error. \n");
        return Fail(c, kExitKeyringExtract);
    }
    if (IsAllPattern(pattern)) Say(c, "\nExtracting from key ring: '%s'.\n", ring.c_str());
    else Say(c, "\nExtracting from key ring: '%s', userid \"%s\".\n", ring.c_str(), pattern.c_str());
    std::vector<KeyBlock> chosen;
    for (const auto& k : blocks) {
        if (!MatchesUserId(k, pattern)) continue;
        chosen.push_back(k);
        if (!IsAllPattern(pattern)) break;
    }
    // No match is reported but still returns kExitOk.
    if (chosen.empty()) {
        Say(c, "\n\007Key not found in key ring '%s'.\n", ring.c_str());
        return kExitOk;
    }
    if (chosen.size() == 1) ShowKey(c, chosen[0]);
    Bytes data = SerializeBlocks(chosen, false);
    std::string label = chosen[0].secret ? "SECRET KEY BLOCK" : "PUBLIC KEY BLOCK";
    std::string keyfile;
    if (!c.o.filter) {
        if (a.size() >= 2) keyfile = a[1];
        else if (c.o.batch) {
            Say(c, "\nExtract the above key into which file? ");
            Say(c, "\n\007Keyring extract error. \n");
            return Fail(c, kExitKeyringExtract);
        } else {
            keyfile = AskLine(c, "\nExtract the above key into which file? ");
            if (keyfile.empty()) {
                Say(c, "\007Keyring extract error. \n");
                return Fail(c, kExitKeyringExtract);
            }
        }
        // With armor any extension is replaced, so key.pgp becomes key.asc; without armor .pgp is
        // added by DefaultExtension.
        keyfile = c.o.armor ? DropExtension(keyfile) + ".asc" : DefaultExtension(keyfile, ".pgp");
        // force overwrites without asking; batch mode refuses; otherwise the user is asked, with
        // no as the default.
        if (FileExists(keyfile) && !c.o.force) {
            bool overwrite = false;
            if (c.o.batch) Say(c, "\n\007Output file '%s' already exists.\n", keyfile.c_str());
            else {
                std::string q = "\n\007Output file '" + keyfile + "' already exists.  Overwrite (y/N)? ";
                overwrite = AskYesNo(c, q.c_str(), false);
            }
            if (!overwrite) {
                Say(c, "\007Keyring extract error. \n");
                return Fail(c, kExitKeyringExtract);
            }
        }
    }
    std::string outText;
    Bytes outBytes;
    if (c.o.armor) {
        if (chosen.size() == 1 && !c.o.filter) {
            // The listing before a single key tells a reader whose key it is.
            outText = "Type Bits/KeyID    Date       User ID\n" + KeyLine(chosen[0], false) + "\n";
            std::vector<std::string> ids = chosen[0].UserIds();
            // User IDs after the first follow, each indented 30 spaces as in the listing.
            for (size_t i = 1; i < ids.size(); i++) outText += std::string(30, ' ') + ids[i] + "\n";
            outText += "\n";
        }
        outText += ArmorBlock(data, label, ArmorVersion(), c.o.comment);
#ifdef _WIN32
        // On Windows every newline of the armored text becomes CR LF; binary output is left alone.
        std::string dos;
        for (char ch : outText) {
            if (ch == '\n') dos += '\r';
            dos += ch;
        }
        outText.swap(dos);
#endif
        outBytes.assign(outText.begin(), outText.end());
    } else {
        outBytes = data;
    }
    if (c.o.filter) {
        fwrite(outBytes.data(), 1, outBytes.size(), stdout);
        fflush(stdout);
        return kExitOk;
    }
    if (!WriteFileAtomic(keyfile, outBytes.data(), outBytes.size())) {
        Say(c, "\n\007Unable to create key file '%s'.\n", keyfile.c_str());
        Say(c, "\007Keyring extract error. \n");
        return Fail(c, kExitKeyringExtract);
    }
    if (c.o.armor) Say(c, "\nTransport armor file: %s\n", keyfile.c_str());
    Say(c, "\nKey extracted to file '%s'.\n", keyfile.c_str());
    return kExitOk;
}

// A ring that did not load cleanly is refused, because blocks would hold only part of it and
// SaveRing writes exactly what blocks holds.
int KeyRemove(Context& c) {
    const auto& a = c.o.args;
    if (a.empty()) {
        Say(c, "\nInvalid arguments.\n");
        return Fail(c, kExitBadArg);
    }
    std::string pattern = a[0];
    bool defaultRing = a.size() < 2;
    std::string ring = defaultRing ? c.pubringPath : RingArg(a[1]);
    std::vector<KeyBlock> blocks;
    RingDamage damage;
    RingStatus st = LoadRing(ring, blocks, &damage);
    Say(c, "\nRemoving from key ring: '%s', userid \"%s\".\n", ring.c_str(), pattern.c_str());
    if (st != RingStatus::Ok) {
        if (st == RingStatus::Missing) Say(c, "\n\007Keyring file '%s' does not exist. \n", ring.c_str());
        else SayRingDamaged(c, ring, damage);
        Say(c, "\007Keyring remove error. \n");
        return Fail(c, kExitKeyringRemove);
    }
    size_t at = blocks.size();
    for (size_t i = 0; i < blocks.size(); i++)
        if (MatchesUserId(blocks[i], pattern)) { at = i; break; }
    if (at == blocks.size()) {
        Say(c, "\n\007Key not found in key ring '%s'.\n", ring.c_str());
        return kExitOk;
    }
    KeyBlock& k = blocks[at];
    ShowKey(c, k);
    Bytes keyId = k.pub.KeyId();
    std::vector<std::string> ids = k.UserIds();
    bool whole = true;
    bool removedSomething = false;
    // With several user IDs the user removes the whole key or is asked about each one; with a
    // single user ID, force removes the key without asking.
    if (ids.size() > 1) {
        whole = AskYesNo(c, "\nKey has more than one user ID.\nDo you want to remove the whole key (y/N)? ", false);
        if (!whole) {
            for (const auto& id : ids) {
                std::string q = "Remove \"" + id + "\" (y/N)? ";
                if (!AskYesNo(c, q.c_str(), false)) continue;
                // A user ID goes with its trust packet and its signatures.
                for (size_t i = 1; i < k.packets.size(); i++) {
                    if (k.packets[i].tag != kTagUserId || Uid(k.packets[i]) != id) continue;
                    size_t e = i + 1;
                    while (e < k.packets.size() && k.packets[e].tag != kTagUserId) e++;
                    // The erase runs from the user ID to the next one, taking its trust packet and
                    // signatures with it; only the first user ID with that text goes.
                    k.packets.erase(k.packets.begin() + i, k.packets.begin() + e);
                    removedSomething = true;
                    break;
                }
            }
        }
    } else if (!c.o.force) {
        whole = AskYesNo(c, "\nAre you sure you want this key removed (y/N)? ", false);
    }
    // Declining every question removes nothing, is reported as an error, and the ring is not
    // saved.
    if (!whole && !removedSomething) {
        Say(c, "\007Keyring remove error. \n");
        return Fail(c, kExitKeyringRemove);
    }
    if (whole) blocks.erase(blocks.begin() + at);
    if (!SaveRing(ring, blocks)) {
        Say(c, "\n\007Can't open key ring file '%s'\n", ring.c_str());
        Say(c, "\007Keyring remove error. \n");
        return Fail(c, kExitKeyringRemove);
    }
    Say(c, whole ? "\nKey removed from key ring.\n" : "\nUser ID removed from key ring.\n");
    // The secret ring is offered only when the whole key left the default public ring.
    if (defaultRing && whole) {
        std::vector<KeyBlock> sec;
        // A damaged secret ring is named and left as it is: rewriting it would drop
        // everything after the damage.
        if (LoadRingOrSay(c, c.secringPath, sec) == RingStatus::Ok) {
            int si = FindByKeyId(sec, keyId);
            if (si >= 0 &&
                AskYesNo(c, "\nKey or user ID is also present in secret keyring.\nDo you also want to remove it from the secret keyring (y/N)? ", false)) {
                sec.erase(sec.begin() + si);
                if (SaveRing(c.secringPath, sec)) Say(c, "\nKey removed from secret key ring.\n");
            }
        }
    }
    return kExitOk;
}

// Certifies one user ID of the first matching key with the key FindSigningKey chooses, after
// refusing if that key already certified the user ID and, outside batch and filter mode, asking
// for confirmation. The new class 0x10 signature and its trust packet go at the end of the user
// ID's run, then validity is recomputed and the ring saved.
int KeySign(Context& c) {
    const auto& a = c.o.args;
    if (a.empty()) {
        Say(c, "\nInvalid arguments.\n");
        return Fail(c, kExitBadArg);
    }
    std::string pattern = a[0];
    std::string ring = a.size() >= 2 ? RingArg(a[1]) : c.pubringPath;
    std::vector<KeyBlock> blocks;
    RingStatus st = LoadRingOrSay(c, ring, blocks);
    if (st != RingStatus::Ok) {
        if (st == RingStatus::Missing) Say(c, "\n\007Keyring file '%s' does not exist. \n", ring.c_str());
        Say(c, "\007Key signature error. \n");
        return Fail(c, kExitKeySignature);
    }
    Say(c, "\nLooking for key for user '%s':\n", pattern.c_str());
    size_t at = blocks.size();
    for (size_t i = 0; i < blocks.size(); i++)
        if (MatchesUserId(blocks[i], pattern)) { at = i; break; }
    if (at == blocks.size()) {
        Say(c, "\n\007Key matching userid '%s' not found in file '%s'.\n", pattern.c_str(), ring.c_str());
        Say(c, "\007Key signature error. \n");
        return Fail(c, kExitKeySignature);
    }
    KeyBlock& k = blocks[at];
    ShowKey(c, k);
    Say(c, "%s\n", FingerprintText(k.pub).c_str());
    // The user ID that matched, or the first one for a key-ID match.
    size_t uidAt = 0;
    // The match is a case-insensitive substring test, so a pattern of smith finds a user ID
    // containing Smith.
    std::string lowPat = pattern;
    for (auto& ch : lowPat) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    for (size_t i = 1; i < k.packets.size(); i++) {
        if (k.packets[i].tag != kTagUserId) continue;
        if (!uidAt) uidAt = i;
        std::string u = Uid(k.packets[i]);
        for (auto& ch : u) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        if (u.find(lowPat) != std::string::npos) { uidAt = i; break; }
    }
    if (!uidAt) {
        Say(c, "\007Key signature error. \n");
        return Fail(c, kExitKeySignature);
    }
    std::string uid = Uid(k.packets[uidAt]);
    KeyBlock signer;
    if (FindSigningKey(c, signer) != 0) {
        Say(c, "\007Key signature error. \n");
        return Fail(c, kExitKeySignature);
    }
    size_t endAt = uidAt + 1;
    // Walks to the end of the chosen user ID's run looking for a class 0x10 to 0x13 certification
    // by the same key; endAt then marks where the new signature goes.
    while (endAt < k.packets.size() && k.packets[endAt].tag != kTagUserId) {
        if (k.packets[endAt].tag == kTagSignature) {
            Signature s;
            if (ParseSignature(k.packets[endAt].Body(), k.packets[endAt].BodyLength(), s) &&
                s.keyId == signer.pub.KeyId() && s.sigClass >= 0x10 && s.sigClass <= 0x13) {
                Say(c, "\n\007Key is already signed by user '%s'.\n", signer.FirstUserId().c_str());
                Say(c, "\007Key signature error. \n");
                return Fail(c, kExitKeySignature);
            }
        }
        endAt++;
    }
    if (!c.o.batch && !c.o.filter &&
        !AskYesNo(c, "\n\nREAD CAREFULLY:  Based on your own direct first-hand knowledge, are\n"
                     "you absolutely certain that you are prepared to solemnly certify that\n"
                     "the above public key actually belongs to the user specified by the\n"
                     "above user ID (y/N)? ", false)) {
        Say(c, "\007Key signature error. \n");
        return Fail(c, kExitKeySignature);
    }
    Say(c, "\nA secret key is required to make a signature. ");
    ShowKey(c, signer);
    RsaSecret sk;
    bool bad;
    if (UnlockSecret(c, signer, sk, bad) != 0) {
        Say(c, "\007Key signature error. \n");
        return Fail(c, kExitKeySignature);
    }
    Say(c, "\nJust a moment....");
    // The signature time is the current time as a 32-bit count of seconds.
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    Signature s;
    if (!MakeSignature(sk, signer.pub.KeyId(), 0x10, now, SignatureDigestKey(k.pub, uid, 0x10, now), s)) {
        Say(c, "\007Key signature error. \n");
        return Fail(c, kExitKeySignature);
    }
    int signerIdx = FindByKeyId(blocks, signer.pub.KeyId());
    // 0x40 marks the signature as checked and the low bits copy the signer's key trust, 7 when the
    // signer is not in this ring or has no trust packet; ultimate trust also sets 0x80. A signer
    // with trust 0x87, or absent, gives 0xC7; trust 0x86 gives 0x46.
    int signerTrust = signerIdx >= 0 && blocks[signerIdx].KeyTrust() >= 0 ? blocks[signerIdx].KeyTrust() & 7 : 7;
    uint8_t trust = static_cast<uint8_t>(0x40 | signerTrust | (signerTrust == 7 ? 0x80 : 0));
    if (!c.o.legalKludge) s.version = 2;
    k.packets.insert(k.packets.begin() + endAt, {MakeRingPacket(kTagSignature, SignatureBody(s), 1), TrustPacket(trust)});
    UpdateValidity(blocks);
    if (!SaveRing(ring, blocks)) {
        Say(c, "\007Key signature error. \n");
        return Fail(c, kExitKeySignature);
    }
    Say(c, "\nKey signature certificate added.\n");
    return kExitOk;
}

// The menu's answer: 1, 2 or 3, or a number of bits; 0 when it is neither.
unsigned KeySizeFromAnswer(const std::string& text) {
    // Spaces may surround the number and any other character gives 0. The bits < 100000 test stops
    // reading before unsigned overflow: 100000 is read whole, but 1000000 leaves a digit unread
    // and returns 0. Examples: " 2 " gives 768, "1536" gives 1536, "12x" and an empty string give
    // 0.
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') i++;
    unsigned bits = 0;
    for (; i < text.size() && isdigit(static_cast<unsigned char>(text[i])) && bits < 100000; i++)
        bits = bits * 10 + static_cast<unsigned>(text[i] - '0');
    while (i < text.size() && text[i] == ' ') i++;
    if (i != text.size()) return 0;
    if (bits == 1) return 512;
    if (bits == 2) return 768;
    if (bits == 3) return 1024;
    return bits;
}

// Sizes from the menu or the arguments outside 384 to 2048 bits are refused.
constexpr unsigned kMinKeyBits = 384, kMaxKeyBits = 2048;

// Every keygen failure ends with this message and kExitKeygen.
int KeygenError(Context& c) {
    Say(c, "\007Keygen error. \n");
    return Fail(c, kExitKeygen);
}

// The questions of an interactive run. Each asks again until the answer will do;
// false when the input ends first.
bool AskKeySize(Context& c, unsigned& bits) {
    Say(c, "Pick your RSA key size:\n"
           "    1)   512 bits- Low commercial grade, fast but less secure\n"
           "    2)   768 bits- High commercial grade, medium speed, good security\n"
           "    3)  1024 bits- \"Military\" grade, slow, highest security\n");
    for (;;) {
        Say(c, "Choose 1, 2, or 3, or enter desired number of bits: ");
        fflush(c.msg);
        std::string answer;
        if (!ReadAnswer(c, answer)) return false;
        bits = KeySizeFromAnswer(answer);
        // Only the end of input leaves the loop without a size.
        if (bits >= kMinKeyBits && bits <= kMaxKeyBits) return true;
        Say(c, "\n\007Please choose 1, 2 or 3, or a number of bits from %u to %u.\n", kMinKeyBits, kMaxKeyBits);
    }
}

bool AskUserId(Context& c, std::string& uid) {
    Say(c, "\nYou need a user ID for your public key.  The desired form for this\n"
           "user ID is your name, followed by your E-mail address enclosed in\n"
           "<angle brackets>, if you have an E-mail address.\n"
           "For example:  John Q. Smith <12345.6789@compuserve.com>\n");
    for (;;) {
        Say(c, "Enter a user ID for your public key: \n");
        fflush(c.msg);
        if (!ReadAnswer(c, uid)) return false;
        while (!uid.empty() && uid.back() == ' ') uid.pop_back();
        // Trailing spaces are trimmed first; 1 to 255 characters are accepted.
        if (!uid.empty() && uid.size() <= 255) return true;
        Say(c, uid.empty() ? "\n\007A user ID is required.\n" : "\n\007The user ID is too long (255 characters at most).\n");
    }
}

bool AskNewPassphrase(Context& c, std::string& pass) {
    Say(c, "\nYou need a pass phrase to protect your RSA secret key.\n"
           "Your pass phrase can be any sentence or phrase and may have many\n"
           "words, spaces, punctuation, or any other printable characters.\n");
    for (;;) {
        Say(c, "\nEnter pass phrase: ");
        fflush(c.msg);
        if (!ReadHiddenAnswer(c, pass)) return false;
        Say(c, "\nEnter same pass phrase again: ");
        fflush(c.msg);
        std::string again;
        bool answered = ReadHiddenAnswer(c, again);
        // The second answer is always wiped, and pass too when the two differ; on a match only
        // pass survives, for the caller to wipe. End of input during the second answer returns
        // false after wiping pass.
        bool same = answered && again == pass;
        if (!again.empty()) WipeMemory(&again[0], again.size());
        if (same) return true;
        if (!pass.empty()) WipeMemory(&pass[0], pass.size());
        if (!answered) return false;
        Say(c, "\n\007Error: Pass phrases were different.  Try again.\n");
    }
}

int KeyGenerate(Context& c) {
    const auto& a = c.o.args;
    // Arguments together with a user given by option make the run non-interactive; batch and
    // filter mode are accepted only then, since they cannot ask the questions.
    bool nonInteractive = !a.empty() && c.o.haveUser;
    if ((c.o.batch || c.o.filter) && !nonInteractive) {
        Say(c, "\nInvalid arguments.\n");
        return Fail(c, kExitBadArg);
    }
    unsigned bits = 0;
    if (a.empty()) {
        if (!AskKeySize(c, bits)) return KeygenError(c);
    } else {
        bits = KeySizeFromAnswer(a[0]);
        if (bits < kMinKeyBits || bits > kMaxKeyBits) {
            Say(c, "\n\007Invalid key size.\n");
            return KeygenError(c);
        }
    }
    unsigned e = 17;
    if (a.size() >= 2) {
        // The second argument gives the exponent's bit length: e is 2^(ebits-1)+1, so 5 gives 17
        // and 17 gives 65537; values outside 2 to 31, or not numbers, keep 17.
        unsigned ebits = static_cast<unsigned>(strtoul(a[1].c_str(), nullptr, 10));
        if (ebits >= 2 && ebits <= 31) e = (1u << (ebits - 1)) + 1;
    }
    Say(c, "Generating an RSA key with a %u-bit modulus.\n", bits);
    std::string uid = c.o.user;
    if (c.o.haveUser) {
        Say(c, "Generating RSA key-pair with UserID \"%s\".\n", uid.c_str());
        if (uid.empty() || uid.size() > 255) return KeygenError(c);
    } else if (!AskUserId(c, uid)) {
        return KeygenError(c);
    }
    std::string pass;
    // The first -z phrase comes first, then PGPPASS, then a prompt; a non-interactive batch or
    // filter run cannot prompt and fails instead.
    if (!c.o.passphrases.empty()) pass = c.o.passphrases[0];
    else if (c.havePgpPass) pass = c.pgpPass;
    else if (nonInteractive && (c.o.batch || c.o.filter)) {
        // A key nobody asked to leave unprotected is never written in clear.
        Say(c, "\n\007Error: a pass phrase is needed (PGPPASS or -z).\n");
        return KeygenError(c);
    } else if (!AskNewPassphrase(c, pass)) {
        return KeygenError(c);
    }
    Say(c, "\nJust a moment...");
    fflush(c.msg);
    RsaSecret sk;
    if (!RsaGenerate(bits, e, sk)) {
        return KeygenError(c);
    }
    PublicKey pub;
    // Key packets are version 3 only with legalKludge and version 2 otherwise, matching the
    // self-signature version below.
    pub.version = c.o.legalKludge ? 3 : 2;
    pub.created = static_cast<uint32_t>(time(nullptr));
    pub.n = sk.n;
    pub.e = sk.e;
    pub.body = PublicKeyBody(pub);

    std::vector<KeyBlock> pubRing, secRing;
    // Both rings are loaded before anything is written, so a damaged ring aborts with nothing
    // saved; a missing ring is not an error here.
    if (LoadRingOrSay(c, c.pubringPath, pubRing) == RingStatus::Corrupt ||
        LoadRingOrSay(c, c.secringPath, secRing) == RingStatus::Corrupt) {
        return KeygenError(c);
    }
    Bytes uidBytes(uid.begin(), uid.end());
    KeyBlock pb;
    pb.pub = pub;
    pb.packets.push_back(MakeRingPacket(kTagPublicKey, pub.body, 1));
    // Trust bytes: 0x87 on the key, 0x03 on the user ID, and 0xC7 on the self-signature, which is
    // marked as checked.
    pb.packets.push_back(TrustPacket(0x87));
    pb.packets.push_back(MakeRingPacket(kTagUserId, uidBytes, 0));
    pb.packets.push_back(TrustPacket(0x03));
    if (c.o.autosign) {
        Signature s;
        if (!MakeSignature(sk, pub.KeyId(), 0x10, pub.created, SignatureDigestKey(pub, uid, 0x10, pub.created), s)) {
            return KeygenError(c);
        }
        if (!c.o.legalKludge) s.version = 2;
        pb.packets.push_back(MakeRingPacket(kTagSignature, SignatureBody(s), 1));
        pb.packets.push_back(TrustPacket(0xC7));
    }
    KeyBlock sb;
    sb.pub = pub;
    sb.secret = true;
    // The secret body is built with the pass phrase, which is wiped right after; the secret block
    // carries no trust packets.
    sb.packets.push_back(MakeRingPacket(kTagSecretKey, SecretKeyBody(pub, sk, pass), 1));
    if (!pass.empty()) WipeMemory(&pass[0], pass.size());
    sb.packets.push_back(MakeRingPacket(kTagUserId, uidBytes, 0));
    // Both new blocks go to the front of their rings. The secret ring is saved first, so if the
    // public ring then fails to save the secret ring already holds the key.
    pubRing.insert(pubRing.begin(), pb);
    secRing.insert(secRing.begin(), sb);
    if (!SaveRing(c.secringPath, secRing) || !SaveRing(c.pubringPath, pubRing)) {
        Say(c, "\n\007Can't open key ring file '%s'\n", c.pubringPath.c_str());
        return KeygenError(c);
    }
    Say(c, "\n\007Key generation completed.\n");
    return kExitOk;
}

}  // namespace

// Passed to ArmorBlock as the version text of extracted key files.
std::string ArmorVersion() { return std::string("ZOLT pgp companion ") + kCompanionVersion; }

// v and c list, a adds, x extracts, r removes, s signs, g generates. r with keySigs, and e or d in
// batch or filter mode, are invalid arguments; otherwise e and d only report that editing and
// revoking are not offered, with exit 14 for e.
int KeyCommand(Context& c) {
    switch (c.o.keyCommand) {
    case 'v': case 'c': return KeyView(c);
    case 'a': return KeyAdd(c);
    case 'x': return KeyExtract(c);
    case 'r':
        if (c.o.keySigs) {
            Say(c, "\nInvalid arguments.\n");
            return Fail(c, kExitBadArg);
        }
        return KeyRemove(c);
    case 's': return KeySign(c);
    case 'g': return KeyGenerate(c);
    case 'e': case 'd':
        if (c.o.batch || c.o.filter) {
            Say(c, "\nInvalid arguments.\n");
            return Fail(c, kExitBadArg);
        }
        Say(c, "\n\007This companion does not edit or revoke keys.\n");
        return Fail(c, c.o.keyCommand == 'e' ? 14 : kExitKeySignature);
    default:
        Say(c, "\nInvalid arguments.\n");
        return Fail(c, kExitBadArg);
    }
}

}  // namespace pgp
