#include "keystring.h"

#include <cctype>
#include <cstring>

namespace keystring {
namespace {

struct Name {
    const char *text;
    unsigned short vk;
};

const Name kNames[] = {
    {"BACKSPACE", kVkBack}, {"BS", kVkBack},      {"BKSP", kVkBack},
    {"BREAK", kVkCancel},   {"CAPSLOCK", kVkCapital}, {"CLEAR", kVkClear},
    {"DEL", kVkDelete},     {"DELETE", kVkDelete}, {"DOWN", kVkDown},
    {"END", kVkEnd},        {"ENTER", kVkReturn}, {"ESC", kVkEscape},
    {"ESCAPE", kVkEscape},  {"HELP", kVkHelp},    {"HOME", kVkHome},
    {"INS", kVkInsert},     {"INSERT", kVkInsert}, {"LEFT", kVkLeft},
    {"NUMLOCK", kVkNumLock}, {"PGDN", kVkNext},   {"PGUP", kVkPrior},
    {"PRTSC", kVkSnapshot}, {"RIGHT", kVkRight},  {"SCROLLLOCK", kVkScroll},
    {"TAB", kVkTab},        {"UP", kVkUp},
};

bool SameName(const char *a, std::size_t length, const char *name)
{
    if (std::strlen(name) != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::toupper((unsigned char)a[i]) != name[i])
            return false;
    return true;
}

bool AllDigits(const char *s, std::size_t length)
{
    if (length == 0)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (!std::isdigit((unsigned char)s[i]))
            return false;
    return true;
}

struct Parser {
    const char *s;
    std::vector<KeyStroke> &out;

    int Emit(const KeyStroke &k, unsigned count)
    {
        if (out.size() + count > kMaxStrokes)
            return kTooLong;
        out.insert(out.end(), count, k);
        return kNoError;
    }

    // A brace at s[i]: "{name}", "{name count}" or "{namecount}". The name may be any
    // single character, "}" included ("{}}"), or a key name.
    int Brace(std::size_t &i, unsigned modifiers)
    {
        std::size_t start = i + 1;
        if (s[start] == '\0')
            return kMissingCloseBrace;
        const char *close = std::strchr(s + start + 1, '}');
        if (!close)
            return kMissingCloseBrace;
        const char *body = s + start;
        std::size_t length = close - body;
        i = close - s + 1;

        std::size_t nameLength = length;
        const char *countText = nullptr;
        std::size_t countLength = 0;
        // The blank before a count; a name's first character may itself be a blank.
        const char *blank = (const char *)std::memchr(body + 1, ' ', length - 1);
        if (blank) {
            nameLength = blank - body;
            countText = blank + 1;
            countLength = body + length - countText;
        } else if (length > 1 && !NamedKey(body, length)) {
            // "{TAB3}": a count written straight after a key name. Not after a single
            // character, or "{F17}" would type seventeen F's.
            std::size_t digitsAt = length;
            while (digitsAt > 1 && std::isdigit((unsigned char)body[digitsAt - 1]))
                --digitsAt;
            if (digitsAt < length && digitsAt > 1 && NamedKey(body, digitsAt)) {
                nameLength = digitsAt;
                countText = body + digitsAt;
                countLength = length - digitsAt;
            }
        }

        KeyStroke k = {};
        k.modifiers = modifiers;
        if (nameLength == 1) {
            k.isChar = true;
            k.ch = (unsigned char)body[0];
        } else {
            k.vk = NamedKey(body, nameLength);
            if (!k.vk)
                return kInvalidKey;
        }

        unsigned count = 1;
        if (countText) {
            if (!AllDigits(countText, countLength))
                return kInvalidCount;
            count = 0;
            for (std::size_t d = 0; d < countLength; ++d) {
                count = count * 10 + (countText[d] - '0');
                if (count > kMaxCount)
                    return kInvalidCount;
            }
        }
        return Emit(k, count);
    }

    int Run()
    {
        std::vector<unsigned> groups;  // modifiers held by each open parenthesis
        unsigned pending = 0;          // modifiers waiting for their key
        std::size_t i = 0;
        while (s[i]) {
            unsigned held = (groups.empty() ? 0 : groups.back()) | pending;
            KeyStroke k = {};
            k.modifiers = held;
            int rc = kNoError;
            char c = s[i];
            switch (c) {
            case '+': pending |= kShift; ++i; continue;
            case '^': pending |= kCtrl; ++i; continue;
            case '%': pending |= kAlt; ++i; continue;
            case '(':
                groups.push_back(held);
                pending = 0;
                ++i;
                continue;
            case ')':
                if (groups.empty())
                    return kMissingCloseParen;
                if (pending)
                    return kInvalidKey;
                groups.pop_back();
                ++i;
                continue;
            case '{':
                rc = Brace(i, held);
                break;
            case '}':
                return kMissingCloseBrace;
            case '~':
            case '\n':
                k.vk = kVkReturn;
                rc = Emit(k, 1);
                ++i;
                break;
            case '\r':
                // A line end typed as one Enter, whichever convention the text uses.
                k.vk = kVkReturn;
                rc = Emit(k, 1);
                i += s[i + 1] == '\n' ? 2 : 1;
                break;
            default:
                k.isChar = true;
                k.ch = (unsigned char)c;
                rc = Emit(k, 1);
                ++i;
                break;
            }
            if (rc != kNoError)
                return rc;
            pending = 0;
        }
        if (!groups.empty())
            return kMissingCloseParen;
        if (pending)
            return kInvalidKey;
        return kNoError;
    }
};

} // namespace

unsigned short NamedKey(const char *name, std::size_t length)
{
    if (length >= 2 && length <= 3 && std::toupper((unsigned char)name[0]) == 'F' &&
        AllDigits(name + 1, length - 1) && name[1] != '0') {
        unsigned n = name[1] - '0';
        if (length == 3)
            n = n * 10 + (name[2] - '0');
        if (n >= 1 && n <= 16)
            return (unsigned short)(kVkF1 + n - 1);
        return 0;
    }
    for (const Name &n : kNames)
        if (SameName(name, length, n.text))
            return n.vk;
    return 0;
}

int Parse(const char *keys, std::vector<KeyStroke> &strokes)
{
    strokes.clear();
    if (!keys)
        return kNoError;
    // Bounded, so that an unterminated buffer is not read far beyond the limit.
    std::size_t length = 0;
    while (length <= kMaxLength && keys[length])
        ++length;
    if (length > kMaxLength)
        return kTooLong;
    Parser p{keys, strokes};
    int rc = p.Run();
    if (rc != kNoError)
        strokes.clear();
    return rc;
}

} // namespace keystring
