// Which windows may be chosen, and what a read-only one does to the mode.
#include <gtest/gtest.h>

#include "core/mainwnd_rules.h"
#include "core/pointing_rules.h"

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
    // Going by the case labels, the first two values are the cell size and the next two the window
    // size: whole cells count, so 127 x 175 with 8 x 16 cells gives 15 x 10 = 150 and passes,
    // while 119 gives 14 x 10 = 140; a negative fifth value or the minimized flag fails, and a
    // zero cell width skips the size test.
    for (const auto &c : cases)
        EXPECT_EQ(IsValidTarget(c.target), c.valid) << c.what;
}

TEST(PointingRules, ReadOnlyTargetsTurnDecryptIntoBrowseAndRefuseWriting)
{
    // With a writable target every integer from ModeIdle through ModeTestSignature proceeds.
    for (int mode = ModeIdle; mode <= ModeTestSignature; ++mode)
        EXPECT_EQ(ReadOnlyRule(mode, false), ReadOnlyOutcome::Proceed) << mode;
    EXPECT_EQ(ReadOnlyRule(ModeDecrypt, true), ReadOnlyOutcome::Browse);
    for (int mode : {ModeEncrypt, ModeSign, ModeGetKey, ModeReadReply, ModeNewMessage})
        EXPECT_EQ(ReadOnlyRule(mode, true), ReadOnlyOutcome::Refuse) << mode;
    // Not asked here: they read only, or ask again themselves.
    for (int mode : {ModeTestSignature, ModeConvDecrypt, ModeEyesOnlyDecrypt, ModeConvEncrypt, ModeEyesOnlyEncrypt})
        EXPECT_EQ(ReadOnlyRule(mode, true), ReadOnlyOutcome::Proceed) << mode;
}
