/*
 * Decides the settings path from gathered facts without touching the disk, and also returns any
 * folder to create and any older file to copy in.
 */
#include "core/settings_location.h"

#include "core/startup_rules.h"

std::string WindowsSettingsPath(const std::string &windowsDirectory, const std::string &moduleName)
{
    return MakeSettingsPath(nullptr, windowsDirectory, moduleName);
}

SettingsLocation ChooseSettingsLocation(const SettingsLocationFacts &facts, const std::string &moduleName)
{
    SettingsLocation location;
    // An empty ZOLTINIFILE counts as unset.
    if (facts.iniFileVariable && *facts.iniFileVariable) {
        location.path = MakeSettingsPath(facts.iniFileVariable, facts.windowsDirectory, moduleName);
        return location;
    }
    std::string windowsPath = WindowsSettingsPath(facts.windowsDirectory, moduleName);
    bool keepWindows = facts.underWine || (facts.windowsFileExists && facts.windowsFileWritable);
    // With no application-data folder, the Windows directory is kept even when its file is missing
    // or read-only.
    if (keepWindows || facts.appDataFolder.empty()) {
        location.path = windowsPath;
        return location;
    }
    std::string folder = facts.appDataFolder;
    // With appDataFolder C:\Data, the path becomes C:\Data\ZOLT\<module>.INI; a trailing separator
    // is not doubled.
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    folder += "ZOLT";
    location.folderToCreate = folder;
    location.path = folder + "\\" + moduleName + ".INI";
    // Settings the user already has in a file we may only read come along once.
    if (facts.windowsFileExists)
        location.seedFrom = windowsPath;
    return location;
}
