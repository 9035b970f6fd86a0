// The waits of the core: the pump, the bounded wait and what ends them.
#include <windows.h>

#include "core/core.h"
#include "harness.h"
#include "resources/resource.h"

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
    SetStatus(window, IDS_IDLE);
}
