// Key management (1700), the attachment scan and the key requests in this
// process, with the pgp companion on a two-key ring and the mail editor program
// receiving the typed requests.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "driver.h"
#include "exchange/exchange.h"
#include "keys/keys.h"
#include "keys/makekey_rules.h"
#include "passphrase/passphrase.h"
#include "pgp/pgp.h"
#include "resource.h"
#include "windows/output_windows.h"

namespace {

// Upper bound for each wait in this file: a dialog that never comes fails the test after 30
// seconds instead of hanging it.
const DWORD kBoundMs = 30000;
const char *const Fixtures = KEYS_WIN_FIXTURES;
const char *const CarolId = "30D47813";

// The name is appended straight after the fixture folder, so KEYS_WIN_FIXTURES must end in a
// separator; the drive Z: goes in front.
std::string Fixture(const char *name)
{
    return std::string("Z:") + Fixtures + name;
}

// Predicate and result, passed to FindDialog through the LPARAM of EnumThreadWindows.
struct DialogOfThread {
    std::function<bool(HWND)> wanted;
    HWND found = nullptr;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM data)
{
    DialogOfThread *search = (DialogOfThread *)data;
    // Returning FALSE stops the enumeration at the first visible dialog the predicate accepts.
    if (IsWindowVisible(window) && driver::ClassName(window) == "#32770" && search->wanted(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForDialog(DWORD thread, const std::function<bool(HWND)> &wanted)
{
    DialogOfThread search{wanted};
    driver::WaitUntil(
        [&] {
            // Cleared on every poll, so a handle from an earlier poll is never returned; after
            // kBoundMs without a match the result is null.
            search.found = nullptr;
            EnumThreadWindows(thread, FindDialog, (LPARAM)&search);
            return search.found != nullptr;
        },
        kBoundMs);
    return search.found;
}

// A report window is told by its icon control, the key list by a ListBox at its list id, and the
// passphrase dialog by its title.
bool IsReport(HWND w) { return GetDlgItem(w, IDC_REPORT_ICON) != nullptr; }
bool IsKeyList(HWND w) { return driver::ClassName(GetDlgItem(w, IDC_KEYLIST_LIST)) == "ListBox"; }
bool IsPassphraseDialog(HWND w) { return driver::WindowText(w) == "PGP Passphrase"; }
// Callers take a non-empty result as the mark of a message box.
std::string BoxText(HWND w) { return driver::WindowText(GetDlgItem(w, 0xFFFF)); }

void Click(HWND dialog, int id)
{
    // Posted, not sent: a sent click would keep the acting thread waiting while the handler runs,
    // and a handler that opens a further modal dialog would then wait on the very thread that must
    // close it.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

// Runs `open` here while `act` handles its dialogs on a thread of its own.
template <class Open>
auto WhileActing(std::function<void(DWORD)> act, Open open)
{
    // Taken here, before the actor starts, so it names the thread that runs open and owns its
    // dialogs.
    DWORD me = GetCurrentThreadId();
    std::thread actor([&] { act(me); });
    // The modal loops inside open run on this thread; the actor is joined before returning, so the
    // references it captured stay valid.
    auto result = open();
    actor.join();
    return result;
}

class KeyManagement : public ::testing::Test {
protected:
    driver::WorkFolder work;
    std::string ringFolder, pgpFolder;

    void SetUp() override
    {
        g_app.instance = GetModuleHandleA(nullptr);
        g_app.DebugMode = false;
        ringFolder = work.File("ring");
        pgpFolder = work.File("pgp");
        CreateDirectoryA(ringFolder.c_str(), nullptr);
        CreateDirectoryA(pgpFolder.c_str(), nullptr);
        // pgp.exe is copied into a folder of its own and the rings into another, so runs never
        // touch the program folder's files.
        ASSERT_TRUE(CopyFileA((driver::ProgramFolder() + "\\pgp.exe").c_str(), (pgpFolder + "\\pgp.exe").c_str(), FALSE));
        for (const char *ring : {"pubring.pgp", "secring.pgp"})
            ASSERT_TRUE(CopyFileA(Fixture(ring).c_str(), (ringFolder + "\\" + ring).c_str(), FALSE)) << ring;
        // All three settings paths point at the work folder's ini file.
        g_settings.SettingsPath = g_settings.KeyServerPath = g_settings.CertificationPath = work.IniPath();
        g_pgpSettings.ExecPath = pgpFolder + "\\pgp.exe";
        g_passphraseSettings.DefKey.clear();
        g_passphraseSettings.AskPass = "FALSE";
        g_keys = KeysState();
        g_report = ReportState();
        // TEMP, COMSPEC and PGPPATH are set in the C library's environment for the code under
        // test.
        _putenv_s("TEMP", work.TempDir().c_str());
        _putenv_s("COMSPEC", driver::SystemCommandInterpreter().c_str());
        _putenv_s("PGPPATH", ringFolder.c_str());
        // The long-command-line question is answered Yes without a box.
        g_askLongCommandLine = [](HWND) { return IDYES; };
        OperationCancelled = false;
        ClearCachedPassphrase();
    }

    // The key management dialog open here until `act` closes it.
    void WithKeyManagement(const std::function<void(DWORD, HWND)> &act)
    {
        WhileActing(
            [&](DWORD thread) {
                // Found by its fingerprint button; OK is clicked after act, so act must leave the
                // dialog itself open.
                HWND dialog = WaitForDialog(thread, [](HWND w) { return GetDlgItem(w, IDC_KEYMAN_FINGER) != nullptr; });
                ASSERT_NE(nullptr, dialog) << "no key management";
                act(thread, dialog);
                Click(dialog, IDOK);
            },
            [&] {
                // Runs the modal dialog here, expected to return 1 once the actor's OK has closed
                // it.
                EXPECT_EQ(1, ShowKeyManagement(nullptr));
                // Any window still titled Key Management is waited out; when none is found the
                // handle is null, IsWindow fails and the wait ends at once.
                HWND dialog = FindWindowA("#32770", "Key Management");
                WaitWhile([&] { return IsWindow(dialog) != FALSE; }, kBoundMs);
                return 0;
            });
    }

    // Presses a button with the fragment and gives back the report's text.
    std::string Report(DWORD thread, HWND dialog, int button, const std::string &fragment)
    {
        // The fragment is set before the click, so the button acts on it; when no report comes the
        // caller gets the text "no report".
        SendMessageA(GetDlgItem(dialog, IDC_KEYMAN_FRAGMENT), WM_SETTEXT, 0, (LPARAM)fragment.c_str());
        Click(dialog, button);
        HWND report = WaitForDialog(thread, IsReport);
        if (!report)
            return "no report";
        std::string text = driver::WindowText(GetDlgItem(report, IDC_REPORT_TEXT));
        // Waiting until the report is gone keeps the next WaitForDialog from finding this same
        // window.
        Click(report, IDOK);
        driver::WaitForWindowGone(report, kBoundMs);
        return text;
    }

    bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
};

TEST_F(KeyManagement, EachButtonShowsPgpOutputInTheReportWindow)
{
    struct Case {
        int button;
        std::string fragment, shown, absent;
    } cases[] = {
        {IDC_KEYMAN_FINGER, "alice", "Key fingerprint = EC F4", "Bob Builder"},
        {IDC_KEYMAN_FINGER, "", "Key fingerprint", "looking for user ID"},   // every key
        {IDC_KEYMAN_SHOWSIGS, "", "sig!      8AA6F731", ""},
        {IDC_KEYMAN_CERTSIGS, "alice", "sig       8AA6F731", "Bob Builder"},
        {IDC_KEYMAN_REMOVE, "bob", "Key removed from key ring.", ""},
    };
    std::vector<std::string> texts;
    std::string afterEmpty, tooLongBox;
    WithKeyManagement([&](DWORD thread, HWND dialog) {
        // Order matters: Remove on bob comes last of the cases, and the later checks expect Bob
        // gone.
        for (const Case &c : cases)
            texts.push_back(Report(thread, dialog, c.button, c.fragment));
        // Empty, Remove and Cert Sigs run nothing; the next view shows Bob still gone
        // and Alice still there.
        SendMessageA(GetDlgItem(dialog, IDC_KEYMAN_FRAGMENT), WM_SETTEXT, 0, (LPARAM) "");
        Click(dialog, IDC_KEYMAN_REMOVE);
        Click(dialog, IDC_KEYMAN_CERTSIGS);
        afterEmpty = Report(thread, dialog, IDC_KEYMAN_FINGER, "");
        // A fragment that fills the field leaves no room for "-kr ": refused, nothing run.
        SendMessageA(GetDlgItem(dialog, IDC_KEYMAN_FRAGMENT), WM_SETTEXT, 0, (LPARAM)std::string(79, 'a').c_str());
        // p.bat is deleted first, so its absence at the end shows that the refused Remove wrote no
        // batch.
        DeleteFileA(work.File("p.bat").c_str());
        Click(dialog, IDC_KEYMAN_REMOVE);
        // Any dialog other than key management that has box text is taken as the refusal.
        HWND box = WaitForDialog(thread, [&](HWND w) { return w != dialog && !BoxText(w).empty(); });
        tooLongBox = box ? BoxText(box) : "";
        if (box)
            Click(box, IDOK);
        driver::WaitForWindowGone(box, kBoundMs);
    });
    // Index i of texts matches case i because Report appends one text per case, "no report"
    // included.
    for (size_t i = 0; i < std::size(cases); i++) {
        EXPECT_TRUE(Has(texts[i], cases[i].shown)) << i << ": " << texts[i];
        if (!cases[i].absent.empty()) {
            EXPECT_FALSE(Has(texts[i], cases[i].absent)) << i << ": " << texts[i];
        }
    }
    EXPECT_TRUE(Has(afterEmpty, "Alice Example")) << afterEmpty;
    EXPECT_FALSE(Has(afterEmpty, "Bob Builder")) << afterEmpty;
    EXPECT_EQ("The key text fragment is too long: PGP's arguments hold at most 79 characters. Nothing was run.",
              tooLongBox);
    EXPECT_FALSE(driver::FileExists(work.File("p.bat")));
}

TEST_F(KeyManagement, SigningAsksThePassphraseAndTheSignatureShowsInCertSigs)
{
    std::string signedReport, certSigs, frame;
    WithKeyManagement([&](DWORD thread, HWND dialog) {
        SendMessageA(GetDlgItem(dialog, IDC_KEYMAN_FRAGMENT), WM_SETTEXT, 0, (LPARAM) "alice");
        Click(dialog, IDC_KEYMAN_SIGN);
        HWND ask = WaitForDialog(thread, IsPassphraseDialog);
        ASSERT_NE(nullptr, ask) << "no passphrase dialog with the key list";
        HWND keys = GetDlgItem(ask, IDC_PASS_KEYS);
        // CB_FINDSTRING with -1 searches from the first entry for an item starting with Bob.
        int bob = (int)SendMessageA(keys, CB_FINDSTRING, (WPARAM)-1, (LPARAM) "Bob");
        SendMessageA(keys, CB_SETCURSEL, bob, 0);
        SendMessageA(GetDlgItem(ask, IDC_PASS_EDIT), WM_SETTEXT, 0, (LPARAM) "any words");
        Click(ask, IDOK);
        HWND report = WaitForDialog(thread, IsReport);
        ASSERT_NE(nullptr, report);
        signedReport = driver::WindowText(GetDlgItem(report, IDC_REPORT_TEXT));
        Click(report, IDOK);
        driver::WaitForWindowGone(report, kBoundMs);
        certSigs = Report(thread, dialog, IDC_KEYMAN_CERTSIGS, "alice");
    });
    EXPECT_TRUE(Has(signedReport, "Key signature certificate added.")) << signedReport;
    // The key chosen in the passphrase dialog becomes the default key.
    EXPECT_TRUE(Has(g_passphraseSettings.DefKey, "0x1BA158FD")) << g_passphraseSettings.DefKey;
    EXPECT_TRUE(Has(certSigs, "sig       1BA158FD             Bob Builder")) << certSigs;
}

TEST_F(KeyManagement, ListPutsTheChosenKeyIntoTheFragment)
{
    std::string fragment;
    WithKeyManagement([&](DWORD thread, HWND dialog) {
        Click(dialog, IDC_KEYMAN_LIST);
        HWND list = WaitForDialog(thread, IsKeyList);
        ASSERT_NE(nullptr, list);
        HWND lines = GetDlgItem(list, IDC_KEYLIST_LIST);
        int bob = (int)SendMessageA(lines, LB_FINDSTRING, (WPARAM)-1, (LPARAM) "Bob");
        // LB_SETSEL takes the flag in wParam and the index in lParam, as a multiple-selection list
        // expects.
        SendMessageA(lines, LB_SETSEL, TRUE, bob);
        Click(list, IDOK);
        driver::WaitForWindowGone(list, kBoundMs);
        fragment = driver::WindowText(GetDlgItem(dialog, IDC_KEYMAN_FRAGMENT));
    });
    // The chosen key's id, with 0x in front and a trailing space, lands in the fragment.
    EXPECT_EQ("0x1BA158FD ", fragment);
}

// Make a Key's batch through the real interpreter, with the answers on its input
// instead of a person at the console: folder names that the interpreter would
// act on, and a PGPPASS in the environment that must not become the pass phrase.
TEST_F(KeyManagement, MakeAKeyBatchMakesTheKeyInThePgpFolderWithTheTypedPassphrase)
{
    // Folder names holding & and %, which the command interpreter would treat as syntax unless
    // they are quoted or escaped.
    std::string ring = work.File("r&b 100%"), program = work.File("p&q %PATH%");
    ASSERT_TRUE(CreateDirectoryA(ring.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(program.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA((pgpFolder + "\\pgp.exe").c_str(), (program + "\\pgp.exe").c_str(), FALSE));
    KeyGenerationInputs in;
    in.execPath = program + "\\pgp.exe";
    in.ringDirectory = ring + "\\";
    ASSERT_TRUE(driver::WriteFileBytes(work.File("kg.bat"), ComposeKeyGenerationBatch(in)));
    // The last two lines give the same typed pass phrase.
    ASSERT_TRUE(driver::WriteFileBytes(work.File("answers"),
                                       "3\r\nKim & \"Q\" <kim@example.org>\r\ntyped pass\r\ntyped pass\r\n"));

    // Without PGPPATH, PGP looks for its rings in the folder it starts in.
    auto run = [&](const std::string &program, const std::string &arguments, const std::string &pass,
                   const std::string &pgppath) {
        driver::StartOptions options;
        options.program = program;
        options.arguments = arguments;
        options.workDir = work.Path();
        options.environment.Set("PGPPASS", pass);
        if (pgppath.empty())
            options.environment.Unset("PGPPATH");
        else
            options.environment.Set("PGPPATH", pgppath);
        driver::Process process;
        // Stays 999 when the process does not start.
        DWORD code = 999;
        if (process.Start(options))
            process.WaitForExit(kBoundMs, &code);
        return code;
    };
    // The batch runs with the answers on standard input, PGPPASS set to a different phrase and
    // PGPPATH unset.
    EXPECT_EQ(0u, run(driver::SystemCommandInterpreter(), "/c kg.bat < answers", "env pass", ""));
    ASSERT_TRUE(driver::FileExists(ring + "\\pubring.pgp"));
    ASSERT_TRUE(driver::FileExists(ring + "\\secring.pgp"));
    EXPECT_NE(std::string::npos, driver::ReadFileBytes(ring + "\\pubring.pgp").find("Kim & \"Q\" <kim@example.org>"));

    // Signing with the new key: the typed pass phrase unlocks it, the environment's does not.
    ASSERT_TRUE(driver::WriteFileBytes(work.File("note.txt"), "signed\r\n"));
    // Only the typed phrase signs; with the environment's phrase the run ends with exit code 20.
    EXPECT_EQ(0u, run(in.execPath, "+batchmode +force -sa note.txt", "typed pass", ring));
    EXPECT_EQ(20u, run(in.execPath, "+batchmode +force -sa note.txt", "env pass", ring));
}

// Before a key list opens on a ring without keys, a box says so and offers a key;
// No is a cancel, and no PGP runs.
TEST_F(KeyManagement, AKeyListOnARingWithoutKeysOffersAKeyAndNoCancels)
{
    // Named as the key list names it: without a configuration file, in capitals.
    const std::string pubring = ringFolder + "\\PUBRING.PGP";
    // Both cases expect the same box text except for the middle line.
    const struct {
        const char *what;
        bool ringExists;
        std::string text;
    } cases[] = {
        {"missing", false, "No keys to list: the public key ring\n" + pubring + "\ndoes not exist yet.\n\n"
                           "To encrypt, decrypt and sign you need a key of your own. Make one now?"},
        {"empty", true, "No keys to list: the public key ring\n" + pubring + "\nholds no keys.\n\n"
                        "To encrypt, decrypt and sign you need a key of your own. Make one now?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the ring; the empty case writes a zero-byte one.
        DeleteFileA(pubring.c_str());
        if (c.ringExists) {
            ASSERT_TRUE(driver::WriteFileBytes(pubring, ""));
        }
        // No p.bat after No shows that no PGP batch was written.
        DeleteFileA(work.File("p.bat").c_str());
        OperationCancelled = false;
        std::string text, caption;
        // ShowKeyList runs here; its result, the cancel flag and the box text are checked after
        // the actor has pressed No.
        int result = WhileActing(
            [&](DWORD thread) {
                HWND box = WaitForDialog(thread, [](HWND w) { return !BoxText(w).empty(); });
                ASSERT_NE(nullptr, box);
                text = BoxText(box);
                caption = driver::WindowText(box);
                EXPECT_TRUE(driver::PressButton(box, IDNO));
            },
            [&] { return ShowKeyList(nullptr, ShowKeys); });
        EXPECT_EQ(0, result);
        EXPECT_TRUE(OperationCancelled);
        EXPECT_EQ(c.text, text);
        EXPECT_EQ("No keys yet", caption);
        EXPECT_FALSE(driver::FileExists(work.File("p.bat")));
    }
}

// Adds an attachment folder with automatic deletion on.
class Scan : public KeyManagement {
protected:
    std::string attachments;
    void SetUp() override
    {
        KeyManagement::SetUp();
        attachments = work.File("attach");
        CreateDirectoryA(attachments.c_str(), nullptr);
        g_report.AttPath = attachments;
        g_report.AutoDel = 1;
    }
};

TEST_F(Scan, FindsTheKeyInTheSecondFileAddsItAndDeletesOnlyThatFile)
{
    // Names from strangers: none of them may start anything in the batch file
    // (the scan runs in TEMP, where the canary lies).
    const std::string first = attachments + "\\a note.txt";
    // &, %, parentheses, ^ and ! in one name, each of which the command interpreter treats as
    // syntax.
    const std::string second = attachments + "\\key & del canary.txt & echo %PATH% (x) ^!.asc";
    ASSERT_TRUE(driver::WriteFileBytes(first, "no key in here\r\n"));
    ASSERT_TRUE(CopyFileA(Fixture("carol.pgp").c_str(), second.c_str(), FALSE));
    const std::string canary = work.TempDir() + "\\canary.txt";
    // The canary lies in TEMP, where the scan runs; a name acting as "del canary.txt" would remove
    // it.
    ASSERT_TRUE(driver::WriteFileBytes(canary, "still here"));

    // One key found, in the second file only; with AutoDel that file is deleted and the first one
    // stays.
    EXPECT_EQ(1, ScanAttachments(nullptr, CarolId));
    EXPECT_TRUE(driver::FileExists(first));
    EXPECT_FALSE(driver::FileExists(second));
    EXPECT_TRUE(driver::FileExists(canary)) << "a name ran a command";
    std::string output = driver::ReadFileBytes(work.TempDir() + "\\pgpout");
    // The PGP output marks each scanned file with ### and its full name on a line of its own.
    EXPECT_TRUE(Has(output, "###" + second + "\r\n")) << output;
    EXPECT_TRUE(Has(output, "###" + first + "\r\n")) << output;

    // Carol is on the ring now; a second look finds her nowhere in the folder.
    std::string certSigs;
    WithKeyManagement([&](DWORD thread, HWND dialog) { certSigs = Report(thread, dialog, IDC_KEYMAN_CERTSIGS, "carol"); });
    EXPECT_TRUE(Has(certSigs, "Carol Third")) << certSigs;
    // With Carol added, a second scan finds no key and leaves the first file.
    EXPECT_EQ(0, ScanAttachments(nullptr, CarolId));
    EXPECT_TRUE(driver::FileExists(first));
}

TEST_F(Scan, EmptyFolderRunsNothing)
{
    // p.bat is removed first, so its absence shows that the empty scan wrote no batch.
    DeleteFileA((work.TempDir() + "\\p.bat").c_str());
    EXPECT_EQ(0, ScanAttachments(nullptr, CarolId));
    EXPECT_FALSE(driver::FileExists(work.TempDir() + "\\p.bat"));
}

class Requests : public KeyManagement {
protected:
    driver::Process mailer;
    HMODULE sendkeys = nullptr;

    void SetUp() override
    {
        KeyManagement::SetUp();
        // The key sender comes from sendkeys.dll; the fixture fails when it does not load.
        sendkeys = LoadLibraryA((driver::ProgramFolder() + "\\sendkeys.dll").c_str());
        ASSERT_NE(nullptr, sendkeys);
        BindKeySender(sendkeys);
        driver::StartOptions options;
        options.program = driver::ProgramFolder() + "\\mailer.exe";
        ASSERT_TRUE(mailer.Start(options)) << mailer.Error();
        // The mailer's frame must exist before a request can type into it.
        ASSERT_NE(nullptr, driver::WaitForWindow(mailer, "ZoltMailer", kBoundMs));
        // Part of the mailer's title is enough to find it.
        work.WriteIni("KeyServ", "MailerBar", "Test Mail");
        // The prepared PGP output names Carol's key id as not found in the public ring.
        ASSERT_TRUE(driver::WriteFileBytes(WorkFilePath("pgpout", ""),
                                           std::string("Key matching expected Key ID ") + CarolId +
                                               " not found in file 'pubring.pgp'.\r\n"));
    }

    void TearDown() override
    {
        // Unbound before the mailer closes, so the next test starts without a sender.
        BindKeySender(nullptr);
        mailer.Close();
    }

    // The report window open here while `act` works on it and closes it.
    void WithReport(const std::function<void(DWORD, HWND)> &act)
    {
        WhileActing(
            [&](DWORD thread) {
                // Same pattern as WithKeyManagement: the report is found by its icon control and
                // OK is clicked after act.
                HWND report = WaitForDialog(thread, IsReport);
                ASSERT_NE(nullptr, report) << "no report window";
                act(thread, report);
                Click(report, IDOK);
            },
            [&] { return ShowReportWindow(nullptr); });
    }
};

TEST_F(Requests, FaultyMacroShowsTheErrorAndOpensTheSettings)
{
    // A macro with an opening brace and no closing one.
    work.WriteIni("KeyServ", "ServAdd", "^nMGET XXXXXXXX{TAB");
    std::string error, macro;
    bool stillEnabled = false;
    WithReport([&](DWORD thread, HWND report) {
        Click(report, IDC_REPORT_REQUEST);
        HWND box = WaitForDialog(thread, [](HWND w) { return driver::WindowText(w) == "There is an error in your mailer string"; });
        ASSERT_NE(nullptr, box);
        error = BoxText(box);
        Click(box, IDOK);
        // After OK on the error the key-server settings open, found by their auto-delete control.
        HWND settings = WaitForDialog(thread, [](HWND w) { return GetDlgItem(w, IDC_KEYSERV_AUTODEL) != nullptr; });
        ASSERT_NE(nullptr, settings) << "no key-server settings";
        macro = driver::WindowText(GetDlgItem(settings, IDC_KEYSERV_MACRO));
        Click(settings, IDCANCEL);
        driver::WaitForWindowGone(settings, kBoundMs);
        // Read after the settings have closed: the Request button must still be usable.
        stillEnabled = IsWindowEnabled(GetDlgItem(report, IDC_REPORT_REQUEST)) != FALSE;
    });
    EXPECT_EQ("Missing Close Brace", error);
    EXPECT_EQ("^nMGET XXXXXXXX{TAB", macro);
    EXPECT_TRUE(stillEnabled);
}

}  // namespace
