#include "core/settings.h"

#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/startup_rules.h"

SettingsState g_settings;

static const std::string &FileOrSettings(const std::string &file)
{
    return file.empty() ? g_settings.SettingsPath : file;
}

void ComputeSettingsPaths()
{
    char windowsDirectory[80] = "";
    GetWindowsDirectoryA(windowsDirectory, sizeof windowsDirectory);
    g_settings.SettingsPath = MakeSettingsPath(getenv("ZOLTINIFILE"), windowsDirectory, g_app.ModuleName);
}

static std::string SideFileOrSettings(const char *base)
{
    char moduleFile[MAX_PATH] = "";
    GetModuleFileNameA(g_app.instance, moduleFile, sizeof moduleFile);
    std::string side = SideFilePath(moduleFile, base);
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
    _itoa(value, text, 10);
    WriteSetting(section, key, text, file);
}

std::vector<std::string> ReadSettingKeys(const char *section, size_t room, const std::string &file)
{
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

void ReadKeyDefinitions()
{
    g_settings.cutpaste = ReadSettingInt("Keydefs", "cutpaste", 103);
    g_settings.selall = ReadSettingInt("Keydefs", "selall", 0);
    g_settings.memorize = ReadSettingInt("Keydefs", "memorize", 1);
    g_settings.CopyKeys = ReadSetting("Keydefs", "CopyKeys", "%EC", 41);
    g_settings.CutKeys = ReadSetting("Keydefs", "CutKeys", "%EX", 41);
    g_settings.PasteKeys = ReadSetting("Keydefs", "PasteKeys", "%EV", 41);
    g_settings.selkeys = ReadSetting("Keydefs", "selkeys", "%ES", 41);
}

void ReadPassphraseTimeout()
{
    g_settings.PWTimeout = ReadSettingInt(g_app.ModuleName, "PWTimeout", 0);
    g_settings.PWTimeValue = ReadSetting(g_app.ModuleName, "PWTimeValue", "10", 80);
}

bool ExecPathMissing()
{
    return ReadSetting(g_app.ModuleName, "ExecPath", "EMPTY", 80) == "EMPTY";
}

void ReadProgramSection()
{
    const char *s = g_app.ModuleName;
    g_settings.DefKey = ReadSetting(s, "DefKey", "", 79);
    g_settings.ExecPath = ReadSetting(s, "ExecPath", "C:\\BIN\\PGP.EXE", 80);
    g_settings.DistList = ReadSetting(s, "DistList", "", 249);
    g_settings.DistFile = ReadSetting(s, "DistFile", "wlist.txt", 79);
    g_settings.Me = ReadSetting(s, "Me", "", 80);
    g_settings.OnTop = ReadSetting(s, "OnTop", "TRUE", 9);
    g_settings.Sign = ReadSetting(s, "Sign", "TRUE", 79);
    g_settings.AskDist = ReadSetting(s, "AskDist", "TRUE", 79);
    g_settings.AskPass = ReadSetting(s, "AskPass", "FALSE", 79);
    g_settings.ShowPassword = ReadSettingInt(s, "ShowPassword", 0);
    g_settings.Dewrap = ReadSetting(s, "Dewrap", "TRUE", 79);
    g_settings.Cols = ReadSetting(s, "Cols", "69", 80);
    g_settings.Left = ReadSetting(s, "Left", "0", 79);
    g_settings.Top = ReadSetting(s, "Top", "0", 79);
    g_settings.Height = ReadSetting(s, "Height", "", 79);
    g_settings.Width = ReadSetting(s, "Width", "", 79);
}

void ReadSnapshotAndPrograms()
{
    g_settings.SnapFile = ReadSetting("Snapit", "SnapFile", "SNAPFILE", 132);
    g_settings.SnapComm = ReadSetting("Snapit", "SnapComm", "", 132);
    g_settings.Sync = ReadSettingInt("Snapit", "Sync", 0);
    g_settings.AppNames = ReadSettingKeys("Apps", 79);
    g_settings.AppValues.clear();
    for (const std::string &name : g_settings.AppNames)
        g_settings.AppValues.push_back(ReadSetting("Apps", name.c_str(), "DEFAULT.EXE", 80));
}

int ReadCutPasteMethod()
{
    g_settings.cutpaste = ReadSettingInt("Keydefs", "cutpaste", 103);
    return g_settings.cutpaste;
}

void ReadMenuSwitches()
{
    g_settings.menubar = ReadSettingInt("Menus", "menubar", 1);
    g_settings.toolbar = ReadSettingInt("Menus", "toolbar", 1);
    g_settings.Caption = ReadSettingInt("Menus", "Caption", 1);
}

bool CertificationDataExists()
{
    if (!ReadSettingKeys("CertKey", 254).empty())
        return true;
    return !ReadSettingKeys("CertKey", 255, g_settings.CertificationPath).empty();
}

void WriteWindowPosition(int left, int top)
{
    char text[16];
    WriteSetting(g_app.ModuleName, "Left", _itoa(left, text, 10));
    g_settings.Left = text;
    WriteSetting(g_app.ModuleName, "Top", _itoa(top, text, 10));
    g_settings.Top = text;
}

void WriteWindowSize(int width, int height)
{
    char text[16];
    WriteSetting(g_app.ModuleName, "Width", _itoa(width, text, 10));
    g_settings.Width = text;
    WriteSetting(g_app.ModuleName, "Height", _itoa(height, text, 10));
    g_settings.Height = text;
}
