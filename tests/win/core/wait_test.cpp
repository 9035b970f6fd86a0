// The waits of the core: the pump, the bounded wait and what ends them.
#include <windows.h>

#include "core/core.h"
#include "harness.h"
#include "resources/resource.h"
#include "testdialogs.h"
#include "views/views.h"

using WaitTest = MainWindowTest;

TEST_F(WaitTest, PumpOnAnEmptyQueueReturnsAtOnce)
{
    // A disk search pumps once per folder: a pump that sleeps makes it crawl.
    Pump();
    DWORD start = GetTickCount();
    for (int i = 0; i < 1000; ++i)
        ASSERT_NE(PumpOneMessage(), 0);
    EXPECT_LT(GetTickCount() - start, 1000u);
}

TEST_F(WaitTest, WaitWhileEndsOnItsConditionItsLimitOrACancel)
{
    int looks = 0;
    EXPECT_EQ(WaitEnd::Done, WaitWhile([&] { return ++looks < 3; }, INFINITE));
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(WaitEnd::TimedOut, WaitWhile([] { return true; }, 50));

    PostMessageA(window, WM_CANCELWAIT, 0, 0);
    EXPECT_EQ(WaitEnd::CutShort, WaitWhile([] { return true; }, INFINITE));
    // The cancel is used up, so the next wait runs its course.
    EXPECT_EQ(WaitEnd::TimedOut, WaitWhile([] { return true; }, 50));
}

TEST_F(WaitTest, MessagesPostedDuringAWaitAreDispatched)
{
    PostMessageA(window, WM_COMMAND, IDM_ENCRYPT, 0);
    EXPECT_EQ(WaitEnd::Done, WaitWhile([] { return g_main.OperationMode != ModeEncrypt; }, 5000));
    EnterIdleState(window);
}

TEST_F(WaitTest, ModelessViewsGetTheirKeysDuringAWait)
{
    View *view = CreateView(window, IDD_TEST_FIELDS, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; },
                      g_app.instance);
    ASSERT_EQ(OpenModelessDialogView(view), 1);
    HWND dialog = FindWindowA("#32770", "Fields");
    ASSERT_NE(dialog, nullptr);
    HWND edit = GetDlgItem(dialog, IDC_TEST_EDIT);
    SetActiveWindow(dialog);
    SetFocus(edit);
    ASSERT_EQ(GetFocus(), edit);
    PostMessageA(edit, WM_KEYDOWN, VK_TAB, 0);
    PostMessageA(edit, WM_KEYUP, VK_TAB, 0);
    WaitWhile([edit] { return GetFocus() == edit; }, 2000);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_TEST_CHECK));
    DestroyWindow(dialog);
}
