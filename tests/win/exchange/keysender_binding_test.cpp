// The program's wrappers bound to the real sendkeys.dll: the ordinals on both sides
// must agree, and an unloaded library types nothing. Arming and disarming show
// only through pointing at a target, and are tested there.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "exchange/exchange.h"

TEST(KeySenderBinding, WrappersReachTheLibraryByOrdinal)
{
    char path[MAX_PATH];
    std::string dir(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    dir.erase(dir.find_last_of("\\/") + 1);
    HMODULE library = LoadLibraryA((dir + "sendkeys.dll").c_str());
    ASSERT_NE(nullptr, library);
    BindKeySender(library);
    // Malformed strings are refused before anything is typed, so no window is needed.
    EXPECT_EQ(1, SendKeyString("{ENTER"));
    EXPECT_EQ(2, SendKeyString("{NOSUCHKEY}"));
    EXPECT_EQ(3, SendKeyString("+(ab"));
    EXPECT_EQ(4, SendKeyString("{TAB x}"));
    EXPECT_EQ(5, SendKeyString(std::string(2000, 'x').c_str()));
    EXPECT_EQ(0, SendKeyString(""));

    BindKeySender(nullptr);
    FreeLibrary(library);
    EXPECT_EQ(6, SendKeyString("{ENTER"));
}
