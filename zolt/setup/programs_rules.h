// The Programs menu's rules that need no Win32 call: the "Apps" values, the
// duplicate rule and the proposed menu name.
#pragma once
#include <string>
#include <vector>

// The menu has the commands 1016 to 1023: one per entry, in list order.
constexpr int kMaxProgramEntries = 8;
// A name as typed in the programs dialog.
constexpr size_t kProgramNameRoom = 58;
// The key list of "Apps" is read with room for eight full names, each with its NUL,
// and the list's closing NUL: no entry loses its place because others have long names.
constexpr size_t kProgramKeyListRoom = kMaxProgramEntries * (kProgramNameRoom + 1) + 1;
// Rooms of the dialog's fields (characters).
constexpr size_t kProgramCommandRoom = 198;
constexpr size_t kProgramParametersRoom = 98;
constexpr size_t kProgramDirectoryRoom = 98;

struct ProgramEntry {
    std::string name;          // the menu text; "&" marks the mnemonic letter
    std::string commandLine;
    std::string parameters;
    std::string directory;
    bool autoExec = false;
};

// A value of section "Apps": command line, parameters and directory up to the
// first, second and third comma; "1" right after the third comma starts the
// program with ZOLT. Missing parts are empty.
ProgramEntry ParseProgramValue(const std::string &name, const std::string &value);
// The value the programs dialog writes: "command,parameters,directory,1" (or ",0").
std::string FormatProgramValue(const ProgramEntry &entry);

// Add refuses a name that an existing name begins with (letter case ignored, "&"
// an ordinary character): "&Note" is a duplicate of "&Notepad", "&Notes" is not.
bool IsDuplicateProgramName(const std::vector<std::string> &names, const std::string &typed);
// Index of the first entry whose name begins with the typed one, or -1.
int FindProgramByPrefix(const std::vector<std::string> &names, const std::string &typed);

// The mnemonic letter of a name: the character after its first "&", or 0.
char MnemonicOf(const std::string &name);
// The name proposed for a dropped or chosen file: its name without folder and
// extension, with "&" before the first character that no existing entry uses as
// its mnemonic (letter case matters); an "&" of the file name is doubled, so that
// the menu shows it. Without such a character the name goes
// without a mnemonic.
std::string ProposeProgramName(const std::vector<std::string> &existingNames, const std::string &path);

// The command line that starts an entry: "%s %s" of command line and parameters.
std::string ProgramCommandLine(const ProgramEntry &entry);

// The drive an entry's directory names ("D:" of "D:\WORK"), or "" without one.
std::string DirectoryDrive(const std::string &directory);
