// RunPgp in this process through the real cmd.exe and bridge.exe, with probe.exe
// in PGP's place; bridge.exe and envrun.exe on their own.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/app.h"
#include "core/settings.h"
#include "dialog_closer.h"
#include "driver.h"
#include "exchange/exchange.h"
#include "pgp/pgp.h"
#include "pgp/runner_rules.h"
#include "keys/keys.h"
#include "resource.h"

namespace {

// This bounds every wait for a child process or file, and is also the delay before
// StuckRunCanceller starts cancelling.
const DWORD kBoundMs = 20000;

// The variable is set in this process's environment, which the cmd.exe, bridge and probe that
// RunPgp starts then inherit.
void SetVariable(const std::string &name, const std::string &value)
{
    _putenv_s(name.c_str(), value.c_str());
}

int g_longLineQuestions = 0;
int g_longLineAnswer = IDYES;
// SetUp installs this as g_askLongCommandLine. It counts each question and answers with
// g_longLineAnswer, which SetUp resets to IDYES.
int AnswerLongLine(HWND)
{
    ++g_longLineQuestions;
    return g_longLineAnswer;
}

// A folder of its own per test; TEMP names its "temp" subfolder, so the work files
// (pgpout, flagfile, p.bat) land in the folder itself and the argument file in temp.
class Runner : public ::testing::Test {
protected:
    driver::WorkFolder work;

    void SetUp() override
    {
        g_app.instance = GetModuleHandleA(nullptr);
        g_app.DebugMode = false;
        // probe.exe runs in PGP's place. It records PGPPASS and its arguments in the RECORD file,
        // prints the STDOUT file, waits while WAITFOR names a file not yet made, and exits with
        // EXIT.
        g_pgpSettings.ExecPath = driver::ProgramFolder() + "\\probe.exe";
        g_askLongCommandLine = AnswerLongLine;
        g_longLineQuestions = 0;
        g_longLineAnswer = IDYES;
        SetVariable("TEMP", work.TempDir());
        // COMSPEC names the system's cmd.exe, so the batch runs under the real interpreter.
        SetVariable("COMSPEC", driver::SystemCommandInterpreter());
        SetVariable("ZOLT_PROBE_RECORD", work.File("record.txt"));
        SetVariable("ZOLT_PROBE_STDOUT", work.File("stdout.txt"));
        SetVariable("ZOLT_PROBE_WAITFOR", "");
        SetVariable("ZOLT_PROBE_EXIT", "0");
        // An empty file makes the probe print nothing unless a test writes output first.
        driver::WriteFileBytes(work.File("stdout.txt"), "");
    }

    // Record() returns the probe's lines, "PGPPASS=..." followed by "argN=..." for each argument.
    std::string Record() const { return driver::ReadFileBytes(work.File("record.txt")); }
    // This is a wildcard search in the temp subfolder. The tests pass "scr*" to find argument
    // files that were left behind.
    bool LeftInTemp(const char *pattern) const
    {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((work.TempDir() + "\\" + pattern).c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        FindClose(h);
        return true;
    }
};

// Each passphrase must reach the probe unchanged as PGPPASS, the empty one included, and none may
// run a command. "+bat" and "+for" come before the caller's arguments. After the run, flagfile is
// gone, p.bat stays and no argument file is left.
TEST_F(Runner, PassphraseArrivesByteForByteAndNothingElseRuns)
{
    const std::string passphrases[] = {
        "a b,c;d",
        "\" & echo x> pwned & \"",
        "q\"%PATH%&^|<>!~}{\x7f()=\\ tail\\",
        "",
    };
    for (const std::string &pass : passphrases) {
        // record.txt is removed first, so Record() shows only this run.
        remove(work.File("record.txt").c_str());
        ASSERT_EQ(1, RunPgp(" -kvc alice", pass.c_str(), nullptr, RunType::OutputChecked)) << pass;
        EXPECT_EQ("PGPPASS=" + pass + "\narg1=+bat\narg2=+for\narg3=-kvc\narg4=alice\n", Record()) << pass;
        EXPECT_FALSE(driver::FileExists(work.File("pwned")));
        EXPECT_FALSE(driver::FileExists(work.TempDir() + "\\pwned"));
        EXPECT_FALSE(driver::FileExists(work.File("flagfile")));
        EXPECT_TRUE(driver::FileExists(work.File("p.bat")));
        EXPECT_FALSE(LeftInTemp("scr*")) << "argument file left behind";
    }
    EXPECT_EQ(work.File("pgpout"), g_runner.outputFilePath);
}

// The mode number goes through RunTypeOfMode. With a bell, "Error" gives 0 and anything else gives
// 1, and both show a report. Empty output under 2 or 13 gives 1 and no report, while output under
// 13 is reported. Without a bell, even "Error" at mode 0 is not reported.
TEST_F(Runner, BellAndErrorInTheOutputDecideTheResult)
{
    struct Case {
        const char *output;
        int runType;
        int result;
        bool report;
    } cases[] = {
        {"\a\nError: Bad pass phrase.\n", 1, 0, true},
        {"\a\nWARNING: odd but fine\n", 1, 1, true},
        {"", 2, 1, false},
        {"", 13, 1, false},
        {"Good signature\n", 13, 1, true},
        {"Plain text, no bell, Error word\n", 0, 1, false},
    };
    for (const Case &c : cases) {
        driver::WriteFileBytes(work.File("stdout.txt"), c.output);
        DialogCloser closer;
        EXPECT_EQ(c.result, RunPgp(" -kvc", "-", nullptr, RunTypeOfMode(c.runType))) << c.output;
        // pgpout holds exactly the bytes the probe printed.
        EXPECT_EQ(c.output, driver::ReadFileBytes(work.File("pgpout")));
        EXPECT_FALSE(driver::FileExists(work.File("flagfile")));
        EXPECT_EQ(c.report ? 1u : 0u, closer.Count()) << c.output;
    }
}

TEST_F(Runner, ListingRunWritesWhereTheCallerRedirects)
{
    driver::WriteFileBytes(work.File("stdout.txt"), "pub  1024/12345678 1996/01/01  Alice\n");
    std::string keylist = work.TempDir() + "\\keylist";
    // With CallerRedirects, " > keylist" in the tail takes the output. The probe never sees the
    // redirection as an argument, and no pgpout is written.
    EXPECT_EQ(1, RunPgp((" -kv > " + keylist).c_str(), "-", nullptr, RunType::CallerRedirects));
    EXPECT_EQ("pub  1024/12345678 1996/01/01  Alice\n", driver::ReadFileBytes(keylist));
    EXPECT_FALSE(driver::FileExists(work.File("pgpout")));
    EXPECT_EQ("PGPPASS=-\narg1=+bat\narg2=+for\narg3=-kv\n", Record());
}

TEST_F(Runner, CancelEndsTheWaitWhileTheBatchGoesOnByItself)
{
    SetVariable("ZOLT_PROBE_WAITFOR", work.File("release"));
    // The cancel is queued before RunPgp starts, so its wait ends at once with 0 while the probe
    // is still waiting. flagfile exists until the batch finishes by itself after "release"
    // appears.
    PostThreadMessageA(GetCurrentThreadId(), WM_CANCELWAIT, 0, 0);
    EXPECT_EQ(0, RunPgp(" -kv", "-", nullptr, RunType::OutputChecked));
    EXPECT_TRUE(driver::FileExists(work.File("flagfile")));
    driver::WriteFileBytes(work.File("release"), "");
    EXPECT_TRUE(driver::WaitUntil([&] { return !driver::FileExists(work.File("flagfile")); }, kBoundMs));
    EXPECT_NE(std::string::npos, Record().find("arg3=-kv"));
}

TEST_F(Runner, QuitMessageEndsTheWaitAndIsPostedAgain)
{
    SetVariable("ZOLT_PROBE_WAITFOR", work.File("release"));
    // The quit ends the wait with 0 and is posted again for the caller's own loop. The assertions
    // expect it with wParam 0, not the 3 given here.
    PostQuitMessage(3);
    EXPECT_EQ(0, RunPgp(" -kv", "-", nullptr, RunType::OutputChecked));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(0u, msg.wParam);
    driver::WriteFileBytes(work.File("release"), "");
    EXPECT_TRUE(driver::WaitUntil([&] { return !driver::FileExists(work.File("flagfile")); }, kBoundMs));
}

TEST_F(Runner, LongCommandLineAnsweredNoStartsNothing)
{
    // A program path over 120 characters makes the command line long enough to ask about. A No
    // answer means the probe never runs, and p.bat, flagfile and the argument file stay behind.
    g_pgpSettings.ExecPath = "C:\\" + std::string(120, 'x') + "\\pgp.exe";
    g_longLineAnswer = IDNO;
    EXPECT_EQ(0, RunPgp(" -kv", "-", nullptr, RunType::OutputChecked));
    EXPECT_EQ(1, g_longLineQuestions);
    EXPECT_FALSE(driver::FileExists(work.File("record.txt")));
    EXPECT_TRUE(driver::FileExists(work.File("p.bat")));
    EXPECT_TRUE(driver::FileExists(work.File("flagfile")));
    EXPECT_TRUE(LeftInTemp("scr*"));
}

// A program path or TEMP that would end the batch's quotes runs nothing at all.
TEST_F(Runner, APathThatWouldEndItsQuotesIsRefused)
{
    // Each case puts a quote plus "& mkdir" into either the program path or TEMP. RunPgp must
    // refuse with an "Unsafe path" box, return 0, make nothing and not start the probe.
    std::string made = work.File("pwn");
    const struct {
        const char *what;
        std::string execPath, temp;
    } cases[] = {
        {"program", work.File("pgp.exe\" & mkdir \"") + made + "\" & rem \"", work.TempDir()},
        {"TEMP", driver::ProgramFolder() + "\\probe.exe", work.TempDir() + "\" & mkdir \"" + made},
    };
    for (const auto &c : cases) {
        g_pgpSettings.ExecPath = c.execPath;
        SetVariable("TEMP", c.temp);
        DialogCloser closer;
        EXPECT_EQ(0, RunPgp(" -kv", "-", nullptr, RunType::OutputChecked)) << c.what;
        ASSERT_EQ(1u, closer.Count()) << c.what;
        EXPECT_EQ("Unsafe path", closer.Seen()[0].caption) << c.what;
        EXPECT_FALSE(driver::FileExists(made)) << c.what;
        EXPECT_FALSE(driver::FileExists(work.File("record.txt"))) << c.what;
    }
}

// bridge.exe alone: the joined tail, the restored passphrase, PGP's exit code, and
// an argument file that no longer holds its text once read.
TEST_F(Runner, BridgeRunsPgpWithTheJoinedTailAndReturnsItsCode)
{
    std::string argumentFile = work.TempDir() + "\\args.tmp";
    // The argument file's fourth and fifth lines, '-z"two' and 'words"', must come back as one
    // argument "-ztwo words" with the quotes removed.
    driver::WriteFileBytes(argumentFile, "+bat\r\n+for\r\n-ca\r\n-z\"two\r\nwords\"\r\nfile\r\n");
    driver::Environment env;
    // PGPPASS is escaped and quoted; bridge must restore it to the probe as 'x, y; "z"'.
    env.Set("PGPPASS", "\"" + EscapePassphrase("x, y; \"z\"") + "\"");
    env.Set("ZOLT_PROBE_EXIT", "7");
    driver::Process bridge;
    driver::StartOptions options;
    options.program = driver::ProgramFolder() + "\\bridge.exe";
    options.arguments = driver::ProgramFolder() + "\\probe.exe " + argumentFile;
    options.environment = env;
    options.workDir = work.Path();
    ASSERT_TRUE(bridge.Start(options)) << bridge.Error();
    DWORD code = 0;
    ASSERT_TRUE(bridge.WaitForExit(kBoundMs, &code));
    EXPECT_EQ(7u, code);
    EXPECT_EQ("PGPPASS=x, y; \"z\"\narg1=+bat\narg2=+for\narg3=-ca\narg4=-ztwo words\narg5=file\n", Record());
    // Once read, the argument file no longer holds the text "words".
    EXPECT_EQ(std::string::npos, driver::ReadFileBytes(argumentFile).find("words"));
}

// This returns envrun's exit code, or 1000 when it cannot be started.
DWORD RunEnvrun(const std::string &arguments, const driver::Environment &env, const std::string &dir)
{
    driver::Process envrun;
    driver::StartOptions options;
    options.program = driver::ProgramFolder() + "\\envrun.exe";
    options.arguments = arguments;
    options.environment = env;
    options.workDir = dir;
    if (!envrun.Start(options))
        return 1000;
    DWORD code = 1000;
    envrun.WaitForExit(kBoundMs, &code);
    return code;
}

TEST_F(Runner, EnvrunRestoresThePassphraseAndPassesTheStatusBack)
{
    driver::Environment env = work.Env();
    env.Set("ZOLT_PROBE_EXIT", "5");
    // With no arguments, envrun ends with 8, not the probe's 5.
    EXPECT_EQ(8u, RunEnvrun("", env, work.Path()));

    env.Set("ZOLT_ODD", "expanded");
    // The second folder's name holds "%ZOLT_ODD%", which would become "aexpandedb" if expanded,
    // and the batch there could no longer be found. The runs must still return 5 with the right
    // record.
    std::string odd = work.File("Tom & Jerry"), named = work.File("a%ZOLT_ODD%b");
    CreateDirectoryA(odd.c_str(), nullptr);
    CreateDirectoryA(named.c_str(), nullptr);
    for (std::string dir : {work.Path(), odd, named}) {
        std::string batch = dir + "\\zone.bat";
        driver::WriteFileBytes(batch, "@\"" + driver::ProgramFolder() + "\\probe.exe\" zone\r\n");
        for (std::string pass : {std::string("a b,c;d~}\x7f{"), std::string("\" & echo x> pwned & \""), std::string()}) {
            remove(work.File("record.txt").c_str());
            // Each passphrase is passed escaped and quoted, and envrun must hand it to the batch's
            // probe byte for byte as PGPPASS.
            EXPECT_EQ(5u, RunEnvrun("\"" + batch + "\" \"" + EscapePassphrase(pass) + "\"", env, work.Path())) << dir;
            EXPECT_EQ("PGPPASS=" + pass + "\narg1=zone\n", Record()) << dir;
            EXPECT_FALSE(driver::FileExists(work.File("pwned")));
        }
    }
}

// Ends (bounded) every MAVEQW.exe this test process started and the engine each
// one started, so that none outlives the test holding its output pipe and keeping
// ctest waiting.
void EndWindowedPrograms()
{
    // A snapshot of all processes is taken once. Windowed programs whose parent is this process
    // are picked out, then their own children.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    std::vector<PROCESSENTRY32> all;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        all.push_back(entry);
    CloseHandle(snapshot);

    std::vector<DWORD> windowed, ending;
    for (const PROCESSENTRY32 &e : all) {
        std::string name = e.szExeFile;
        // The name after the last separator is kept. With no separator, find_last_of gives npos,
        // and npos + 1 is 0, so the whole name is used.
        name = name.substr(name.find_last_of("\\/") + 1);
        if (e.th32ParentProcessID == GetCurrentProcessId() && _stricmp(name.c_str(), "MAVEQW.exe") == 0)
            windowed.push_back(e.th32ProcessID);
    }
    for (const PROCESSENTRY32 &e : all)
        for (DWORD parent : windowed)
            if (e.th32ParentProcessID == parent)
                ending.push_back(e.th32ProcessID);
    // The children are listed before the windowed programs that started them, so they are ended
    // first. Each wait is bounded by kBoundMs.
    ending.insert(ending.end(), windowed.begin(), windowed.end());
    for (DWORD pid : ending) {
        if (HANDLE program = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
            TerminateProcess(program, 1);
            WaitForSingleObject(program, kBoundMs);
            CloseHandle(program);
        }
    }
}

// The runner waits for the windowed program as long as it lives. Should a run get
// stuck, this cancels the wait the way a right-click does, after the bound and
// again every so often until the run has returned, so the test fails instead of
// hanging.
class StuckRunCanceller {
public:
    // thread_ is the test thread that builds the canceller, whose queue RunPgp's wait reads.
    // worker_ is declared last, so the mutex, condition and flags exist before the thread starts.
    StuckRunCanceller() : thread_(GetCurrentThreadId()), worker_([this] { Watch(); }) {}
    ~StuckRunCanceller() { Stop(); }
    // done_ is set under the lock before waking the worker. A second call, as from the destructor,
    // finds the thread no longer joinable.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        if (worker_.joinable())
            worker_.join();
    }
    bool Fired() const { return fired_; }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // If Stop comes within the bound, nothing is posted and fired_ stays false.
        if (changed_.wait_for(lock, std::chrono::milliseconds(kBoundMs), [this] { return done_; }))
            return;
        fired_ = true;
        // Cancels are repeated every 200 ms until Stop. The lock is released during each wait, so
        // Stop can set done_.
        do
            PostThreadMessageA(thread_, WM_CANCELWAIT, 0, 0);
        while (!changed_.wait_for(lock, std::chrono::milliseconds(200), [this] { return done_; }));
    }

    DWORD thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    // fired_ is atomic because the test thread reads it while the worker may write it.
    std::atomic<bool> fired_{false};
    std::thread worker_;
};

// The stand-in in PGP's place with probe.exe as its engine, the keystroke sender
// bound; afterwards no stand-in is left running.
struct WindowedPgp {
    // This member is initialised before the constructor body, so the DLL is loaded before
    // BindKeySender gets it.
    HMODULE sendkeys = LoadLibraryA((driver::ProgramFolder() + "\\sendkeys.dll").c_str());
    WindowedPgp()
    {
        BindKeySender(sendkeys);
        g_pgpSettings.ExecPath = driver::ProgramFolder() + "\\MAVEQW.exe";
        SetVariable("ZOLT_MAVE_ENGINE", driver::ProgramFolder() + "\\probe.exe");
    }
    ~WindowedPgp()
    {
        // Leftover windowed programs are ended before the key sender is unbound and its DLL freed.
        EndWindowedPrograms();
        BindKeySender(nullptr);
        if (sendkeys)
            FreeLibrary(sendkeys);
    }
};

// The windowed build: no batch, flag or argument file; the passphrase after -z;
// the output collected from the program's window through the clipboard.
TEST_F(Runner, OddTempFoldersNeitherBreakTheRunNorStartAnything)
{
    // "%NAME%" is a legal folder name, and the interpreter expands it on its own
    // command line.
    SetVariable("ZOLT_ODD", "expanded");
    // With a trailing backslash, TEMP's last component is empty, so pgpout and flagfile are looked
    // for inside the odd folder itself.
    for (const char *name : {"Tom & Jerry", "a%ZOLT_ODD%b"}) {
        std::string odd = work.File(name);
        CreateDirectoryA(odd.c_str(), nullptr);
        SetVariable("TEMP", odd + "\\");
        remove(work.File("record.txt").c_str());
        // A run that gets stuck is cancelled after the bound, so the test fails instead of
        // hanging.
        StuckRunCanceller canceller;
        EXPECT_EQ(1, RunPgp(" -kv", "p w", nullptr, RunType::OutputChecked)) << name;
        canceller.Stop();
        EXPECT_EQ("PGPPASS=p w\narg1=+bat\narg2=+for\narg3=-kv\n", Record()) << name;
        EXPECT_FALSE(driver::FileExists(odd + "\\flagfile")) << name;
        EXPECT_TRUE(driver::FileExists(odd + "\\pgpout")) << name;
    }
}

TEST_F(Runner, AnInterpreterThatEndsWithoutRunningTheBatchIsAFailedRun)
{
    // probe.exe as the interpreter ends at once and runs nothing.
    SetVariable("COMSPEC", driver::ProgramFolder() + "\\probe.exe");
    StuckRunCanceller canceller;
    DialogCloser closer;
    // The failure must be found without waiting: the canceller must not fire, and the single
    // message must mention "batch file".
    EXPECT_EQ(0, RunPgp(" -kv", "-", nullptr, RunType::OutputChecked));
    canceller.Stop();
    EXPECT_FALSE(canceller.Fired());
    ASSERT_EQ(1u, closer.Count());
    EXPECT_NE(std::string::npos, closer.Seen()[0].field.find("batch file")) << closer.Seen()[0].field;
    EXPECT_FALSE(driver::FileExists(work.File("flagfile")));
    EXPECT_FALSE(LeftInTemp("scr*"));
}

// In the first case, bridge points at a missing file and the message names bridge.exe. In the
// second, bridge is left empty and PGP's path is missing, so the message says "cannot start".
TEST_F(Runner, ABridgeOrPgpThatCannotStartIsAFailureTheUserIsToldAbout)
{
    const struct {
        bool bridgeMissing;
        const char *told;
    } cases[] = {{true, "bridge.exe"}, {false, "cannot start"}};
    for (const auto &c : cases) {
        g_bridgeProgram = c.bridgeMissing ? work.File("no-bridge.exe") : "";
        if (!c.bridgeMissing)
            g_pgpSettings.ExecPath = work.File("no-pgp.exe");
        DialogCloser closer;
        EXPECT_EQ(0, RunPgp(" -kv", "-", nullptr, RunType::OutputChecked)) << c.told;
        ASSERT_EQ(1u, closer.Count()) << c.told;
        EXPECT_NE(std::string::npos, closer.Seen()[0].field.find(c.told)) << closer.Seen()[0].field;
        EXPECT_FALSE(driver::FileExists(work.File("flagfile")));
    }
    // The bridge setting is left empty for the tests that follow.
    g_bridgeProgram.clear();
}

// In the first case, TEMP sits in a missing folder, so p.bat cannot be written and the caption
// starts with its path. In the second, TEMP is "gone", so p.bat lands in the work folder but the
// argument file's folder does not exist. In the third, the interpreter itself is missing.
TEST_F(Runner, WorkFilesThatCannotBeMadeOrAnInterpreterThatCannotStartEndTheRun)
{
    const struct {
        const char *what;
        std::string temp, comspec, caption, text;
    } cases[] = {
        {"no folder for the batch", work.File("missing\\temp"), "", work.File("missing\\p.bat"), ""},
        {"no folder for the argument file", work.File("gone"), "", "", "Couldn't open bridge control file"},
        {"no interpreter", work.TempDir(), work.File("nosuch.exe"), "WinExec failed rc:", "nosuch.exe"},
    };
    for (const auto &c : cases) {
        SetVariable("TEMP", c.temp);
        if (!c.comspec.empty())
            SetVariable("COMSPEC", c.comspec);
        StuckRunCanceller canceller;
        DialogCloser closer;
        EXPECT_EQ(0, RunPgp(" -kv", "-", nullptr, RunType::OutputChecked)) << c.what;
        canceller.Stop();
        EXPECT_FALSE(canceller.Fired()) << c.what;
        ASSERT_EQ(1u, closer.Count()) << c.what;
        SeenDialog box = closer.Seen()[0];
        // find returning 0 checks that the caption starts with the given text. An empty expected
        // caption or text always passes, because find("") is 0.
        EXPECT_EQ(0u, box.caption.find(c.caption)) << c.what << ": " << box.caption;
        EXPECT_NE(std::string::npos, box.field.find(c.text)) << c.what << ": " << box.field;
        EXPECT_FALSE(driver::FileExists(work.File("record.txt"))) << c.what << ": nothing ran";
        // Only the interpreter case is expected to have removed flagfile and the argument file.
        if (!c.comspec.empty()) {
            EXPECT_FALSE(driver::FileExists(work.File("flagfile")));
            EXPECT_FALSE(LeftInTemp("scr*"));
        }
    }
}

// A start that fails shows its command line; the passphrases in it stay masked,
// through the interpreter and when the windowed build is started directly.
TEST_F(Runner, AFailedStartShowsNoPassphrase)
{
    const struct {
        const char *what;
        bool windowed;
    } cases[] = {{"through the interpreter", false}, {"windowed", true}};
    for (const auto &c : cases) {
        if (c.windowed)
            g_pgpSettings.ExecPath = work.File("MAVEQW-missing.exe");
        else
            SetVariable("COMSPEC", work.File("nosuch.exe"));
        StuckRunCanceller canceller;
        DialogCloser closer;
        // Both passphrases contain "secret", so one search covers them in every box, caption and
        // text.
        EXPECT_EQ(0, RunPgp(" -c note.txt", "keysecret", nullptr, RunType::OutputChecked, "convsecret")) << c.what;
        canceller.Stop();
        ASSERT_LE(1u, closer.Count()) << c.what;
        for (const SeenDialog &box : closer.Seen()) {
            EXPECT_EQ(std::string::npos, box.field.find("secret")) << c.what << ": " << box.field;
            EXPECT_EQ(std::string::npos, box.caption.find("secret")) << c.what << ": " << box.caption;
        }
    }
}

// Debug mode shows the command line first, with the passphrase masked.
TEST_F(Runner, DebugModeShowsTheCommandLineWithoutThePassphrase)
{
    g_app.DebugMode = true;
    StuckRunCanceller canceller;
    DialogCloser closer;
    RunPgp(" -kv", "secret words", nullptr, RunType::OutputChecked);
    canceller.Stop();
    g_app.DebugMode = false;
    ASSERT_GE(closer.Count(), 1u);
    SeenDialog box = closer.Seen()[0];
    // The command line is shown first, in a box whose caption starts "DEBUG MODE - Length ". The
    // escaped passphrase appears as that many asterisks between quotes.
    EXPECT_EQ(0u, box.caption.find("DEBUG MODE - Length ")) << box.caption;
    EXPECT_EQ(std::string::npos, box.field.find("secret")) << box.field;
    EXPECT_EQ(std::string::npos, box.field.find(EscapePassphrase("secret words"))) << box.field;
    EXPECT_NE(std::string::npos, box.field.find("\"" + std::string(EscapePassphrase("secret words").size(), '*') + "\""))
        << box.field;
    // This waits for the batch to finish before the work folder goes away.
    driver::WaitUntil([&] { return !driver::FileExists(work.File("flagfile")); }, kBoundMs);
}

TEST_F(Runner, WindowedPgpIsDrivenThroughItsWindow)
{
    WindowedPgp windowed;
    ASSERT_TRUE(windowed.sendkeys != nullptr);
    driver::WriteFileBytes(work.File("stdout.txt"), "Key ring listing\n");

    DialogCloser closer;
    StuckRunCanceller canceller;
    // In the windowed build, PGPPASS is unset and the passphrase goes unescaped after -z, as arg4
    // '-zp w,"x'. No p.bat, flagfile or argument file is made. pgpout holds the listing and an
    // "ENTER" prompt, and a report is shown.
    EXPECT_EQ(1, RunPgp("-kv", "p w,\"x", nullptr, RunType::OutputReported));
    canceller.Stop();
    EXPECT_FALSE(canceller.Fired()) << "the run got stuck and was cancelled";
    EXPECT_EQ(1u, closer.Count()) << "run type 2 with output shows the report";
    std::string output = driver::ReadFileBytes(work.File("pgpout"));
    EXPECT_NE(std::string::npos, output.find("Key ring listing")) << output;
    EXPECT_NE(std::string::npos, output.find("ENTER")) << output;
    EXPECT_EQ("PGPPASS unset\narg1=+bat\narg2=+for\narg3=-kv\narg4=-zp w,\"x\n", Record());
    EXPECT_FALSE(driver::FileExists(work.File("p.bat")));
    EXPECT_FALSE(driver::FileExists(work.File("flagfile")));
    EXPECT_FALSE(LeftInTemp("scr*"));
    EXPECT_TRUE(driver::WaitUntil([] { return FindWindowA("MAVEQWFrame", nullptr) == nullptr; }, kBoundMs));
}

// A windowed program that never prints its closing prompt: a right-click cancel
// ends the wait with 0, takes the popup away and leaves the program to itself.
TEST_F(Runner, CancelEndsTheWaitForAWindowedPgpThatNeverFinishes)
{
    WindowedPgp windowed;
    ASSERT_TRUE(windowed.sendkeys != nullptr);
    SetVariable("ZOLT_PROBE_WAITFOR", work.File("release"));
    DialogCloser closer;
    // With the cancel queued first, RunPgp returns 0 with no report, no pgpout and no popup, and
    // windowedProcess is cleared. The program's window still appears later by itself.
    PostThreadMessageA(GetCurrentThreadId(), WM_CANCELWAIT, 0, 0);
    EXPECT_EQ(0, RunPgp("-kv", "-", nullptr, RunType::OutputReported));
    EXPECT_EQ(0u, closer.Count());
    EXPECT_FALSE(driver::FileExists(work.File("pgpout")));
    EXPECT_EQ(nullptr, FindWindowA("ZoltPopup", nullptr));
    EXPECT_EQ(nullptr, g_runner.windowedProcess);
    EXPECT_TRUE(driver::WaitUntil([] { return FindWindowA("MAVEQWFrame", nullptr) != nullptr; }, kBoundMs))
        << "the program goes on by itself";
}

// A windowed program slow to start: the cancel is heard at once, not only once the
// program is ready for input.
TEST_F(Runner, CancelEndsTheWaitForAWindowedPgpThatIsSlowToStart)
{
    WindowedPgp windowed;
    // ZOLT_MAVE_HOLD names a file the program waits for before it is ready, and "go.ready" must
    // not exist when RunPgp returns.
    SetVariable("ZOLT_MAVE_HOLD", work.File("go"));
    PostThreadMessageA(GetCurrentThreadId(), WM_CANCELWAIT, 0, 0);
    EXPECT_EQ(0, RunPgp("-kv", "-", nullptr, RunType::OutputReported));
    EXPECT_FALSE(driver::FileExists(work.File("go.ready"))) << "the wait ignored the cancel until the program started";
    EXPECT_EQ(nullptr, g_runner.windowedProcess);
    // The program is released, and the hold is cleared for later tests.
    driver::WriteFileBytes(work.File("go"), "");
    SetVariable("ZOLT_MAVE_HOLD", "");
}

// The real chain: cmd.exe, bridge.exe and the pgp companion with a test ring.
class RunnerWithPgp : public Runner {
protected:
    // A passphrase that would break or hijack a command line if it reached one.
    const std::string pass = "a b,c;d\"e%PATH%&^!<>|~}{x\x7f";
    std::string ring;

    // Each test starts with a new ring in "keys", holding an empty config.txt. pgp.exe makes a
    // 1024-bit key for Alice under the test's passphrase in batch mode, with up to 120 seconds
    // allowed.
    void SetUp() override
    {
        Runner::SetUp();
        ring = work.File("keys");
        CreateDirectoryA(ring.c_str(), nullptr);
        driver::WriteFileBytes(ring + "\\config.txt", "");
        SetVariable("PGPPATH", ring);
        g_pgpSettings.ExecPath = driver::ProgramFolder() + "\\pgp.exe";

        driver::Environment env = work.Env();
        env.Set("PGPPATH", ring);
        env.Set("PGPPASS", pass);
        driver::Process pgp;
        driver::StartOptions options;
        options.program = g_pgpSettings.ExecPath;
        options.arguments = "+batchmode -kg 1024 -u \"Alice <alice@example.org>\"";
        options.environment = env;
        options.workDir = work.Path();
        ASSERT_TRUE(pgp.Start(options)) << pgp.Error();
        DWORD code = 99;
        ASSERT_TRUE(pgp.WaitForExit(120000, &code));
        ASSERT_EQ(0u, code);
    }
};

TEST_F(RunnerWithPgp, ListingGoesIntoTheCallersFile)
{
    std::string keylist = work.TempDir() + "\\keylist";
    // The real listing must land in the caller's file, with Alice's user ID and "1 matching key
    // found.".
    ASSERT_EQ(1, RunPgp((" -kv > " + keylist).c_str(), "-", nullptr, RunType::CallerRedirects));
    std::string listing = driver::ReadFileBytes(keylist);
    EXPECT_NE(std::string::npos, listing.find(" Alice <alice@example.org>\r\n")) << listing;
    EXPECT_NE(std::string::npos, listing.find("1 matching key found.")) << listing;
}

TEST_F(RunnerWithPgp, SpecialPassphraseUnlocksTheKeyAndRunsNothingElse)
{
    // pgp runs in the TEMP folder, so note.txt is written there, and the signed note.asc is found
    // there afterwards.
    driver::WriteFileBytes(work.TempDir() + "\\note.txt", "A note to sign.\r\n");
    EXPECT_EQ(1, RunPgp(" -sta note.txt -u alice", pass.c_str(), nullptr, RunType::OutputChecked))
        << driver::ReadFileBytes(g_runner.outputFilePath);
    std::string signed_ = driver::ReadFileBytes(work.TempDir() + "\\note.asc");
    EXPECT_NE(std::string::npos, signed_.find("-----BEGIN PGP SIGNED MESSAGE-----")) << signed_;
    EXPECT_FALSE(driver::FileExists(work.File("flagfile")));
}

TEST_F(RunnerWithPgp, PgpErrorShowsTheReportWindow)
{
    driver::WriteFileBytes(work.TempDir() + "\\note.txt", "A note to sign.\r\n");
    DialogCloser closer;
    // A wrong passphrase returns 0 and shows a report with no Scan or Request. The field has a
    // space at the same offset where the output has its bell.
    EXPECT_EQ(0, RunPgp(" -sta note.txt -u alice", "not the passphrase", nullptr, RunType::OutputChecked));
    std::vector<SeenDialog> seen = closer.Seen();
    ASSERT_EQ(1u, seen.size());
    EXPECT_TRUE(seen[0].isReport);
    EXPECT_EQ("Something unusual happened", seen[0].caption);
    EXPECT_NE(std::string::npos, seen[0].field.find("Error")) << seen[0].field;
    EXPECT_EQ(std::string::npos, seen[0].field.find('\a'));
    std::string output = driver::ReadFileBytes(g_runner.outputFilePath);
    size_t bell = output.find('\a');
    ASSERT_NE(std::string::npos, bell);
    EXPECT_EQ(' ', seen[0].field[bell]);
    EXPECT_FALSE(seen[0].scanShown);
    EXPECT_FALSE(seen[0].requestShown);
}

// pgp.exe run directly in the TEMP folder with the test ring and passphrase.
DWORD RunPgpDirectly(const driver::WorkFolder &work, const std::string &ring, const std::string &pass,
                     const std::string &arguments)
{
    // This runs pgp.exe in the TEMP folder with the given ring and passphrase, and returns 1000 if
    // it cannot be started.
    driver::Environment env = work.Env();
    env.Set("PGPPATH", ring);
    env.Set("PGPPASS", pass);
    driver::Process pgp;
    driver::StartOptions options;
    options.program = driver::ProgramFolder() + "\\pgp.exe";
    options.arguments = arguments;
    options.environment = env;
    options.workDir = work.TempDir();
    DWORD code = 1000;
    if (pgp.Start(options))
        pgp.WaitForExit(120000, &code);
    return code;
}

// Lines are split on "\n" and every "\r" is dropped. Empty lines are kept, and the final piece
// only when non-empty, so "a\r\n\r\nb" gives "a", "", "b", and "a\n" gives just "a".
std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r')
            line += c;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// A mailer wrapped every armor line at 60 columns, added a Comment line and joined
// the checksum to the (full) last armor line.
TEST_F(RunnerWithPgp, RepairedArmorDecryptsAndTheDamagedOneDoesNot)
{
    std::string message, armored;
    std::vector<std::string> lines;
    size_t checksum = 0;
    // The last armor line must be long enough for a joined checksum to pass 64.
    for (int n = 300; n < 300 + 3 * 20; n += 3) {
        // Sizes 300, 303 and so on up to 357 are tried until the last armor line before the
        // checksum has at least 60 characters.
        message.clear();
        // The letters are cycled through (i * 7919) % 26 so the text varies. Compression is off,
        // so the armor's length follows the message's.
        for (int i = 0; (int)message.size() < n; ++i)
            message += (char)('A' + (i * 7919) % 26);
        driver::WriteFileBytes(work.TempDir() + "\\msg.txt", message);
        ASSERT_EQ(0u, RunPgpDirectly(work, ring, pass, "+bat +force +compress=off -ea msg.txt alice"));
        armored = driver::ReadFileBytes(work.TempDir() + "\\msg.asc");
        lines = SplitLines(armored);
        // The checksum line is the first line of five characters that starts with "=".
        for (checksum = 0; checksum < lines.size() && !(lines[checksum].size() == 5 && lines[checksum][0] == '=');)
            ++checksum;
        ASSERT_LT(checksum, lines.size()) << armored;
        if (lines[checksum - 1].size() >= 60)
            break;
    }
    ASSERT_GE(lines[checksum - 1].size(), 60u) << armored;

    // The damaged copy has a greeting, the BEGIN line and the line after it, then an added Comment
    // line. Body lines over 60 columns are split at 60, the checksum is glued to the last data
    // line, then the rest of the armor and a signature follow.
    std::string damaged = "Hello Bob,\r\n\r\n";
    size_t i = 0;
    for (; i < lines.size() && lines[i].find("-----BEGIN") == std::string::npos; ++i) {
    }
    damaged += lines[i] + "\r\n" + lines[i + 1] + "\r\nComment: passed through a mailer\r\n";
    for (i += 2; i + 1 < checksum; ++i) {
        if (lines[i].size() > 60)
            damaged += lines[i].substr(0, 60) + "\r\n" + lines[i].substr(60) + "\r\n";
        else
            damaged += lines[i] + "\r\n";
    }
    // The last data line is at least 60 characters, so with the five-character checksum glued on
    // it passes 64.
    damaged += lines[checksum - 1] + lines[checksum] + "\r\n";
    for (i = checksum + 1; i < lines.size(); ++i)
        damaged += lines[i] + "\r\n";
    damaged += "\r\n-- \r\nAlice\r\n";

    std::string block = work.TempDir() + "\\block.asc";
    driver::WriteFileBytes(block, damaged);
    // Batch mode exits 1 after a decryption without a signature too: the file tells.
    RunPgpDirectly(work, ring, pass, "+bat +force block.asc -o out.txt");
    EXPECT_FALSE(driver::FileExists(work.TempDir() + "\\out.txt"));

    // The repair must succeed, remove its work file and drop the Comment line. After that, pgp
    // decrypts the block back to the exact message.
    ASSERT_EQ(1, RepairArmor(nullptr, block.c_str()));
    EXPECT_FALSE(driver::FileExists(WorkFilePath("temp", ".tmp")));
    std::string repaired = driver::ReadFileBytes(block);
    EXPECT_EQ(std::string::npos, repaired.find("Comment")) << repaired;
    RunPgpDirectly(work, ring, pass, "+bat +force block.asc -o out.txt");
    EXPECT_EQ(message, driver::ReadFileBytes(work.TempDir() + "\\out.txt"));
}

TEST_F(Runner, ArmorRepairFailuresLeaveTheBlockFileAlone)
{
    std::string block = work.TempDir() + "\\block.asc";
    {
        DialogCloser closer;
        // The block file does not exist yet, so the repair returns 0 with a box captioned with the
        // block's path. A file with no armor is left byte for byte.
        EXPECT_EQ(0, RepairArmor(nullptr, block.c_str()));
        ASSERT_EQ(1u, closer.Count());
        EXPECT_EQ(block, closer.Seen()[0].caption);
    }

    const std::string letter = "Dear Bob,\r\nno armor here.\r\n";
    driver::WriteFileBytes(block, letter);
    EXPECT_EQ(0, RepairArmor(nullptr, block.c_str()));
    EXPECT_EQ(letter, driver::ReadFileBytes(block));

    // No folder for the work file: the block file stays as it was.
    const std::string armor = "-----BEGIN PGP MESSAGE-----\r\nVersion: 2.6.3i\r\nComment: x\r\n\r\n"
                              "abcd\r\n=AbCd\r\n-----END PGP MESSAGE-----\r\n";
    driver::WriteFileBytes(block, armor);
    // With TEMP at gone\temp, the work file would be gone\temp.tmp, TEMP plus ".tmp". It cannot be
    // made, so the block stays as written.
    SetVariable("TEMP", work.File("gone\\temp"));
    DialogCloser closer;
    EXPECT_EQ(0, RepairArmor(nullptr, block.c_str()));
    ASSERT_EQ(1u, closer.Count());
    EXPECT_EQ(work.File("gone\\temp.tmp"), closer.Seen()[0].caption);
    EXPECT_EQ(armor, driver::ReadFileBytes(block));
}

// A note signed by a key that is not on the ring: the report offers to fetch it.
TEST_F(RunnerWithPgp, MissingSignatureKeyOffersScanAndRequest)
{
    std::string otherRing = work.File("other");
    CreateDirectoryA(otherRing.c_str(), nullptr);
    driver::WriteFileBytes(otherRing + "\\config.txt", "");
    // Bob's key lives in a second ring, and his signed note is made there, so Alice's ring lacks
    // his key.
    ASSERT_EQ(0u, RunPgpDirectly(work, otherRing, "bob pass", "+batchmode -kg 1024 -u \"Bob <bob@example.org>\""));
    driver::WriteFileBytes(work.TempDir() + "\\note.txt", "Signed by Bob.\r\n");
    ASSERT_EQ(0u, RunPgpDirectly(work, otherRing, "bob pass", "+bat +force -sta note.txt -u bob"));

    DialogCloser closer;
    EXPECT_EQ(1, RunPgp(" note.asc", "-", nullptr, RunType::OutputReported)) << driver::ReadFileBytes(g_runner.outputFilePath);
    std::vector<SeenDialog> seen = closer.Seen();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("Something unusual happened", seen[0].caption);
    EXPECT_TRUE(seen[0].scanShown);
    EXPECT_TRUE(seen[0].requestShown);
    ASSERT_EQ(8u, g_report.ExpectedKeyId.size());
    // The leading space is the bell of the output, turned into a blank before the key phrase. The
    // ID found is the eight characters shown there.
    EXPECT_NE(std::string::npos, seen[0].field.find(" Key matching expected Key ID " + g_report.ExpectedKeyId))
        << seen[0].field;
}

}  // namespace
