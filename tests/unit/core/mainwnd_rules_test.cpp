// The main window's rules: modes, status line, zone hit test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/mainwnd_rules.h"

// The plain mode commands' pointers and help contexts are tested through the real
// window (EveryModeCommandArmsItsPointerStatusCaptureAndHelp).
TEST(ModeRules, ConventionalModesLookLikeTheirKinAndKeepTheHelpContext)
{
    ASSERT_NE(LookOfMode(ModeConvEncrypt), nullptr);
    EXPECT_STREQ(LookOfMode(ModeConvEncrypt)->pointer, "eyese");
    EXPECT_STREQ(LookOfMode(ModeConvDecrypt)->pointer, "eyesd");
    EXPECT_EQ(LookOfMode(ModeConvEncrypt)->helpContext, -1);
    EXPECT_EQ(LookOfMode(ModeConvDecrypt)->helpContext, -1);
}

TEST(ModeRules, OtherCommandsAndModesEnterNothing)
{
    for (int command : {1000, 1009, 1010, 1013, 1015, 1035, 1040, 2001, 2018, 2019, 0, -1})
        EXPECT_EQ(ModeOfCommand(command), -1) << command;
    for (int mode : {(int)ModeIdle, (int)ModeReplyQuote, 14, -1, 1000})
        EXPECT_EQ(LookOfMode(mode), nullptr) << mode;
}

TEST(StatusLine, StatusThenClassNameInParentheses)
{
    EXPECT_EQ(ComposeStatusLine("Looking for Text", "Edit"), "Looking for Text (Edit)");
    EXPECT_EQ(ComposeStatusLine("Encrypting", ""), "Encrypting ()");
    EXPECT_EQ(ComposeStatusLine(nullptr, nullptr), " ()");
}

TEST(StatusLine, CutTo254Characters)
{
    std::string status(199, 's');
    std::string name(78, 'c');
    std::string line = ComposeStatusLine(status.c_str(), name.c_str());
    ASSERT_EQ(line.size(), 254u);
    EXPECT_EQ(line, (status + " (" + name + ")").substr(0, 254));
    EXPECT_EQ(ComposeStatusLine(std::string(251, 'x').c_str(), "ab"), std::string(251, 'x') + " (a");
}

TEST(ZoneHit, FirstZoneHoldingThePointWithRightAndBottomOutside)
{
    ZoneRect zones[4] = {{0, 20, 100, 40}, {100, 20, 200, 40}, {0, 40, 100, 60}, {100, 40, 200, 60}};
    struct {
        int x, y, zone;
    } cases[] = {
        {0, 20, 0},   {99, 39, 0},  {100, 20, 1}, {199, 39, 1}, {0, 40, 2},   {100, 40, 3},
        {199, 59, 3}, {200, 50, -1}, {50, 60, -1}, {50, 19, -1}, {-1, 30, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZoneAtPoint(zones, c.x, c.y), c.zone) << c.x << "," << c.y;
    ZoneRect overlapping[4] = {{0, 0, 10, 10}, {0, 0, 10, 10}, {}, {}};
    EXPECT_EQ(ZoneAtPoint(overlapping, 5, 5), 0);
    ZoneRect never[4] = {};
    EXPECT_EQ(ZoneAtPoint(never, 0, 0), -1) << "no idle painting yet: no zone";
}
