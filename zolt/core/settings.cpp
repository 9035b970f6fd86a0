/*
 * Finds the settings file once at start-up, then reads and writes it through the profile API.
 * ComputeSettingsPaths gathers facts about the Windows directory, Wine and the application-data
 * folder, lets ChooseSettingsLocation pick, and stores the result. ComputeSideFilePaths must run
 * after it, since side files fall back to that path. Every read or write given an empty file name
 * goes to the settings file. The main window's values are mirrored in g_coreSettings so the file
 * and memory stay alike.
 */
#include "core/settings.h"

#include <shlobj.h>

#include <cstdlib>
#include <cstring>

#include "core/settings_location.h"
#include "core/startup_rules.h"

SettingsFiles g_settings;
CoreSettings g_coreSettings;

static const std::string &FileOrSettings(const std::string &file)
{
    return file.empty() ? g_settings.SettingsPath : file;
}

static bool UnderWine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // Wine's ntdll exports wine_get_version; the Windows one does not.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Opened for writing and closed again, untouched: the folder's rights and the
// file's read-only flag both count.
static bool MayWrite(const std::string &path)
{
    // OPEN_EXISTING never creates a file, so a missing file counts as not writable.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

void ComputeSettingsPaths()
{
    char windowsDirectory[80] = "";
    GetWindowsDirectoryA(windowsDirectory, sizeof windowsDirectory);
    SettingsLocationFacts facts;
    facts.iniFileVariable = getenv("ZOLTINIFILE");
    facts.windowsDirectory = windowsDirectory;
    std::string inWindows = WindowsSettingsPath(windowsDirectory, g_app.ModuleName);
    facts.windowsFileExists = GetFileAttributesA(inWindows.c_str()) != INVALID_FILE_ATTRIBUTES;
    facts.windowsFileWritable = facts.windowsFileExists && MayWrite(inWindows);
    facts.underWine = UnderWine();
    char appData[MAX_PATH] = "";
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)))
        facts.appDataFolder = appData;

    SettingsLocation where = ChooseSettingsLocation(facts, g_app.ModuleName);
    // The folder is made before the copy and before any write, since neither creates missing
    // folders.
    if (!where.folderToCreate.empty())
        CreateDirectoryA(where.folderToCreate.c_str(), nullptr);
    if (!where.seedFrom.empty())
        CopyFileA(where.seedFrom.c_str(), where.path.c_str(), TRUE);   // never over a newer one
    g_settings.SettingsPath = where.path;
}

static std::string SideFileOrSettings(const char *base)
{
    char moduleFile[MAX_PATH] = "";
    GetModuleFileNameA(g_app.instance, moduleFile, sizeof moduleFile);
    std::string side = SideFilePath(moduleFile, base);
    // A side file is used only if it already exists; otherwise its settings come from the main
    // settings file.
    if (GetFileAttributesA(side.c_str()) != INVALID_FILE_ATTRIBUTES)
        return side;
    return g_settings.SettingsPath;
}

void ComputeSideFilePaths()
{
    g_settings.KeyServerPath = SideFileOrSettings("KEYSERV");
    g_settings.CertificationPath = SideFileOrSettings("CERTKEY");
}

std::string ReadSetting(const char *section, const char *key, const char *fallback, size_t room,
                        const std::string &file)
{
    // The profile call is told room, so at most room minus one characters arrive, and the extra
    // zeroed byte keeps the buffer terminated. With room 9, as for OnTop, at most eight characters
    // are read.
    std::vector<char> buffer(room + 1, '\0');
    GetPrivateProfileStringA(section, key, fallback, buffer.data(), (DWORD)room,
                             FileOrSettings(file).c_str());
    return CutToRoom(buffer.data(), room);
}

int ReadSettingInt(const char *section, const char *key, int fallback, const std::string &file)
{
    return (int)GetPrivateProfileIntA(section, key, fallback, FileOrSettings(file).c_str());
}

void WriteSetting(const char *section, const char *key, const char *value, const std::string &file)
{
    WritePrivateProfileStringA(section, key, value, FileOrSettings(file).c_str());
}

void WriteSettingInt(const char *section, const char *key, int value, const std::string &file)
{
    char text[16];
    // Sixteen characters hold any int in base ten with its sign and the end zero.
    _itoa(value, text, 10);
    WriteSetting(section, key, text, file);
}

std::vector<std::string> ReadSettingKeys(const char *section, size_t room, const std::string &file)
{
    // With a null key, the call gives every key name of the section, each ending in a zero and the
    // list ending in two. The two spare zero bytes keep that ending even when the list is cut, and
    // the loop also stops at room.
    std::vector<char> buffer(room + 2, '\0');
    GetPrivateProfileStringA(section, nullptr, "", buffer.data(), (DWORD)room,
                             FileOrSettings(file).c_str());
    std::vector<std::string> keys;
    for (const char *p = buffer.data(); *p && p < buffer.data() + room; p += std::strlen(p) + 1)
        keys.emplace_back(p);
    return keys;
}

void WriteVersionSetting(const char *versionText)
{
    WriteSetting("ZOLT", "Version", versionText);
}

void ReadMainWindowSettings()
{
    const char *s = g_app.ModuleName;
    g_coreSettings.OnTop = ReadSetting(s, "OnTop", "TRUE", 9);
    g_coreSettings.Left = ReadSetting(s, "Left", "0", 79);
    g_coreSettings.Top = ReadSetting(s, "Top", "0", 79);
    g_coreSettings.Height = ReadSetting(s, "Height", "", 79);
    g_coreSettings.Width = ReadSetting(s, "Width", "", 79);
    // A size counts as stored only when both Width and Height have text; either one missing leads
    // to the first-start layout.
    g_coreSettings.sizeStored = !g_coreSettings.Width.empty() && !g_coreSettings.Height.empty();
}

void SetAlwaysOnTop(bool onTop)
{
    g_coreSettings.OnTop = onTop ? "TRUE" : "FALSE";
    WriteSetting(g_app.ModuleName, "OnTop", g_coreSettings.OnTop.c_str());
    // Only the z-order changes; the window is neither moved, resized nor activated.
    SetWindowPos(g_app.mainWindow, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void ReadMenuSwitches()
{
    g_coreSettings.menubar = ReadSettingInt("Menus", "menubar", 1);
    g_coreSettings.toolbar = ReadSettingInt("Menus", "toolbar", 1);
    g_coreSettings.Caption = ReadSettingInt("Menus", "Caption", 1);
}

void WriteWindowPosition(int left, int top)
{
    char text[16];
    // _itoa returns its buffer, so each value is written and then copied into g_coreSettings
    // before the buffer is reused.
    WriteSetting(g_app.ModuleName, "Left", _itoa(left, text, 10));
    g_coreSettings.Left = text;
    WriteSetting(g_app.ModuleName, "Top", _itoa(top, text, 10));
    g_coreSettings.Top = text;
}

void WriteWindowSize(int width, int height)
{
    char text[16];
    WriteSetting(g_app.ModuleName, "Width", _itoa(width, text, 10));
    g_coreSettings.Width = text;
    WriteSetting(g_app.ModuleName, "Height", _itoa(height, text, 10));
    g_coreSettings.Height = text;
}
