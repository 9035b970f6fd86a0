/*
 * Tests the report-text helpers. ExpectedKeyIdFrom takes the key ID from a "Key matching expected
 * Key ID" report that also says "not found in file". ReportFieldText turns bells into blanks and
 * bare line feeds into CR LF, and HasBell checks for a bell.
 */
#include <gtest/gtest.h>

#include <string>

#include "keys/report_rules.h"

TEST(ReportText, ExpectedKeyIdNeedsBothPhrases)
{
    struct Case {
        std::string output, keyId;
    } cases[] = {
        {"\n\aKey matching expected Key ID 12AB34CD not found in file 'pubring.pgp'.\n", "12AB34CD"},
        {"Key matching expected Key ID 12AB34CD\nlater: not found in file 'x'\n", "12AB34CD"},
        {"Key matching expected Key ID 11111111 not found in file 'a'.\n"
         "Key matching expected Key ID 22222222 not found in file 'b'.\n", "11111111"},
        {"Key matching expected Key ID 12AB34CD is here\n", ""},
        {"Key matching userid 'bob' not found in file 'x'\n", ""},
        {"not found in file; Key matching expected Key ID 1234", "1234"},
        {"", ""},
    };
    // The cases show that the first ID wins and that the two phrases may sit on different lines in
    // either order. Without either phrase the result is empty.
    for (const Case &c : cases)
        EXPECT_EQ(c.keyId, ExpectedKeyIdFrom(c.output)) << c.output;
}

TEST(ReportText, BellsBecomeBlanksAndBareLineFeedsBreak)
{
    // The bell becomes one blank and the lone LF becomes CR LF, while an existing CR LF stays as
    // it is.
    EXPECT_EQ(" \r\nError\r\n", ReportFieldText("\a\nError\r\n"));
    EXPECT_EQ("a  b", ReportFieldText("a\a\ab"));
    EXPECT_EQ("", ReportFieldText(""));
    EXPECT_TRUE(HasBell("x\ay"));
    EXPECT_FALSE(HasBell("Error"));
}
