// A signature by a key that is not on the ring, as a user meets it: Test Sig's
// report offers Scan and Request; Scan finds the key among the attachments and
// the signature is tested again; Request and the certification request type
// their mails into a new message of the mail editor.
#include <gtest/gtest.h>

#include "driver.h"
#include "operations_session.h"

using namespace driver;

namespace {

// Control ids of the missing-key report: its Scan and Request buttons, and the text that holds the
// report, from which CarolKeyId later reads the key id.
const int kScan = 101, kRequest = 103, kReportText = 102;
// Main-window command, posted rather than sent, because it opens the modal Key certification
// dialog.
const UINT kCertifyKey = 1030;
const char kCarolLetter[] = "Dear Bob,\r\n\r\nplease add my new key.\r\n\r\nCarol\r\n";

// True when at least one text holds `what`; an empty list gives false.
bool AnyContains(const std::vector<std::string> &texts, const std::string &what)
{
    for (const std::string &t : texts)
        if (t.find(what) != std::string::npos)
            return true;
    return false;
}

// Each text adds at most one, whatever the number of matches in it, so this counts reports rather
// than occurrences.
int CountContaining(const std::vector<std::string> &texts, const std::string &what)
{
    int n = 0;
    for (const std::string &t : texts)
        n += t.find(what) != std::string::npos;
    return n;
}

// A report window that offers Scan and Request.
bool IsMissingKeyReport(HWND window)
{
    // Both controls must be there: a report without a visible Scan button or without Request is
    // some other report.
    HWND scan = GetDlgItem(window, kScan);
    return scan && IsWindowVisible(scan) && FindButton(window, "Request");
}

// Found by class anywhere on the desktop, so it is not tied to the mailer process that was
// started.
HWND NewMessage() { return FindWindowA("ZoltNewMessage", nullptr); }

std::string FieldText(int id) { return WindowText(GetDlgItem(NewMessage(), id)); }

// Keys reach the mail editor after the send returns: wait for the text to settle.
std::string SettledFieldText(int id, const std::string &expected)
{
    // The wait's result is ignored on purpose: the caller compares what the field finally holds,
    // so a failure shows the real text.
    WaitUntil([&] { return NewMessage() && FieldText(id) == expected; }, kOpTimeout);
    return NewMessage() ? FieldText(id) : "<no new message>";
}

class KeyRequests : public OperationSession {
protected:
    static void SetUpTestSuite()
    {
        // The base ring comes first; Carol's folder is named by process id so two runs never share
        // it. The companion's exit codes go unchecked here, and SetUp's assertions on the files it
        // wrote catch a failed step.
        OperationSession::SetUpTestSuite();
        // Carol has a ring of her own: her key is on none of the ring ZOLT uses.
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        s_carol = std::string(temp) + "zcarol" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(s_carol.c_str(), nullptr);
        // Generates Carol's key, clear-signs the letter into letter.asc, then exports her key
        // armored into carolkey.asc, which needs no passphrase.
        RunCompanion("+batchmode -kg 1024 -u \"Carol <carol@example.org>\"", s_carol, s_carol, kPassphrase);
        WriteFileBytes(s_carol + "\\letter.txt", kCarolLetter);
        RunCompanion("+batchmode +clearsig=on -sta letter.txt -u Carol", s_carol, s_carol, kPassphrase);
        RunCompanion("+batchmode -kxa Carol carolkey", s_carol, s_carol, "");
    }
    static void TearDownTestSuite()
    {
        RemoveTree(s_carol);
        OperationSession::TearDownTestSuite();
    }

    void SetUp() override
    {
        OperationSession::SetUp();
        // Read again for each test; if the suite setup failed, these asserts stop the test before
        // ZOLT is driven.
        signedLetter = ReadFileBytes(s_carol + "\\letter.asc");
        carolKey = ReadFileBytes(s_carol + "\\carolkey.asc");
        ASSERT_NE(signedLetter.find("-----BEGIN PGP SIGNATURE-----"), std::string::npos) << signedLetter;
        ASSERT_NE(carolKey.find("-----BEGIN PGP PUBLIC KEY BLOCK-----"), std::string::npos) << carolKey;
    }

    // The mail editor running, its frame found by part of its title.
    HWND StartMailer(Process &mailer)
    {
        StartOptions options;
        options.program = ProgramFolder() + "\\mailer.exe";
        if (!mailer.Start(options))
            return nullptr;
        HWND frame = WaitForWindow(mailer, "ZoltMailer", kOpTimeout);
        if (frame)
            SetWindowPos(frame, HWND_TOP, 60, 200, 400, 300, SWP_SHOWWINDOW);   // below ZOLT's window
        return frame;
    }

    std::string CarolKeyId()
    {
        // Takes the eight characters after "Key ID " in the first report, e.g. "Key ID 1A2B3C4D
        // ..." gives "1A2B3C4D"; it is empty when no report was caught.
        size_t at = firstReport.find("Key ID ");
        return at == std::string::npos ? "" : firstReport.substr(at + 7, 8);
    }

    static std::string s_carol;
    std::string signedLetter, carolKey, firstReport;
};

std::string KeyRequests::s_carol;

} // namespace

TEST_F(KeyRequests, ScanFindsTheKeyAmongTheAttachmentsAndTheRepeatedTestIsGood)
{
    // The note and a key file whose name holds a blank and an ampersand; with AutoDel set, only
    // the attachment that held the found key should go.
    std::string attachments = folder.File("attachments");
    CreateDirectoryA(attachments.c_str(), nullptr);
    std::string note = attachments + "\\a note.txt", keyFile = attachments + "\\carol & key.asc";
    WriteFileBytes(note, "nothing to see here\r\n");
    WriteFileBytes(keyFile, carolKey);
    folder.WriteIni("KeyServ", "AttPath", attachments.c_str());
    folder.WriteIni("KeyServ", "AutoDel", "1");

    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, signedLetter);

    Answers a;
    // The FOUND! question is answered Yes, and the scan's batch and output files may stay in TEMP.
    a.boxAnswers = {{"FOUND!", IDYES}};
    a.mayStay = {"p.bat", "pgpout"};
    HWND scanned = nullptr;
    // The first report gets its text recorded and Scan pressed and stays open, as does that same
    // window later; every other window, the report of the repeated test included, returns false
    // and is handled as usual.
    a.onWindow = [&](HWND w) {
        if (w == scanned)
            return true;
        if (scanned || !IsMissingKeyReport(w))
            return false;
        firstReport = WindowText(GetDlgItem(w, kReportText));
        scanned = w;
        PressButton(w, kScan);
        return true;
    };
    std::vector<std::string> seen = Operate(kTestSig, edit, a);

    std::string met;
    for (const std::string &t : seen)
        met += "\n--- " + t;
    ASSERT_NE(scanned, nullptr) << "no report offering Scan; met:" << met;
    EXPECT_NE(firstReport.find("Key matching expected Key ID"), std::string::npos) << firstReport;
    EXPECT_TRUE(AnyContains(seen, "The key is here")) << "the FOUND! question";
    // Exactly one good report: the test repeated after the scan, not the first one.
    EXPECT_EQ(1, CountContaining(seen, "Good signature from user \"Carol <carol@example.org>\""));
    EXPECT_FALSE(FileExists(keyFile)) << "AutoDel leaves the key's attachment";
    EXPECT_TRUE(FileExists(note));
    EXPECT_NE(ReadFileBytes(folder.TempDir() + "\\pgpout").find("carol & key.asc"), std::string::npos)
        << "the scan's output stays until the next run";
    EXPECT_EQ(TextOf(edit), signedLetter);
}

TEST_F(KeyRequests, RequestTypesTheMacroIntoANewMessageAndDisablesItself)
{
    Process mailer;
    ASSERT_NE(StartMailer(mailer), nullptr);
    folder.WriteIni("KeyServ", "MailerBar", "Test Mail");
    // Each XXXXXXXX in the macro becomes the signature's key id, as the expected body below shows.
    folder.WriteIni("KeyServ", "ServAdd", "^nkeys@example.net{TAB}MGET XXXXXXXX{ENTER}GET 0xXXXXXXXX");
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, signedLetter);

    Answers a;
    bool disabled = false;
    std::string to, body;
    // Only the first report is handled, and while it is still open: Request is pressed, then the
    // handler waits for the button to grey and for the new message's fields, and returns false so
    // the report is then answered and closed.
    a.onWindow = [&](HWND w) {
        if (!firstReport.empty() || !IsMissingKeyReport(w))
            return false;
        firstReport = WindowText(GetDlgItem(w, kReportText));
        PressButton(w, kRequest);
        disabled = WaitUntil([&] { return !IsWindowEnabled(GetDlgItem(w, kRequest)); }, kOpTimeout);
        std::string id = CarolKeyId();
        to = SettledFieldText(1, "keys@example.net");
        body = SettledFieldText(2, "MGET " + id + "\r\nGET 0x" + id);
        return false;
    };
    Operate(kTestSig, edit, a);

    ASSERT_EQ(8u, CarolKeyId().size()) << firstReport;
    EXPECT_TRUE(disabled) << "Request stays enabled after a sent request";
    EXPECT_EQ("keys@example.net", to);
    EXPECT_EQ("MGET " + CarolKeyId() + "\r\nGET 0x" + CarolKeyId(), body);
    EXPECT_EQ(TextOf(edit), signedLetter);
}

TEST_F(KeyRequests, CertificationRequestTypesTheFormAndTheChosenKey)
{
    Process mailer;
    ASSERT_NE(StartMailer(mailer), nullptr);
    // Lines 1 and 3 only: the first and the third pair show, two lines are typed.
    folder.WriteIni("CertKey", "Mailer", "Test Mail");
    folder.WriteIni("CertKey", "Bar", "Key certification");
    folder.WriteIni("CertKey", "Line1", "Name:");
    folder.WriteIni("CertKey", "Line3", "Phone & fax:");
    folder.WriteIni("CertKey", "MailerMacro", "^ncertify@example.org{TAB}");
    // Restarted so that ZOLT reads the CertKey keys written just above.
    RestartZolt({});

    PostMessageA(main, WM_COMMAND, kCertifyKey, 0);
    HWND dialog = nullptr;
    WaitUntil([&] {
        for (HWND w : TopLevelWindows(zolt.Id()))
            if (WindowText(w) == "Key certification")
                dialog = w;
        return dialog != nullptr;
    }, kOpTimeout);
    ASSERT_NE(dialog, nullptr) << DescribeWindows(zolt.Id());
    // Line2 is not set, so its field, 103, stays hidden between the two that show.
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 102)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 103)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 104)));
    SetDlgItemTextA(dialog, 102, "Alice Example");
    SetDlgItemTextA(dialog, 104, "+1 555 0100 (100%)");
    PressButton(dialog, IDOK);

    Answers a;
    a.recipients = {"Alice"};
    // Keeping the dialog away from AnswerUntilIdle means that, if it is gone afterwards, ZOLT
    // closed it itself.
    a.onWindow = [&](HWND w) { return w == dialog; };
    std::vector<std::string> seen = AnswerUntilIdle(a);
    EXPECT_FALSE(IsWindow(dialog)) << "the dialog stays open";
    EXPECT_FALSE(AnyContains(seen, "SendKeys error"));

    // Each shown line is its label, five blanks and the typed value, followed by two empty lines.
    std::string form = "Name:     Alice Example\r\nPhone & fax:     +1 555 0100 (100%)\r\n\r\n\r\n";
    EXPECT_EQ("certify@example.org", SettledFieldText(1, "certify@example.org"));
    std::string body;
    WaitUntil([&] {
        body = FieldText(2);
        return body.find("-----END PGP PUBLIC KEY BLOCK-----") != std::string::npos;
    }, kOpTimeout);
    EXPECT_EQ(0u, body.find(form)) << body;
    // The search starts after the form, so the chosen key's user id and its key block must follow
    // the typed lines.
    EXPECT_NE(body.find("Alice <alice@example.org>\r\n\r\n-----BEGIN PGP PUBLIC KEY BLOCK-----\r\n", form.size()),
              std::string::npos) << body;
}
