// Class records as stored in "ClassInfo", and what each primitive sends.
#include <gtest/gtest.h>

#include "exchange/conventions_rules.h"

TEST(ClassRecord, StoredRecordsReadBackWhole)
{
    ClassRecord record;
    // A record holds the class name, the method number, the select-all flag, the read-only flag,
    // and four quoted key strings for copy, cut, paste and select-all, in that order.
    ASSERT_TRUE(ParseClassRecord("RichEdit20W,101,1,0,\"^c\",\"^x\",\"^v\",\"^a\"", record));
    EXPECT_EQ(record.className, "RichEdit20W");
    EXPECT_EQ(record.method, MethodMessages);
    EXPECT_TRUE(record.selectAll);
    EXPECT_FALSE(record.readOnly);
    EXPECT_EQ(record.copyKeys, "^c");
    EXPECT_EQ(record.cutKeys, "^x");
    EXPECT_EQ(record.pasteKeys, "^v");
    EXPECT_EQ(record.selectAllKeys, "^a");

    // What the dialog writes, it reads back unchanged, whatever the length.
    ClassRecord written{std::string(79, 'W'), MethodCapture, false, true, "%{F10}EC", "%EX", "+{INSERT}",
                        std::string(40, 'k')};
    // A 79-character class name and a 40-character key string pass through format and parse
    // without being cut.
    std::string text = FormatClassRecord(written);
    EXPECT_EQ(FormatClassRecord({"Edit", 103, false, true, "%EC", "%EX", "%EV", "%ES"}),
              "Edit,103,0,1,\"%EC\",\"%EX\",\"%EV\",\"%ES\"");
    ClassRecord back;
    ASSERT_TRUE(ParseClassRecord(text, back));
    EXPECT_EQ(FormatClassRecord(back), text);
}

TEST(ClassRecord, KeyStringsSplitAtAnyRunOfCommasAndQuotes)
{
    ClassRecord record;
    // Any run of commas and double quotes separates fields. Missing quotes, doubled commas and
    // stray quotes therefore still give the same four key strings.
    ASSERT_TRUE(ParseClassRecord("Mailer,103,0,0,%EC,,\"%EX\"\",%EV,\"\"\"%ES", record));
    EXPECT_EQ(record.copyKeys, "%EC");
    EXPECT_EQ(record.cutKeys, "%EX");
    EXPECT_EQ(record.pasteKeys, "%EV");
    EXPECT_EQ(record.selectAllKeys, "%ES");
}

TEST(ClassRecord, IncompleteRecordsAreRefusedAndLeaveTheRecordAlone)
{
    // A record is refused when it has fewer or more than eight fields, an empty class name, an
    // empty key string, or a last field cut short.
    const char *broken[] = {
        "",
        "Edit",
        "Edit,101,1,0",                                   // no key strings
        "Edit,101,1,0,\"^c\",\"^x\",\"^v\"",              // seven fields
        "Edit,101,1,0,\"^c\",\"\",\"^v\",\"^a\"",         // an empty key string
        "Edit,101,1,0,\"^c\",\"^x\",\"^v\",\"^a\",\"^z\"", // nine: one key held a comma
        ",101,1,0,\"^c\",\"^x\",\"^v\",\"^a\"",           // no class name
        "Edit,101,1,0,\"^c\",\"^x\",\"^v\",\"",           // cut short inside the last one
    };
    for (const char *value : broken) {
        // The record is filled beforehand, so each refused parse must leave every field exactly as
        // it was.
        ClassRecord record{"Kept", 102, true, true, "a", "b", "c", "d"};
        EXPECT_FALSE(ParseClassRecord(value, record)) << value;
        EXPECT_EQ(FormatClassRecord(record), "Kept,102,1,1,\"a\",\"b\",\"c\",\"d\"") << value;
    }
}

TEST(ClassRecord, StorableKeyStrings)
{
    // A storable key string is non-empty and contains no comma or double quote, the characters the
    // parser splits on.
    EXPECT_TRUE(IsStorableKeyString("%EC"));
    EXPECT_TRUE(IsStorableKeyString("{ENTER 2}"));
    EXPECT_FALSE(IsStorableKeyString(""));
    EXPECT_FALSE(IsStorableKeyString("^{,}"));
    EXPECT_FALSE(IsStorableKeyString("say \"hi\""));
}

TEST(ClassRecord, ARecordOverridesAllButMemorize)
{
    Conventions global;
    global.memorize = true;
    global.selectAll = true;
    ClassRecord record{"Edit", MethodMessages, false, true, "1", "2", "3", "4"};
    // The record replaces the method, both flags and all four key strings; memorize keeps the
    // global value.
    Conventions c = ApplyRecord(global, record);
    EXPECT_EQ(c.method, MethodMessages);
    EXPECT_FALSE(c.selectAll);
    EXPECT_TRUE(c.readOnly);
    EXPECT_EQ(c.copyKeys + c.cutKeys + c.pasteKeys + c.selectAllKeys, "1234");
    EXPECT_TRUE(c.memorize);

    ClassRecord fresh = RecordFromConventions("Mailer", global, true);
    // A default Conventions gives method 103 and the key strings %EC, %EX, %EV and %ES. The
    // select-all flag comes from global, and the third argument becomes the read-only flag.
    EXPECT_EQ(FormatClassRecord(fresh), "Mailer,103,1,1,\"%EC\",\"%EX\",\"%EV\",\"%ES\"");
}

TEST(TransferSteps, EachMethodSendsWhatItShould)
{
    using S = TransferStep;
    using P = Primitive;
    struct {
        const char *what;
        P primitive;
        int method;
        bool route, selectAll;
        std::vector<S> steps;
    } cases[] = {
        {"keys cut", P::Cut, 103, true, false, {S::CutKeys}},
        {"keys cut, select all", P::Cut, 103, true, true, {S::SelectAllKeys, S::CutKeys}},
        {"keys copy, select all", P::Copy, 103, true, true, {S::SelectAllKeys, S::CopyKeys}},
        {"keys paste clicks first", P::Paste, 103, true, true, {S::ThreeClicks, S::PasteKeys}},
        {"messages cut", P::Cut, 101, true, false, {S::CutMessage}},
        {"messages cut, select all", P::Cut, 101, true, true, {S::SelectAllKeys, S::SelectAllMessage, S::CutMessage}},
        {"messages copy focuses again", P::Copy, 101, true, true,
         {S::FocusAgain, S::SelectAllKeys, S::SelectAllMessage, S::CopyMessage}},
        {"messages paste", P::Paste, 101, true, true, {S::PasteMessage}},
        {"capture: messages without select-all keys", P::Cut, 102, false, true, {S::CutMessage}},
        {"capture copy", P::Copy, 102, false, true, {S::FocusAgain, S::CopyMessage}},
        {"keys while the route is off", P::Cut, 103, false, true, {S::CutMessage}},
        {"unknown method", P::Cut, 0, true, true, {}},
        {"unknown method paste", P::Paste, 104, true, false, {}},
    };
    // With the route on, method 103 sends keys: the select-all keys come first when select-all is
    // on, and a paste is preceded by three clicks. Method 101 sends messages: for cut and copy it
    // adds the select-all keys and message when select-all is on, and a copy focuses again first.
    // Method 102, and 103 with the route off, send messages without select-all keys. Unknown
    // methods give no steps.
    for (const auto &c : cases)
        EXPECT_EQ(TransferSteps(c.primitive, c.method, c.route, c.selectAll), c.steps) << c.what;
    // Only cut and copy wait for the clipboard; paste does not.
    EXPECT_TRUE(WaitsForClipboard(P::Cut));
    EXPECT_TRUE(WaitsForClipboard(P::Copy));
    EXPECT_FALSE(WaitsForClipboard(P::Paste));
}
