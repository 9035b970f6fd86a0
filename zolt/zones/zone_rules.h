// The drop zones' text work: the definitions and their defaults, the options per
// zone type, the zone batch file, the reserved output names and what PGP's
// output says about each dropped file. No Win32 call here, so that all of it is
// tested natively.
#pragma once
#include <functional>
#include <string>
#include <vector>

enum ZoneTypes {
    ZoneEncrypt = 102,
    ZoneEncryptSign = 103,
    ZoneDecrypt = 104,
    ZoneClearSign = 105,
    ZoneSign = 106,
    ZoneDetached = 107,
    ZoneView = 108,
    ZoneEyesOnly = 109,
    ZoneArmor = 110,
    ZoneConvEncrypt = 114,
    ZoneConvDecrypt = 115,
};

struct ZoneDefinition {
    std::string description;
    int type = ZoneView;
    bool wipe = false;
    bool armor = false;
    std::string outputDirectory;
};
// What a zone is with no section of its own (zones 0 to 3).
ZoneDefinition DefaultZone(int zone);

// The radio buttons of the zone dialog, in the dialog's order.
struct ZoneFunction {
    int type;
    const char *radioText;
};
const std::vector<ZoneFunction> &ZoneFunctions();
// The radio text without its "&"s, and "(W)" when the zone wipes.
std::string ZoneDescription(const char *radioText, bool wipe);

// What a run of the zone type asks and passes.
struct ZonePlan {
    bool known = false;          // a type of the table
    std::string options;         // base option with "w" and "a" as the type takes them
    int signKind = -1;           // the sign-passphrase prompt's kind; -1: none
    bool askRecipients = false;
    bool decrypting = false;     // output names reserved, results renamed
    bool view = false;           // PGP shows the text itself; no output file
    bool conventional = false;   // the passphrase goes to PGP as -z, from the environment
    bool askConvEncrypt = false; // the conventional-encryption dialog first
    bool forgetCached = false;   // the cached passphrase is asked afresh
};
ZonePlan PlanZone(int type, bool wipe, bool armor);

struct ZoneBatchInputs {
    bool debugMode = false;
    std::string tempValue;
    std::string pathValue;
    std::string execPath;
    std::string options;          // as the prompts left them
    std::string recipients;
    std::string outputFilePath;   // PGP's messages; none for a view zone
    std::string flagFilePath;
    bool conventional = false;
    std::vector<std::string> files;
    std::vector<std::string> outputPaths;  // one per file for decrypting zones
};
// The zone batch file, CR LF ends. Every path stands quoted with what the
// interpreter would act on made literal; a conventional passphrase is taken from
// PGPPASS by the interpreter as it runs the line and is never written here.
std::string ComposeZoneBatch(const ZoneBatchInputs &in);

// "envrun.exe batch \"escaped\"", the program and the batch quoted when needed.
std::string ComposeEnvrunCommand(const std::string &envrunPath, const std::string &batchPath,
                                 const std::string &escapedPassphrase);
// The command with the passphrase part shown as "*"s, for the debug box.
std::string MaskedEnvrunCommand(const std::string &envrunPath, const std::string &batchPath,
                                const std::string &passphrase);

// A conventional passphrase rides on PGP's command line in quotes: a double
// quote or a closing backslash would change what PGP reads. Wine's cmd.exe also
// expands %NAME% again inside the value that %PGPPASS% gave, so a "%" would
// silently change the passphrase the file is locked with.
bool ConventionalPassphraseFits(const std::string &passphrase);

// The folder the reserved names go into: the zone's output directory with its
// backslash, or the dropped file's own drive and directory.
std::string OutputFolder(const std::string &outputDirectory, const std::string &droppedFile);
// AA.AAA, AA.AAB, ... ZZ.ZZZ by index (last letter fastest); empty past the end.
std::string ReservedName(long index);
// The first reserved name in the folder that `exists` does not know; empty when
// every one is taken.
std::string FirstFreeReservedPath(const std::string &folder,
                                  const std::function<bool(const std::string &)> &exists);

// The plaintext name that PGP reports comes from the message's sender: only its
// last component, and nothing that names a device or leaves the folder. Empty
// when nothing safe is left.
std::string SafePlaintextName(const std::string &reported);

// One dropped file as PGP's messages report it.
struct ZoneResult {
    std::string plaintextName;   // as reported (not yet made safe); empty: none
    bool ended = false;          // an "exitcode" line was seen for it
    int exitCode = -1;           // -1: the line carried no "="
};
// Walks PGP's output: names and exit codes go to the entries in order; lines
// past the last dropped file are ignored.
std::vector<ZoneResult> ReadZoneResults(const std::string &output, size_t fileCount);

// The output file's path with its extension replaced by ".ZIP".
std::string ZipCompanion(const std::string &path);
// Where the decrypted file ends up: the reserved path's folder and the safe
// plaintext name; empty when there is no safe name (the file keeps its reserved one).
std::string RenameTarget(const std::string &reservedPath, const std::string &reportedName);
