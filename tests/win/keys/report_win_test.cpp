// The report window in this process: it reads pgpout beside TEMP's last component.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shell/app.h"
#include "core/settings.h"
#include "dialog_closer.h"
#include "driver.h"
#include "keys/keys.h"

namespace {

// Each test gets a fresh work folder, and TEMP points at its temp subfolder. The window looks for
// pgpout beside that subfolder, which is exactly where Output() writes.
class Report : public ::testing::Test {
protected:
    driver::WorkFolder work;
    void SetUp() override
    {
        // The font test creates dialog resource 800 from g_app.instance, so it must be this
        // executable's handle before any window is made.
        g_app.instance = GetModuleHandleA(nullptr);
        g_settings.KeyServerPath = work.File("keyserv.ini");
        // _putenv_s changes this process's own environment, so the window code sees the new TEMP.
        _putenv_s("TEMP", work.TempDir().c_str());
    }
    std::string Output() const { return work.File("pgpout"); }
};

// Only both phrases together yield the key ID and the Scan and Request buttons. For example, the
// first case holds "Key matching expected Key ID 12AB34CD" and "not found in file", so the ID is
// 12AB34CD. Either phrase alone gives no caption at all, and a bell by itself gives the caption
// but no buttons.
TEST_F(Report, WhatTheOutputSaysDecidesCaptionButtonsAndKey)
{
    struct Case {
        const char *what;
        std::string output;
        std::string caption;
        bool buttons;
        std::string keyId;
    } cases[] = {
        {"missing key", "\n\aKey matching expected Key ID 12AB34CD not found in file 'pubring.pgp'.\n",
         "Something unusual happened", true, "12AB34CD"},
        {"first phrase only", "Key matching expected Key ID 12AB34CD was there\n", "", false, ""},
        {"second phrase only", "Key not found in file 'x'.\n", "", false, ""},
        {"bell", "\aError: Bad pass phrase.\r\n", "Something unusual happened", false, ""},
        {"empty", "", "", false, ""},
    };
    for (const Case &c : cases) {
        driver::WriteFileBytes(Output(), c.output);
        // A new closer is made for each case, so the single dialog checked below is the one this
        // case opened.
        DialogCloser closer;
        EXPECT_EQ(0, ShowReportWindow(nullptr)) << c.what;
        std::vector<SeenDialog> seen = closer.Seen();
        ASSERT_EQ(1u, seen.size()) << c.what;
        EXPECT_TRUE(seen[0].isReport) << c.what;
        EXPECT_EQ(c.caption, seen[0].caption) << c.what;
        EXPECT_EQ(c.buttons, seen[0].scanShown) << c.what;
        EXPECT_EQ(c.buttons, seen[0].requestShown) << c.what;
        EXPECT_EQ(c.keyId, g_report.ExpectedKeyId) << c.what;
        // In every case the field has no bell byte and uses a Courier face.
        EXPECT_EQ(std::string::npos, seen[0].field.find('\a')) << c.what;
        EXPECT_NE(std::string::npos, seen[0].fieldFont.find("Courier")) << seen[0].fieldFont;
    }
}

TEST_F(Report, BellBecomesABlankAndLinesBreak)
{
    // Bare "\n" becomes "\r\n", the bell becomes one space, and the existing "\r\n" is kept, so
    // "one\n\atwo\r\n" is shown as "one\r\n two\r\n".
    driver::WriteFileBytes(Output(), "one\n\atwo\r\n");
    DialogCloser closer;
    ShowReportWindow(nullptr);
    ASSERT_EQ(1u, closer.Count());
    EXPECT_EQ("one\r\n two\r\n", closer.Seen()[0].field);
}

TEST_F(Report, LongOutputIsShownWhole)
{
    std::string output;
    for (int i = 0; output.size() < 70000; ++i)
        output += "pub  1024/" + std::to_string(10000000 + i) + " 1996/01/01  Someone <s@example.org>\r\n";
    output += "\aKey matching expected Key ID 0BADBEEF not found in file 'ring'.\r\n";
    driver::WriteFileBytes(Output(), output);
    DialogCloser closer;
    ShowReportWindow(nullptr);
    ASSERT_EQ(1u, closer.Count());
    EXPECT_EQ("0BADBEEF", g_report.ExpectedKeyId);
    // Every line already ends in "\r\n", and the bell turns into a single space, so the field is
    // exactly as long as the file, even past 70000 bytes.
    EXPECT_EQ(output.size(), closer.Seen()[0].field.size());
}

TEST_F(Report, MissingOutputSaysSoAndClosesAtOnce)
{
    DialogCloser closer;
    // With no pgpout written, the call still returns 0. The one dialog shown is not a report: its
    // caption is the output path, and its text contains "No such file".
    EXPECT_EQ(0, ShowReportWindow(nullptr));
    std::vector<SeenDialog> seen = closer.Seen();
    ASSERT_EQ(1u, seen.size());
    EXPECT_FALSE(seen[0].isReport);
    EXPECT_EQ(Output(), seen[0].caption);
    EXPECT_NE(std::string::npos, seen[0].field.find("No such file")) << seen[0].field;
}

// Scan and Request use them, so they are read when a report offers those two.
TEST_F(Report, KeyServerValuesAreReadWhenItOffersScanAndRequest)
{
    // These go into the ini file that SetUp pointed KeyServerPath at, and they must turn up in
    // g_report once the report offers Scan and Request.
    WritePrivateProfileStringA("KeyServ", "AttPath", "C:\\MAIL\\ATT", g_settings.KeyServerPath.c_str());
    WritePrivateProfileStringA("KeyServ", "AutoDel", "1", g_settings.KeyServerPath.c_str());
    driver::WriteFileBytes(Output(), "Key matching expected Key ID 0BADBEEF not found in file 'ring'.\r\n");
    DialogCloser closer;
    ShowReportWindow(nullptr);
    EXPECT_EQ("C:\\MAIL\\ATT", g_report.AttPath);
    EXPECT_EQ(1, g_report.AutoDel);
    EXPECT_NE(std::string::npos, g_report.ServAdd.find("{TAB}MGET XXXXXXXX{TAB3}MGET XXXXXXXX"));
}

}  // namespace

// Scan starts a PGP run whose report opens on top of the first: each window keeps
// its own font and lets it go with itself.
TEST_F(Report, AReportOpenedOverAnotherKeepsItsOwnFont)
{
    driver::WriteFileBytes(Output(), "Plain output\n");
    // Both windows come from resource 800 with the same procedure, and the inner one is owned by
    // the outer. Item 102 is the field whose font is compared.
    HWND outer = CreateDialogParamA(g_app.instance, MAKEINTRESOURCEA(800), nullptr, FNVIEWERRWNDPROC, 0);
    HWND inner = CreateDialogParamA(g_app.instance, MAKEINTRESOURCEA(800), outer, FNVIEWERRWNDPROC, 0);
    ASSERT_TRUE(outer && inner);
    HFONT outerFont = (HFONT)SendDlgItemMessageA(outer, 102, WM_GETFONT, 0, 0);
    HFONT innerFont = (HFONT)SendDlgItemMessageA(inner, 102, WM_GETFONT, 0, 0);
    ASSERT_TRUE(outerFont && innerFont);
    EXPECT_NE(outerFont, innerFont);
    DestroyWindow(inner);
    // GetObjectType still reports OBJ_FONT only while the outer window's font is a live GDI
    // object.
    EXPECT_EQ(OBJ_FONT, (DWORD)GetObjectType(outerFont)) << "the outer window's font went with the inner one";
    DestroyWindow(outer);
    // A zero type means both fonts were deleted along with their windows.
    EXPECT_EQ(0u, (DWORD)GetObjectType(outerFont)) << "leaked";
    EXPECT_EQ(0u, (DWORD)GetObjectType(innerFont)) << "leaked";
}
