// Choosing a target as a user does: the mode command, the pointer over other
// programs' windows, the release.
#include <gtest/gtest.h>

#include "driver.h"
#include "zolt_session.h"

using namespace driver;

namespace {

// Every wait in this file, whether for a box, the capture or the focus, gives up after 20000 ms.
const DWORD kTimeout = 20000;

// Both command ids are sent through Command; each one puts the main window into pointing mode,
// which the tests confirm by the main window holding the mouse capture.
const UINT kDecrypt = 1001, kEncrypt = 1002;

// Returns the centre of the window's rectangle in screen coordinates; the integer halves round
// down, so left 100 and right 301 give x 200.
POINT Middle(HWND window)
{
    RECT r = WindowRect(window);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

using Pointing = ZoltSession;

} // namespace

// Each case starts a mailer whose editor has a given size in cells, points at its middle or at its
// caption bar, and checks whether ZOLT accepts the window or refuses it with the Stop box.
TEST_F(Pointing, SmallWindowsAndCaptionBarsAreRefused)
{
    struct {
        const char *what;
        const char *switches;
        bool onCaption;
        bool valid;
    } cases[] = {
        {"10 x 10 cells", "/cells:10x10", false, false},
        {"15 x 10 cells", "/cells:15x10", false, true},
        {"the caption bar", "", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Process mailer;
        HWND edit = StartMailer(mailer, c.switches, 100, 240);
        ASSERT_NE(edit, nullptr);
        POINT at = Middle(edit);
        // The x is the middle of the editor's parent frame and the y lies 8 pixels below the
        // frame's top edge, which puts the click inside the caption bar.
        if (c.onCaption)
            at = {Middle(GetParent(edit)).x, WindowRect(GetParent(edit)).top + 8};

        ASSERT_TRUE(Command(kEncrypt));
        // The capture must be checked before clicking: without it the click would land in the
        // mailer itself and nothing would be chosen.
        ASSERT_EQ(CaptureOf(main), main);
        ASSERT_TRUE(MouseClick(at.x, at.y));
        if (c.valid) {
            // Chosen: Encrypt runs on the empty editor and says it found no text,
            // then returns to idle, which hands the focus to the target.
            HWND box = WaitForMessageBox(zolt, kTimeout);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(ReadMessageBox(box).text, "No selected text found");
            PressButton(box, IDOK);
            // Releasing the capture and moving the focus to the editor happen only after the box
            // is dismissed, so both are polled together.
            ASSERT_TRUE(WaitUntil([&] { return CaptureOf(main) == nullptr && FocusedWindow() == edit; }, kTimeout));
            EXPECT_TRUE(NoBoxShown());
        } else {
            HWND box = WaitForMessageBox(zolt, kTimeout);
            ASSERT_NE(box, nullptr);
            MessageBoxInfo info = ReadMessageBox(box);
            EXPECT_EQ(info.text, "That is not a valid window");
            EXPECT_EQ(info.caption, "Error");
            EXPECT_EQ(info.icon, Icon::Stop);
            PressButton(box, IDOK);
            EXPECT_TRUE(WaitForWindowGone(box, kTimeout));
            // After a refusal the capture is gone: the mode ends, and the user has to give the
            // command again to point once more.
            EXPECT_EQ(CaptureOf(main), nullptr);
        }
    }
}

TEST_F(Pointing, AReadOnlyEditRefusesEncryptAndIsBrowsedForDecrypt)
{
    Process mailer;
    HWND edit = StartMailer(mailer, "/readonly", 100, 240);
    ASSERT_NE(edit, nullptr);
    POINT at = Middle(edit);

    ASSERT_TRUE(Command(kEncrypt));
    ASSERT_TRUE(MouseClick(at.x, at.y));
    HWND box = WaitForMessageBox(zolt, kTimeout);
    ASSERT_NE(box, nullptr);
    MessageBoxInfo info = ReadMessageBox(box);
    EXPECT_EQ(info.text, "This is a read only window");
    EXPECT_EQ(info.caption, "zolt");
    EXPECT_EQ(info.icon, Icon::Stop);
    PressButton(box, IDOK);
    ASSERT_TRUE(WaitForWindowGone(box, kTimeout));

    ASSERT_TRUE(Command(kDecrypt));
    ASSERT_TRUE(MouseClick(at.x + 1, at.y));
    // For Decrypt the read-only editor is accepted without any box; the mode ends and the focus
    // moves to the editor.
    ASSERT_TRUE(WaitUntil([&] { return CaptureOf(main) == nullptr && FocusedWindow() == edit; }, kTimeout));
    EXPECT_TRUE(NoBoxShown());
}

TEST_F(Pointing, ThePointerTellsKnownClassesAndTheRightButtonCancels)
{
    Process known, unknown;
    HWND notepadLike = StartMailer(known, "", 40, 200);                // class "Edit", memorized
    HWND keysOnly = StartMailer(unknown, "/keysonly", 640, 420);       // a class of its own
    ASSERT_TRUE(notepadLike && keysOnly);
    ASSERT_TRUE(Command(kEncrypt));
    // PointerName matches the main window's current pointer against these names; each target's
    // wait compares the result with the single name expected for it.
    const std::vector<std::string> pointers = {"eyese", "fingers", "nope"};
    for (auto [target, pointer] : {std::pair<HWND, const char *>{notepadLike, "eyese"}, {keysOnly, "fingers"}}) {
        POINT at = Middle(target);
        ASSERT_TRUE(MouseMove(at.x, at.y));
        // The pointer changes only after ZOLT handles the move, so it is polled rather than read
        // at once.
        EXPECT_TRUE(WaitUntil([&] { return PointerName(main, pointers) == pointer; }, kTimeout)) << pointer;
    }
    POINT at = Middle(keysOnly);
    // A right-button click ends the mode without choosing anything, so no box appears.
    ASSERT_TRUE(MouseClick(at.x, at.y, Button::Right));
    EXPECT_TRUE(WaitUntil([&] { return CaptureOf(main) == nullptr; }, kTimeout));
    EXPECT_TRUE(NoBoxShown());
}
