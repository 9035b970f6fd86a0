/*
 * Turns gpg's text output into data and turns requests into gpg command lines, without running a
 * process or opening a window. IdentifyPgpProgram reads a version answer. ParseGnupgKeyListing
 * reads a colon listing into GnupgKey records, which GnupgPublicEntries and GnupgSecretEntries
 * turn into entry text. ParseGnupgStatus gathers status lines into a GnupgOutcome, and ProblemOf
 * reduces that outcome to one GnupgProblem. GnupgArguments builds the argument vector for a
 * GnupgRequest, and WindowsCommandLine quotes it into one line; the helpers in the unnamed
 * namespaces split lines and fields and undo gpg's escapes.
 */
#include "pgp/gnupg_rules.h"

#include <cstdlib>

namespace {

// Splits on LF and drops one CR at each line's end, so CR LF and LF text give the same lines. A
// final LF adds no empty last line, but an empty line in the middle is kept, and empty text gives
// no lines.
std::vector<std::string> LinesOf(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Always returns at least one field: empty text gives one empty field, and "a::b" gives "a", "",
// "b". This is why f[0] in ParseGnupgKeyListing always exists.
std::vector<std::string> Split(const std::string &text, char separator)
{
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        size_t end = text.find(separator, at);
        fields.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return fields;
        at = end + 1;
    }
}

bool StartsWith(const std::string &text, const char *prefix)
{
    // compare stops at the end of the text, so a text shorter than the prefix never matches.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Colon listings write "\x3a" for ":" and "\x5c" for "\"; status lines write "%25"
// for "%" and "%XX" for control characters.
std::string Unescape(const std::string &text, const char *introducer)
{
    size_t width = std::char_traits<char>::length(introducer);
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        // An escape needs the introducer and two hex digits, all inside the text; anything else,
        // such as "%zz", is copied as it stands. Example: "a\x3ab" with introducer "\x" gives
        // "a:b".
        if (text.compare(i, width, introducer) == 0 && i + width + 1 < text.size() &&
            HexDigit(text[i + width]) >= 0 && HexDigit(text[i + width + 1]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + width]) * 16 + HexDigit(text[i + width + 1]));
            // Skips the introducer and the first digit; the loop's own increment then passes the
            // second digit.
            i += width + 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

int64_t NumberOf(const std::string &text)
{
    // Only plain decimal digits count, so a sign, a blank or an empty field reads as 0, the same
    // as a missing date.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::strtoll(text.c_str(), nullptr, 10);
}

const std::string &Field(const std::vector<std::string> &fields, size_t index)
{
    static const std::string none;
    // An index past the end gives an empty string, so a short record reads as empty fields instead
    // of failing.
    return index < fields.size() ? fields[index] : none;
}

GnupgKeyPart PartOf(const std::vector<std::string> &f, bool secretListing)
{
    GnupgKeyPart part;
    // Fields are read by their position in the colon record; a missing field comes out as '-',
    // empty or 0 through Field and NumberOf.
    part.validity = Field(f, 1).empty() ? '-' : Field(f, 1)[0];
    part.bits = static_cast<int>(NumberOf(Field(f, 2)));
    part.algorithm = static_cast<int>(NumberOf(Field(f, 3)));
    part.keyId = Field(f, 4);
    part.created = NumberOf(Field(f, 5));
    part.expires = NumberOf(Field(f, 6));
    part.usage = Field(f, 11);
    // "+": the secret key is here; "#": only a stub; a serial number: on a card.
    part.secretHere = secretListing && !Field(f, 14).empty() && Field(f, 14) != "#";
    part.curve = Field(f, 16);
    return part;
}

}  // namespace

// ---- Which program

PgpProgramIdentity IdentifyPgpProgram(const std::string &versionOutput)
{
    PgpProgramIdentity id;
    bool pgp2Answer = false;
    int looked = 0;
    for (const std::string &line : LinesOf(versionOutput)) {
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        // Blank lines are skipped before counting, so at most 12 non-blank lines are examined,
        // gpg's own notes among them.
        if (++looked > 12)
            break;
        // gpg's own notes (a console it cannot set, the random gatherer) come first.
        if (StartsWith(line, "gpg: "))
            continue;
        size_t paren = line.find(" (GnuPG");
        if (StartsWith(line, "gpg") && paren != std::string::npos) {
            size_t close = line.find(") ", paren);
            // A GnuPG line without ") " is passed over and is not tested as the older program's
            // answer.
            if (close == std::string::npos)
                continue;
            std::vector<std::string> parts = Split(line.substr(close + 2), '.');
            id.kind = PgpProgramKind::Gnupg;
            id.major = atoi(Field(parts, 0).c_str());
            id.minor = atoi(Field(parts, 1).c_str());
            id.micro = atoi(Field(parts, 2).c_str());
            // "gpg (GnuPG) 2.2.0" gives 2, 2, 0 and counts as usable; a 2.1 or any 1.x does not,
            // and a 3.0 does.
            id.usable = id.major > 2 || (id.major == 2 && id.minor >= 2);
            return id;
        }
        // These marks only count when no GnuPG line turns up within the lines examined, because a
        // GnuPG line returns at once.
        if ((line.find("Pretty Good Privacy") != std::string::npos && line.find(" 2.") != std::string::npos) ||
            line.find("PGP 2.") != std::string::npos || line.find("illegal option") != std::string::npos ||
            line == "Invalid arguments.")
            pgp2Answer = true;
    }
    if (pgp2Answer) {
        id.kind = PgpProgramKind::Pgp2;
        id.usable = true;
    }
    // With neither kind of answer found, the identity keeps its default-constructed values.
    return id;
}

// ---- Key listings

std::vector<GnupgKey> ParseGnupgKeyListing(const std::string &colonListing)
{
    std::vector<GnupgKey> keys;
    GnupgKeyPart *last = nullptr;   // the part that fpr and grp records belong to
    for (const std::string &line : LinesOf(colonListing)) {
        std::vector<std::string> f = Split(line, ':');
        // f[0] always exists because Split returns at least one field, even for an empty line.
        const std::string &type = f[0];
        // Each pub or sec record opens a new key; the records that follow belong to it until the
        // next one.
        if (type == "pub" || type == "sec") {
            keys.emplace_back();
            GnupgKey &key = keys.back();
            key.secretListing = type == "sec";
            key.primary = PartOf(f, key.secretListing);
            char validity = key.primary.validity;
            key.invalid = validity == 'i';
            key.revoked = validity == 'r';
            key.expired = validity == 'e';
            const std::string &usage = key.primary.usage;
            // Only the uppercase capability letters are tested, so a lowercase e or s does not
            // make the key able to encrypt or sign.
            key.disabled = validity == 'd' || usage.find('D') != std::string::npos;
            key.canEncrypt = usage.find('E') != std::string::npos;
            key.canSign = usage.find('S') != std::string::npos;
            last = &key.primary;
        } else if (keys.empty()) {
            // Records that come before the first pub or sec have no key to belong to and are
            // skipped.
            continue;
        } else if (type == "sub" || type == "ssb") {
            keys.back().subkeys.push_back(PartOf(f, keys.back().secretListing));
            // last is set again after every emplace_back or push_back, since these may move the
            // parts it pointed into.
            last = &keys.back().subkeys.back();
        } else if (type == "fpr" && last && last->fingerprint.empty()) {
            // Only the first fpr and grp after a part are taken, both from field 9. A uid record
            // clears last, so an fpr or grp after it is not attached to any part.
            last->fingerprint = Field(f, 9);
        } else if (type == "grp" && last && last->keygrip.empty()) {
            last->keygrip = Field(f, 9);
        } else if (type == "uid") {
            GnupgUserId uid;
            uid.validity = Field(f, 1).empty() ? '-' : Field(f, 1)[0];
            uid.text = Unescape(Field(f, 9), "\\x");
            keys.back().userIds.push_back(uid);
            last = nullptr;
        }
    }
    return keys;
}

std::string PrimaryUserIdOf(const GnupgKey &key)
{
    // Prefers the first user ID that is not revoked, so a key whose IDs are all revoked still
    // shows its first one rather than nothing.
    for (const GnupgUserId &uid : key.userIds)
        if (uid.validity != 'r')
            return uid.text;
    return key.userIds.empty() ? std::string() : key.userIds.front().text;
}

bool KeyIsUsable(const GnupgKey &key)
{
    // Capability is not tested here; the entry builders check canEncrypt or canSign separately.
    return !key.invalid && !key.expired && !key.revoked && !key.disabled;
}

namespace {

std::string EntryUserId(const GnupgKey &key)
{
    std::string text = PrimaryUserIdOf(key);
    // Tabs and line ends become blanks because the public entries use a tab to separate the name
    // from the key ID.
    for (char &c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return text;
}

bool SecretIsHere(const GnupgKey &key)
{
    // The key counts when any of its parts holds its secret here or on a card; parts that are only
    // stubs do not count.
    if (key.primary.secretHere)
        return true;
    for (const GnupgKeyPart &sub : key.subkeys)
        if (sub.secretHere)
            return true;
    return false;
}

}  // namespace

std::vector<std::string> GnupgPublicEntries(const std::vector<GnupgKey> &keys)
{
    std::vector<std::string> entries;
    for (const GnupgKey &key : keys)
        if (KeyIsUsable(key) && key.canEncrypt)
            entries.push_back(EntryUserId(key) + "\t" + key.primary.keyId);
    return entries;
}

std::vector<std::string> GnupgSecretEntries(const std::vector<GnupgKey> &keys)
{
    std::vector<std::string> entries;
    for (const GnupgKey &key : keys)
        if (key.secretListing && SecretIsHere(key) && KeyIsUsable(key) && key.canSign)
            entries.push_back(EntryUserId(key) + " 0x" + key.primary.keyId);
    return entries;
}

std::vector<std::string> KeyIdsOfSelection(const std::string &selectionText)
{
    std::vector<std::string> ids;
    for (const std::string &word : Split(selectionText, ' ')) {
        // Splitting on single blanks turns runs of blanks into empty words, which are dropped.
        // Example: "0xAB12  cd34" gives "AB12" and "cd34".
        std::string id = StartsWith(word, "0x") || StartsWith(word, "0X") ? word.substr(2) : word;
        if (!id.empty())
            ids.push_back(id);
    }
    return ids;
}

// ---- Status lines

namespace {

// libgpg-error codes, as ERROR and FAILURE lines carry them (the source in the
// top byte, a name after the number in some of them: "11_BAD_PASSPHRASE").
constexpr unsigned ErrorBadPassphrase = 11;
constexpr unsigned ErrorNoPassphrase = 177;
constexpr unsigned ErrorNoPublicKey = 9;

unsigned CodeOf(const std::string &text)
{
    // strtoul stops at the first non-digit and the mask keeps the low 16 bits. So
    // "11_BAD_PASSPHRASE" reads 11, and 67108875 & 0xFFFF is also 11.
    return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10)) & 0xFFFFu;
}

// The user ID after a key ID: the rest of the line, as gpg escaped it.
std::string RestAfter(const std::string &args, size_t words)
{
    // Skips the given number of blank-separated words; when the text has fewer blanks than that,
    // the result is empty. Example: "ABCD1234 Name <x>" with one word skipped gives "Name <x>".
    size_t at = 0;
    for (size_t i = 0; i < words && at != std::string::npos; i++) {
        at = args.find(' ', at);
        if (at != std::string::npos)
            at++;
    }
    return at == std::string::npos ? std::string() : Unescape(args.substr(at), "%");
}

}  // namespace

GnupgOutcome ParseGnupgStatus(const std::string &statusText)
{
    GnupgOutcome out;
    // A new signature begins with NEWSIG, or with a second verdict without one.
    bool verdictGiven = true;
    auto verdict = [&](SignatureState state, const std::vector<std::string> &a, const std::string &args) {
        if (verdictGiven)
            out.signatures.emplace_back();
        verdictGiven = true;
        GnupgSignature &sig = out.signatures.back();
        sig.state = state;
        sig.keyId = Field(a, 0);
        // ERRSIG lines carry no user ID, so only the other verdicts take the rest of the line as
        // one.
        if (state != SignatureState::Unchecked && state != SignatureState::MissingKey)
            sig.userId = RestAfter(args, 1);
        return &sig;
    };
    for (const std::string &line : LinesOf(statusText)) {
        if (!StartsWith(line, "[GNUPG:] "))
            continue;
        // The prefix is nine characters long with its blank, so the keyword begins at index 9.
        std::string rest = line.substr(9);
        size_t blank = rest.find(' ');
        std::string keyword = rest.substr(0, blank);
        std::string args = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
        // The arguments are kept both split and whole, because RestAfter needs the whole text of a
        // user ID that contains blanks.
        std::vector<std::string> a = Split(args, ' ');

        if (keyword == "NEWSIG") {
            out.signatures.emplace_back();
            verdictGiven = false;
        } else if (keyword == "GOODSIG") {
            verdict(SignatureState::Good, a, args);
        } else if (keyword == "BADSIG") {
            verdict(SignatureState::Bad, a, args);
        } else if (keyword == "EXPSIG") {
            verdict(SignatureState::ExpiredSignature, a, args);
        } else if (keyword == "EXPKEYSIG") {
            verdict(SignatureState::ExpiredKey, a, args);
        } else if (keyword == "REVKEYSIG") {
            verdict(SignatureState::RevokedKey, a, args);
        } else if (keyword == "ERRSIG") {
            // keyid pkalgo hashalgo class time rc [fingerprint]
            bool missing = CodeOf(Field(a, 5)) == ErrorNoPublicKey;
            // Code 9 means no public key, which marks the key as missing; any other code leaves
            // the signature unchecked. Field 4 is the signature time, and field 6 is the
            // fingerprint, with "-" meaning none.
            GnupgSignature *sig = verdict(missing ? SignatureState::MissingKey : SignatureState::Unchecked, a, args);
            sig->created = NumberOf(Field(a, 4));
            if (Field(a, 6) != "-")
                sig->fingerprint = Field(a, 6);
        } else if (keyword == "VALIDSIG" && !out.signatures.empty()) {
            // fpr date timestamp expires version reserved pkalgo hashalgo class [primary fpr]
            GnupgSignature &sig = out.signatures.back();
            // VALIDSIG and TRUST_ lines add to the last signature opened. Field 9, the primary
            // key's fingerprint, comes out empty when the line is shorter.
            sig.fingerprint = Field(a, 0);
            sig.created = NumberOf(Field(a, 2));
            sig.primaryFingerprint = Field(a, 9);
        } else if (StartsWith(keyword, "TRUST_") && !out.signatures.empty()) {
            // Keeps the text after the prefix, so TRUST_FULLY is stored as "FULLY".
            out.signatures.back().trust = keyword.substr(6);
        } else if (keyword == "ENC_TO") {
            out.encryptedTo.push_back(Field(a, 0));
        } else if (keyword == "NO_SECKEY") {
            out.missingSecretKeys.push_back(Field(a, 0));
        } else if (keyword == "INV_RECP") {
            // The first word is a reason code; the rest is the recipient or signer as it was
            // given.
            out.invalidRecipients.push_back(RestAfter(args, 1));
        } else if (keyword == "INV_SGNR") {
            out.invalidSigners.push_back(RestAfter(args, 1));
        } else if (keyword == "NEED_PASSPHRASE_SYM") {
            out.symmetric = true;
        } else if (keyword == "DECRYPTION_OKAY") {
            out.decryptionOkay = true;
        } else if (keyword == "DECRYPTION_FAILED") {
            out.decryptionFailed = true;
        } else if (keyword == "BAD_PASSPHRASE") {
            out.badPassphrase = true;
        } else if (keyword == "MISSING_PASSPHRASE") {
            out.noPassphrase = true;
        } else if (keyword == "ERROR" || keyword == "FAILURE") {
            // gpg 2.2 reports a wrong passphrase only here: "pkdecrypt_failed
            // 67108875" for a key, "symkey_decrypt.maybe_error 11_BAD_PASSPHRASE".
            unsigned code = CodeOf(Field(a, 1));
            // The code sits in the second field, after the location text. Either this code or the
            // dedicated keyword sets the same flag, so ProblemOf cannot tell which one reported
            // it.
            if (code == ErrorBadPassphrase)
                out.badPassphrase = true;
            else if (code == ErrorNoPassphrase)
                out.noPassphrase = true;
            // Only the first FAILURE is kept; its location text is what ProblemOf compares with
            // "gpg-exit".
            if (keyword == "FAILURE" && out.failure.empty()) {
                out.failure = Field(a, 0);
                out.failureCode = code;
            }
        } else if (keyword == "PLAINTEXT") {
            // Format and time come before the file name, so two words are skipped. "_CONSOLE" is
            // the name that marks a for-your-eyes-only text.
            out.plaintextName = RestAfter(args, 2);
            out.eyesOnly = out.plaintextName == "_CONSOLE";
        } else if (keyword == "BADMDC") {
            out.integrityFailed = true;
        } else if (keyword == "SIG_CREATED") {
            out.signatureMade = true;
        } else if (keyword == "END_ENCRYPTION") {
            out.encryptionDone = true;
        } else if (keyword == "NODATA") {
            out.noData = true;
        } else if (keyword == "KEY_CREATED") {
            out.keyCreated = Field(a, 1);
        } else if (keyword == "IMPORT_OK") {
            out.importedFingerprints.push_back(Field(a, 1));
        } else if (keyword == "IMPORT_RES") {
            // Counts are read by position: 0 keys considered, 2 imported, 4 unchanged, 9 secret
            // keys read. Any missing field reads as 0.
            out.keysConsidered = static_cast<int>(NumberOf(Field(a, 0)));
            out.keysImported = static_cast<int>(NumberOf(Field(a, 2)));
            out.keysUnchanged = static_cast<int>(NumberOf(Field(a, 4)));
            out.secretKeysRead = static_cast<int>(NumberOf(Field(a, 9)));
        } else if (keyword == "DELETE_PROBLEM") {
            out.deleteRefused = true;
        }
    }
    // A signature announced but never judged (the output ended early) stays Unchecked.
    return out;
}

GnupgProblem ProblemOf(const GnupgOutcome &o, int exitCode)
{
    // The checks run in a fixed order and the first one that applies wins, so a wrong passphrase
    // is reported even when decryption failed as well.
    if (o.badPassphrase)
        return GnupgProblem::BadPassphrase;
    if (o.noPassphrase)
        return GnupgProblem::NoPassphrase;
    // Chosen only when there are at least as many missing secret keys as recipients: two ENC_TO
    // and two NO_SECKEY qualify. Two ENC_TO and one NO_SECKEY go on to the later checks, which can
    // end at DecryptionFailed.
    if (o.decryptionFailed && !o.missingSecretKeys.empty() && o.missingSecretKeys.size() >= o.encryptedTo.size())
        return GnupgProblem::NoSecretKey;
    if (!o.invalidRecipients.empty())
        return GnupgProblem::InvalidRecipient;
    if (!o.invalidSigners.empty())
        return GnupgProblem::InvalidSigner;
    if (o.integrityFailed)
        return GnupgProblem::IntegrityFailed;
    if (o.decryptionFailed)
        return GnupgProblem::DecryptionFailed;
    if (o.noData)
        return GnupgProblem::NoData;
    if (o.deleteRefused)
        return GnupgProblem::DeleteRefused;
    // The exit code matters only after every flag above has been checked and none was set.
    if (exitCode == 0)
        return GnupgProblem::None;
    // A bad or uncheckable signature alone makes gpg end with 1 or 2 (and a
    // "gpg-exit" FAILURE): the operation itself was done.
    if (!o.signatures.empty() && (o.failure.empty() || o.failure == "gpg-exit"))
        return GnupgProblem::None;
    return GnupgProblem::Failed;
}

// ---- Argument vectors

std::vector<std::string> GnupgArguments(const GnupgRequest &r)
{
    // Every request begins with options that keep gpg from prompting, and --yes lets it replace an
    // existing output file.
    std::vector<std::string> args = {"--batch", "--no-tty", "--yes"};
    if (!r.homeDir.empty())
        args.insert(args.end(), {"--homedir", r.homeDir});
    if (r.statusFd >= 0)
        args.insert(args.end(), {"--status-fd", std::to_string(r.statusFd)});
    if (r.passphraseFd >= 0)
        args.insert(args.end(), {"--pinentry-mode", "loopback", "--passphrase-fd", std::to_string(r.passphraseFd)});
    // Without it an unknown recipient sends gpg looking for the key on the network.
    args.push_back("--no-auto-key-locate");
    if (r.trustAnyKey)
        args.insert(args.end(), {"--trust-model", "always"});
    auto output = [&] { args.insert(args.end(), {"--output", r.output}); };
    auto signer = [&] {
        if (!r.signer.empty())
            args.insert(args.end(), {"--local-user", r.signer});
    };
    auto operands = [&](std::initializer_list<std::string> values) {
        // "--" ends the options, so an input path or key that begins with a dash is still read as
        // an operand.
        args.push_back("--");
        args.insert(args.end(), values);
    };
    switch (r.operation) {
    case GnupgOperation::Encrypt:
        args.insert(args.end(), {"--armor", "--textmode", "--encrypt"});
        if (r.sign) {
            args.push_back("--sign");
            signer();
        }
        for (const std::string &recipient : r.recipients)
            args.insert(args.end(), {"--recipient", recipient});
        if (!r.selfKey.empty())
            args.insert(args.end(), {"--encrypt-to", r.selfKey});
        if (r.eyesOnly)
            args.push_back("--for-your-eyes-only");
        output();
        operands({r.input});
        break;
    case GnupgOperation::Decrypt:
        args.push_back("--decrypt");
        output();
        operands({r.input});
        break;
    case GnupgOperation::ClearSign:
        args.push_back("--clearsign");
        signer();
        output();
        operands({r.input});
        break;
    case GnupgOperation::Symmetric:
        // The agent keeps no symmetric passphrase.
        args.insert(args.end(), {"--armor", "--textmode", "--symmetric", "--no-symkey-cache"});
        if (r.eyesOnly)
            args.push_back("--for-your-eyes-only");
        output();
        operands({r.input});
        break;
    case GnupgOperation::ExportKey:
        args.insert(args.end(), {"--armor", "--export"});
        output();
        operands({r.key});
        break;
    case GnupgOperation::ImportKeys:
        args.push_back("--import");
        operands({r.input});
        break;
    case GnupgOperation::ListKeys:
    case GnupgOperation::ListSecretKeys:
        // The colon and fixed-list options give the record layout that ParseGnupgKeyListing reads;
        // the fingerprint and keygrip options add its fpr and grp records.
        args.insert(args.end(), {"--with-colons", "--fixed-list-mode", "--with-fingerprint", "--with-keygrip",
                                 r.operation == GnupgOperation::ListKeys ? "--list-keys" : "--list-secret-keys"});
        // Without a key, the whole keyring is listed.
        if (!r.key.empty())
            operands({r.key});
        break;
    case GnupgOperation::DeleteKey:
        args.push_back(r.withSecretKey ? "--delete-secret-and-public-key" : "--delete-keys");
        operands({r.key});
        break;
    case GnupgOperation::GenerateKey:
        args.push_back("--quick-generate-key");
        // The quick commands take four positional operands in this order; an empty one is still
        // passed, as an empty quoted argument.
        operands({r.key, r.algorithm, r.usage, r.expiry});
        break;
    case GnupgOperation::AddSubkey:
        args.push_back("--quick-add-key");
        operands({r.key, r.algorithm, r.usage, r.expiry});
        break;
    }
    return args;
}

namespace {

// The C run time's rule, which gpg's own parser follows: backslashes are plain
// unless they stand before a quote, where each doubles and the quote is escaped.
std::string QuotedArgument(const std::string &arg)
{
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            backslashes++;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');   // before the closing quote
    return out + "\"";
}

}  // namespace

std::string WindowsCommandLine(const std::string &program, const std::vector<std::string> &arguments)
{
    // A path has no quote in it; argv[0] takes no escapes.
    std::string line = "\"" + program + "\"";
    // Arguments are joined with single blanks after the program path.
    for (const std::string &arg : arguments)
        line += " " + QuotedArgument(arg);
    return line;
}
