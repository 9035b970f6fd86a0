// The attachment scan: the mailer's saved attachments added to the public ring,
// looking for the key a signature names.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "keys/keyman_rules.h"
#include "keys/keys.h"
#include "pgp/pgp.h"

namespace {

std::vector<std::string> PlainFiles(const std::string &folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // folder must end in a backslash; the caller's path adds one.
    HANDLE search = FindFirstFileA((folder + "*.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Directories, including "." and "..", are skipped, and only bare names are kept, without
        // the folder.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

}  // namespace

int ScanAttachments(HWND owner, const std::string &keyId)
{
    // Without a folder there is nothing the user saved to look through.
    if (g_report.AttPath.empty())
        return 0;
    std::string attachments = g_report.AttPath;
    // The trailing backslash lets attachments + name form each file's full path, which is also
    // what gets compared with holder further down.
    if (attachments.back() != '\\')
        attachments += '\\';
    std::vector<std::string> files = PlainFiles(attachments);
    if (files.empty())
        return 0;

    std::string temp = EnvironmentValue("TEMP");
    std::string folder = ScanFolder(temp);
    std::string flag = folder + "flagfile";
    std::string batchPath = folder + "p.bat";
    std::string outputPath = folder + "pgpout";

    ScanBatchInputs in;
    in.debugMode = g_app.DebugMode;
    in.tempValue = temp;
    in.pathValue = EnvironmentValue("PATH");
    in.execPath = PgpProgramPath();
    // Both paths are checked before any batch text is built; either failing ends the scan with
    // nothing found.
    if (!PathFitsCommands(owner, in.execPath) || !PathFitsCommands(owner, attachments))
        return 0;
    in.attachmentFolder = attachments;
    in.files = files;
    in.outputFilePath = outputPath;
    in.flagFilePath = flag;

    BatchJob job;
    job.batchPath = batchPath;
    job.batchText = ComposeScanBatch(in);
    job.flagPath = flag;
    job.commandLine = job.shownCommandLine = InterpreterLine(" /e:5120 /c p.bat ");
    job.folder = folder;
    // In debug mode the batch window shows normally; otherwise it stays minimized and inactive.
    job.showMode = g_app.DebugMode ? SW_SHOWNORMAL : SW_SHOWMINNOACTIVE;
    job.unseen = true;
    job.capture = owner;
    job.busyPointer = true;
    // Any end other than Finished counts as nothing found.
    if (RunBatchJob(owner, job) != BatchEnd::Finished)
        return 0;

    std::string output;
    if (!ReadWholeFile(nullptr, outputPath, "Error Display", output))
        return 0;
    std::string holder;
    // FindKeyInScanOutput names in holder the file that carried the key.
    if (!FindKeyInScanOutput(output, keyId, holder))
        return 0;
    // Only a file this scan named is ever deleted, whatever the output says.
    if (g_report.AutoDel != 0)
        for (const std::string &name : files)
            if (attachments + name == holder)
                DeleteFileA(holder.c_str());
    // The key counts as found as soon as the output names it, whether or not a file was deleted.
    return 1;
}
