/*
 * Text rules behind the key list dialog, free of Win32 calls: the caption and single-choice rule
 * for each mode, preselection by reply sender or DistList, the search, the count line, the "0x"
 * selection text and how many keys fit. Every function takes the entry texts in list order, and
 * the indexes it returns are positions in that vector, so the dialog can select them directly.
 */
#include "keys/keylist_rules.h"

#include <cctype>
#include <cstdio>

#include "keys/keyring_rules.h"

// The default case covers ShowKeys and any unknown mode.
const char *KeyListCaption(int mode)
{
    switch (mode) {
    case SelectRecipients:
        return "Select one or more keys";
    case IdentifyOwnKey:
        return "Identify YOUR OWN public key";
    case SelectDefaultRecipients:
        return "Select the default recipients";
    case SelectKeyForWindow:
        return "Select the key to put in the window";
    default:
        return "Key listing";
    }
}

bool KeyListTakesOneKey(int mode)
{
    return mode == ShowKeys || mode == IdentifyOwnKey || mode == SelectKeyForWindow;
}

// The unsigned char cast keeps tolower defined for bytes above 127.
static std::string Lowered(const std::string &text)
{
    std::string out = text;
    for (char &c : out)
        c = (char)tolower((unsigned char)c);
    return out;
}

// substr clamps the length, so entries shorter than 99 characters come back whole.
static std::string Compared(const std::string &entry)
{
    return entry.substr(0, EntryCompareRoom);
}

// Address and name are both lowered and searched for only within an entry's first 99 characters,
// so a match further along is missed.
std::vector<int> EntriesOfReplySender(const std::vector<std::string> &entries, const std::string &address,
                                      const std::string &name)
{
    std::vector<int> hits;
    std::string a = Lowered(address), n = Lowered(name);
    for (size_t i = 0; i < entries.size(); i++) {
        std::string entry = Lowered(Compared(entries[i]));
        if ((!a.empty() && entry.find(a) != std::string::npos) || (!n.empty() && entry.find(n) != std::string::npos))
            hits.push_back((int)i);
    }
    return hits;
}

// Tokens are split at blanks, and runs of blanks are skipped. Each token loses its first two
// characters, so "0x1234ABCD" is searched as "1234ABCD" anywhere in each entry. The chosen flags
// make an entry matched by two tokens appear once, and the hits come out in ascending order.
std::vector<int> EntriesOfDistList(const std::vector<std::string> &entries, const std::string &distList)
{
    std::vector<bool> chosen(entries.size(), false);
    size_t at = 0;
    while (at < distList.size()) {
        size_t start = distList.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        size_t end = distList.find(' ', start);
        if (end == std::string::npos)
            end = distList.size();
        // `at` advances before the short-token `continue`, so a skipped token cannot stall the
        // loop.
        at = end;
        std::string token = distList.substr(start, end - start);
        if (token.size() <= 2)
            continue;
        std::string wanted = token.substr(2);
        for (size_t i = 0; i < entries.size(); i++)
            if (entries[i].find(wanted) != std::string::npos)
                chosen[i] = true;
    }
    std::vector<int> hits;
    for (size_t i = 0; i < chosen.size(); i++)
        if (chosen[i])
            hits.push_back((int)i);
    return hits;
}

// An empty search text matches entry 0 whenever the list has any entry, so clearing the box
// selects the first key.
int FirstEntryBeginningWith(const std::vector<std::string> &entries, const std::string &text)
{
    std::string wanted = Lowered(text.substr(0, EntryCompareRoom));
    for (size_t i = 0; i < entries.size(); i++)
        if (Lowered(entries[i].substr(0, wanted.size())) == wanted)
            return (int)i;
    return -1;
}

std::string CountText(int available, int selected, bool afterChange)
{
    char text[64];
    snprintf(text, sizeof text, afterChange ? "Available: %-d    Selected: %-d" : "Available:%-d    Selected: %-d",
             available, selected);
    return text;
}

// An empty input gives an empty string. Each key adds "0x", its ID and a trailing blank.
std::string SelectionTextOf(const std::vector<std::string> &chosenEntries)
{
    std::string text;
    for (const std::string &entry : chosenEntries)
        text += "0x" + KeyIdOfEntry(entry) + " ";
    return text;
}

// Example: TEMP "C:\TEMP" becomes "C:\TEMP\" (8 characters). The reserved text is then 22 + 8 + 12
// = 42, which leaves 254 - 42 = 212. If the reserve reaches 254, the room is 0.
size_t RecipientRoom(const std::string &tempValue)
{
    std::string folder = tempValue;
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    size_t reserved = std::string(" -weats -u 0x12345678 ").size() + folder.size() + std::string("scrFFFF.tmp ").size();
    return reserved < RunnerArgumentRoom ? RunnerArgumentRoom - reserved : 0;
}

size_t KeysThatFit(size_t room)
{
    // Integer division rounds down, so 248 / 11 gives 22 keys.
    return room / ChosenKeyWidth;
}
