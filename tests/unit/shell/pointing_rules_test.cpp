// Which windows may be chosen, and what a read-only one does to the mode.
#include <gtest/gtest.h>

#include "shell/hotkeys_rules.h"
#include "core/mainwnd_rules.h"
#include "shell/pointing_rules.h"

// Read with the case names, the first four values are cell width and height and window width and
// height in pixels, and only whole cells count: 127 / 8 = 15 and 175 / 16 = 10 give 150 cells,
// enough, while 119 / 8 = 14 gives 140, too few. A negative fifth value fails and zero passes, a
// true sixth value fails at any size, and a zero first value skips the size test.
TEST(PointingRules, AWindowMustHoldOneHundredAndFiftyCells)
{
    struct {
        const char *what;
        TargetGeometry target;
        bool valid;
    } cases[] = {
        {"10 x 10 cells", {8, 16, 80, 160, 5, false}, false},
        {"15 x 10 cells", {8, 16, 120, 160, 5, false}, true},
        {"parts of a cell do not count", {8, 16, 127, 175, 5, false}, true},
        {"14 x 10 and a bit", {8, 16, 119, 175, 5, false}, false},
        {"the caption bar of a big window", {8, 16, 800, 600, -3, false}, false},
        {"the top edge of the client area", {8, 16, 800, 600, 0, false}, true},
        {"minimized", {8, 16, 800, 600, 5, true}, false},
        {"no font: no size test", {0, 16, 1, 1, -3, false}, true},
        {"no font, minimized", {0, 0, 800, 600, 5, true}, false},
    };
    // Each case carries its label into the failure message, so a failing row is named and the
    // other rows still run.
    for (const auto &c : cases)
        EXPECT_EQ(IsValidTarget(c.target), c.valid) << c.what;
}

TEST(PointingRules, ReadOnlyTargetsTurnDecryptIntoBrowseAndRefuseWriting)
{
    // The loop takes every integer from ModeIdle to ModeTestSignature, so any mode in that range
    // is checked for a writable target without being listed.
    for (int mode = ModeIdle; mode <= ModeTestSignature; ++mode)
        EXPECT_EQ(ReadOnlyRule(mode, false), ReadOnlyOutcome::Proceed) << mode;
    EXPECT_EQ(ReadOnlyRule(ModeDecrypt, true), ReadOnlyOutcome::Browse);
    // These modes are refused outright on a read-only target, where Decrypt only falls back to
    // Browse.
    for (int mode : {ModeEncrypt, ModeSign, ModeGetKey, ModeReadReply, ModeNewMessage})
        EXPECT_EQ(ReadOnlyRule(mode, true), ReadOnlyOutcome::Refuse) << mode;
    // Not asked here: they read only, or ask again themselves.
    for (int mode : {ModeTestSignature, ModeConvDecrypt, ModeEyesOnlyDecrypt, ModeConvEncrypt, ModeEyesOnlyEncrypt})
        EXPECT_EQ(ReadOnlyRule(mode, true), ReadOnlyOutcome::Proceed) << mode;
}

// Names and the '+' may carry blanks and any letter case, and modifiers may come in any order; the
// name read back puts them in a fixed order. F1 is Windows virtual key 0x70, so F9 is 0x78 and F24
// is 0x87, and letters take their upper-case character.
TEST(HotKeyRules, TextsReadAsTheUserWritesThem)
{
    struct {
        const char *text;
        HotKeyText outcome;
        unsigned modifiers, key;
        const char *name;   // read back; "" when not valid
    } cases[] = {
        {"Ctrl+Shift+F9", HotKeyText::Valid, HotKeyControl | HotKeyShift, 0x78, "Ctrl+Shift+F9"},
        {" shift + ctrl + f10 ", HotKeyText::Valid, HotKeyControl | HotKeyShift, 0x79, "Ctrl+Shift+F10"},
        {"F24", HotKeyText::Valid, 0, 0x87, "F24"},
        {"Win+Alt+e", HotKeyText::Valid, HotKeyWin | HotKeyAlt, 'E', "Alt+Win+E"},
        {"Ctrl+7", HotKeyText::Valid, HotKeyControl, '7', "Ctrl+7"},
        {"", HotKeyText::Off, 0, 0, ""},
        {"   ", HotKeyText::Off, 0, 0, ""},
        // A letter alone or with Shift alone would eat what the user types.
        {"E", HotKeyText::Invalid, 0, 0, ""},
        {"Shift+E", HotKeyText::Invalid, 0, 0, ""},
        {"F25", HotKeyText::Invalid, 0, 0, ""},
        {"F0", HotKeyText::Invalid, 0, 0, ""},
        {"F09", HotKeyText::Invalid, 0, 0, ""},
        {"Ctrl+Ctrl+F9", HotKeyText::Invalid, 0, 0, ""},
        {"Ctrl+", HotKeyText::Invalid, 0, 0, ""},
        {"Ctrl+Shift", HotKeyText::Invalid, 0, 0, ""},
        {"Hyper+F9", HotKeyText::Invalid, 0, 0, ""},
        {"Ctrl+Esc", HotKeyText::Invalid, 0, 0, ""},
    };
    for (const auto &c : cases) {
        HotKey key;
        EXPECT_EQ(ParseHotKey(c.text, &key), c.outcome) << c.text;
        // For Off and Invalid the test makes no claim on what key holds, so only a valid text is
        // compared further.
        if (c.outcome != HotKeyText::Valid)
            continue;
        EXPECT_EQ(key.modifiers, c.modifiers) << c.text;
        EXPECT_EQ(key.virtualKey, c.key) << c.text;
        EXPECT_EQ(HotKeyName(key), c.name) << c.text;
    }
}

TEST(HotKeyRules, TheDefaultsAreValidAndTypeNothing)
{
    int count = 0;
    const HotKeyCommand *commands = HotKeyCommands(&count);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < count; ++i) {
        HotKey key;
        ASSERT_EQ(ParseHotKey(commands[i].defaultKeys, &key), HotKeyText::Valid) << commands[i].setting;
        EXPECT_GE(key.virtualKey, 0x70u) << "a function key";
        // Masking both bits and comparing with both fails only when Ctrl and Alt are held
        // together; either one alone passes.
        EXPECT_NE(key.modifiers & (HotKeyControl | HotKeyAlt), HotKeyControl | HotKeyAlt) << "Ctrl+Alt is AltGr";
        EXPECT_GE(ModeOfCommand(commands[i].command), 0) << commands[i].setting;
    }
}
