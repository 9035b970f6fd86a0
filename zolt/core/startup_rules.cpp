/*
 * Pure start-up rules: read the command-line switches, read boolean and integer settings, build
 * the settings and side-file paths capped at 79 characters, size the default main window and strip
 * the program name off a command line. Each function gets everything it needs as arguments and
 * calls no window function, so it can run without a window.
 */
#include "core/startup_rules.h"

#include <climits>

#include <cstdlib>
#include <cstring>

CommandLineSwitches ParseCommandLine(const char *commandLine)
{
    CommandLineSwitches switches;
    // A null line gives both switches false.
    if (!commandLine)
        return switches;
    // Compared with letter case; the two exclude each other.
    if (std::strcmp(commandLine, "-D") == 0)
        switches.debugMode = true;
    else if (std::strncmp(commandLine, "-S", 2) == 0)
        switches.deleteKeyTrace = true;
    return switches;
}

bool SettingIsTrue(const std::string &value)
{
    return value == "TRUE";
}

int DecimalValue(const std::string &text)
{
    // atoi's own overflow is undefined; a value beyond int stops at its limit.
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    // strtoll reads leading blanks and a sign and gives 0 for text with no digits; "99999999999"
    // comes back as INT_MAX.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return (int)value;
}

std::string CutToRoom(const std::string &text, size_t room)
{
    if (room == 0)
        return std::string();
    // Room 80 keeps at most 79 characters: an 85-character text becomes its first 79, a
    // 79-character text stays whole, and room 1 gives an empty string.
    return text.size() < room ? text : text.substr(0, room - 1);
}

std::string MakeSettingsPath(const char *iniFileVariable, const std::string &windowsDirectory,
                             const std::string &moduleName)
{
    // An empty variable counts as unset.
    if (iniFileVariable && *iniFileVariable)
        return CutToRoom(iniFileVariable, 80);
    return CutToRoom(windowsDirectory + "\\" + moduleName + ".INI", 80);
}

std::string SideFilePath(const std::string &moduleFile, const std::string &base)
{
    // The cut falls after the last backslash, slash or colon, so "C:ZOLT.EXE" keeps "C:"; a bare
    // file name gives no directory and a relative side file.
    size_t cut = moduleFile.find_last_of("\\/:");
    std::string directory = cut == std::string::npos ? std::string() : moduleFile.substr(0, cut + 1);
    return CutToRoom(directory + base + ".INI", 80);
}

DefaultWindowSize ComputeDefaultWindowSize(int captionHeight, int menuHeight, int frameX, int frameY,
                                           int menuTextWidths)
{
    DefaultWindowSize size;
    // Worked example: caption 20, menu 20, frame 4 gives 20 + 40 + 12 = 72 pixels.
    size.height = captionHeight + 2 * menuHeight + 3 * frameY;
    size.width = 2 * frameX + menuTextWidths;
    return size;
}

std::string CommandTail(const char *fullCommandLine)
{
    if (!fullCommandLine)
        return std::string();
    const char *p = fullCommandLine;
    // A quoted name ends at the next quote, so "\"C:\\a b\\z.exe\" -D" gives "-D"; an unterminated
    // quote gives an empty tail.
    if (*p == '"') {
        p = std::strchr(p + 1, '"');
        if (!p)
            return std::string();
        ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t')
            ++p;
    }
    // Only one blank goes: "z.exe  -D" gives " -D".
    if (*p == ' ' || *p == '\t')
        ++p;
    return p;
}
