// The text operations as a user meets them: a letter in notepad or in a mail
// editor reached only by typed keys, ZOLT's command, the pointer, the dialogs.
#include <gtest/gtest.h>

#include "driver.h"
#include "operations_session.h"

using namespace driver;

namespace {

// Carriage-return line feeds, double quotes, an ampersand and a percent sign all have to survive
// the round trips, because the tests compare the editor's text with this byte for byte.
const std::string kLetter = "Dear Bob,\r\n\r\nthe meeting moves to Thursday, 10 o'clock.\r\n"
                            "Bring the \"blue\" folder & 100% of the figures.\r\n\r\nAlice\r\n";

// rfind starting at 0 can only match at index 0, so this is true exactly when text begins with
// what.
bool StartsWith(const std::string &text, const char *what) { return text.rfind(what, 0) == 0; }

// Used on the texts Operate returns as seen; an empty vector gives false.
bool AnyContains(const std::vector<std::string> &texts, const char *what)
{
    for (const std::string &t : texts)
        if (t.find(what) != std::string::npos)
            return true;
    return false;
}

// Puts prefix before every line and keeps each line's own ending, so Quote("> ", "a\r\nb") gives
// "> a\r\n> b". Empty text gives an empty string, and a text that ends in '\n' gets no extra
// prefixed line.
std::string Quote(const std::string &prefix, const std::string &text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t stop = text.find('\n', at);
        // The last line has no '\n': stop moves to the final character so substr takes the rest,
        // and at then passes the end.
        if (stop == std::string::npos)
            stop = text.size() - 1;
        std::string line = text.substr(at, stop - at + 1);
        out += prefix + line;
        at = stop + 1;
    }
    return out;
}

// Keys typed into another process's console.
void TypeIntoConsole(DWORD process, const std::string &keys)
{
    // A process can be attached to only one console, so the test's own console is dropped before
    // it attaches to the target's.
    FreeConsole();
    // If the process has ended or has no console, nothing is typed.
    if (!AttachConsole(process))
        return;
    // After AttachConsole, CONIN$ names the input buffer of the target's console.
    HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    for (char c : keys) {
        // Each character becomes a key-down record followed by a key-up record (i == 0 is the down
        // event).
        INPUT_RECORD key[2] = {};
        for (int i = 0; i < 2; ++i) {
            key[i].EventType = KEY_EVENT;
            key[i].Event.KeyEvent.bKeyDown = i == 0;
            key[i].Event.KeyEvent.wRepeatCount = 1;
            // '\r' is sent as Enter. For other characters the low byte of VkKeyScanA is the
            // virtual key, and the shift-state high byte is dropped; the character itself travels
            // in AsciiChar.
            key[i].Event.KeyEvent.wVirtualKeyCode = c == '\r' ? VK_RETURN : (WORD)(VkKeyScanA(c) & 0xff);
            key[i].Event.KeyEvent.uChar.AsciiChar = c;
        }
        DWORD written = 0;
        WriteConsoleInputA(in, key, 2, &written);
    }
    if (in != INVALID_HANDLE_VALUE)
        CloseHandle(in);
    // Detaches again so the test process is left without a console.
    FreeConsole();
}

using Operations = OperationSession;

} // namespace

// A full round trip: notepad's letter is encrypted, the companion must read it back, and ZOLT's
// own Decrypt must restore it.
TEST_F(Operations, EncryptInNotepadDecryptsToTheLetterAndBack)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, kLetter);

    Operate(kEncrypt, edit);
    std::string armored = TextOf(edit);
    ASSERT_TRUE(StartsWith(armored, "-----BEGIN PGP MESSAGE-----")) << armored;
    EXPECT_EQ(CompanionDecrypt(armored), kLetter);
    // No file under TEMP may still hold a phrase of the plain letter after the operation.
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());

    std::vector<std::string> seen = Operate(kDecrypt, edit);
    EXPECT_EQ(TextOf(edit), kLetter);
    // The report seen during Decrypt has to include a good signature, so the message Encrypt made
    // carries one.
    EXPECT_TRUE(AnyContains(seen, "Good signature")) << "the signed message's report";
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
}

// One armored block sits inside other text. Only the block is replaced by the letter, and in the
// quoted case the letter comes back with the same "> " before each line.
TEST_F(Operations, ABlockDecryptsInPlaceAndAQuotedOneIsRequoted)
{
    std::string block = CompanionEncrypt(kLetter);
    ASSERT_TRUE(StartsWith(block, "-----BEGIN PGP MESSAGE-----"));
    struct {
        const char *what;
        std::string before, after;
    } cases[] = {
        {"text before and after", "Hello,\r\n" + block + "Regards\r\n", "Hello,\r\n" + kLetter + "Regards\r\n"},
        {"a \"> \" reply", "Alice wrote:\r\n" + Quote("> ", block) + "\r\nMy answer\r\n",
         "Alice wrote:\r\n" + Quote("> ", kLetter) + "\r\nMy answer\r\n"},
    };
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    // The same notepad serves every case, and SetTextOf replaces its whole text before each one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetTextOf(edit, c.before);
        Operate(kDecrypt, edit);
        EXPECT_EQ(TextOf(edit), c.after);
    }
}

// Whichever way an encryption ends early, the editor must end with exactly the letter and TEMP
// with no copy of it.
TEST_F(Operations, EveryFailureAndCancelPutsTheTextBack)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    Answers wrongPassphrase, cancelPassphrase, cancelKeyList;
    wrongPassphrase.passphrase = "not the passphrase";
    cancelPassphrase.cancelPassphrase = true;
    cancelKeyList.cancelKeyList = true;
    struct {
        const char *what;
        Answers answers;
    } cases[] = {
        {"wrong passphrase", wrongPassphrase},
        {"Cancel in the passphrase dialog", cancelPassphrase},
        {"Cancel in the key list", cancelKeyList},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetTextOf(edit, kLetter);
        Operate(kEncrypt, edit, c.answers);
        EXPECT_EQ(TextOf(edit), kLetter);
        EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
    }

    // With no distribution list, no Me key, no asking and no signing, the encryption has no
    // recipient at all, and the user is told so.
    RestartZolt({{"AskDist", "FALSE"}, {"DistList", ""}, {"Me", ""}, {"Sign", "FALSE"}});
    SetTextOf(edit, kLetter);
    std::vector<std::string> seen = Operate(kEncrypt, edit);
    EXPECT_TRUE(AnyContains(seen, "You must have at least one recipient"));
    EXPECT_EQ(TextOf(edit), kLetter);
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
}

// The passphrase holds quotes, an environment reference, cmd operators, a delayed-expansion mark
// and a trailing backslash, and it has to reach PGP unchanged both ways.
TEST_F(Operations, ConventionalBothWaysWithAnAwkwardPassphrase)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, kLetter);
    Answers conv;
    conv.conventional = "c \"q\" %PATH% & ^| !x \\";

    Operate(kConvEncrypt, edit, conv);
    std::string armored = TextOf(edit);
    ASSERT_TRUE(StartsWith(armored, "-----BEGIN PGP MESSAGE-----")) << armored;
    EXPECT_EQ(CompanionDecrypt(armored, conv.conventional), kLetter);
    // The batch file p.bat in the folder must not contain the passphrase's operator run as typed.
    for (const char *file : {"p.bat"})
        EXPECT_EQ(ReadFileBytes(folder.File(file)).find("PATH% & ^|"), std::string::npos) << file;

    Operate(kConvDecrypt, edit, conv);
    EXPECT_EQ(TextOf(edit), kLetter);
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
}

// Sign makes a clear-signed message that still shows the letter. TestSig reports on it and leaves
// it as it is. Get Key pastes Alice's user ID line, a blank line and her public key block.
TEST_F(Operations, SignThenTestSigAndGetKey)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, kLetter);

    Operate(kSign, edit);
    std::string signedText = TextOf(edit);
    ASSERT_TRUE(StartsWith(signedText, "-----BEGIN PGP SIGNED MESSAGE-----")) << signedText;
    EXPECT_NE(signedText.find("the meeting moves to Thursday"), std::string::npos);

    std::vector<std::string> seen = Operate(kTestSig, edit);
    EXPECT_TRUE(AnyContains(seen, "Good signature"));
    EXPECT_EQ(TextOf(edit), signedText);

    SetTextOf(edit, "");
    Answers alice;
    alice.recipients = {"Alice"};
    Operate(kGetKey, edit, alice);
    std::string key = TextOf(edit);
    EXPECT_NE(key.find("Alice <alice@example.org>\r\n\r\n-----BEGIN PGP PUBLIC KEY BLOCK-----\r\n"), std::string::npos) << key;

    // A key list that cannot be made ends Get Key: the key chosen last time is not pasted.
    SetTextOf(edit, "");
    // The key list is removed, and a directory takes the name the new list would be written to, so
    // the list cannot be rebuilt.
    ASSERT_TRUE(DeleteFileA(folder.File("pgp\\recip.tab").c_str()));
    ASSERT_TRUE(CreateDirectoryA(folder.File("pgp\\recip.tab.new").c_str(), nullptr));
    seen = Operate(kGetKey, edit, alice);
    // Removed straight after the run, before any expectation can stop the test.
    RemoveDirectoryA(folder.File("pgp\\recip.tab.new").c_str());
    EXPECT_TRUE(AnyContains(seen, "Permission denied"));
    // The empty editor stays empty: nothing from the earlier Get Key is pasted.
    EXPECT_EQ(TextOf(edit), "");
}

// The mail editor started with /keysonly, which per the file header is reached only by typed keys,
// must give the same round trip as notepad.
TEST_F(Operations, TheKeystrokeOnlyMailEditor)
{
    Process mailer;
    HWND edit = StartEditor(mailer, "/keysonly");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, kLetter);

    Operate(kEncrypt, edit);
    std::string armored = TextOf(edit);
    ASSERT_TRUE(StartsWith(armored, "-----BEGIN PGP MESSAGE-----")) << armored;
    EXPECT_EQ(CompanionDecrypt(armored), kLetter);

    Operate(kDecrypt, edit);
    EXPECT_EQ(TextOf(edit), kLetter);
}

// Eyes-only encryption marks the armor with a comment. Its decryption shows the letter in PGP's
// console and never writes it into the editor or a temp file.
TEST_F(Operations, EyesOnlyShowsTheLetterOnTheScreenAndNowhereElse)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, kLetter);

    Operate(kEyesEncrypt, edit);
    std::string armored = TextOf(edit);
    ASSERT_TRUE(StartsWith(armored, "-----BEGIN PGP MESSAGE-----")) << armored;
    EXPECT_NE(armored.find("\r\nComment: FOR YOUR EYES ONLY\r\n"), std::string::npos) << armored;
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());

    // PGP asks whether to show it now, shows it and waits for a key: the user
    // reads the screen and presses one.
    std::string screen;
    bool answered = false, dismissed = false;
    Answers reader;
    // Polled during the operation. The two flags make two steps, each done once: answer the
    // display prompt, then copy the screen and press a key.
    reader.meanwhile = [&] {
        DWORD pgp = ChildOfZolt("pgp.exe");
        // Nothing to do until pgp.exe runs under ZOLT, or once the screen has been dismissed.
        if (!pgp || dismissed)
            return;
        std::string now = ConsoleText(pgp);
        if (!answered && now.find("Display now (Y/n)?") != std::string::npos) {
            TypeIntoConsole(pgp, "y\r");
            answered = true;
        } else if (now.find("hit any key") != std::string::npos) {
            // The screen is copied before the key is sent, since the letter is read from it only
            // while PGP waits.
            screen = now;
            TypeIntoConsole(pgp, " ");
            dismissed = true;
        }
    };
    Operate(kEyesDecrypt, edit, reader);
    EXPECT_TRUE(dismissed) << "PGP's screen never said \"hit any key\"";
    for (const char *line : {"Dear Bob,", "the meeting moves to Thursday, 10 o'clock.",
                             "Bring the \"blue\" folder & 100% of the figures."})
        EXPECT_NE(screen.find(line), std::string::npos) << line << " is not on the screen:\n" << screen;
    // The editor still holds the armored message: the decrypted letter reached only the screen.
    EXPECT_EQ(TextOf(edit), armored);
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
}

TEST_F(Operations, TheRightButtonCancelsARunningPgpAndTheTextComesBack)
{
    // PGP runs until the test lets it end. A conventional encryption has no other
    // PGP run before it, and its long passphrase brings the long-command-line
    // question first: that box must not cost the wait its pointer.
    std::string release = folder.File("pgp may end");
    // probe.exe stands in PGP's place as ExecPath. Its environment tells it to wait for the
    // release file and to write a record into probe.txt.
    std::string probe = folder.File("pgp") + "\\probe.exe";
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\probe.exe").c_str(), probe.c_str(), FALSE));
    RestartZolt({{"ExecPath", probe.c_str()}},
                {{"ZOLT_PROBE_WAITFOR", release}, {"ZOLT_PROBE_RECORD", folder.File("probe.txt")}});
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, kLetter);

    bool cancelled = false;
    std::string backWhilePgpRan;
    Answers user;
    user.conventional = "a long conventional pass phrase with \"quotes\" & 100% of the rest";
    user.meanwhile = [&] {
        // Acts once, and only when cmd.exe runs under ZOLT and the probe has written its record,
        // so the click lands while the program is really running.
        if (cancelled || !ChildOfZolt("cmd.exe") || !FileExists(folder.File("probe.txt")))
            return;
        // Over ZOLT's window, where the capture sees the click whichever program
        // is in front.
        RECT r = WindowRect(main);
        // The middle of ZOLT's main window.
        MouseClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, Button::Right);
        cancelled = true;
        // Waits until the cancelled operation has put the letter back into notepad.
        WaitUntil([&] { return TextOf(edit) == kLetter; }, kOpTimeout);
        // The batch removes the flag file when PGP has ended.
        if (FileExists(folder.File("flagfile")))
            backWhilePgpRan = TextOf(edit);
        // Lets the probe end, so the operation can finish.
        WriteFileBytes(release, "");
    };
    std::vector<std::string> seen = Operate(kConvEncrypt, edit, user);
    ASSERT_TRUE(cancelled) << "PGP never ran";
    // The boxes seen must include the long-command-line question, recognised by "125".
    EXPECT_TRUE(AnyContains(seen, "125")) << "the question was not asked";
    EXPECT_EQ(backWhilePgpRan, kLetter);
    EXPECT_EQ(TextOf(edit), kLetter);
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
}

// A TEMP folder whose name holds a command interpreter's operators.
TEST_F(Operations, EveryOperationWorksInATempFolderNamedWithOperators)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    // Folder names holding cmd operators: an ampersand, a caret and parentheses.
    for (const char *name : {"t & x", "t ^ y", "t (z)"}) {
        SCOPED_TRACE(name);
        std::string temp = folder.File(name);
        // An existing folder is accepted, so a rerun in the same folder passes.
        ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        // ZOLT is restarted with TEMP set to this folder, so every operation below writes its
        // files there.
        RestartZolt({}, {{"TEMP", temp}});
        // The key list is made again from the ring, in that folder too.
        DeleteFileA(folder.File("pgp\\recip.tab").c_str());

        SetTextOf(edit, kLetter);
        Operate(kEncrypt, edit);
        std::string armored = TextOf(edit);
        ASSERT_TRUE(StartsWith(armored, "-----BEGIN PGP MESSAGE-----")) << armored;
        Operate(kDecrypt, edit);
        EXPECT_EQ(TextOf(edit), kLetter);

        Operate(kSign, edit);
        std::string signedText = TextOf(edit);
        ASSERT_TRUE(StartsWith(signedText, "-----BEGIN PGP SIGNED MESSAGE-----")) << signedText;
        EXPECT_TRUE(AnyContains(Operate(kTestSig, edit), "Good signature"));

        SetTextOf(edit, "");
        Answers alice;
        alice.recipients = {"Alice"};
        Operate(kGetKey, edit, alice);
        EXPECT_NE(TextOf(edit).find("-----BEGIN PGP PUBLIC KEY BLOCK-----"), std::string::npos);
        EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
    }
}

// Run by full_drive.sh with TEMP on a drive that has no room left: the user is
// told the real cause, and the letter comes back byte for byte on both targets.
TEST_F(Operations, AFullTempDriveSaysSoAndPutsTheTextBack)
{
    const char *full = getenv("ZOLT_FULL_TEMP");
    // Without the variable set by full_drive.sh there is no full drive to use, so the test is
    // skipped.
    if (!full)
        GTEST_SKIP() << "run by full_drive.sh";
    RestartZolt({}, {{"TEMP", full}});
    std::string letter;
    // 40 copies of the 114-byte letter make 4,560 bytes.
    for (int i = 0; i < 40; ++i)
        letter += kLetter;  // more than a full drive's last block
    // Both kinds of target, notepad and the keystroke-only editor; each editor is closed before
    // the next starts.
    for (const char *kind : {"notepad", "/keysonly"}) {
        SCOPED_TRACE(kind);
        Process editor;
        HWND edit = StartEditor(editor, kind);
        ASSERT_NE(edit, nullptr);
        SetTextOf(edit, letter);
        std::vector<std::string> seen = Operate(kEncrypt, edit);
        // The system's words: "There is not enough space on the disk." (Wine: "Disk full.").
        EXPECT_TRUE(AnyContains(seen, "not enough space") || AnyContains(seen, "Disk full"))
            << (seen.empty() ? "no box" : seen[0]);
        // Even when the disk is full, the editor must end with the letter unchanged, byte for
        // byte.
        EXPECT_EQ(TextOf(edit), letter);
        editor.Close();
    }
}

// A few kilobytes that unpack to more than any letter: refused, not read.
TEST_F(Operations, AMessageThatUnpacksTooLargeIsRefusedAndLeavesTheTarget)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    // 40u << 20 is 40 MiB of 'A', which the companion's compression turns into well under 1 MiB of
    // armor.
    std::string bomb = CompanionEncrypt(std::string(40u << 20, 'A'));
    ASSERT_LT(bomb.size(), 1u << 20) << "the companion compresses";
    SetTextOf(edit, bomb);
    std::vector<std::string> seen = Operate(kDecrypt, edit);
    // ZOLT refuses the decrypted size, leaves the armored text in the editor, and writes no long
    // run of 'A's to TEMP.
    EXPECT_TRUE(AnyContains(seen, "more than ZOLT puts into a window"));
    EXPECT_EQ(TextOf(edit), bomb);
    EXPECT_TRUE(TempFilesHolding("AAAAAAAAAAAAAAAA").empty());
}

// Another program holds the clipboard open when the encrypted text is to go in:
// "Open failed", and the letter, cut out of the mail editor, is kept for the user.
TEST_F(Operations, AClipboardHeldAtDeliveryLosesNoText)
{
    Process mailer;
    HWND edit = StartEditor(mailer, "/keysonly");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, kLetter);

    bool holding = false;
    std::string kept;
    Answers answers;
    // Returns true only for the box it closes itself. The passphrase dialog is taken as the sign
    // that the letter has already been cut out, so the clipboard is opened and held from then on.
    answers.onWindow = [&](HWND w) {
        // The letter is out of the window by now: the clipboard is taken from here on.
        if (!holding && WindowText(w) == "PGP Passphrase") {
            holding = OpenClipboard(nullptr) != FALSE;
            return false;
        }
        if (WindowText(w).rfind("ZOLT kept your text", 0) == 0) {
            // Control 101 of the kept-text box holds the text ZOLT kept.
            kept = WindowText(GetDlgItem(w, 101));
            // holding becomes false once CloseClipboard succeeds.
            if (holding)
                holding = !CloseClipboard();
            SendMessageA(w, WM_CLOSE, 0, 0);
            return true;
        }
        return false;
    };
    std::vector<std::string> seen = Operate(kEncrypt, edit, answers);
    // Releases the clipboard if the kept-text box never appeared to do it.
    if (holding)
        CloseClipboard();
    EXPECT_TRUE(AnyContains(seen, "Open failed"));
    // The kept text must be exactly the letter that was cut out of the mail editor.
    EXPECT_EQ(kLetter, kept);
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
}
