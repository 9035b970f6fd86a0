/*
 * Builds all the text that the PGP runner hands to the DOS side and reads back. This covers the
 * passphrase escape and its inverse, the argument file's lines, the batch file with quoted paths,
 * the interpreter and windowed command lines, and the verdict on PGP's output. ComposeBatchFile
 * draws on SplitRedirection, BatchOpening and the path quoting helpers, and ends every batch by
 * deleting the argument file and then the flag file. The bridge.exe functions near the end undo
 * the runner's side: PassphraseFromBatchParameter reverses EscapePassphrase, and JoinArgumentLines
 * rejoins what ArgumentFileLines split.
 */
#include "pgp/runner_rules.h"

#include "core/mainwnd_rules.h"

#include <cctype>
#include <cstring>

// Bytes that mean nothing to a command interpreter, a batch parameter or the C
// run time's argument splitting; everything else is escaped.
static bool PassesUnescaped(unsigned char c)
{
    // Only bytes below 0x80 can pass as letters or digits, so locale letters above 0x7F are
    // escaped. Because strchr also matches the terminating zero, this returns true for byte 0, and
    // the caller has to test for zero itself.
    return (c < 0x80 && isalnum(c)) || strchr("-_.+/:@#$'`", c) != nullptr;
}

static const char HexDigits[] = "0123456789ABCDEF";

// Works byte by byte and never grows a byte past three characters. For example, "a b,{" becomes
// 'a', 0x7F, 'b', '~', "{7B". '~', '}', '{' and 0x7F are not in the pass list, so they become
// "{7E", "{7D", "{7B" and "{7F". That keeps each escape character unambiguous when it is decoded.
std::string EscapePassphrase(const std::string &passphrase)
{
    std::string out;
    for (unsigned char c : passphrase) {
        if (c == ' ')
            out += '\x7f';
        else if (c == ',')
            out += '~';
        else if (c == ';')
            out += '}';
        else if (c != 0 && PassesUnescaped(c))
            out += (char)c;
        else {
            // High nibble first, in uppercase: '"' (0x22) gives "{22" and byte 0xE9 gives "{E9".
            out += '{';
            out += HexDigits[c >> 4];
            out += HexDigits[c & 15];
        }
    }
    return out;
}

static int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reverses EscapePassphrase. A '{' counts as an escape only when two hex digits follow it within
// the string; otherwise it is kept as a literal '{'. Lowercase hex digits are accepted as well.
std::string UnescapePassphrase(const std::string &escaped)
{
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        if (c == '\x7f')
            out += ' ';
        else if (c == '~')
            out += ',';
        else if (c == '}')
            out += ';';
        else if (c == '{' && i + 2 < escaped.size() && HexValue(escaped[i + 1]) >= 0 &&
                 HexValue(escaped[i + 2]) >= 0) {
            // "{7B" gives 7*16+11 = 123, which is '{'. The i += 2 then skips both digits.
            out += (char)(HexValue(escaped[i + 1]) * 16 + HexValue(escaped[i + 2]));
            i += 2;
        } else
            out += c;
    }
    return out;
}

// Cuts at the first '>', so "-kxa key >key.asc" gives arguments "-kxa key " (trailing blank kept)
// and redirection ">key.asc". A ">>" stays whole in the redirection, and text with no '>' yields
// an empty redirection.
SplitArguments SplitRedirection(const std::string &argumentText)
{
    size_t arrow = argumentText.find('>');
    if (arrow == std::string::npos)
        return {argumentText, ""};
    return {argumentText.substr(0, arrow), argumentText.substr(arrow)};
}

std::vector<std::string> ArgumentFileLines(const std::string &argumentText)
{
    // "-ka  file\r\n" gives {"+bat", "+for", "-ka", "file"}: runs of separators make no empty
    // lines. Quotes are not honoured, so a quoted name with a blank becomes two lines.
    std::vector<std::string> lines = {"+bat", "+for"};
    std::string token;
    for (char c : argumentText) {
        if (c == ' ' || c == '\n' || c == '\r') {
            if (!token.empty())
                lines.push_back(token);
            token.clear();
        } else
            token += c;
    }
    if (!token.empty())
        lines.push_back(token);
    return lines;
}

std::string ComposeArgumentFile(const std::string &argumentText)
{
    std::string text;
    for (const std::string &line : ArgumentFileLines(argumentText))
        text += line + "\r\n";
    return text;
}

// A path in a batch line or on the interpreter's command line: as it stands when
// it holds nothing the interpreter acts on, else quoted, so that a directory such
// as "Tom & Jerry" neither breaks the run nor starts anything.
static bool NeedsQuotes(const std::string &path)
{
    // A double quote is not in this set; PathQuotesSafely rejects paths containing one before any
    // of this quoting is used.
    return path.find_first_of(" \t&|<>^(),;=%!") != std::string::npos;
}

// "C:\50% off" becomes "\"C:\50%% off\"". Only '%' is doubled, because every other listed
// character is literal inside the quotes.
static std::string BatchPath(const std::string &path)
{
    if (!NeedsQuotes(path))
        return path;
    std::string out = "\"";
    for (char c : path) {
        out += c;
        if (c == '%')
            out += '%';  // a batch file expands %...% even inside quotes
    }
    return out + "\"";
}

static std::string CommandLinePath(const std::string &path)
{
    // Same quoting test as BatchPath, but '%' is not doubled here.
    return NeedsQuotes(path) ? "\"" + path + "\"" : path;
}

// An unquoted batch text (the PATH value): carets keep the operators literal.
static std::string BatchText(const std::string &text)
{
    // "C:\A&B;%X%" becomes "C:\A^&B;%%X%%". Semicolons and blanks are left unchanged.
    std::string out;
    for (char c : text) {
        if (c == '%')
            out += "%%";
        else if (strchr("&|<>^", c)) {
            out += '^';
            out += c;
        } else
            out += c;
    }
    return out;
}

// The caller's own redirection: its target is a path like any other.
static std::string BatchRedirection(const std::string &redirection)
{
    // Skips the leading arrows and blanks, so "> out file.txt" keeps "> " and quotes "out
    // file.txt". A redirection made only of arrows and blanks is returned unchanged.
    size_t target = redirection.find_first_not_of("> ");
    if (target == std::string::npos)
        return redirection;
    return redirection.substr(0, target) + BatchPath(redirection.substr(target));
}

bool PathQuotesSafely(const std::string &path)
{
    return path.find_first_of("\"\r\n") == std::string::npos;
}

// The drive line comes before CD because CD alone does not change the current drive. With TEMP
// empty, neither line is written, but the PATH line always is.
std::string BatchOpening(bool debugMode, const std::string &tempValue, const std::string &pathValue)
{
    std::string t;
    if (!debugMode)
        t += "@Echo off\r\n";
    std::string drive = SplitDosPath(tempValue).drive;
    if (!drive.empty())
        t += drive + "\r\n";
    t += "PATH " + BatchText(pathValue) + "\r\n";
    if (!tempValue.empty())
        t += "CD " + BatchPath(tempValue) + "\r\n";
    return t;
}

BatchFile ComposeBatchFile(const BatchInputs &in)
{
    BatchFile batch;
    std::string redirection;
    batch.argumentText = in.argumentText;
    // A caller-redirected run keeps its own target and drops it from the argument file's text.
    // Every other run sends PGP's output to the output file.
    if (in.runType == RunType::CallerRedirects) {
        SplitArguments split = SplitRedirection(in.argumentText);
        batch.argumentText = split.arguments;
        redirection = BatchRedirection(split.redirection);
    } else {
        redirection = " > " + BatchPath(in.outputFilePath);
    }

    std::string &t = batch.text;
    t += BatchOpening(in.debugMode, in.tempValue, in.pathValue);
    // "@" is needed only in debug mode; otherwise "@Echo off" already hides the line. %1 is the
    // escaped passphrase, and the program and argument file are written as paths rather than read
    // from %2 and %3.
    t += in.debugMode ? "@SET PGPPASS=%1\r\n" : "SET PGPPASS=%1\r\n";
    if (in.conventional)
        t += std::string(in.debugMode ? "@" : "") + "SET " + ConventionalVariable + "=%4\r\n";
    // In debug mode bridge.exe gets an extra "D" argument, and a Pause follows so the console
    // stays open.
    t += BatchPath(in.bridgePath) + " " + BatchPath(in.execPath) + " " + BatchPath(in.argumentFilePath) +
         (in.debugMode ? " D" : "") + redirection + "\r\n";
    if (in.debugMode)
        t += "Pause\r\n";
    t += "del " + BatchPath(in.argumentFilePath) + "\r\n";
    // The flag file is deleted last, so its absence means every earlier line has run.
    t += "del " + BatchPath(in.flagFilePath) + "\r\n";
    return batch;
}

std::string ComposeCommandLine(const std::string &comspec, const std::string &batchFilePath,
                               const std::string &escapedPassphrase, const std::string &execPath,
                               const std::string &argumentFilePath, const std::string &escapedConventional)
{
    DosPathParts interpreter = SplitDosPath(comspec);
    // The escaped passphrase never holds a blank or a double quote (EscapePassphrase maps both),
    // so one pair of quotes keeps it whole. Only COMSPEC's name and extension are used, not its
    // directory.
    std::string tail = CommandLinePath(batchFilePath) + " \"" + escapedPassphrase + "\" " +
                       CommandLinePath(execPath) + " " + CommandLinePath(argumentFilePath);
    if (!escapedConventional.empty())
        tail += " \"" + escapedConventional + "\"";
    // The interpreter strips the first and last quote of a /c line that begins
    // with one; the outer pair is there to be stripped.
    if (tail[0] == '"')
        tail = "\"" + tail + "\"";
    return interpreter.name + interpreter.extension + " /e:5120 /c " + tail;
}

bool IsWindowedPgp(const std::string &execPath)
{
    // A case-sensitive substring test: a path spelled "maveqw.exe" does not match.
    return execPath.find("MAVEQW") != std::string::npos;
}

// -z"..." as the C run time splits it: a quote inside is \", and backslashes
// before a quote (or before the closing quote) are doubled.
static std::string QuotedArgumentBody(const std::string &text)
{
    // `a\"b` becomes `a\\\"b`, and a trailing `x\` becomes `x\\` so it cannot escape the closing
    // quote. Backslashes not followed by a quote pass through unchanged, as in `C:\x`.
    std::string out;
    size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else
            out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out;
}

std::string PassphraseOption(const std::string &passphrase)
{
    // Always emits -z, even for an empty passphrase.
    return "-z\"" + QuotedArgumentBody(passphrase) + "\"";
}

std::string ComposeWindowedCommandLine(const std::string &execPath, const std::string &argumentText,
                                       const std::string &passphrase, bool masked)
{
    // The argument text is inserted unquoted. With masked set, each passphrase byte shows as one
    // '*'. An empty passphrase adds no -z at all.
    std::string line = execPath + " +bat +for " + argumentText;
    if (!passphrase.empty())
        line += " -z\"" + (masked ? std::string(passphrase.size(), '*') : QuotedArgumentBody(passphrase)) + "\"";
    return line;
}

RunType RunTypeOfMode(int mode)
{
    switch (mode) {
    case ModeDecrypt:
    case ModeReplyQuote:
    case ModeTestSignature:
        return RunType::OutputReported;
    case ModeGetKey:
        return RunType::CallerRedirects;
    // Any other mode value, including unknown ones, is only checked for BEL.
    default:
        return RunType::OutputChecked;
    }
}

OutputVerdict JudgeOutput(const std::string &output, RunType runType)
{
    OutputVerdict verdict;
    if (runType == RunType::CallerRedirects)
        return verdict;
    // A BEL anywhere shows the report and deletes the flag file. The result is 0 only if the
    // case-sensitive word "Error" appears. Without a BEL the result stays 1.
    if (output.find('\x07') != std::string::npos) {
        verdict.showReport = true;
        verdict.deleteFlagFile = true;
        verdict.result = output.find("Error") != std::string::npos ? 0 : 1;
        return verdict;
    }
    verdict.showReport = runType == RunType::OutputReported && !output.empty();
    return verdict;
}

std::string PassphraseFromBatchParameter(const std::string &value)
{
    std::string inner = value;
    // Strips at most one quote from each end, so `"a\x7Fb"` yields "a b".
    if (!inner.empty() && inner.front() == '"')
        inner.erase(0, 1);
    if (!inner.empty() && inner.back() == '"')
        inner.pop_back();
    return UnescapePassphrase(inner);
}

std::string JoinArgumentLines(const std::vector<std::string> &lines)
{
    std::string tail;
    // {"+bat", "+for", "-ka", "f"} gives "+bat +for -ka f". Nothing is quoted back.
    for (const std::string &line : lines) {
        if (!tail.empty())
            tail += ' ';
        tail += line;
    }
    return tail;
}

std::string MaskPassphraseOptions(const std::string &tail)
{
    std::string out = tail;
    // A "-z" is found even inside a longer word. Blanks after it are skipped. `-z"pw x" f` becomes
    // `-z"****" f`, with the quotes kept. An unclosed quote masks to the end, and an unquoted word
    // masks up to the next blank. Masking keeps the length, and the stars contain no "-z" to find
    // again.
    for (size_t at = out.find("-z"); at != std::string::npos; at = out.find("-z", at + 2)) {
        size_t i = at + 2;
        while (i < out.size() && out[i] == ' ')
            ++i;
        if (i < out.size() && out[i] == '"') {
            size_t close = out.find('"', i + 1);
            size_t end = close == std::string::npos ? out.size() : close;
            for (size_t k = i + 1; k < end; ++k)
                out[k] = '*';
        } else {
            for (; i < out.size() && out[i] != ' '; ++i)
                out[i] = '*';
        }
    }
    return out;
}

bool NeedsLongLineQuestion(const std::string &commandLine)
{
    // Strictly more than 125: a line of exactly 125 characters runs without asking.
    return commandLine.size() > LongCommandLine;
}
