// Key management's text work: the argument texts of dialog 1700, the attachment
// scan's batch file and the reading of its output. No Win32 call here.
#pragma once
#include <string>
#include <vector>

// PGP's argument text holds at most this many characters.
constexpr size_t KeyArgumentRoom = 79;

// The format's text with the fragment in place of its %s; false (and nothing in
// `text`) when the result would not fit the argument room, which would cut the
// fragment and name other keys than the user wrote.
bool ComposeKeyArguments(const char *format, const std::string &fragment, std::string &text);
// " -ks " and the fragment, then " -u" and the last ten characters of the chosen
// secret key's line (its "0x" key ID) when one was chosen.
bool ComposeSignArguments(const std::string &fragment, const std::string &defKey, std::string &text);

struct ScanBatchInputs {
    bool debugMode = false;
    std::string tempValue;        // TEMP as set
    std::string pathValue;        // PATH as set
    std::string execPath;         // the PGP program
    std::string attachmentFolder; // ends in a backslash
    std::vector<std::string> files; // names in the folder, in the search's order
    std::string outputFilePath;
    std::string flagFilePath;
};
// CR LF ends. Every path is quoted or escaped, so that a name such as
// "key & del *.* &.asc" reaches PGP as a name and runs nothing.
std::string ComposeScanBatch(const ScanBatchInputs &in);

// The TEMP folder itself with a backslash: C:\TEMP gives C:\TEMP\.
std::string ScanFolder(const std::string &tempValue);

// Reads the scan's output: each "###" line names the file whose keys follow. True
// when a later line holds the key ID (letter case counts); `file` is then the file
// it came from (empty when no marker came first).
bool FindKeyInScanOutput(const std::string &output, const std::string &keyId, std::string &file);
