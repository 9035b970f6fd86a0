/*
 * Turns the user's zone choices into PGP runs and reads back their results. PlanZone maps a zone
 * type plus the wipe and armor choices to PGP options and flags. ComposeZoneBatch writes one
 * command per dropped file into a batch script, and ComposeEnvrunCommand builds the line that runs
 * it with the passphrase. The other helpers pick output folders and reserved scratch names. They
 * also check passphrases and reported plaintext names before use, and split PGP's output into one
 * result per file.
 */
#include "zones/zone_rules.h"

#include "pgp/runner_rules.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/dospath.h"

// Only zones 0 to 3 have defaults; any other number returns a default-constructed ZoneDefinition.
ZoneDefinition DefaultZone(int zone)
{
    static const char *const descriptions[4] = {"View Files", "Encrypt and Sign", "Decrypt", "Sign Only"};
    // Zone 1 says "Encrypt and Sign": it signs, and the original stays until the
    // user chooses to have it wiped (a surprise wipe of an unsigned result cost a file).
    static const int types[4] = {ZoneView, ZoneEncryptSign, ZoneDecrypt, ZoneSign};
    ZoneDefinition d;
    if (zone < 0 || zone > 3)
        return d;
    d.description = descriptions[zone];
    d.type = types[zone];
    return d;
}

const std::vector<ZoneFunction> &ZoneFunctions()
{
    static const std::vector<ZoneFunction> functions = {
        {ZoneEncrypt, "&Encrypt"},     {ZoneEncryptSign, "E&ncrypt Sign"}, {ZoneDecrypt, "&Decrypt"},
        {ZoneClearSign, "&Clearsign"}, {ZoneSign, "Si&gn Only"},          {ZoneDetached, "Sign/Detac&h"},
        {ZoneView, "&View"},           {ZoneEyesOnly, "&YEO Enc"},        {ZoneArmor, "&Armor only"},
        {ZoneConvEncrypt, "&Conven Enc"}, {ZoneConvDecrypt, "C&onven Dec"},
    };
    return functions;
}

// Drops the '&' accelerator marks and appends "(W)" when wiping, so "E&ncrypt Sign" with wipe
// becomes "Encrypt Sign(W)".
std::string ZoneDescription(const char *radioText, bool wipe)
{
    std::string d;
    for (const char *c = radioText; *c; ++c)
        if (*c != '&')
            d += *c;
    if (wipe)
        d += "(W)";
    return d;
}

// The option string is built from the row's base, then 'w' and 'a' only where the row accepts
// them. For example, ZoneSign with wipe and armor gives "-swa", while ZoneClearSign gives "-satw"
// because armor is already in its base. An unknown type leaves plan.known false.
ZonePlan PlanZone(int type, bool wipe, bool armor)
{
    struct Row {
        int type;
        const char *base;
        bool takesWipe, takesArmor;
        int signKind;
        bool recipients;
    };
    static const Row rows[] = {
        {ZoneEncrypt, "-e", true, true, -1, true},      {ZoneEncryptSign, "-e", true, true, 1, true},
        {ZoneDecrypt, "+ve=2", false, false, 0, false}, {ZoneClearSign, "-sat", true, false, 1, false},
        {ZoneSign, "-s", true, true, 1, false},         {ZoneDetached, "-sb", false, true, 1, false},
        {ZoneView, "-m", false, false, 0, false},       {ZoneEyesOnly, "-me", true, true, 1, true},
        {ZoneArmor, "-a", true, false, -1, false},      {ZoneConvEncrypt, "-c", true, true, -1, false},
        {ZoneConvDecrypt, "+ve=2 ", false, false, 2, false},
    };
    ZonePlan plan;
    for (const Row &row : rows) {
        if (row.type != type)
            continue;
        plan.known = true;
        plan.options = row.base;
        if (wipe && row.takesWipe)
            plan.options += 'w';
        if (armor && row.takesArmor)
            plan.options += 'a';
        plan.signKind = row.signKind;
        plan.askRecipients = row.recipients;
        plan.decrypting = type == ZoneDecrypt || type == ZoneConvDecrypt;
        plan.view = type == ZoneView;
        plan.conventional = type == ZoneConvEncrypt || type == ZoneConvDecrypt;
        plan.askConvEncrypt = type == ZoneConvEncrypt;
        plan.forgetCached = type == ZoneConvDecrypt;
    }
    return plan;
}


// Each file gets an echo line and then one PGP command: the path, the options, any recipients and
// an optional -o. With conventional encryption the passphrase is read from %PGPPASS%, and that
// command is wrapped in setlocal and endlocal. The flag file is deleted only after all files have
// been processed.
std::string ComposeZoneBatch(const ZoneBatchInputs &in)
{
    std::string t = BatchOpening(in.debugMode, in.tempValue, in.pathValue);
    for (size_t i = 0; i < in.files.size(); ++i) {
        const std::string &file = in.files[i];
        t += "echo Processing " + EscapedBatchText(file) + "\r\n";
        std::string line = QuotedBatchPath(in.execPath) + " +bat +for " + EscapedBatchText(in.options) + " " +
                           QuotedBatchPath(file);
        if (!in.recipients.empty())
            line += " " + EscapedBatchText(in.recipients);
        // Inside the quotes nothing the value holds acts as an operator; the
        // passphrase rules keep out what would still change it.
        if (in.conventional)
            line += " \"-z%PGPPASS%\"";
        // Output paths pair with files by index, so files beyond the end of outputPaths get no -o.
        if (i < in.outputPaths.size())
            line += " -o " + QuotedBatchPath(in.outputPaths[i]);
        // The output is appended, so each file's PGP output follows the previous file's output
        // instead of replacing it.
        if (!in.outputFilePath.empty())
            line += ">>" + QuotedBatchPath(in.outputFilePath);
        // A system that turns delayed expansion on by default would expand !NAME!
        // inside the passphrase.
        if (in.conventional)
            t += "setlocal DisableDelayedExpansion\r\n" + line + "\r\nendlocal\r\n";
        else
            t += line + "\r\n";
    }
    t += "del " + QuotedBatchPath(in.flagFilePath) + "\r\n";
    if (in.debugMode)
        t += "Pause\r\n";
    return t;
}

// These are the characters at which cmd splits words or acts on the text, so a path holding any of
// them must be quoted.
static bool NeedsQuotes(const std::string &path)
{
    return path.find_first_of(" \t&|<>^(),;=%!") != std::string::npos;
}

static std::string CommandLinePath(const std::string &path)
{
    return NeedsQuotes(path) ? "\"" + path + "\"" : path;
}

// The passphrase is always quoted and must already be escaped by the caller. MaskedEnvrunCommand
// builds the same layout with one '*' per character.
std::string ComposeEnvrunCommand(const std::string &envrunPath, const std::string &batchPath,
                                 const std::string &escapedPassphrase)
{
    return CommandLinePath(envrunPath) + " " + CommandLinePath(batchPath) + " \"" + escapedPassphrase + "\"";
}

std::string MaskedEnvrunCommand(const std::string &envrunPath, const std::string &batchPath,
                                const std::string &passphrase)
{
    return ComposeEnvrunCommand(envrunPath, batchPath, std::string(passphrase.size(), '*'));
}

// A quote would end the quoted argument and % would be expanded by cmd. A trailing backslash would
// escape the closing quote under the usual Windows argument rules. An empty passphrase is
// accepted.
bool ConventionalPassphraseFits(const std::string &passphrase)
{
    return passphrase.find_first_of("\"%") == std::string::npos &&
           (passphrase.empty() || passphrase.back() != '\\');
}

// A given folder always gets a trailing separator, so "C:\out" becomes "C:\out\". Without one, the
// dropped file's own drive and directory are used.
std::string OutputFolder(const std::string &outputDirectory, const std::string &droppedFile)
{
    if (!outputDirectory.empty()) {
        char last = outputDirectory.back();
        return last == '\\' || last == '/' ? outputDirectory : outputDirectory + "\\";
    }
    DosPathParts parts = SplitDosPath(droppedFile);
    return parts.drive + parts.directory;
}

// Counts in base 26 over five letters, last letter fastest, with a dot after the second. So 0
// gives "AA.AAA", 1 gives "AA.AAB" and 26 gives "AA.ABA". Indexes outside 0 to 11881375 give an
// empty string.
std::string ReservedName(long index)
{
    const long total = 26L * 26 * 26 * 26 * 26;
    if (index < 0 || index >= total)
        return std::string();
    char name[7];
    long rest = index;
    for (int i = 5; i >= 0; --i) {
        if (i == 2) {
            name[i] = '.';
            continue;
        }
        name[i] = (char)('A' + rest % 26);
        rest /= 26;
    }
    return std::string(name, 6);
}

// The folder is joined directly to the name, so it must end in a separator, as OutputFolder's
// result does. The result is empty only after every reserved name has been found to exist.
std::string FirstFreeReservedPath(const std::string &folder,
                                  const std::function<bool(const std::string &)> &exists)
{
    for (long i = 0;; ++i) {
        std::string name = ReservedName(i);
        if (name.empty())
            return name;
        if (!exists(folder + name))
            return folder + name;
    }
}

// Compares the part before the first dot, with trailing blanks removed and case ignored. So
// "nul.txt" and "Com1 .x" count as devices, while "COM10" does not.
static bool IsDeviceName(const std::string &name)
{
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && (stem.back() == ' '))
        stem.pop_back();
    std::string upper;
    for (char c : stem)
        upper += (char)std::toupper((unsigned char)c);
    static const char *const devices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"};
    for (const char *device : devices)
        if (upper == device)
            return true;
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '0' && upper[3] <= '9';
}

// Keeps only the last part after '\', '/' or ':' and trims it, so "C:\a\b.txt. " gives "b.txt". An
// empty result means the name is unusable: it was empty, a device name, or held a control or
// wildcard character.
std::string SafePlaintextName(const std::string &reported)
{
    size_t cut = reported.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? reported : reported.substr(cut + 1);
    // Windows drops trailing dots and blanks; "..." would name the folder itself.
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    while (!name.empty() && name.front() == ' ')
        name.erase(0, 1);
    if (name.empty() || IsDeviceName(name))
        return std::string();
    for (unsigned char c : name)
        if (c < 0x20 || std::strchr("<>\"|?*", c))
            return std::string();
    return name;
}

// Only a line holding "exitcode" closes the current entry and moves to the next one. A name line
// before it fills that entry's plaintextName. Entries never reached keep ended false.
std::vector<ZoneResult> ReadZoneResults(const std::string &output, size_t fileCount)
{
    static const char namePhrase[] = "Original plaintext file name was:";
    std::vector<ZoneResult> results(fileCount);
    size_t entry = 0;
    size_t start = 0;
    while (start < output.size() && entry < fileCount) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(start, end - start);
        start = end + 1;
        // Removing the carriage return lets output with CRLF line ends match as well.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();

        size_t at = line.find(namePhrase);
        if (at != std::string::npos) {
            // sizeof includes the terminating zero, so subtracting one skips exactly the phrase.
            std::string name = line.substr(at + sizeof namePhrase - 1);
            size_t first = name.find_first_not_of(' ');
            name = first == std::string::npos ? std::string() : name.substr(first);
            if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'')
                name = name.substr(1, name.size() - 2);
            results[entry].plaintextName = name;
        } else if (line.find("exitcode") != std::string::npos) {
            size_t equals = line.find('=');
            results[entry].ended = true;
            if (equals != std::string::npos)
                results[entry].exitCode = std::atoi(line.c_str() + equals + 1);
            ++entry;
        }
    }
    return results;
}

// Rebuilds the path from its drive, directory and name parts and appends ".ZIP".
std::string ZipCompanion(const std::string &path)
{
    DosPathParts parts = SplitDosPath(path);
    return parts.drive + parts.directory + parts.name + ".ZIP";
}

// The checked name is put in the reserved file's folder, so a reported name cannot place the
// result anywhere else. An empty result means there is no target.
std::string RenameTarget(const std::string &reservedPath, const std::string &reportedName)
{
    std::string name = SafePlaintextName(reportedName);
    if (name.empty())
        return name;
    DosPathParts parts = SplitDosPath(reservedPath);
    return parts.drive + parts.directory + name;
}
