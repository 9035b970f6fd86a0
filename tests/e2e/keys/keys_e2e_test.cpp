// "&Show keys" as a user meets it: the real zolt.exe lists a ring of 250 keys with
// the pgp companion, and the second opening comes from recip.tab alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver.h"
#include "ringmaker.h"
#include "zolt_session.h"

using namespace driver;

namespace {

const DWORD kTimeout = 30000;
const UINT kCommandShowKeys = 1031;
const int kKeys = 250;

class ShowKeysEndToEnd : public ZoltSession {
protected:
    void Prepare() override
    {
        UseCompanion();
        std::vector<uint8_t> ring = ringmaker::MakeRing(kKeys);
        ASSERT_TRUE(WriteFileBytes(ringFolder + "\\pubring.pgp", std::string(ring.begin(), ring.end())));
    }

    // Opens the list from the menu command, counts its keys and cancels it.
    int ListedKeys()
    {
        PostMessageA(main, WM_COMMAND, kCommandShowKeys, 0);
        HWND dialog = nullptr;
        WaitUntil(
            [&] {
                for (HWND window : TopLevelWindows(zolt.Id())) {
                    // The work folder's long paths make the runner ask first.
                    if (IsMessageBox(window) && WindowText(window) == "WARNING!")
                        PressButton(window, IDYES);
                    if (WindowText(window) == "Key listing")
                        dialog = window;
                }
                return dialog != nullptr;
            },
            kTimeout);
        if (!dialog)
            return -1;
        HWND list = GetDlgItem(dialog, 101);
        int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
        PressButton(dialog, IDCANCEL);
        WaitForWindowGone(dialog, kTimeout);
        return count;
    }
};

TEST_F(ShowKeysEndToEnd, ListsEveryKeyAndTheSecondOpeningRunsNoPgp)
{
    ASSERT_EQ(kKeys, ListedKeys());
    std::string cache = pgpFolder + "\\recip.tab";
    std::string entries = ReadFileBytes(cache);
    size_t lines = 0;
    for (size_t at = 0; (at = entries.find("\r\n", at)) != std::string::npos; at += 2)
        lines++;
    EXPECT_EQ((size_t)kKeys, lines);
    EXPECT_NE(std::string::npos, entries.find("Greta Eder 0000 <g.Eder0000@example.org>\tA0000001\r\n"));
    FILETIME made = FileWriteTime(cache);

    // Every PGP run writes the batch file anew; without one, it stays away.
    std::string batch = folder.File("p.bat");
    ASSERT_TRUE(FileExists(batch));
    ASSERT_TRUE(DeleteFileA(batch.c_str()));
    EXPECT_EQ(kKeys, ListedKeys());
    EXPECT_FALSE(FileExists(batch)) << "PGP ran for a valid cache";
    FILETIME after = FileWriteTime(cache);
    EXPECT_EQ(0, CompareFileTime(&made, &after));
}

}  // namespace
