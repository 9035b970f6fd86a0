// The PGP runner's text work: the batch file, the argument file,
// the command lines, the passphrase escaping and the reading of PGP's output.
// No Win32 call here, so that all of it is tested natively.
#pragma once
#include <string>
#include <vector>

#include "core/dospath.h"

// The passphrase on its way to the DOS side. Blank, "," and ";" become 0x7F, "~"
// and "}" as the batch files have always expected; every other byte that a command
// interpreter could act on, and the escape bytes themselves, become "{" and two
// hex digits, so that nothing special ever reaches a command line and every
// passphrase comes back exactly as typed.
std::string EscapePassphrase(const std::string &passphrase);
std::string UnescapePassphrase(const std::string &escaped);

// Run type 6 carries its own redirection: the argument text is cut before its
// first ">" and the rest, from the ">", is the redirection.
struct SplitArguments {
    std::string arguments;
    std::string redirection;
};
SplitArguments SplitRedirection(const std::string &argumentText);

// The lines of PGP's command tail: "+bat", "+for", then the argument text's
// tokens (runs of blanks, CR and LF separate them; tabs do not).
std::vector<std::string> ArgumentFileLines(const std::string &argumentText);
std::string ComposeArgumentFile(const std::string &argumentText);  // CR LF ends

struct BatchInputs {
    bool debugMode = false;
    int runType = 0;
    std::string tempValue;       // TEMP as set
    std::string pathValue;       // PATH as set
    std::string bridgePath;      // bridge.exe beside the program
    std::string execPath;        // the PGP program
    std::string argumentFilePath;
    std::string outputFilePath;
    std::string flagFilePath;
    std::string argumentText;
};
struct BatchFile {
    std::string text;            // CR LF ends
    std::string argumentText;    // what goes to the argument file
};
BatchFile ComposeBatchFile(const BatchInputs &in);

// "%s%s /e:5120 /c %s \"%s\" %s %s": the interpreter's name and extension, the
// batch file, the escaped passphrase, the PGP program, the argument file.
std::string ComposeCommandLine(const std::string &comspec, const std::string &batchFilePath,
                               const std::string &escapedPassphrase, const std::string &execPath,
                               const std::string &argumentFilePath);
constexpr size_t LongCommandLine = 125;

// The program is driven through its window when its path says so.
bool IsWindowedPgp(const std::string &execPath);
// "%s +bat +for %s" and, with a passphrase, -z"passphrase"; masked shows "*"s.
std::string ComposeWindowedCommandLine(const std::string &execPath, const std::string &argumentText,
                                       const std::string &passphrase, bool masked);

// What the runner does with PGP's output.
struct OutputVerdict {
    bool showReport = false;
    bool deleteFlagFile = false;
    int result = 1;
};
OutputVerdict JudgeOutput(const std::string &output, int runType);

// bridge.exe's half of the protocol.
// PGPPASS as the batch sets it (the first parameter, quotes and all) back to the
// passphrase as typed.
std::string PassphraseFromBatchParameter(const std::string &value);
// The argument file's lines joined by single blanks into PGP's command tail.
std::string JoinArgumentLines(const std::vector<std::string> &lines);
// The tail with whatever follows each -z (quoted or one word) shown as "*"s.
std::string MaskPassphraseOptions(const std::string &tail);

// Over 125 characters the user is asked first.
bool NeedsLongLineQuestion(const std::string &commandLine);
