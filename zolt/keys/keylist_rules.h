// The key selection dialog's text work: which entries to preselect, what the
// search hits, the count line, and the chosen keys as PGP gets them. No Win32
// call here; the dialog hands in its entries as texts.
#pragma once
#include <string>
#include <vector>

enum KeyListMode {
    ShowKeys = 0,
    SelectRecipients = 1,
    IdentifyOwnKey = 2,
    SelectDefaultRecipients = 3,
    SelectKeyForWindow = 4,
};

// The caption that each mode sets.
const char *KeyListCaption(int mode);
// Modes that take one key only.
bool KeyListTakesOneKey(int mode);

// Entries are compared in their first 99 characters, as the dialog always did.
constexpr size_t EntryCompareRoom = 99;

// The entries whose text contains the reply's sender address or name, letter case
// ignored. An empty name or address matches nothing: an empty needle would be in
// every entry and choose the whole ring.
std::vector<int> EntriesOfReplySender(const std::vector<std::string> &entries, const std::string &address,
                                      const std::string &name);

// The entries whose text contains a DistList token without its first two
// characters (the "0x"), letter case kept. Tokens with nothing left are skipped.
std::vector<int> EntriesOfDistList(const std::vector<std::string> &entries, const std::string &distList);

// The first entry that begins with the text, letter case ignored; -1 if none.
int FirstEntryBeginningWith(const std::vector<std::string> &entries, const std::string &text);

// "Available:%-d    Selected: %-d" when the dialog opens, with a blank after the
// colon once the selection changed.
std::string CountText(int available, int selected, bool afterChange);

// "0x" + key ID + " " for every entry in list order; every chosen key, whatever
// their number.
std::string SelectionTextOf(const std::vector<std::string> &chosenEntries);

// What the runner carries as one PGP command's argument text.
constexpr size_t RunnerArgumentRoom = 254;
// DistList is read back from the settings file in at most 248 characters.
constexpr size_t DistListRoom = 248;
// What one chosen key takes in an argument text: "0x", eight digits, a blank.
constexpr size_t ChosenKeyWidth = 11;

// The room an encryption leaves for its recipients: the argument text less the
// longest options (" -weats -u 0x12345678 ") and the work file's path in TEMP's
// folder (a system temporary name, "scr" and up to four hex digits and ".tmp").
size_t RecipientRoom(const std::string &tempValue);
// The most keys that fit a room.
size_t KeysThatFit(size_t room);
