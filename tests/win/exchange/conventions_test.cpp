// Which convention a target gets, what counts as read only, and the memorized
// classes seeded from memorize.ini.
#include <gtest/gtest.h>

#include "core/core.h"
#include "editors.h"
#include "exchange/exchange.h"
#include "harness.h"

using ConventionsTest = MainWindowTest;

TEST_F(ConventionsTest, AnEmptySectionIsSeededFromTheShippedFile)
{
    // The main window's creation loaded the classes into an empty settings file.
    EXPECT_TRUE(IsMemorizedClass("Edit"));
    EXPECT_TRUE(IsMemorizedClass("RichEdit20W"));
    EXPECT_FALSE(IsMemorizedClass("edit"));
    EXPECT_FALSE(IsMemorizedClass("ZoltMailText"));
    EXPECT_EQ(ReadSetting("ClassInfo", "Edit", "", 200), "Edit,101,1,0,\"^c\",\"^x\",\"^v\",\"^a\"");
}

TEST_F(ConventionsTest, TheClassRecordAppliesWhenMemorizeIsOnAndReadsWhole)
{
    WriteSetting("Keydefs", "cutpaste", "103");
    WriteSetting("Keydefs", "selall", "0");
    WriteSetting("ClassInfo", "Cap", "Cap,102,1,0,\"1\",\"2\",\"3\",\"4\"");
    WriteSetting("ClassInfo", "Short", "Short,101,1,1,\"1\",\"2\",\"3\"");
    WriteSetting("ClassInfo", "Locked", "Locked,101,0,1,\"1\",\"2\",\"3\",\"4\"");
    struct {
        const char *memorize, *className;
        int method;
        bool route, readOnly;
    } cases[] = {
        {"1", "Cap", MethodCapture, false, false},
        {"1", "Nobody", MethodKeystrokes, true, false},    // right after a capture class, too
        {"1", "Short", MethodKeystrokes, true, false},     // seven fields: nothing of it applies
        {"1", "Locked", MethodMessages, true, true},
        {"0", "Cap", MethodKeystrokes, true, false},
        {"0", "Locked", MethodKeystrokes, true, true},     // read only holds whatever memorize says
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.className) + " memorize " + c.memorize);
        WriteSetting("Keydefs", "memorize", c.memorize);
        ApplyClassConventions(c.className);
        EXPECT_EQ(g_conventions.CutPasteConventions.method, c.method);
        EXPECT_EQ(g_conventions.ClipboardRoute, c.route);
        EXPECT_EQ(IsReadOnlyTarget(c.className, nullptr), c.readOnly);
    }
}

TEST_F(ConventionsTest, AnEditControlIsReadOnlyExactlyWhenItsStyleSaysSo)
{
    WriteSetting("ClassInfo", "Edit", "Edit,101,1,1,\"^c\",\"^x\",\"^v\",\"^a\"");
    Editor writable("notepad"), locked("/readonly");
    ASSERT_TRUE(writable.Started() && locked.Started());
    EXPECT_FALSE(IsReadOnlyTarget("Edit", writable.Edit()));
    EXPECT_TRUE(IsReadOnlyTarget("EDIT", locked.Edit()));
}
