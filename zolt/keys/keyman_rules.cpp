/*
 * Builds key management's PGP argument texts within the 79-character room. It also writes the
 * batch file that runs PGP's -ka over each attachment, and reads that batch's output back. Each
 * file's PGP output follows an echoed "###" marker line naming it. FindKeyInScanOutput uses those
 * markers to tell which file a key ID came from.
 */
#include "keys/keyman_rules.h"

#include "pgp/runner_rules.h"

#include <cstring>

#include "core/dospath.h"

// Only the first %s is replaced. Example: "-kr %s" with "0x1234ABCD" gives "-kr 0x1234ABCD", 14
// characters, which fits.
bool ComposeKeyArguments(const char *format, const std::string &fragment, std::string &text)
{
    std::string composed = format;
    size_t at = composed.find("%s");
    if (at != std::string::npos)
        composed.replace(at, 2, fragment);
    if (composed.size() > KeyArgumentRoom) {
        text.clear();
        return false;
    }
    text = composed;
    return true;
}

bool ComposeSignArguments(const std::string &fragment, const std::string &defKey, std::string &text)
{
    std::string tail;
    if (!defKey.empty())
        tail = " -u" + (defKey.size() > 10 ? defKey.substr(defKey.size() - 10) : defKey);
    // The fragment is checked alone and again together with the tail, so the whole text stays
    // within the room.
    if (!ComposeKeyArguments(" -ks %s", fragment, text) || text.size() + tail.size() > KeyArgumentRoom) {
        text.clear();
        return false;
    }
    text += tail;
    return true;
}

std::string ScanFolder(const std::string &tempValue)
{
    // An empty TEMP stays empty, with no backslash added.
    if (tempValue.empty() || tempValue.back() == '\\')
        return tempValue;
    return tempValue + "\\";
}


std::string ComposeScanBatch(const ScanBatchInputs &in)
{
    std::string t = BatchOpening(in.debugMode, in.tempValue, in.pathValue);
    t += "del pgpout\r\n";
    std::string output = QuotedBatchPath(in.outputFilePath);
    for (const std::string &name : in.files) {
        std::string path = in.attachmentFolder + name;
        t += "echo ###" + EscapedBatchText(path) + ">> " + output + "\r\n";
        t += QuotedBatchPath(in.execPath) + " +for +bat -ka " + QuotedBatchPath(path) + " >> " + output + "\r\n";
    }
    if (in.debugMode)
        t += "PAUSE\r\n";
    t += "del " + QuotedBatchPath(in.flagFilePath) + "\r\n";
    return t;
}

bool FindKeyInScanOutput(const std::string &output, const std::string &keyId, std::string &file)
{
    file.clear();
    if (keyId.empty())
        return false;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Each marker replaces the current file. A key ID found before any marker returns true
        // with an empty file.
        if (line.compare(0, 3, "###") == 0)
            file = line.substr(3);
        else if (line.find(keyId) != std::string::npos)
            return true;
    }
    // When no line holds the ID, the file is cleared so that no marker name is left behind.
    file.clear();
    return false;
}
