// Pointing in this process: what the status line and the pointer say while the
// mouse moves, and the right-button cancel.
#include <gtest/gtest.h>

#include <cstring>

#include "core/core.h"
#include "shell/mainwnd.h"
#include "editors.h"
#include "exchange/exchange.h"
#include "harness.h"
#include "resources/resource.h"

namespace {

class PointingTest : public MainWindowTest {
protected:
    // The mouse over the window's middle, handed to the main window as the
    // captured mouse message would carry it.
    void MoveOver(HWND target)
    {
        RECT r;
        GetWindowRect(target, &r);
        POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ScreenToClient(window, &p);
        PointerMove(window, p.x, p.y);
    }
};

} // namespace

TEST_F(PointingTest, MovingShowsTheClassAndWhetherItIsKnown)
{
    Editor notepad("notepad"), mailer("/keysonly");
    ASSERT_TRUE(notepad.Started() && mailer.Started());
    notepad.Place(20, 40);
    mailer.Place(640, 400);
    Command(IDM_ENCRYPT);
    ASSERT_EQ(GetCapture(), window);

    MoveOver(notepad.Edit());
    EXPECT_STREQ(g_main.PointedClassName, "Edit");
    EXPECT_EQ(g_main.TargetWindow, notepad.Edit());
    EXPECT_EQ(GetCursor(), PointerNamed("eyese"));
    EXPECT_NE(std::strstr(g_main.StatusText, "Looking"), nullptr);

    MoveOver(mailer.Edit());
    EXPECT_STREQ(g_main.PointedClassName, "ZoltMailText");
    EXPECT_EQ(GetCursor(), PointerNamed("fingers"));

    ShowWindow(mailer.Frame(), SW_MINIMIZE);
    ASSERT_TRUE(driver::WaitUntil([&] { return IsIconic(mailer.Frame()) != 0; }, 5000));
    RECT icon;
    GetWindowRect(mailer.Frame(), &icon);
    POINT p = {(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
    // Without a window manager a minimized window stays on the screen as a small
    // bar, and that is what the user points at.
    ASSERT_EQ(WindowBeneathCover(p), mailer.Frame());
    ScreenToClient(window, &p);
    PointerMove(window, p.x, p.y);
    EXPECT_EQ(GetCursor(), PointerNamed("nope"));
}

TEST_F(PointingTest, TheRightButtonCancelsAndKeepsTheMode)
{
    Command(IDM_DECRYPT);
    ASSERT_EQ(GetCapture(), window);
    PointerRightRelease(window, 5, 5);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_STREQ(g_main.StatusText, "Idle");
    EXPECT_EQ(g_main.OperationMode, ModeDecrypt);
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, window, WM_CANCELWAIT, WM_CANCELWAIT, PM_REMOVE));
}
