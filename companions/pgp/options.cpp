/*
 * Turns keyword settings and command-line words into fields of an Options value. ReadConfigFile
 * splits each file line at carriage returns, drops blank and comment-only pieces, and passes each
 * remaining piece to ApplyKeyword with commandLine false. ApplyKeyword resolves the name, or a
 * unique prefix of it, through Lookup against the keyword table, then parses the value by the
 * keyword's Kind and stores it. ParseCommandLine first pulls out -z pass phrases, then sorts the
 * remaining words into +words, plain arguments and bundled one-letter flags. Errors come back as
 * newline-terminated text in err.
 */
#include <cctype>
#include <cstring>

#include "app.h"

namespace pgp {

namespace {

// Chooses the value parser in ApplyKeyword: Bool goes through ParseBool, Int through strtol, Str
// through StringValue alone.
enum class Kind { Bool, Int, Str };

struct Keyword {
    const char* name;
    Kind kind;
    // When set, ApplyKeyword skips the keyword and reports success unless the call came from the
    // command line.
    bool commandLineOnly;
};

// PGP 2.6.3i's keywords; unique prefixes select one.
const Keyword kKeywords[] = {
    {"ARMOR", Kind::Bool, false},          {"ARMORLINES", Kind::Int, false},
    {"AUTOSIGN", Kind::Bool, false},       {"BAKRING", Kind::Str, false},
    {"BATCHMODE", Kind::Bool, true},       {"CERT_DEPTH", Kind::Int, false},
    {"CHARSET", Kind::Str, false},         {"CLEARSIG", Kind::Bool, false},
    {"COMMENT", Kind::Str, false},         {"COMPLETES_NEEDED", Kind::Int, false},
    {"COMPRESS", Kind::Bool, false},       {"ENCRYPTTOSELF", Kind::Bool, false},
    {"FORCE", Kind::Bool, true},           {"INTERACTIVE", Kind::Bool, false},
    {"KEEPBINARY", Kind::Bool, false},     {"LANGUAGE", Kind::Str, false},
    {"LEGAL_KLUDGE", Kind::Bool, false},   {"MAKERANDOM", Kind::Int, true},
    {"MARGINALS_NEEDED", Kind::Int, false}, {"MYNAME", Kind::Str, false},
    {"NOMANUAL", Kind::Bool, true},        {"PAGER", Kind::Str, false},
    {"PKCS_COMPAT", Kind::Int, false},     {"PUBRING", Kind::Str, false},
    {"RANDSEED", Kind::Str, false},        {"SECRING", Kind::Str, false},
    {"SHOWPASS", Kind::Bool, false},       {"TEXTMODE", Kind::Bool, false},
    {"TMP", Kind::Str, false},             {"TZFIX", Kind::Int, false},
    {"VERBOSE", Kind::Int, false},
};

std::string Upper(std::string s) {
    // The unsigned char cast keeps bytes above 127 from reaching toupper as negative values.
    for (auto& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// Leading trim removes only spaces and tabs, while trailing trim also removes CR and LF, so "  ab
// \r\n" becomes "ab".
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) b++;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) e--;
    return s.substr(b, e - b);
}

// An exact match returns at once even when longer names share the prefix, so "armor" gives ARMOR.
// Otherwise prefixes are counted: "ARM" matches ARMOR and ARMORLINES and is ambiguous, while
// "ARMORL" matches only ARMORLINES.
const Keyword* Lookup(const std::string& name, std::string& err) {
    std::string up = Upper(name);
    const Keyword* found = nullptr;
    int count = 0;
    for (const auto& k : kKeywords) {
        if (up == k.name) return &k;
        // Without this guard an empty name would be a prefix of every keyword; with it, an empty
        // name is reported as unknown.
        if (!up.empty() && std::string(k.name).compare(0, up.size(), up) == 0) {
            found = &k;
            count++;
        }
    }
    if (count == 1) return found;
    err = count == 0 ? "pgp: unknown keyword: \"" + name + "\"\n" : "pgp: \"" + name + "\" is ambiguous\n";
    return nullptr;
}

// An empty value means true, so a bare "armor" or "armor=" turns the option on. On failure, out is
// left unchanged.
bool ParseBool(const std::string& value, bool& out) {
    std::string v = Upper(Trim(value));
    if (v.empty()) { out = true; return true; }
    // ON and OFF may be shortened to two or more letters, so "OF" means false, while a lone "O" is
    // rejected.
    if (v.size() >= 2 && std::string("ON").compare(0, v.size(), v) == 0) { out = true; return true; }
    if (v.size() >= 2 && std::string("OFF").compare(0, v.size(), v) == 0) { out = false; return true; }
    if (v == "TRUE" || v == "YES" || v == "1") { out = true; return true; }
    if (v == "FALSE" || v == "NO" || v == "0") { out = false; return true; }
    return false;
}

// A quoted value ends at the next quote and may contain '#'; an unquoted value is cut at its first
// '#'. For example, "\"a#b\" x" yields a#b, and "abc # note" yields abc. With no closing quote,
// everything after the opening quote is kept.
std::string StringValue(const std::string& raw) {
    std::string v = Trim(raw);
    if (!v.empty() && v[0] == '"') {
        size_t close = v.find('"', 1);
        return close == std::string::npos ? v.substr(1) : v.substr(1, close - 1);
    }
    size_t hash = v.find('#');
    if (hash != std::string::npos) v = Trim(v.substr(0, hash));
    return v;
}

}  // namespace

// Splits at the first '='. With no '=', the value is empty, so Bool keywords become true and Int
// keywords fail. Error messages quote the name as it was typed.
bool ApplyKeyword(Options& o, const std::string& word, bool commandLine, std::string& err) {
    size_t eq = word.find('=');
    std::string name = Trim(word.substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
    const Keyword* k = Lookup(name, err);
    if (!k) return false;
    // Returning true here means config-file lines with these keywords are ignored rather than
    // counted as errors.
    if (k->commandLineOnly && !commandLine) return true;
    std::string key = k->name;
    if (k->kind == Kind::Bool) {
        bool b;
        if (!ParseBool(StringValue(value), b)) {
            err = "pgp: bad value for \"" + name + "\"\n";
            return false;
        }
        // A Bool keyword with no branch here is still validated but changes no field.
        if (key == "ARMOR") o.armor = b;
        else if (key == "AUTOSIGN") o.autosign = b;
        else if (key == "BATCHMODE") o.batch = b;
        else if (key == "CLEARSIG") o.clearsig = b;
        else if (key == "COMPRESS") o.compress = b;
        else if (key == "ENCRYPTTOSELF") o.encryptToSelf = b;
        else if (key == "FORCE") o.force = b;
        else if (key == "INTERACTIVE") o.interactive = b;
        else if (key == "KEEPBINARY") o.keepBinary = b;
        else if (key == "LEGAL_KLUDGE") o.legalKludge = b;
        else if (key == "NOMANUAL") o.noManual = b;
        else if (key == "SHOWPASS") o.showPass = b;
        else if (key == "TEXTMODE") o.textmode = b;
        return true;
    }
    if (k->kind == Kind::Int) {
        std::string v = StringValue(value);
        char* end = nullptr;
        long n = strtol(v.c_str(), &end, 10);
        // The empty check is needed because strtol on "" sets end to the start, where *end is
        // already zero. A nonzero *end rejects trailing text such as "3x".
        if (v.empty() || *end) {
            err = "pgp: bad value for \"" + name + "\"\n";
            return false;
        }
        if (key == "VERBOSE") o.verbose = static_cast<int>(n);
        else if (key == "ARMORLINES") o.armorLines = static_cast<int>(n);
        return true;
    }
    std::string v = StringValue(value);
    // COMMENT keeps at most its first 127 characters.
    if (key == "COMMENT") o.comment = v.substr(0, 127);
    else if (key == "PUBRING") o.pubring = v;
    else if (key == "SECRING") o.secring = v;
    else if (key == "MYNAME") o.myname = v;
    else if (key == "CHARSET") o.charset = v;
    else if (key == "TMP") o.tmp = v;
    else if (key == "LANGUAGE") o.language = v;
    else if (key == "PAGER") o.pager = v;
    else if (key == "RANDSEED") o.randseed = v;
    return true;
}

bool ReadConfigFile(const std::string& path, Options& o, std::string& err) {
    FILE* f = fopen(path.c_str(), "rb");
    // A file that cannot be opened returns false with err untouched. Bad lines, by contrast,
    // append to err, and processing continues through the whole file.
    if (!f) return false;
    char buf[512];
    bool ok = true;
    while (fgets(buf, sizeof buf, f)) {
        std::string line = buf;
        // A lone CR also ends a line in files from older systems.
        size_t start = 0;
        // Using <= lets the last piece after the final CR, or the whole line if it has none, be
        // handled once. Setting start to size()+1 then ends the loop.
        while (start <= line.size()) {
            size_t cr = line.find('\r', start);
            std::string part = Trim(line.substr(start, cr == std::string::npos ? std::string::npos : cr - start));
            start = cr == std::string::npos ? line.size() + 1 : cr + 1;
            if (part.empty() || part[0] == '#') continue;
            // Pieces without '=' have a trailing '#' comment cut here, so "armor # note" becomes
            // "armor". With '=', StringValue does the cutting instead.
            if (part.find('=') == std::string::npos) {
                size_t hash = part.find('#');
                if (hash != std::string::npos) part = Trim(part.substr(0, hash));
                if (part.empty()) continue;
            }
            std::string e;
            if (!ApplyKeyword(o, part, false, e)) {
                err += e;
                ok = false;
            }
        }
    }
    fclose(f);
    return ok;
}

bool ParseCommandLine(const std::vector<std::string>& argvIn, Options& o, std::string& err) {
    std::vector<std::string> argv;
    // Pass phrases first, so that they never pass through the rest of the parsing.
    for (size_t i = 0; i < argvIn.size(); i++) {
        const std::string& w = argvIn[i];
        // Takes the phrase either attached ("-zword") or from the next word. Both words are
        // consumed, so they never reach args.
        if (w.size() >= 2 && w[0] == '-' && (w[1] == 'z' || w[1] == 'Z')) {
            if (w.size() > 2) {
                o.passphrases.push_back(w.substr(2));
            } else if (i + 1 < argvIn.size()) {
                o.passphrases.push_back(argvIn[++i]);
            } else {
                err = "pgp: option requires an argument -- z\n";
                return false;
            }
            continue;
        }
        argv.push_back(w);
    }
    bool optionsEnded = false;
    for (size_t i = 0; i < argv.size(); i++) {
        const std::string& w = argv[i];
        // A lone "-", any word not starting with '-', and words starting "-@" are arguments.
        // +words are collected only before "--".
        if (optionsEnded || w.size() < 2 || w[0] != '-' || w[1] == '@') {
            if (!optionsEnded && !w.empty() && w[0] == '+' && w.size() > 1) {
                o.plusWords.push_back(w.substr(1));
                continue;
            }
            o.args.push_back(w);
            continue;
        }
        // After "--", every later word, including +words, goes to args.
        if (w == "--") {
            optionsEnded = true;
            continue;
        }
        // Letters bundle case-insensitively, so "-ESA" sets encrypt, sign and armor.
        for (size_t j = 1; j < w.size(); j++) {
            char c = static_cast<char>(tolower(static_cast<unsigned char>(w[j])));
            // o and u take the rest of the word or the next word and end the bundle, so "-ofile"
            // sets output to "file".
            if (c == 'o' || c == 'u') {
                std::string value;
                if (j + 1 < w.size()) value = w.substr(j + 1);
                else if (i + 1 < argv.size()) value = argv[++i];
                else {
                    err = std::string("pgp: option requires an argument -- ") + c + "\n";
                    return false;
                }
                if (c == 'o') { o.haveOutput = true; o.output = value; }
                else { o.haveUser = true; o.user = value; }
                break;
            }
            // Only the first k enters key mode and consumes the next letter as the key command;
            // "-kvv" also sets keyDoubleV. A later k reaches the switch and is rejected.
            if (c == 'k' && !o.keyMode) {
                o.keyMode = true;
                if (j + 1 < w.size()) {
                    o.keyCommand = static_cast<char>(tolower(static_cast<unsigned char>(w[++j])));
                    if (o.keyCommand == 'v' && j + 1 < w.size() && tolower(static_cast<unsigned char>(w[j + 1])) == 'v') {
                        o.keyDoubleV = true;
                        j++;
                    }
                }
                continue;
            }
            switch (c) {
            case 'a': o.armor = o.armorLetter = true; break;
            case 'b': o.detach = true; break;
            // Both c and s depend on whether key mode is already on, so in "-kvc" the c sets
            // fingerprints rather than conventional.
            case 'c': if (o.keyMode) o.fingerprints = true; else o.conventional = true; break;
            case 'd': o.decryptOnly = true; break;
            case 'e': o.encrypt = true; break;
            case 'f': o.filter = true; break;
            // The letters g, i, r, v and x are accepted here but change nothing.
            case 'g': break;
            case 'h': case '?': o.help = true; break;
            case 'i': break;
            case 'l': o.verboseFlag = true; break;
            case 'm': o.eyesOnly = true; break;
            case 'p': o.preserveName = true; break;
            case 'r': break;
            case 's': if (o.keyMode) o.keySigs = true; else o.sign = true; break;
            case 't': o.textmode = true; break;
            case 'v': break;
            case 'w': o.wipe = true; break;
            case 'x': break;
            default:
                // The message repeats the letter in its original case, not the lowercased c.
                err = std::string("illegal option -- ") + w[j] + "\n";
                return false;
            }
        }
    }
    return true;
}

}  // namespace pgp
