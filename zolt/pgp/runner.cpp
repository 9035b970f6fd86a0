#include "pgp/pgp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "exchange/exchange.h"
#include "pgp/runner_rules.h"
#include "resource.h"
#include "views/views.h"
#include "windows/output_windows.h"

RunnerState g_runner;

static int AskLongCommandLine(HWND owner)
{
    return MessageBoxA(owner,
                       "The command line you have generated is longer than 125 characters. This may not "
                       "function properly. Do you want to continue?",
                       "WARNING!", MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION);
}
int (*g_askLongCommandLine)(HWND owner) = AskLongCommandLine;
void (*g_flagWaitHook)(bool begins) = nullptr;

static std::string EnvironmentValue(const char *name)
{
    const char *value = getenv(name);
    return value ? value : "";
}

static std::string PgpProgramPath()
{
    return g_pgpSettings.ExecPath.empty() ? "C:\\BIN\\PGP.EXE" : g_pgpSettings.ExecPath;
}

static bool FileExists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

static bool WriteWholeFile(const std::string &path, const std::string &text)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && ok;
}

std::string g_bridgeProgram;

static std::string BridgePath()
{
    if (!g_bridgeProgram.empty())
        return g_bridgeProgram;
    char module[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, module, sizeof module);
    DosPathParts parts = SplitDosPath(module);
    return parts.drive + parts.directory + "bridge.exe";
}

// Writes p.bat, the flag file and the argument file, starts the interpreter and
// waits until the batch removes the flag file. false: refused, failed or cut short.
static bool RunThroughBatch(const std::string &argumentText, const std::string &passphrase, HWND owner,
                            int runType, const std::string &conventional)
{
    RunnerState &r = g_runner;
    // The wait's right-button cancel needs the mouse capture, which the boxes
    // below take away.
    HWND heldCapture = GetCapture();
    std::string temp = EnvironmentValue("TEMP");
    std::string execPath = PgpProgramPath();
    // Without bridge.exe the interpreter's complaint goes to its error stream, not
    // to pgpout, and the run would look like one that printed nothing.
    std::string bridge = BridgePath();
    if (!FileExists(bridge)) {
        ShowStringMessage(owner, IDS_NOBRIDGE, bridge.c_str(), MB_OK | MB_ICONSTOP);
        return false;
    }
    r.escapedPassphrase = EscapePassphrase(passphrase);
    r.flagFilePath = FlagFilePathFrom(temp);
    r.batchFilePath = WorkFilePathFrom(temp, "p", ".bat");

    FILE *batch = fopen(r.batchFilePath.c_str(), "wb");
    if (!batch) {
        MessageBoxA(nullptr, strerror(errno), r.batchFilePath.c_str(), MB_OK);
        return false;
    }
    // The system makes the argument file's name, and the empty file with it.
    char argumentFile[MAX_PATH] = "";
    if (!GetTempFileNameA(temp.c_str(), "scr", 0, argumentFile))
        argumentFile[0] = 0;
    r.argumentFilePath = argumentFile;

    BatchInputs in;
    in.debugMode = g_app.DebugMode;
    in.runType = runType;
    in.tempValue = temp;
    in.pathValue = EnvironmentValue("PATH");
    in.bridgePath = bridge;
    in.execPath = execPath;
    in.argumentFilePath = r.argumentFilePath;
    in.outputFilePath = r.outputFilePath;
    in.flagFilePath = r.flagFilePath;
    in.argumentText = argumentText;
    in.conventional = !conventional.empty();
    BatchFile composed = ComposeBatchFile(in);
    fwrite(composed.text.data(), 1, composed.text.size(), batch);
    fclose(batch);
    WriteWholeFile(r.flagFilePath, "");

    if (r.argumentFilePath.empty() || !WriteWholeFile(r.argumentFilePath, ComposeArgumentFile(composed.argumentText))) {
        MessageBoxA(owner, "Couldn't open bridge control file", r.argumentFilePath.c_str(), MB_OK);
        return false;
    }

    // The interpreter starts in the batch's folder and finds the batch by its bare
    // name: it expands %NAME% on its own command line, and a TEMP folder may
    // legally be called so.
    DosPathParts batchParts = SplitDosPath(r.batchFilePath);
    std::string batchFolder = batchParts.drive + batchParts.directory;
    std::string batchName = batchParts.name + batchParts.extension;
    std::string escapedConventional = conventional.empty() ? "" : EscapePassphrase(conventional);
    std::string commandLine = ComposeCommandLine(EnvironmentValue("COMSPEC"), batchName, r.escapedPassphrase,
                                                 execPath, r.argumentFilePath, escapedConventional);
    if (NeedsLongLineQuestion(commandLine) && g_askLongCommandLine(owner) != IDYES)
        return false;

    int showMode = SW_SHOWMINIMIZED;
    // Whatever box shows the command line shows it with the passphrases masked.
    std::string masked = ComposeCommandLine(EnvironmentValue("COMSPEC"), batchName,
                                            std::string(r.escapedPassphrase.size(), '*'), execPath,
                                            r.argumentFilePath, std::string(escapedConventional.size(), '*'));
    if (g_app.DebugMode) {
        char caption[64];
        snprintf(caption, sizeof caption, "DEBUG MODE - Length %d", (int)commandLine.size());
        MessageBoxA(owner, masked.c_str(), caption, MB_OK);
        showMode = SW_SHOWNORMAL;
    }
    // Watching starts before the batch can remove the flag file, so no removal is missed.
    DosPathParts flagParts = SplitDosPath(r.flagFilePath);
    std::string flagFolder = flagParts.drive + flagParts.directory;
    HANDLE watch = FindFirstChangeNotificationA(flagFolder.empty() ? "." : flagFolder.c_str(), FALSE,
                                                FILE_NOTIFY_CHANGE_FILE_NAME);
    if (watch == INVALID_HANDLE_VALUE)
        watch = nullptr;
    HANDLE interpreter = nullptr;
    double chainStart = PreciseMs();
    if (StartProgram(commandLine.c_str(), showMode, &interpreter, batchFolder.empty() ? nullptr : batchFolder.c_str(),
                     masked.c_str()) < 32) {
        if (watch)
            FindCloseChangeNotification(watch);
        // The batch never runs, so nobody else would remove these.
        remove(r.flagFilePath.c_str());
        remove(r.argumentFilePath.c_str());
        return false;
    }
    if (heldCapture && GetCapture() != heldCapture)
        SetCapture(heldCapture);
    if (g_flagWaitHook)
        g_flagWaitHook(true);
    // The batch removes the flag file as its last step; an interpreter that ended
    // without doing so never ran it, and waiting on would be for ever.
    const std::string &flag = r.flagFilePath;
    auto batchRuns = [&flag, interpreter] {
        return FileExists(flag) && WaitForSingleObject(interpreter, 0) == WAIT_TIMEOUT;
    };
    WaitEnd end = WaitWhile(batchRuns, INFINITE, watch);
    CountOthersTime(OthersTime::Chain, chainStart);
    CloseHandle(interpreter);
    if (watch)
        FindCloseChangeNotification(watch);
    if (g_flagWaitHook)
        g_flagWaitHook(false);
    if (end != WaitEnd::Done)
        return false;
    if (FileExists(flag)) {
        remove(flag.c_str());
        WipeFile(r.argumentFilePath.c_str());
        ShowStringMessage(owner, IDS_BATCHNOTRUN, r.batchFilePath.c_str(), MB_OK | MB_ICONSTOP);
        return false;
    }
    return true;
}

static HWND FindWindowedChild(HWND frame)
{
    HWND child = FindWindowA("MAVEQWChild", nullptr);
    if (!child && frame)
        child = FindWindowExA(frame, nullptr, "MAVEQWChild", nullptr);
    return child;
}

static std::string ClipboardText(HWND owner, bool &opened)
{
    opened = OpenClipboard(owner) != 0;
    if (!opened)
        return "";
    HANDLE data = GetClipboardData(CF_TEXT);
    const char *text = data ? (const char *)GlobalLock(data) : nullptr;
    std::string result = text ? text : "";
    if (text)
        GlobalUnlock(data);
    return result;
}

// The windowed build is driven through its window: select all, copy, and look at
// the clipboard once a second until PGP's closing "ENTER" prompt shows up there.
// A program that never prints it would hold us for as long as it lives, out of the
// user's sight; so a right-click cancel or a quit ends this wait like every other
// (false), and the program goes on by itself, as the DOS box does.
static bool RunWindowed(const std::string &argumentText, const std::string &passphrase, HWND owner,
                        const std::string &conventional)
{
    RunnerState &r = g_runner;
    std::string temp = EnvironmentValue("TEMP");
    if (!temp.empty())
        SetCurrentDirectoryA(temp.c_str());
    std::string execPath = PgpProgramPath();
    std::string commandLine = ComposeWindowedCommandLine(execPath, argumentText, passphrase, false);
    std::string masked = ComposeWindowedCommandLine(execPath, argumentText, passphrase, true);
    if (!conventional.empty()) {
        commandLine = ComposeWindowedCommandLine(execPath, PassphraseOption(conventional) + " " + argumentText,
                                                 passphrase, false);
        masked = ComposeWindowedCommandLine(execPath, "-z\"" + std::string(conventional.size(), '*') + "\" " +
                                                          argumentText, passphrase, true);
    }
    if (g_app.DebugMode)
        MessageBoxA(owner, masked.c_str(), "ZOLT DEBUG", MB_OK);

    // A program that cannot be started is a failed run, told as every failed start.
    if (StartProgram(commandLine.c_str(), SW_HIDE, &r.windowedProcess, nullptr, masked.c_str()) < 32)
        return false;
    // Up to 10 s for the program to be ready for input, in slices that keep the
    // main window (and a right-click cancel) alive.
    HANDLE started = r.windowedProcess;
    auto starting = [started] { return WaitForInputIdle(started, 0) == WAIT_TIMEOUT; };
    if (WaitWhile(starting, 10000) == WaitEnd::CutShort) {
        CloseHandle(r.windowedProcess);
        r.windowedProcess = nullptr;
        return false;
    }

    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    HWND popup = ShowPopup(nullptr, "Processing", nullptr, width / 2, height / 2);

    HWND frame = nullptr;
    HWND rememberedCapture = GetCapture();

    bool cutShort = false;
    while (!cutShort && r.windowedProcess && WaitForSingleObject(r.windowedProcess, 0) == WAIT_TIMEOUT) {
        // A program slow to start may show its frame only after the first pass.
        if (!frame && (frame = FindWindowA("MAVEQWFrame", nullptr)) != nullptr) {
            SetWindowPos(frame, nullptr, width, height, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            ShowWindow(frame, SW_SHOW);
        }
        HWND child = FindWindowedChild(frame);
        if (child) {
            // Another program's window takes keys only while it is in the foreground.
            cutShort = BringToForeground(child) == WaitEnd::CutShort;
            if (cutShort)
                break;
            SendKeyString("%ES%EC%SR");
            if (rememberedCapture)
                SetCapture(rememberedCapture);
        }
        if (WaitWhile([] { return true; }, 1000) == WaitEnd::CutShort) {
            cutShort = true;
            break;
        }

        bool opened = false;
        std::string text = ClipboardText(owner, opened);
        if (text.find("ENTER") != std::string::npos) {
            HWND closing = FindWindowA("MAVEQWFrame", nullptr);
            ReleaseCapture();
            // Posted, not sent: the program may want the clipboard we hold open.
            if (closing)
                PostMessageA(closing, WM_SYSCOMMAND, SC_CLOSE, 0);
            WriteWholeFile(r.outputFilePath, text);
            CloseClipboard();
            break;
        }
        if (opened)
            CloseClipboard();
    }
    RemovePopup(popup);
    if (r.windowedProcess) {
        CloseHandle(r.windowedProcess);
        r.windowedProcess = nullptr;
    }
    return !cutShort;
}

int RunPgp(const char *argumentText, const char *passphrase, HWND owner, int runType)
{
    return RunPgp(argumentText, passphrase, owner, runType, nullptr);
}

int RunPgp(const char *argumentText, const char *passphrase, HWND owner, int runType,
           const char *conventionalPassphrase)
{
    if (OpenClipboard(owner)) {
        EmptyClipboard();
        CloseClipboard();
    }
    g_runner.outputFilePath = WorkFilePath("pgpout", "");
    std::string arguments = argumentText ? argumentText : "";
    std::string pass = passphrase ? passphrase : "";

    std::string conventional = conventionalPassphrase ? conventionalPassphrase : "";
    bool ran;
    if (IsWindowedPgp(PgpProgramPath())) {
        // The windowed build takes its pass phrases on its own command line only.
        ran = RunWindowed(arguments, pass, owner, conventional);
    } else {
        ran = RunThroughBatch(arguments, pass, owner, runType, conventional);
    }
    if (!ran)
        return 0;
    if (runType == RunListing)
        return 1;

    std::string output;
    if (!ReadWholeFile(owner, g_runner.outputFilePath, "Error display", output))
        return 0;
    OutputVerdict verdict = JudgeOutput(output, runType);
    if (verdict.showReport)
        ShowReportWindow(owner);
    if (verdict.deleteFlagFile)
        remove(g_runner.flagFilePath.c_str());
    return verdict.result;
}

std::string EscapedPassphrase(const std::string &passphrase)
{
    return EscapePassphrase(passphrase);
}
