#include "keys/makekey_rules.h"

#include "core/dospath.h"

std::string ComposeKeyGenerationBatch(const KeyGenerationInputs &in)
{
    std::string t = "@Echo off\r\n";
    t += std::string("title ") + KeyGenerationTitle + "\r\n";
    // A pass phrase left in the environment would make the key without asking.
    t += "set PGPPASS=\r\nset PGPPASSFD=\r\n";
    std::string directory = in.ringDirectory;
    // "C:\" keeps its backslash: without it the drive's current folder is meant.
    if (directory.size() > 3 && directory.back() == '\\')
        directory.pop_back();
    if (!directory.empty()) {
        std::string drive = SplitDosPath(directory).drive;
        if (!drive.empty())
            t += drive + "\r\n";
        t += "CD " + QuotedBatchPath(directory) + "\r\n";
    }
    t += QuotedBatchPath(in.execPath) + " -kg\r\n";
    t += "if errorlevel 1 pause\r\n";
    return t;
}
