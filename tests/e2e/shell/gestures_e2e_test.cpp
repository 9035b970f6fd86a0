// The gestures of a person at a real mouse and keyboard, through the X server: a
// click on a toolbar button and then on the target, a drag from the button to the
// target, Esc and the right button, the hot keys. After each, nothing is left
// grabbed: a click on the editor moves its caret.
#include <gtest/gtest.h>

#include "driver.h"
#include "operations_session.h"

using namespace driver;

namespace {

const std::string kGreeting = "Hello Bob,\r\n";
const std::string kSecret = "the key is under the mat & the \"code\" is 100%";
const std::string kClosing = "\r\nsee you\r\nAlice\r\n";

bool StartsWith(const std::string &text, const char *what) { return text.rfind(what, 0) == 0; }

POINT Middle(HWND window)
{
    RECT r = WindowRect(window);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Notepad's edit control takes text and its selection by the edit messages.
void Select(HWND edit, size_t from, size_t to) { SendMessageW(edit, EM_SETSEL, from, to); }

DWORD SelectionStart(HWND edit)
{
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    return start;
}

class Gestures : public OperationSession {
protected:
    // The toolbar button with this caption.
    HWND Button(const char *caption)
    {
        for (HWND child : ChildWindows(main))
            if (WindowText(child) == caption && ClassName(child) != "Static")
                return child;
        return nullptr;
    }

    bool Pointing() { return CaptureOf(main) == main; }

    // Neither pointing nor busy: no capture, no cover.
    bool Idle() { return CaptureOf(main) == nullptr && !FindWindowA("ZoltPointingCover", nullptr); }

    // A click near the top left of the editor puts the caret there: the mouse
    // belongs to the editor again.
    void ExpectAClickMovesTheCaret(HWND edit)
    {
        RECT r = WindowRect(edit);
        Select(edit, 5, 5);
        ASSERT_TRUE(MouseClick(r.left + 6, r.top + 6));
        EXPECT_TRUE(WaitUntil([&] { return SelectionStart(edit) == 0; }, kOpTimeout))
            << "the click did not reach the editor: caret at " << SelectionStart(edit);
    }

    HWND StartNotepadWith(Process &notepad, const std::string &text)
    {
        HWND edit = StartEditor(notepad, "notepad");
        if (edit)
            SetTextOf(edit, text);
        return edit;
    }
};

} // namespace

TEST_F(Gestures, AClickOnEncThenOnNotepadEncryptsTheSelectionNotepadHadBeforeTheClick)
{
    // Notepad's edit control by messages, without select all: ZOLT takes what is
    // selected, so a click that reached notepad would have taken the selection away.
    RestartZoltWith("ClassInfo", {{"Edit", "Edit,101,0,0,\"^c\",\"^x\",\"^v\",\"^a\""}});
    Process notepad;
    HWND edit = StartNotepadWith(notepad, kGreeting + kSecret + kClosing);
    ASSERT_NE(edit, nullptr);
    Select(edit, kGreeting.size(), kGreeting.size() + kSecret.size());

    HWND enc = Button("Enc");
    ASSERT_NE(enc, nullptr) << DescribeWindows(zolt.Id());
    POINT at = Middle(enc);
    ASSERT_TRUE(MouseClick(at.x, at.y));
    ASSERT_TRUE(WaitUntil([&] { return Pointing(); }, kOpTimeout)) << "Enc did not start pointing";
    RECT r = WindowRect(edit);
    ASSERT_TRUE(MouseClick(r.left + 40, r.bottom - 30));   // below the text, away from the selection
    AnswerUntilIdle(Answers());

    std::string text = TextOf(edit);
    ASSERT_TRUE(StartsWith(text, kGreeting.c_str())) << text;
    std::string rest = text.substr(kGreeting.size());
    ASSERT_TRUE(StartsWith(rest, "-----BEGIN PGP MESSAGE-----")) << text;
    size_t end = rest.find("-----END PGP MESSAGE-----");
    ASSERT_NE(end, std::string::npos) << text;
    size_t after = rest.find('\n', end);
    std::string armored = rest.substr(0, after == std::string::npos ? rest.size() : after + 1);
    EXPECT_EQ(CompanionDecrypt(armored), kSecret);
    EXPECT_TRUE(StartsWith(rest.substr(armored.size()), "see you") ||
                rest.substr(armored.size()).find("see you\r\nAlice") != std::string::npos)
        << text;
    ExpectAClickMovesTheCaret(edit);
}

TEST_F(Gestures, DraggingFromEncToTheKeystrokeOnlyMailerEncryptsItsLetterAndDecryptGivesItBack)
{
    Process mailer;
    HWND edit = StartEditor(mailer, "/keysonly");
    ASSERT_NE(edit, nullptr);
    const std::string letter = kGreeting + kSecret + kClosing;
    SetTextOf(edit, letter);

    HWND enc = Button("Enc");
    ASSERT_NE(enc, nullptr);
    POINT from = Middle(enc), to = Middle(edit);
    ASSERT_TRUE(MouseMove(from.x, from.y) && MouseDown());
    ASSERT_TRUE(MouseMove((from.x + to.x) / 2, (from.y + to.y) / 2));
    ASSERT_TRUE(WaitUntil([&] { return Pointing(); }, kOpTimeout)) << "the drag did not start pointing";
    ASSERT_TRUE(MouseMove(to.x, to.y) && MouseUp());
    AnswerUntilIdle(Answers());
    std::string armored = TextOf(edit);
    ASSERT_TRUE(StartsWith(armored, "-----BEGIN PGP MESSAGE-----")) << armored;
    EXPECT_EQ(CompanionDecrypt(armored), letter);

    // And back with Dec's click gesture.
    HWND dec = Button("Dec");
    ASSERT_NE(dec, nullptr);
    POINT at = Middle(dec);
    ASSERT_TRUE(MouseClick(at.x, at.y));
    ASSERT_TRUE(WaitUntil([&] { return Pointing(); }, kOpTimeout));
    ASSERT_TRUE(MouseClick(to.x, to.y));
    AnswerUntilIdle(Answers());
    EXPECT_EQ(TextOf(edit), letter);
    ExpectAClickMovesTheCaret(edit);
}

TEST_F(Gestures, EscAndTheRightButtonCancelAndTheEditorGetsNeither)
{
    Process notepad;
    HWND edit = StartNotepadWith(notepad, kGreeting + kSecret + kClosing);
    ASSERT_NE(edit, nullptr);
    for (const char *how : {"Escape", "right button"}) {
        SCOPED_TRACE(how);
        Select(edit, 2, 4);
        POINT at = Middle(Button("Enc"));
        ASSERT_TRUE(MouseClick(at.x, at.y));
        ASSERT_TRUE(WaitUntil([&] { return Pointing(); }, kOpTimeout));
        POINT over = Middle(edit);
        ASSERT_TRUE(MouseMove(over.x, over.y));
        if (std::string(how) == "Escape")
            ASSERT_TRUE(RealKeys("Escape"));
        else
            ASSERT_TRUE(MouseClick(over.x, over.y, Button::Right));
        EXPECT_TRUE(WaitUntil([&] { return Idle(); }, kOpTimeout));
        // An edit control answers a right click with its menu, and moves its caret
        // on a left one: neither happened.
        for (HWND window : TopLevelWindows(notepad.Id()))
            EXPECT_NE(ClassName(window), "#32768") << "notepad got the right click";
        DWORD start = 0, end = 0;
        SendMessageW(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
        EXPECT_EQ(start, 2u);
        EXPECT_EQ(end, 4u);
        EXPECT_EQ(TextOf(edit), kGreeting + kSecret + kClosing);
        ExpectAClickMovesTheCaret(edit);
    }
}

TEST_F(Gestures, HotKeysEncryptAndDecryptTheFocusedNotepad)
{
    const std::string letter = kGreeting + kSecret + kClosing;
    Process notepad;
    HWND edit = StartNotepadWith(notepad, letter);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(FocusWindow(edit, kOpTimeout));
    ASSERT_TRUE(RealKeys("ctrl+shift+F9"));
    AnswerUntilIdle(Answers());
    std::string armored = TextOf(edit);
    ASSERT_TRUE(StartsWith(armored, "-----BEGIN PGP MESSAGE-----")) << armored;
    EXPECT_EQ(CompanionDecrypt(armored), letter);

    ASSERT_TRUE(FocusWindow(edit, kOpTimeout));
    ASSERT_TRUE(RealKeys("ctrl+shift+F10"));
    AnswerUntilIdle(Answers());
    EXPECT_EQ(TextOf(edit), letter);
    ExpectAClickMovesTheCaret(edit);
}

TEST_F(Gestures, HotKeysThatCannotBeHadAreNamedOnceAtStartUp)
{
    // This test program holds Decrypt's key, taken while no ZOLT runs; Encrypt's
    // text is no hot key; Sign is off.
    zolt.Close();
    ASSERT_TRUE(WaitUntil([] { return FindWindowA("zolt", nullptr) == nullptr; }, kOpTimeout));
    ASSERT_TRUE(RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_SHIFT, VK_F10));
    RestartZoltWith("Hotkeys", {{"Encrypt", "Shift+E"}, {"Sign", ""}});
    HWND box = WaitForMessageBox(zolt, kOpTimeout);
    UnregisterHotKey(nullptr, 1);
    ASSERT_NE(box, nullptr);
    MessageBoxInfo info = ReadMessageBox(box);
    EXPECT_NE(info.text.find("Encrypt: \"Shift+E\" is not a hot key"), std::string::npos) << info.text;
    EXPECT_NE(info.text.find("Decrypt: Ctrl+Shift+F10 is held by another program"), std::string::npos) << info.text;
    EXPECT_EQ(info.text.find("Sign"), std::string::npos) << info.text;
    EXPECT_EQ(info.caption, "zolt");
    PressButton(box, IDOK);
    ASSERT_TRUE(WaitForWindowGone(box, kOpTimeout));
    EXPECT_EQ(folder.ReadIni("Hotkeys", "Decrypt"), "Ctrl+Shift+F10");   // written when missing
    EXPECT_EQ(folder.ReadIni("Hotkeys", "Sign", "missing"), "");
    for (HWND window : TopLevelWindows(zolt.Id()))
        EXPECT_FALSE(IsMessageBox(window)) << "a second box";
}
