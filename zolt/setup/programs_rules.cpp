/*
 * Converts between a ProgramEntry and the comma-separated text kept in the "Apps" section, and
 * matches typed names against existing ones. It also proposes a menu name with a free mnemonic for
 * a chosen file, and builds the command line and drive used to start an entry. Every function is
 * plain string work on its arguments, with no Win32 call.
 */
#include "setup/programs_rules.h"

#include <cctype>

static std::string Field(const std::string &value, size_t &from, bool last)
{
    // from is npos once a field ended without a comma, so every later field comes out empty:
    // "A.EXE" gives command "A.EXE" with empty parameters and directory.
    if (from == std::string::npos)
        return std::string();
    size_t comma = last ? std::string::npos : value.find(',', from);
    std::string field = value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    from = comma == std::string::npos ? std::string::npos : comma + 1;
    return field;
}

ProgramEntry ParseProgramValue(const std::string &name, const std::string &value)
{
    ProgramEntry entry;
    entry.name = name;
    size_t at = 0;
    entry.commandLine = Field(value, at, false);
    entry.parameters = Field(value, at, false);
    entry.directory = Field(value, at, false);
    // Only the character right after the third comma counts.
    entry.autoExec = at != std::string::npos && at < value.size() && value[at] == '1';
    return entry;
}

std::string FormatProgramValue(const ProgramEntry &entry)
{
    return entry.commandLine + "," + entry.parameters + "," + entry.directory + "," +
           (entry.autoExec ? "1" : "0");
}

static bool BeginsWithNoCase(const std::string &text, const std::string &prefix)
{
    // An empty prefix matches every name, so callers turn away an empty typed name before calling.
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower((unsigned char)text[i]) != std::tolower((unsigned char)prefix[i]))
            return false;
    return true;
}

int FindProgramByPrefix(const std::vector<std::string> &names, const std::string &typed)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (BeginsWithNoCase(names[i], typed))
            return (int)i;
    return -1;
}

bool IsDuplicateProgramName(const std::vector<std::string> &names, const std::string &typed)
{
    return FindProgramByPrefix(names, typed) >= 0;
}

char MnemonicOf(const std::string &name)
{
    size_t amp = name.find('&');
    // "A&&B" yields '&'; a name whose only "&" is its last character yields 0.
    if (amp == std::string::npos || amp + 1 >= name.size())
        return 0;
    return name[amp + 1];
}

std::string ProposeProgramName(const std::vector<std::string> &existingNames, const std::string &path)
{
    size_t slash = path.find_last_of("\\/:");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.rfind('.');
    // dot > 0 keeps a name that only begins with a dot, such as ".RC", whole.
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);

    // An "&" of the file name shows as itself in the menu.
    std::string shown;
    for (char c : base) {
        shown += c;
        if (c == '&')
            shown += '&';
    }
    base = shown;

    std::string used;
    for (const std::string &name : existingNames)
        if (char letter = MnemonicOf(name))
            used += letter;
    // For "C:\TOOLS\NOTEPAD.EXE" with "&Notepad" listed, used is "N", so 'N' is passed over and
    // the result is "N&OTEPAD".
    for (size_t i = 0; i < base.size(); ++i) {
        if (base[i] != '&' && used.find(base[i]) == std::string::npos)
            return base.substr(0, i) + "&" + base.substr(i);
    }
    return base;
}

std::string ProgramCommandLine(const ProgramEntry &entry)
{
    return entry.commandLine + " " + entry.parameters;
}

std::string DirectoryDrive(const std::string &directory)
{
    // "D:\WORK" gives "D:"; "\WORK" or "WORK" gives "".
    if (directory.size() >= 2 && std::isalpha((unsigned char)directory[0]) && directory[1] == ':')
        return directory.substr(0, 2);
    return std::string();
}
