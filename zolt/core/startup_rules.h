// Start-up and settings rules that need no Win32 call: tested natively.
#pragma once
#include <string>

struct CommandLineSwitches {
    bool debugMode = false;       // the whole line is exactly "-D"
    bool deleteKeyTrace = false;  // the line begins with "-S"
};
CommandLineSwitches ParseCommandLine(const char *commandLine);

// A boolean setting is true only when it reads "TRUE" exactly.
bool SettingIsTrue(const std::string &value);

// The C library's decimal conversion: leading blanks, a sign, digits; anything else 0.
int DecimalValue(const std::string &text);

// ZOLTINIFILE unchanged when set; else the Windows directory, a backslash,
// the module name and ".INI". A path has at most 79 characters.
std::string MakeSettingsPath(const char *iniFileVariable, const std::string &windowsDirectory,
                             const std::string &moduleName);

// The drive and directory of the module file followed by base and ".INI".
std::string SideFilePath(const std::string &moduleFile, const std::string &base);

// Cuts a text to what a buffer of the given room holds (room - 1 characters).
std::string CutToRoom(const std::string &text, size_t room);

// The default outer size of the main window from the system metrics and the widths
// of the top-level menu texts (each followed by three blanks).
struct DefaultWindowSize { int width; int height; };
DefaultWindowSize ComputeDefaultWindowSize(int captionHeight, int menuHeight, int frameX, int frameY,
                                           int menuTextWidths);

// The command line after the program name, as the program entry receives it: the
// name (quoted or not) and the one blank that follows it are removed, nothing else.
std::string CommandTail(const char *fullCommandLine);
