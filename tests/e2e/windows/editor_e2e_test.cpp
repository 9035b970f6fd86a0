// The editor window as a user meets it: Read and Reply, Browse and New Message
// on a letter in the mail editor or notepad, through the real zolt.exe.
#include <gtest/gtest.h>

#include "driver.h"
#include "operations_session.h"

using namespace driver;

namespace {

// The IDs the tests use: kEditor is the editor window's edit control, kCounter the control whose
// text must equal the reply's length in characters, kFind the command posted to open the search
// dialog, and kFindText that dialog's input field.
const int kEditor = 102, kCounter = 104, kFind = 2012, kFindText = 101;
// Lines end in CR LF, as a multi-line edit control holds them, so the text read back from the
// editor can be compared byte for byte with this string.
const std::string kLetter = "Dear Bob,\r\n\r\nthe meeting moves to Thursday, 10 o'clock.\r\n"
                            "Bring the \"blue\" folder & 100% of the figures.\r\n\r\nAlice\r\n";
// The header ends in an empty line and is set above the armored block in clear text; the tests
// expect the editor to show it followed by the decrypted letter.
const std::string kHeader = "From: Alice <alice@example.org>\r\nSubject: meeting\r\n\r\n";

// rfind from position 0 can only match at the very start, so this is a prefix test that never
// scans the rest of the text; a text shorter than the prefix gives false.
bool StartsWith(const std::string &text, const char *what) { return text.rfind(what, 0) == 0; }

HWND EditorOf(HWND window) { return GetDlgItem(window, kEditor); }

// The first character of each selected entry: all another process can read of them.
std::string SelectedInitials(HWND list)
{
    std::string initials;
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        // LB_GETSEL returns a positive value for a selected entry, 0 for an unselected one and
        // LB_ERR (-1) on failure, so "<= 0" skips both of the last two.
        if (SendMessageA(list, LB_GETSEL, i, 0) <= 0)
            continue;
        // The buffer starts empty, so an entry whose text comes back empty adds a NUL character to
        // the result.
        char text[512] = "";
        SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
        initials += text[0];
    }
    return initials;
}

// The caption must match exactly. Every poll scans all top-level windows of the process, and if
// several match, the last one enumerated wins. nullptr comes back when the timeout passes with no
// match.
HWND WaitForCaption(const Process &zolt, const char *caption)
{
    HWND found = nullptr;
    WaitUntil([&] {
        for (HWND w : TopLevelWindows(zolt.Id()))
            if (WindowText(w) == caption)
                found = w;
        return found != nullptr;
    }, kOpTimeout);
    return found;
}

std::pair<int, int> SelectionOf(HWND editor)
{
    // With both parameters zero, EM_GETSEL packs the selection start into the low word and the end
    // into the high word; selecting only the second character gives (1, 2).
    LRESULT both = SendMessageA(editor, EM_GETSEL, 0, 0);
    return {LOWORD(both), HIWORD(both)};
}

using Editor = OperationSession;

} // namespace

TEST_F(Editor, ReadAndReplyAnswersTheSenderInTheMailEditor)
{
    Process mailer;
    HWND mail = StartEditor(mailer, "/keysonly");
    ASSERT_NE(mail, nullptr);
    std::string message = CompanionEncrypt(kLetter, "Alice");
    ASSERT_TRUE(StartsWith(message, "-----BEGIN PGP MESSAGE-----"));
    SetTextOf(mail, kHeader + message);

    // preselected starts as "none", so if the key list is never shown, the check further down
    // fails with that word rather than passing on an empty string.
    std::string shown, reply, preselected = "none";
    Answers answers;
    answers.recipients = {};
    answers.inKeyList = [&](HWND keyList) { preselected = SelectedInitials(GetDlgItem(keyList, 101)); };
    answers.inEditor = [&](HWND window) {
        HWND editor = EditorOf(window);
        shown = WindowText(editor);
        // Enter starts a line instead of pressing OK; Tab is a character.
        FocusWindow(editor);
        TypeTextInto(editor, "Thanks,");
        PressKeyIn(editor, VK_TAB);
        TypeTextInto(editor, "Thursday suits me.");
        PressKeyIn(editor, VK_RETURN);
        // Keys reach the editor asynchronously. Waiting for the CR LF after "me." shows that Enter
        // put in a line break before the window is checked.
        WaitUntil([&] { return WindowText(editor).find("me.\r\n") != std::string::npos; }, kOpTimeout);
        EXPECT_TRUE(IsWindowVisible(window)) << "Enter closed the window";
        reply = WindowText(editor);
        // The counter holds the length in characters, CR LF counting as two. The typed part alone,
        // "Thanks," (7) + Tab (1) + "Thursday suits me." (18) + CR LF (2), is 28 characters, and
        // the quoted header and letter are added to that.
        EXPECT_EQ(std::to_string(reply.size()), WindowText(GetDlgItem(window, kCounter)));
        PressButton(window, IDOK);
    };
    Operate(kReadReply, mail, answers);

    EXPECT_EQ(kHeader + kLetter, shown);
    // The caret starts at position 0, so the typed text lands before the quoted header and letter
    // rather than after them.
    EXPECT_EQ("Thanks,\tThursday suits me.\r\n" + kHeader + kLetter, reply);
    EXPECT_EQ("A", preselected) << "the reply's sender, and only it, is chosen in the key list";
    std::string sent = TextOf(mail);
    ASSERT_TRUE(StartsWith(sent, "-----BEGIN PGP MESSAGE-----")) << sent;
    // The mail editor now holds only the ciphertext, and it decrypts to exactly the text left in
    // the editor window.
    EXPECT_EQ(reply, CompanionDecrypt(sent));
    // No temporary file may still hold either the decrypted letter or the reply in the clear.
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
    EXPECT_TRUE(TempFilesHolding("Thursday suits me").empty());
}

TEST_F(Editor, BrowseShowsThePlaintextReadOnlyAndLeavesTheCiphertext)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    std::string message = CompanionEncrypt(kLetter);
    SetTextOf(edit, message);

    std::string shown, afterKeys;
    LONG style = 0;
    Answers answers;
    answers.inEditor = [&](HWND window) {
        HWND editor = EditorOf(window);
        shown = WindowText(editor);
        // The style is read while the window is open, because the control is gone once OK is
        // pressed.
        style = GetWindowLongA(editor, GWL_STYLE);
        EXPECT_EQ("You are BROWSING only", WindowText(window));
        FocusWindow(editor);
        PressKeyIn(editor, VK_TAB);
        TypeTextInto(editor, "x");
        afterKeys = WindowText(editor);
        PressButton(window, IDOK);
    };
    Operate(kBrowse, edit, answers);

    // This message had no clear-text header, so the editor shows only the letter.
    EXPECT_EQ(kLetter, shown);
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_EQ(kLetter, afterKeys) << "the read-only editor took keys";
    EXPECT_EQ(message, TextOf(edit));
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
}

TEST_F(Editor, NewMessagePutsAnEncryptedTextIntoTheTarget)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, "");

    std::string typed;
    std::vector<std::pair<int, int>> hits;
    Answers answers;
    answers.inEditor = [&](HWND window) {
        HWND editor = EditorOf(window);
        EXPECT_EQ("", WindowText(editor));
        FocusWindow(editor);
        TypeTextInto(editor, "Hello Bob");
        PressKeyIn(editor, VK_RETURN);
        TypeTextInto(editor, "a new letter.");
        WaitUntil([&] { return WindowText(editor).find("letter.") != std::string::npos; }, kOpTimeout);
        typed = WindowText(editor);

        // Find, then Find Again by its key, which goes on behind the hit.
        PostMessageA(window, WM_COMMAND, kFind, 0);
        HWND find = WaitForCaption(zolt, "Enter text to search for");
        ASSERT_NE(find, nullptr);
        SetDlgItemTextA(find, kFindText, "e");
        PressButton(find, IDOK);
        // In "Hello Bob\r\na new letter." the first "e" is at index 1, so the first hit selects
        // (1, 2).
        WaitUntil([&] { return SelectionOf(editor) == std::make_pair(1, 2); }, kOpTimeout);
        hits.push_back(SelectionOf(editor));
        FocusWindow(editor);
        // Searching again from behind the first hit skips "Hello Bob\r\n" (indices 0 to 10) and "a
        // n", and stops at the "e" at index 14, selecting (14, 15).
        PressKeyIn(editor, 'A', {VK_CONTROL});
        WaitUntil([&] { return SelectionOf(editor) != hits.back(); }, kOpTimeout);
        hits.push_back(SelectionOf(editor));
        PressButton(window, IDOK);
    };
    Operate(kNewMessage, edit, answers);

    EXPECT_EQ("Hello Bob\r\na new letter.", typed);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 2}, {14, 15}}), hits);
    std::string sent = TextOf(edit);
    ASSERT_TRUE(StartsWith(sent, "-----BEGIN PGP MESSAGE-----")) << sent;
    EXPECT_EQ(typed, CompanionDecrypt(sent));
    EXPECT_TRUE(TempFilesHolding("a new letter").empty());
}

TEST_F(Editor, CancelAsksOnlyWhenTheReplyWasChanged)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    std::string message = CompanionEncrypt(kLetter);

    SetTextOf(edit, message);
    Answers unchanged;
    unchanged.inEditor = [&](HWND window) { PressButton(window, IDCANCEL); };
    // Operate returns the texts of the message boxes it met. Cancelling an unchanged reply must
    // show no box that mentions abandoning.
    for (const std::string &box : Operate(kReadReply, edit, unchanged))
        EXPECT_EQ(std::string::npos, box.find("abandon")) << box;

    // The target gets the ciphertext again, so the second operation starts from the same message
    // as the first.
    SetTextOf(edit, message);
    bool stayedOnNo = false;
    Answers changed;
    changed.inEditor = [&](HWND window) {
        HWND editor = EditorOf(window);
        FocusWindow(editor);
        TypeTextInto(editor, "draft");
        WaitUntil([&] { return WindowText(editor).find("draft") != std::string::npos; }, kOpTimeout);
        // WaitUntil's result is ignored above. This assertion stops the callback if the typed text
        // never arrived, before Cancel is pressed on an unchanged reply.
        ASSERT_NE(std::string::npos, WindowText(editor).find("draft"));
        PressButton(window, IDCANCEL);
        HWND box = WaitForCaption(zolt, "Are you sure?");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ("Are you sure you want to abandon these changes?", ReadMessageBox(box, 0).text);
        PressButton(box, IDNO);
        WaitForWindowGone(box, kOpTimeout);
        // No must leave the editor open with the draft still in it. This is checked before Cancel
        // is pressed again and the second box is answered Yes.
        stayedOnNo = IsWindowVisible(window) && WindowText(editor).find("draft") != std::string::npos;
        PressButton(window, IDCANCEL);
        box = WaitForCaption(zolt, "Are you sure?");
        ASSERT_NE(box, nullptr);
        PressButton(box, IDYES);
        WaitForWindowGone(window, kOpTimeout);
    };
    Operate(kReadReply, edit, changed);
    EXPECT_TRUE(stayedOnNo);
    EXPECT_EQ(message, TextOf(edit)) << "the abandoned reply left the message as it was";
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
}

TEST_F(Editor, ReadAndReplyInCaptureModeWorksOnTheTargetsTextDirectly)
{
    zolt.Close();  // a running copy may be writing the same file
    folder.WriteIni("Keydefs", "memorize", "0");
    folder.WriteIni("Keydefs", "cutpaste", "102");
    // The settings are written while no copy is running, so the restarted process starts with
    // them.
    RestartZolt({});
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    std::string message = CompanionEncrypt(kHeader + kLetter);

    // The message is decrypted in place; abandoning the reply puts it back.
    SetTextOf(edit, message);
    std::string inTarget;
    Answers cancel;
    cancel.inEditor = [&](HWND window) {
        // The paste is typed into notepad, which takes it in its own time.
        WaitUntil([&] { return TextOf(edit) == kHeader + kLetter; }, kOpTimeout);
        inTarget = TextOf(edit);
        PressButton(window, IDCANCEL);
    };
    Operate(kReadReply, edit, cancel);
    // While the editor was open, the target held the decrypted header and letter. After Cancel it
    // holds the original ciphertext again.
    EXPECT_EQ(kHeader + kLetter, inTarget);
    EXPECT_EQ(message, TextOf(edit));

    std::string reply;
    Answers answer;
    answer.recipients = {};
    answer.inEditor = [&](HWND window) {
        HWND editor = EditorOf(window);
        FocusWindow(editor);
        TypeTextInto(editor, "Agreed.");
        WaitUntil([&] { return WindowText(editor).find("Agreed.") != std::string::npos; }, kOpTimeout);
        reply = WindowText(editor);
        PressButton(window, IDOK);
    };
    Operate(kReadReply, edit, answer);
    // No line break is typed, so "Agreed." runs straight into the quoted header.
    EXPECT_EQ("Agreed." + kHeader + kLetter, reply);
    std::string sent = TextOf(edit);
    ASSERT_TRUE(StartsWith(sent, "-----BEGIN PGP MESSAGE-----")) << sent;
    EXPECT_EQ(reply, CompanionDecrypt(sent));
}

TEST_F(Editor, ReadAndReplyWhoseDecryptionCannotStartOpensNoEditor)
{
    // No folder for PGP's work files: the block file cannot be made. The editor
    // must not open on the ciphertext as if it were the message.
    RestartZolt({}, {{"TEMP", folder.File("no such folder")}});
    Process mailer;
    HWND mail = StartEditor(mailer, "/keysonly");
    ASSERT_NE(mail, nullptr);
    std::string message = CompanionEncrypt(kHeader + kLetter);
    SetTextOf(mail, message);

    bool editorShown = false;
    Answers answers;
    answers.inEditor = [&](HWND window) {
        // The callback only records that the editor appeared. Pressing Cancel keeps the operation
        // from waiting on an open window if it does.
        editorShown = true;
        PressButton(window, IDCANCEL);
    };
    std::vector<std::string> boxes = Operate(kReadReply, mail, answers);

    EXPECT_FALSE(editorShown);
    // At least one message box must report the failure; the target must still hold the ciphertext.
    EXPECT_FALSE(boxes.empty()) << "the failure was not told";
    EXPECT_EQ(message, TextOf(mail));
}

// The reply's encryption cancelled at OK: the mail editor gets its message back,
// not the reply in the clear, and the reply waits in the editor window.
TEST_F(Editor, ReadAndReplyWhoseEncryptionIsCancelledKeepsBothTexts)
{
    Process mailer;
    HWND mail = StartEditor(mailer, "/keysonly");
    ASSERT_NE(mail, nullptr);
    std::string message = CompanionEncrypt(kHeader + kLetter);
    SetTextOf(mail, message);

    // inEditor counts the editor's first opening only. When the window comes back after the
    // cancelled encryption, onWindow handles it, so exactly one opening is expected.
    int shown = 0;
    std::string replyShownAgain;
    Answers answers;
    answers.recipients = {};
    answers.inEditor = [&](HWND window) {
        ++shown;
        HWND editor = EditorOf(window);
        FocusWindow(editor);
        TypeTextInto(editor, "Agreed.");
        WaitUntil([&] { return WindowText(editor).find("Agreed.") != std::string::npos; }, kOpTimeout);
        PressButton(window, IDOK);
    };
    answers.onWindow = [&](HWND window) {
        // The reply's signing asks for the passphrase: cancelled there.
        if (shown == 1 && WindowText(window) == "PGP Passphrase") {
            PressButton(window, IDCANCEL);
            return true;
        }
        // The editor window back after the cancelled encryption: read, then abandoned.
        if (shown == 1 && IsWindowVisible(window) && EditorOf(window) && replyShownAgain.empty()) {
            replyShownAgain = WindowText(EditorOf(window));
            PressButton(window, IDCANCEL);
            return true;
        }
        return false;
    };
    // Cancelling the reshown reply brings up "Are you sure?"; Yes lets the abandoning go through.
    answers.boxAnswers = {{"Are you sure?", IDYES}};
    Operate(kReadReply, mail, answers);

    EXPECT_EQ(1, shown);
    EXPECT_EQ("Agreed." + kHeader + kLetter, replyShownAgain);
    EXPECT_EQ(message, TextOf(mail)) << "the mail editor holds its message again";
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
}
