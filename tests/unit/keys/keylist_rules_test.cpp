/*
 * Tests the pure rules behind the key list dialog on a four-entry ring. Each entry is a user ID, a
 * tab and an eight-digit key ID. The tests cover which entries are preselected for a reply sender
 * or a distribution list, the type-ahead search, the count and caption texts, the text handed over
 * for chosen keys, and how many recipients fit one run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys/keylist_rules.h"

namespace {

// The order of these entries fixes the indices expected below.
const std::vector<std::string> Ring = {
    "Alice Example <alice@example.org>\t1A2B3C4D",
    "alice at work <ALICE@work.example>\t5E6F7A8B",
    "Bob Builder <bob@example.org>\t0C0D0E0F",
    "Carol <carol@example.net>\t99887766",
};

}  // namespace

TEST(KeyListRules, ReplySenderPreselectsByAddressOrName)
{
    struct Case {
        const char *address, *name;
        std::vector<int> hits;
    } cases[] = {
        {"bob@example.org", "Bob Builder", {2}},
        {"ALICE@EXAMPLE.ORG", "Alice at Work", {0, 1}},
        {"carol@example.net", "", {3}},    // an empty name chooses nothing by itself
        {"", "", {}},
        {"nobody@x", "Nobody", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.hits, EntriesOfReplySender(Ring, c.address, c.name)) << c.address;
    // Only the first 99 characters of an entry take part.
    std::vector<std::string> longOne = {std::string(99, 'x') + " <late@x>\t12345678"};
    // Here the 99 x's push the address past the part that is compared, so nothing matches.
    EXPECT_TRUE(EntriesOfReplySender(longOne, "late@x", "").empty());
}

TEST(KeyListRules, DistListPreselectsItsKeys)
{
    struct Case {
        const char *distList;
        std::vector<int> hits;
    } cases[] = {
        {"0x1A2B3C4D 0x99887766", {0, 3}},
        {"0x99887766   0x1A2B3C4D ", {0, 3}},
        {"0x1a2b3c4d", {}},           // letter case counts here
        {"0x 0 0x0C0D0E0F", {2}},     // tokens with nothing behind the "0x" choose nothing
        {"", {}},
    };
    // Key IDs are taken from "0x" tokens separated by any number of blanks and compared with
    // letter case. Hits come back in ring order, not in list order.
    for (const Case &c : cases)
        EXPECT_EQ(c.hits, EntriesOfDistList(Ring, c.distList)) << c.distList;
}

TEST(KeyListRules, SearchFindsTheFirstEntryBeginningWithTheText)
{
    // The prefix search ignores letter case, and empty text matches the first entry.
    EXPECT_EQ(0, FirstEntryBeginningWith(Ring, "ALI"));
    EXPECT_EQ(1, FirstEntryBeginningWith(Ring, "alice at"));
    EXPECT_EQ(3, FirstEntryBeginningWith(Ring, "c"));
    EXPECT_EQ(-1, FirstEntryBeginningWith(Ring, "Dave"));
    EXPECT_EQ(0, FirstEntryBeginningWith(Ring, ""));
}

TEST(KeyListRules, CountTextsAsTheDialogShowsThem)
{
    EXPECT_EQ("Available:4    Selected: 0", CountText(4, 0, false));
    // The layout of the count text depends on the third argument, as these two results show.
    EXPECT_EQ("Available: 200    Selected: 12", CountText(200, 12, true));
}

TEST(KeyListRules, SelectionTextCarriesEveryChosenKey)
{
    EXPECT_EQ("", SelectionTextOf({}));
    // Each chosen key becomes "0x", its key ID and a blank, in the order given.
    EXPECT_EQ("0x1A2B3C4D 0x99887766 ", SelectionTextOf({Ring[0], Ring[3]}));
    // Thirty keys, the most the list hands over, all of them.
    std::vector<std::string> thirty;
    for (int i = 0; i < 30; i++) {
        char entry[40];
        snprintf(entry, sizeof entry, "Key %02d\t%08X", i, 0x10000000 + i);
        thirty.push_back(entry);
    }
    std::string text = SelectionTextOf(thirty);
    // Each of the thirty keys takes ChosenKeyWidth characters, and the key with index 29, the last
    // one, must be among them.
    EXPECT_EQ(30 * ChosenKeyWidth, text.size());
    EXPECT_NE(std::string::npos, text.find("0x1000001D "));
}

TEST(KeyListRules, RoomForRecipientsInOneRun)
{
    // " -weats -u 0x12345678 " (22) + "C:\TEMP\" (8) + "scrFFFF.tmp " (12) leave 212.
    EXPECT_EQ(212u, RecipientRoom("C:\\TEMP"));
    // A trailing backslash on the temp folder does not count twice.
    EXPECT_EQ(212u, RecipientRoom("C:\\TEMP\\"));
    // 212 characters hold 19 keys of ChosenKeyWidth.
    EXPECT_EQ(19u, KeysThatFit(RecipientRoom("C:\\TEMP")));
    // A 300-character temp folder leaves a room of 0.
    EXPECT_EQ(0u, RecipientRoom(std::string(300, 'T')));
    EXPECT_EQ(22u, KeysThatFit(DistListRoom));
}

TEST(KeyListRules, CaptionsAndSingleChoiceModes)
{
    // Only SelectKeyForWindow, of the modes checked here, takes a single key.
    EXPECT_STREQ("Key listing", KeyListCaption(ShowKeys));
    EXPECT_STREQ("Select one or more keys", KeyListCaption(SelectRecipients));
    EXPECT_STREQ("Identify YOUR OWN public key", KeyListCaption(IdentifyOwnKey));
    EXPECT_STREQ("Select the default recipients", KeyListCaption(SelectDefaultRecipients));
    EXPECT_STREQ("Select the key to put in the window", KeyListCaption(SelectKeyForWindow));
    EXPECT_FALSE(KeyListTakesOneKey(SelectRecipients));
    EXPECT_FALSE(KeyListTakesOneKey(SelectDefaultRecipients));
    EXPECT_TRUE(KeyListTakesOneKey(SelectKeyForWindow));
}
