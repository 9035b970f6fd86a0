#include "pgp/pgp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "exchange/exchange.h"
#include "pgp/runner_rules.h"
#include "resources/resource.h"
#include "views/views.h"

RunnerState g_runner;

int AskLongCommandLine(HWND owner)
{
    return MessageBoxA(owner,
                       "The command line you have generated is longer than 125 characters. This may not "
                       "function properly. Do you want to continue?",
                       "WARNING!", MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION);
}
int (*g_askLongCommandLine)(HWND owner) = AskLongCommandLine;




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

// Writes the argument file, then runs p.bat through the interpreter until it
// removes the flag file. false: refused, failed or cut short.
static bool RunThroughBatch(const std::string &argumentText, const std::string &passphrase, HWND owner,
                            RunType runType, const std::string &conventional)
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

    BatchJob job;
    job.batchPath = r.batchFilePath;
    job.batchText = composed.text;
    job.flagPath = r.flagFilePath;
    if (!WriteBatchJob(owner, job)) {
        if (!r.argumentFilePath.empty())
            remove(r.argumentFilePath.c_str());
        return false;
    }
    if (r.argumentFilePath.empty() || !WriteWholeFile(r.argumentFilePath, ComposeArgumentFile(composed.argumentText))) {
        MessageBoxA(owner, "Couldn't open bridge control file", r.argumentFilePath.c_str(), MB_OK);
        return false;
    }

    // The interpreter starts in the batch's folder and finds the batch by its bare
    // name: it expands %NAME% on its own command line, and a TEMP folder may
    // legally be called so.
    DosPathParts batchParts = SplitDosPath(r.batchFilePath);
    job.folder = batchParts.drive + batchParts.directory;
    std::string batchName = batchParts.name + batchParts.extension;
    std::string escapedConventional = conventional.empty() ? "" : EscapePassphrase(conventional);
    job.commandLine = ComposeCommandLine(EnvironmentValue("COMSPEC"), batchName, r.escapedPassphrase, execPath,
                                         r.argumentFilePath, escapedConventional);
    // Whatever box shows the command line shows it with the passphrases masked.
    job.shownCommandLine = ComposeCommandLine(EnvironmentValue("COMSPEC"), batchName,
                                              std::string(r.escapedPassphrase.size(), '*'), execPath,
                                              r.argumentFilePath, std::string(escapedConventional.size(), '*'));
    if (NeedsLongLineQuestion(job.commandLine) && g_askLongCommandLine(owner) != IDYES)
        return false;
    job.showMode = SW_SHOWMINIMIZED;
    job.unseen = true;  // PGP runs with +bat: it asks nothing, and its output goes to pgpout
    if (g_app.DebugMode) {
        char caption[64];
        snprintf(caption, sizeof caption, "DEBUG MODE - Length %d", (int)job.commandLine.size());
        MessageBoxA(owner, job.shownCommandLine.c_str(), caption, MB_OK);
        job.showMode = SW_SHOWNORMAL;
    }
    job.capture = heldCapture;
    switch (StartBatchJob(owner, job)) {
    case BatchEnd::Finished:
        return true;
    case BatchEnd::NotRun:
        WipeFile(r.argumentFilePath.c_str());
        ShowStringMessage(owner, IDS_BATCHNOTRUN, r.batchFilePath.c_str(), MB_OK | MB_ICONSTOP);
        return false;
    case BatchEnd::NotStarted:
        WipeFile(r.argumentFilePath.c_str());
        return false;
    case BatchEnd::CutShort:
        return false;
    }
    return false;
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

PgpRunEnd RunPgpProgram(const char *argumentText, const char *passphrase, HWND owner, RunType runType,
                        const char *conventionalPassphrase)
{
    PgpRunEnd end;
    if (OpenClipboard(owner)) {
        EmptyClipboard();
        CloseClipboard();
    }
    g_runner.outputFilePath = WorkFilePath("pgpout", "");
    if (!PathFitsCommands(owner, PgpProgramPath()) || !PathFitsCommands(owner, EnvironmentValue("TEMP")))
        return end;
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
        return end;
    if (runType == RunType::CallerRedirects) {
        end.result = 1;
        return end;
    }

    std::string output;
    if (!ReadWholeFile(owner, g_runner.outputFilePath, "Error display", output))
        return end;
    OutputVerdict verdict = JudgeOutput(output, runType);
    end.report = verdict.showReport;
    if (verdict.deleteFlagFile)
        remove(g_runner.flagFilePath.c_str());
    end.result = verdict.result;
    return end;
}

std::string EscapedPassphrase(const std::string &passphrase)
{
    return EscapePassphrase(passphrase);
}
