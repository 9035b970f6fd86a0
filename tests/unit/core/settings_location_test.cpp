// Where the settings file lives, for each situation a user may be in.
#include <gtest/gtest.h>

#include "core/settings_location.h"

TEST(SettingsLocation, ChoiceTable)
{
    const char *mine = "D:\\CFG\\MINE.INI";
    const std::string appData = "C:\\Users\\ann\\AppData\\Roaming";
    const std::string inAppData = appData + "\\ZOLT\\zolt.INI";
    const std::string inWindows = "C:\\WINDOWS\\zolt.INI";
    struct {
        const char *what;
        const char *variable;
        bool exists, writable, wine;
        std::string appData, path, seed;
    } cases[] = {
        {"ZOLTINIFILE wins", mine, true, true, false, appData, mine, ""},
        {"ZOLTINIFILE wins under Wine", mine, false, false, true, appData, mine, ""},
        {"empty ZOLTINIFILE counts as unset", "", true, true, false, appData, inWindows, ""},
        {"writable file in Windows", nullptr, true, true, false, appData, inWindows, ""},
        {"fresh start", nullptr, false, false, false, appData, inAppData, ""},
        {"read-only file comes along", nullptr, true, false, false, appData, inAppData, inWindows},
        {"Wine keeps the Windows directory", nullptr, false, false, true, appData, inWindows, ""},
        {"no application-data folder", nullptr, false, false, false, "", inWindows, ""},
        {"folder with a backslash", nullptr, false, false, false, appData + "\\", inAppData, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsLocationFacts facts;
        facts.iniFileVariable = c.variable;
        facts.windowsDirectory = "C:\\WINDOWS";
        facts.windowsFileExists = c.exists;
        facts.windowsFileWritable = c.writable;
        facts.underWine = c.wine;
        facts.appDataFolder = c.appData;
        SettingsLocation where = ChooseSettingsLocation(facts, "zolt");
        EXPECT_EQ(c.path, where.path);
        EXPECT_EQ(c.seed, where.seedFrom);
        EXPECT_EQ(c.path == inAppData ? appData + "\\ZOLT" : "", where.folderToCreate);
    }
}

TEST(SettingsLocation, LongApplicationDataPathIsKeptWhole)
{
    // The path reaches only the profile calls: cut, it would name another file.
    SettingsLocationFacts facts;
    facts.windowsDirectory = "C:\\WINDOWS";
    facts.appDataFolder = "C:\\Users\\" + std::string(90, 'a') + "\\AppData\\Roaming";
    EXPECT_EQ(facts.appDataFolder + "\\ZOLT\\zolt.INI", ChooseSettingsLocation(facts, "zolt").path);
}
