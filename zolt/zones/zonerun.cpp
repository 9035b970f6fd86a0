// Runs PGP on the files dropped on a zone: a batch file of our own with one PGP
// line per file, started through envrun, which carries the passphrase into PGPPASS.
#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "exchange/exchange.h"
#include "operations/operations.h"
#include "passphrase/passphrase.h"
#include "pgp/pgp.h"
#include "keys/keys.h"
#include "zones/zone_rules.h"
#include "zones/zones.h"


// DroppedFiles asks the drop for each index's name length, then copies the name into a buffer one
// byte longer for the terminator. Resizing to the count actually copied drops that terminator.
// Names that come back empty are skipped, so the vector can be shorter than the drop's count.
static std::vector<std::string> DroppedFiles(HDROP drop)
{
    std::vector<std::string> files;
    // An index of 0xFFFFFFFF makes DragQueryFileA return the number of dropped files instead of
    // copying a name.
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFileA(drop, i, nullptr, 0);
        std::string name((size_t)length + 1, '\0');
        name.resize(DragQueryFileA(drop, i, &name[0], length + 1));
        if (!name.empty())
            files.push_back(name);
    }
    return files;
}

static void ShowErrno(HWND owner, int error, const char *caption)
{
    MessageBoxA(owner, strerror(error), caption, MB_OK);
}

// Nothing happens when no top-level window of class "WFS_Frame" exists. F5 is sent only when
// BringToForeground reports Done, and the key sender is disarmed either way.
static void RefreshFileWindow()
{
    HWND files = FindWindowA("WFS_Frame", nullptr);
    if (!files)
        return;
    // The switch to another window takes effect later; an F5 sent before it would
    // reach whatever window still has the focus (in an editor, it types the date).
    ArmKeySender(g_app.instance);
    if (BringToForeground(files) == WaitEnd::Done)
        SendKeyString("{F5}");
    DisarmKeySender();
}

// The bytes are appended to text in binary mode, without clearing it first. The result is false
// only when the file cannot be opened; a read error ends the loop just as the end of the file
// does, and still returns true.
static bool ReadFileText(const std::string &path, std::string &text)
{
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    fclose(file);
    return true;
}

// Each decrypted file leaves its reserved name for the one PGP reports, made safe.
static void RenameResults(HWND mainWindow, const std::string &outputFile, const std::vector<std::string> &reserved)
{
    std::string output;
    if (!ReadFileText(outputFile, output))
        return;
    // Each result pairs with reserved[i] by position, so the entries follow the files in drop
    // order.
    std::vector<ZoneResult> results = ReadZoneResults(output, reserved.size());
    for (size_t i = 0; i < results.size(); ++i) {
        const ZoneResult &r = results[i];
        const std::string &path = reserved[i];
        if (!r.ended || r.exitCode < 0)
            continue;  // nothing known about this file: it keeps its reserved name
        // An exit code above 1 counts as failure and the reserved file is removed; a file already
        // gone (ENOENT) is not reported. Codes 0 and 1 go on to be renamed.
        if (r.exitCode > 1) {
            if (remove(path.c_str()) != 0 && errno != ENOENT)
                ShowErrno(mainWindow, errno, "remove");
            continue;
        }
        std::string target = RenameTarget(path, r.plaintextName);
        if (target.empty())
            continue;  // no safe name reported: the reserved name stays
        std::string source = path;
        // When the reserved file exists and is empty (both size halves zero), it is deleted and
        // its ".ZIP" companion becomes the source, with a warning if that is missing too. If the
        // attributes cannot be read, the reserved path stays the source.
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeLow == 0 &&
            data.nFileSizeHigh == 0) {
            DeleteFileA(path.c_str());
            source = ZipCompanion(path);
            if (!FileExists(source))
                MessageBoxA(mainWindow, "Output of operation not found", "NULL", MB_OK | MB_ICONSTOP);
        }
        // A reported name ending in ".zip" in any case also takes the companion, even when the
        // reserved file was not empty. For example, reserved C:\OUT\AA.AAA with reported
        // "report.zip" moves C:\OUT\AA.ZIP to C:\OUT\report.zip.
        if (_stricmp(SplitDosPath(target).extension.c_str(), ".ZIP") == 0)
            source = ZipCompanion(path);
        // When source and target match ignoring case, nothing moves, and the DeleteFileA below
        // would otherwise delete the source itself.
        if (_stricmp(source.c_str(), target.c_str()) == 0)
            continue;
        // An existing file of the target name is deleted first so the rename can take its place. A
        // failed rename shows errno's text.
        DeleteFileA(target.c_str());
        if (rename(source.c_str(), target.c_str()) != 0)
            ShowErrno(mainWindow, errno, "rename");
    }
}

// Starts envrun with the batch; its process handle, or nullptr after telling the user.
static void ClearPassphraseCopy(std::string &text)
{
    // The zeros are stored through a volatile pointer so they are not dropped as dead stores
    // before clear(). An empty string gives a null pointer, and the loop never runs.
    volatile char *p = text.empty() ? nullptr : &text[0];
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

// The order is: the plan, then the prompts, the passphrase check, the path checks, the reserved
// names, writing the batch, the run, and finally renaming, the report and cleanup. Each early
// return undoes only what was made before it.
void RunZone(HWND mainWindow, HDROP drop, int zone)
{
    // A drop while another operation is busy is ignored without a message.
    if (zone < 0 || zone > 3 || g_main.OperationBusy)
        return;
    const DropZone &z = g_zones.zones[zone];
    // wipe and armor are stored as ints; any nonzero value counts as set.
    ZonePlan plan = PlanZone(z.type, z.wipe != 0, z.armor != 0);
    if (!plan.known)
        return;  // a type outside the table runs nothing
    std::vector<std::string> files = DroppedFiles(drop);
    if (files.empty())
        return;

    // The cancel flag is cleared first so that a cancel left over from an earlier operation cannot
    // end this one.
    if (plan.askConvEncrypt) {
        ClearOperationCancelled();
        if (!AskConvEncryptPassphrase(mainWindow) || OperationCancelled)
            return;
    }
    // The option text is set before the prompts because the batch reads it back afterwards, so the
    // sign and recipient prompts can change it.
    g_operationTexts.OptionText = plan.options;
    std::string recipients;
    if (plan.forgetCached)
        ClearCachedPassphrase();
    // A true return from either prompt ends the run before any file is written.
    if (plan.signKind >= 0 && AskSignPassphrase(mainWindow, plan.signKind))
        return;
    if (plan.askRecipients && AskRecipientList(mainWindow, recipients))
        return;

    // Only the conventional-encryption zone takes the passphrase its dialog set. Every other type
    // uses the cached one, which the step above may have cleared.
    std::string passphrase = z.type == ZoneConvEncrypt ? ConventionalPassphrase() : CachedPassphrase();
    // The check is made before any work file exists, so a refusal has nothing to undo.
    if (plan.conventional && !ConventionalPassphraseFits(passphrase)) {
        MessageBoxA(mainWindow,
                    "A passphrase with a double quote or a percent sign, or one that ends in a backslash, "
                    "cannot be handed to PGP from a drop zone. Nothing was processed.",
                    "Drop zone", MB_OK | MB_ICONSTOP);
        return;
    }

    // Work files.
    std::string outputFile = WorkFilePath("pgpout", "");
    // A stale output file is removed so that reading it later cannot show an earlier run's
    // messages.
    DeleteFileA(outputFile.c_str());
    const char *tempValue = getenv("TEMP");
    // A missing TEMP becomes an empty string, both for the flag file path and for the batch's TEMP
    // value.
    std::string flagFile = FlagFilePathFrom(tempValue ? tempValue : "");
    std::string batchPath = WorkFilePath("p", ".bat");

    ZoneBatchInputs in;
    in.debugMode = g_app.DebugMode;
    in.tempValue = tempValue ? tempValue : "";
    const char *pathValue = getenv("PATH");
    in.pathValue = pathValue ? pathValue : "";
    in.execPath = g_pgpSettings.ExecPath;
    // Every path bound for the batch is checked before any output name is reserved, so a refusal
    // here leaves no reserved file behind.
    if (!PathFitsCommands(mainWindow, in.execPath) || !PathFitsCommands(mainWindow, in.tempValue))
        return;
    for (const std::string &file : files)
        if (!PathFitsCommands(mainWindow, file))
            return;
    if (!z.outputDirectory.empty() && !PathFitsCommands(mainWindow, z.outputDirectory))
        return;
    in.options = g_operationTexts.OptionText;
    in.recipients = recipients;
    in.outputFilePath = plan.view ? std::string() : outputFile;
    in.flagFilePath = flagFile;
    in.conventional = plan.conventional;
    in.files = files;

    // Decrypting zones reserve their output names now, so that two files of one
    // drop never share one.
    std::vector<std::string> reserved;
    // CREATE_NEW fails if the name appeared after the FileExists check instead of sharing it. For
    // example, with two files and AA.AAA free in one folder, the first creates AA.AAA and the
    // second finds it taken and gets AA.AAB. Any failure deletes every name reserved so far.
    if (plan.decrypting) {
        for (const std::string &file : files) {
            std::string path = FirstFreeReservedPath(OutputFolder(z.outputDirectory, file), FileExists);
            HANDLE made = path.empty() ? INVALID_HANDLE_VALUE
                                       : CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                     FILE_ATTRIBUTE_NORMAL, nullptr);
            if (made == INVALID_HANDLE_VALUE) {
                for (const std::string &r : reserved)
                    DeleteFileA(r.c_str());
                // When errno is zero the text for EACCES is shown. When no name was free, the path
                // is empty and the box has no caption.
                MessageBoxA(mainWindow, path.empty() ? "FRESULT array" : strerror(errno ? errno : EACCES),
                            path.empty() ? nullptr : path.c_str(), MB_OK);
                return;
            }
            CloseHandle(made);
            reserved.push_back(path);
        }
        in.outputPaths = reserved;
    }

    std::string envrunPath = OwnFolder() + "envrun.exe";
    // The masked line is built from the raw passphrase before both copies are zeroed, so that
    // order must hold.
    std::string escaped = EscapedPassphrase(passphrase);
    BatchJob job;
    job.batchPath = batchPath;
    job.batchText = ComposeZoneBatch(in);
    job.flagPath = flagFile;
    job.commandLine = ComposeEnvrunCommand(envrunPath, batchPath, escaped);
    job.shownCommandLine = MaskedEnvrunCommand(envrunPath, batchPath, passphrase);
    ClearPassphraseCopy(escaped);
    ClearPassphraseCopy(passphrase);
    // A batch that cannot be written leaves no reserved names, and the command line's passphrase
    // is zeroed.
    if (!WriteBatchJob(mainWindow, job)) {
        ClearPassphraseCopy(job.commandLine);
        for (const std::string &r : reserved)
            DeleteFileA(r.c_str());
        return;
    }
    // Declining the long-line question ends the run after zeroing the command line.
    if (NeedsLongLineQuestion(job.commandLine) && g_askLongCommandLine(mainWindow) != IDYES) {
        ClearPassphraseCopy(job.commandLine);
        return;
    }
    // Non-view runs start minimized without activation; a view needs a normal window for PGP's
    // console.
    job.showMode = plan.view ? SW_SHOWNORMAL : SW_SHOWMINNOACTIVE;
    job.unseen = !plan.view;  // View is read in PGP's console
    // The length shown is that of the real command line, passphrase included, while the text shown
    // is the masked one. Debug mode also forces a normal window.
    if (g_app.DebugMode) {
        char caption[64];
        snprintf(caption, sizeof caption, "DEBUG MODE - Length %d", (int)job.commandLine.size());
        MessageBoxA(mainWindow, job.shownCommandLine.c_str(), caption, MB_OK);
        job.showMode = SW_SHOWNORMAL;
    }
    // The command line holds the passphrase: a box names only the program.
    job.cannotStart = "The drop zone cannot start " + envrunPath;
    job.cannotStartCaption = "Drop zone";
    job.capture = mainWindow;
    job.busyPointer = true;

    // The busy flag makes the guard at the top reject drops for the whole run, and keys can be
    // sent meanwhile.
    SetOperationBusy(true);
    ArmKeySender(g_app.instance);
    BatchEnd end = StartBatchJob(mainWindow, job);
    DisarmKeySender();
    SetOperationBusy(false);
    // When envrun never started, the batch is wiped and the reserved names are deleted.
    if (end == BatchEnd::NotStarted) {
        WipeFile(batchPath.c_str());
        ClearPassphraseCopy(job.commandLine);
        for (const std::string &r : reserved)
            DeleteFileA(r.c_str());
        return;
    }
    ClearPassphraseCopy(job.commandLine);
    // A run cut short only refreshes; the output, flag and batch files and any reserved names stay
    // in place.
    if (end == BatchEnd::CutShort) {
        RefreshFileWindow();
        return;
    }
    // An envrun that ended without the batch's last step (the interpreter could
    // not run it) goes on like a finished run: its report says what happened.
    DeleteFileA(flagFile.c_str());
    if (plan.view) {
        WipeFile(batchPath.c_str());
        return;
    }

    // Renaming reads the output file first; the report reads it again, and it is deleted only
    // after both.
    if (plan.decrypting)
        RenameResults(mainWindow, outputFile, reserved);

    std::string output;
    // A missing output file shows errno's text with the path as caption. An empty one shows
    // nothing; any other content opens the report window.
    if (!ReadFileText(outputFile, output)) {
        ShowErrno(mainWindow, errno, outputFile.c_str());
    } else if (!output.empty()) {
        ShowReportWindow(mainWindow);
    }
    DeleteFileA(outputFile.c_str());
    WipeFile(batchPath.c_str());
    RefreshFileWindow();
}
