// Where the settings file lives. The Windows directory, where it always lived, is
// not writable for a normal user on today's Windows: every setting would be lost
// without a word. It stays there only where a writable file already is (and under
// Wine, whose Windows directory belongs to the user); otherwise the file lives in
// the user's application-data folder. ZOLTINIFILE wins over both.
#pragma once
#include <string>

struct SettingsLocationFacts {
    const char *iniFileVariable = nullptr;  // ZOLTINIFILE; null when unset
    std::string windowsDirectory;
    bool windowsFileExists = false;         // <Windows directory>\<module>.INI
    bool windowsFileWritable = false;
    bool underWine = false;
    std::string appDataFolder;              // the user's; "" when the system gave none
};

struct SettingsLocation {
    std::string path;
    std::string folderToCreate;   // made first when not empty
    std::string seedFrom;         // an older file to copy there once, when not empty
};

// The path in the Windows directory, as the program always named it.
std::string WindowsSettingsPath(const std::string &windowsDirectory, const std::string &moduleName);

SettingsLocation ChooseSettingsLocation(const SettingsLocationFacts &facts, const std::string &moduleName);
