// The one way ZOLT runs a batch file of its own and waits for it: the text
// operations, the key lists and key management, the attachment scan and the
// drop zones all come here.
#include "pgp/pgp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/core.h"

void (*g_flagWaitHook)(bool begins) = nullptr;

// A box naming the file, and nothing half-written left behind.
static bool WriteWorkFile(HWND owner, const std::string &path, const std::string &text)
{
    FILE *file = fopen(path.c_str(), "wb");
    bool written = file && fwrite(text.data(), 1, text.size(), file) == text.size();
    int error = errno;
    if (file && fclose(file) != 0)
        written = false;
    if (!written) {
        if (file)
            remove(path.c_str());
        MessageBoxA(owner, strerror(error ? error : EIO), path.c_str(), MB_OK | MB_ICONSTOP);
    }
    return written;
}

std::string InterpreterLine(const char *tail)
{
    std::string comspec = EnvironmentValue("COMSPEC");
    if (comspec.find(' ') != std::string::npos)
        comspec = "\"" + comspec + "\"";
    return comspec + tail;
}

bool WriteBatchJob(HWND owner, const BatchJob &job)
{
    if (!WriteWorkFile(owner, job.batchPath, job.batchText))
        return false;
    if (!job.flagPath.empty() && !WriteWorkFile(owner, job.flagPath, "")) {
        WipeFile(job.batchPath.c_str());
        return false;
    }
    return true;
}

BatchEnd RunBatchJob(HWND owner, const BatchJob &job)
{
    if (!WriteBatchJob(owner, job))
        return BatchEnd::NotStarted;
    return StartBatchJob(owner, job);
}

BatchEnd StartBatchJob(HWND owner, const BatchJob &job)
{
    // Watching starts before the batch can remove the flag file, so no removal is missed.
    bool flagged = !job.flagPath.empty();
    DosPathParts flagParts = SplitDosPath(job.flagPath);
    std::string flagFolder = flagParts.drive + flagParts.directory;
    HANDLE watch = flagged ? FindFirstChangeNotificationA(flagFolder.empty() ? "." : flagFolder.c_str(), FALSE,
                                                          FILE_NOTIFY_CHANGE_FILE_NAME)
                           : nullptr;
    if (watch == INVALID_HANDLE_VALUE)
        watch = nullptr;
    HANDLE process = nullptr;
    double chainStart = PreciseMs();
    DWORD flags = job.creationFlags | (job.unseen && !g_app.DebugMode ? CREATE_NO_WINDOW : 0);
    UINT started = LaunchProgram(job.commandLine.c_str(), job.showMode, &process,
                                 job.folder.empty() ? nullptr : job.folder.c_str(), flags);
    if (started < 32) {
        if (watch)
            FindCloseChangeNotification(watch);
        // The batch never runs, so nobody else would remove it.
        if (flagged)
            remove(job.flagPath.c_str());
        if (job.cannotStart.empty()) {
            ShowStartFailure(started, job.shownCommandLine.c_str());
        } else {
            std::string text = job.cannotStart + " (system error " + std::to_string(started) + "). " +
                               "Nothing was processed.";
            MessageBoxA(owner, text.c_str(), job.cannotStartCaption.c_str(), MB_OK | MB_ICONSTOP);
        }
        return BatchEnd::NotStarted;
    }
    // The wait's right-button cancel needs the mouse capture, which boxes take away.
    if (job.capture && GetCapture() != job.capture)
        SetCapture(job.capture);
    if (job.busyPointer)
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
    if (job.started)
        job.started(process);
    if (g_flagWaitHook)
        g_flagWaitHook(true);
    // The batch removes the flag file as its last step; a program that ended
    // without doing so never ran it, and waiting on would be for ever.
    const std::string &flag = job.flagPath;
    WaitEnd end = WaitWhile(
        [&flag, flagged, process] {
            return (!flagged || FileExists(flag)) && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        },
        INFINITE, watch);
    CountOthersTime(OthersTime::Chain, chainStart);
    CloseHandle(process);
    if (watch)
        FindCloseChangeNotification(watch);
    if (g_flagWaitHook)
        g_flagWaitHook(false);
    if (job.busyPointer) {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        ReleaseCapture();
    }
    if (end != WaitEnd::Done)
        return BatchEnd::CutShort;
    if (flagged && FileExists(flag)) {
        remove(flag.c_str());
        return BatchEnd::NotRun;
    }
    return BatchEnd::Finished;
}
