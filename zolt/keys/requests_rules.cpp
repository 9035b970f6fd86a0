/*
 * Builds the keystroke strings typed into the mailer: key-server macros with the key ID filled in
 * and certification form lines, with the sender's special characters escaped; it also holds the
 * form's control pairs and the sender's error texts.
 */
#include "keys/requests_rules.h"

#include <cstring>

// A text typed as written: the key string's own signs stand in braces.
static std::string LiteralKeys(const std::string &text)
{
    std::string out;
    for (char c : text) {
        // Each special character is wrapped in braces so it is typed as itself: "a+b" becomes
        // "a{+}b".
        if (strchr("+^%~(){}[]", c)) {
            out += '{';
            out += c;
            out += '}';
        } else
            out += c;
    }
    return out;
}

std::string SubstituteKeyId(const std::string &macro, const std::string &keyId)
{
    static const std::string placeholder = "XXXXXXXX";
    std::string id = LiteralKeys(keyId);
    std::string out;
    size_t at = 0;
    // Scanning resumes after each replaced placeholder: "MGETXXXXXXXX{TAB 2}XXXXXXXX" with ID
    // 1A2B3C4D gives "MGET1A2B3C4D{TAB 2}1A2B3C4D", and a macro without a placeholder comes back
    // unchanged.
    for (size_t hit; (hit = macro.find(placeholder, at)) != std::string::npos; at = hit + placeholder.size())
        out += macro.substr(at, hit - at) + id;
    return out + macro.substr(at);
}

// In the order of Line1 to Line8.
const CertificationPair CertificationPairs[8] = {{129, 102}, {121, 103}, {122, 104}, {125, 105},
                                                 {107, 101}, {106, 108}, {109, 110}, {111, 112}};

std::vector<int> ShownCertificationPairs(const std::vector<std::string> &lineValues)
{
    std::vector<int> shown;
    // Values past the eighth are ignored, and empty ones leave gaps in the returned indexes.
    for (size_t n = 0; n < lineValues.size() && n < 8; n++)
        if (!lineValues[n].empty())
            shown.push_back((int)n);
    return shown;
}

std::string CertificationLine(const std::string &label, const std::string &field)
{
    return LiteralKeys(label.substr(0, 78)) + "     " + LiteralKeys(field.substr(0, 78)) + "{ENTER}";
}

const char *KeySenderErrorText(int code)
{
    static const char *const texts[] = {"No Error",      "Missing Close Brace", "Invalid Key",
                                        "Missing Close Paren", "Invalid Count", "String too long",
                                        "Can't install hook - system error"};
    // Codes 0 to 6 index the table; anything else gets the generic text.
    return code >= 0 && code <= 6 ? texts[code] : "Unknown error";
}
