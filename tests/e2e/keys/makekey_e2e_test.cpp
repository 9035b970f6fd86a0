// A new user's first key, made as a person makes it: on a ring without keys, Key
// Management's Make a Key opens PGP's key generation in a console in front of
// ZOLT, the answers are typed on the keyboard, the key shows in the key list, and
// a letter in notepad goes to that key and back by clicks on the toolbar.
#include <gtest/gtest.h>

#include "driver.h"
#include "operations_session.h"

using namespace driver;

namespace {

const std::string kLetter = "Dear Kim,\r\n\r\nyour first key works.\r\n";
const std::string kUserId = "Kim Newuser <kim@example.org>";
// Typed on the keyboard: blanks and characters an interpreter would act on.
const std::string kNewPassphrase = "kim & \"new\" 100%";

// xdotool's key names for the characters of a text.
std::string KeyNames(const std::string &text)
{
    std::string keys;
    for (char c : text) {
        const char *name = nullptr;
        switch (c) {
        case ' ': name = "space"; break;
        case '<': name = "less"; break;
        case '>': name = "greater"; break;
        case '@': name = "at"; break;
        case '.': name = "period"; break;
        case '&': name = "ampersand"; break;
        case '"': name = "quotedbl"; break;
        case '%': name = "percent"; break;
        }
        keys += name ? name : std::string(1, c);
        keys += ' ';
    }
    return keys;
}

HWND WindowTitled(const char *title)
{
    struct Search {
        const char *title;
        HWND found;
    } search = {title, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            Search *s = (Search *)data;
            if (IsWindowVisible(window) && WindowText(window) == s->title) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&search);
    return search.found;
}

// True when `upper` comes before `lower` in the system's order of top-level windows.
bool Above(HWND upper, HWND lower)
{
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == upper)
            return true;
        if (w == lower)
            return false;
    }
    return false;
}

POINT Middle(HWND window)
{
    RECT r = WindowRect(window);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool ClickOn(HWND window)
{
    POINT at = Middle(window);
    return window && MouseClick(at.x, at.y);
}

HWND ChildTitled(HWND parent, const std::string &text)
{
    for (HWND child : ChildWindows(parent))
        if (WindowText(child) == text && ClassName(child) != "Static")
            return child;
    return nullptr;
}

// The list's lines; only the wide message carries them across processes whole.
std::vector<std::string> ListItems(HWND list)
{
    std::vector<std::string> items;
    int count = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        wchar_t text[300] = L"";
        SendMessageW(list, LB_GETTEXT, i, (LPARAM)text);
        char narrow[600] = "";
        WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
        items.push_back(narrow);
    }
    return items;
}

using MakeAKey = OperationSession;

} // namespace

TEST_F(MakeAKey, TypedIntoTheConsoleTheKeyShowsInTheListAndEncryptsAndDecryptsInNotepad)
{
    for (const char *ring : {"pubring.pgp", "secring.pgp"})
        ASSERT_TRUE(DeleteFileA(folder.File(std::string("ring\\") + ring).c_str()));

    ASSERT_TRUE(ClickOn(ChildTitled(main, "Mnt")));
    HWND keyman = WaitForWindow(zolt, "#32770", kOpTimeout, [](HWND w) { return WindowText(w) == "Key Management"; });
    ASSERT_NE(nullptr, keyman) << DescribeWindows(zolt.Id());

    // The list of a ring without keys says why it is empty; No leaves it at that.
    ASSERT_TRUE(ClickOn(ChildTitled(keyman, "&List")));
    HWND box = WaitForMessageBox(zolt, kOpTimeout);
    ASSERT_NE(nullptr, box);
    MessageBoxInfo offer = ReadMessageBox(box);
    EXPECT_EQ("No keys yet", offer.caption);
    EXPECT_NE(std::string::npos, offer.text.find("does not exist yet")) << offer.text;
    EXPECT_NE(std::string::npos, offer.text.find("Make one now?")) << offer.text;
    ASSERT_TRUE(PressButton(box, IDNO));
    ASSERT_TRUE(WaitForWindowGone(box, kOpTimeout));

    ASSERT_TRUE(ClickOn(ChildTitled(keyman, "&Make a Key")));
    HWND console = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (console = WindowTitled("ZOLT - Make a Key")) != nullptr; }, kOpTimeout));
    // In front of the always-on-top main window, with the keyboard.
    EXPECT_TRUE(ExStyle(main) & WS_EX_TOPMOST);
    EXPECT_TRUE(WaitUntil([&] { return Above(console, main); }, kOpTimeout));
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == console; }, kOpTimeout));

    DWORD interpreter = 0;
    ASSERT_TRUE(WaitUntil([&] { return (interpreter = ChildOfZolt("cmd.exe")) != 0; }, kOpTimeout));
    auto answer = [&](const char *prompt, const std::string &keys) {
        ASSERT_TRUE(WaitUntil([&] { return ConsoleText(interpreter).find(prompt) != std::string::npos; }, kOpTimeout))
            << ConsoleText(interpreter);
        ASSERT_TRUE(RealKeys(keys));
    };
    answer("Choose 1, 2, or 3, or enter desired number of bits:", "3 Return");
    answer("Enter a user ID for your public key:", KeyNames(kUserId) + "Return");
    answer("Enter pass phrase:", KeyNames(kNewPassphrase) + "Return");
    answer("Enter same pass phrase again:", KeyNames(kNewPassphrase) + "Return");
    std::string shown = ConsoleText(interpreter);
    EXPECT_NE(std::string::npos, shown.find(kUserId)) << shown;
    EXPECT_EQ(std::string::npos, shown.find("100%")) << "the pass phrase was echoed:\n" << shown;

    // The console goes by itself, and the key list shows the new key.
    HWND list = WaitForWindow(zolt, "#32770", kOpTimeout, [](HWND w) { return WindowText(w) == "Key listing"; });
    ASSERT_NE(nullptr, list) << DescribeWindows(zolt.Id());
    EXPECT_FALSE(IsWindow(console));
    std::vector<std::string> keys = ListItems(GetDlgItem(list, 101));
    ASSERT_EQ(1u, keys.size());
    EXPECT_EQ(0u, keys[0].find(kUserId + "\t")) << keys[0];
    ASSERT_TRUE(PressButton(list, IDOK));
    ASSERT_TRUE(WaitForWindowGone(list, kOpTimeout));
    ASSERT_TRUE(PressButton(keyman, IDOK));
    ASSERT_TRUE(WaitForWindowGone(keyman, kOpTimeout));

    // A letter to the new key and back, by clicks on Enc and Dec and on notepad.
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(nullptr, edit);
    SetTextOf(edit, kLetter);
    Answers answers;
    answers.passphrase = kNewPassphrase;
    answers.recipients = {"Kim"};
    for (const char *button : {"Enc", "Dec"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(ClickOn(ChildTitled(main, button)));
        ASSERT_TRUE(WaitUntil([&] { return CaptureOf(main) == main; }, kOpTimeout)) << "no pointing";
        ASSERT_TRUE(ClickOn(edit));
        std::vector<std::string> seen = AnswerUntilIdle(answers);
        std::string text = TextOf(edit);
        if (std::string(button) == "Enc") {
            EXPECT_EQ(0u, text.find("-----BEGIN PGP MESSAGE-----")) << text;
        } else {
            EXPECT_EQ(kLetter, text);
            bool good = false;
            for (const std::string &s : seen)
                good = good || s.find("Good signature from user \"" + kUserId + "\"") != std::string::npos;
            EXPECT_TRUE(good) << "the signed letter's report";
        }
    }
}
