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

// How the runner treats a run's output. Its own values: the operation modes are
// mapped onto them by RunTypeOfMode.
enum class RunType {
    OutputChecked,    // output file examined for BEL only
    OutputReported,   // and shown in the report window when it holds anything
    CallerRedirects,  // the argument text's own ">" redirection; output file not read
};
// Decrypt, the quoted reply and Test Sig report; Get Key redirects itself (its
// PGP messages stay in PGP's console: the key file's absence is what it reports).
RunType RunTypeOfMode(int mode);

// A path that quoting keeps whole in a batch file and on a command line: no double
// quote (it would end the quotes) and no line break (it would end the line).
bool PathQuotesSafely(const std::string &path);

// The lines every batch file of ours opens with: echo off (unless debugging), the
// TEMP drive, PATH, and TEMP as the working folder; paths and texts escaped so
// that nothing in them acts as an operator.
std::string BatchOpening(bool debugMode, const std::string &tempValue, const std::string &pathValue);

struct BatchInputs {
    bool debugMode = false;
    RunType runType = RunType::OutputChecked;
    std::string tempValue;       // TEMP as set
    std::string pathValue;       // PATH as set
    std::string bridgePath;      // bridge.exe beside the program
    std::string execPath;        // the PGP program
    std::string argumentFilePath;
    std::string outputFilePath;
    std::string flagFilePath;
    std::string argumentText;
    bool conventional = false;   // a conventional passphrase comes as the fourth parameter
};
struct BatchFile {
    std::string text;            // CR LF ends
    std::string argumentText;    // what goes to the argument file
};
BatchFile ComposeBatchFile(const BatchInputs &in);

// "%s%s /e:5120 /c %s \"%s\" %s %s": the interpreter's name and extension, the
// batch file, the escaped passphrase, the PGP program, the argument file.
// An escaped conventional passphrase follows in its own quotes when there is one.
std::string ComposeCommandLine(const std::string &comspec, const std::string &batchFilePath,
                               const std::string &escapedPassphrase, const std::string &execPath,
                               const std::string &argumentFilePath,
                               const std::string &escapedConventional = std::string());
// Where the batch leaves the escaped conventional passphrase for bridge.exe.
constexpr const char *ConventionalVariable = "ZOLTCONVPASS";
// -z"passphrase" as one word of a Win32 command line, for the C run time to split.
std::string PassphraseOption(const std::string &passphrase);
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
OutputVerdict JudgeOutput(const std::string &output, RunType runType);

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
