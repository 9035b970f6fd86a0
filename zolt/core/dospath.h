// Work-file paths as the DOS side sees them. No Win32 call here: the native
// modules of other subsystems (the runner's batch composition, bridge.exe) use it
// as well, so it is the part of core's public face that builds without Win32.
#pragma once
#include <string>

// A DOS path split as the C library's _splitpath does it: the last component is
// the name, even when it is really a directory.
struct DosPathParts {
    std::string drive;      // "C:" or empty
    std::string directory;  // with its trailing backslash, or empty
    std::string name;
    std::string extension;  // with its dot, or empty
};
DosPathParts SplitDosPath(const std::string &path);

// The drive and directory of TEMP followed by the name and extension.
std::string WorkFilePathFrom(const std::string &tempValue, const std::string &name,
                             const std::string &extension);
// The flag file takes the extension of TEMP's last component.
std::string FlagFilePathFrom(const std::string &tempValue);

// Batch-file text, for every batch file the program writes. Inside quotes only
// "%" still means something; unquoted text (PATH's value, what echo shows) keeps
// the operators literal with carets.
std::string QuotedBatchPath(const std::string &path);
std::string EscapedBatchText(const std::string &text);
