// Encrypt and Decrypt of a 10 KB letter in the mail editor, as a user runs them
// with the real zolt.exe. The settings spare every dialog: no signing, Bob as the
// fixed recipient, the passphrase kept from the start; a first round is not counted.
//   landed - from the pointer's release on the editor until the editor holds the result
//   idle   - until ZOLT has let the pointer go again
// zolt.exe counts (ZOLTWAITSTATS) the time of PGP's chain in that very run, from
// the interpreter's start until the batch is done, and the waits that ran to
// their limit (a cut that finds nothing to cut, a paste into a window that tells
// nothing), which are fixed by design. ZOLT's share is the rest, round by round.
// The time PGP's report window is up (closed at once here) is the user's and is
// left out. For comparison the same PGP runs are also made alone, through RunPgp
// in this program.
// Goal: ZOLT's share, the fixed waits left out, under 100 ms.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "core/mainwnd_rules.h"
#include "driver.h"
#include "keys/keys.h"
#include "pgp/pgp.h"
#include "../timing.h"

using namespace driver;

namespace {

const char kPass[] = "bench pass";
const DWORD kLimit = 120000;
enum : UINT { kDecrypt = 1001, kEncrypt = 1002 };

std::string Letter()
{
    std::string text;
    for (int line = 0; text.size() < 10240 - 80; ++line) {
        char buffer[96];
        snprintf(buffer, sizeof buffer, "%04d The meeting moves to Thursday; bring the blue folder & 100%% of it.\r\n",
                 line);
        text += buffer;
    }
    text.append(10240 - text.size() - 2, 'x');
    return text + "\r\n";
}

// The editor is looked at every millisecond: only its length, and its first
// characters, so that the looking does not keep it from its work.
int EditLength(HWND edit) { return (int)SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0); }

std::string EditPrefix(HWND edit, int length)
{
    std::string text((size_t)length + 1, '\0');
    int got = (int)SendMessageA(edit, WM_GETTEXT, (WPARAM)length + 1, (LPARAM)&text[0]);
    text.resize((size_t)std::max(got, 0));
    return text;
}

std::string EditText(HWND edit)
{
    int length = (int)SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0);
    std::string text((size_t)length + 1, '\0');
    SendMessageA(edit, WM_GETTEXT, (WPARAM)length + 1, (LPARAM)&text[0]);
    text.resize((size_t)length);
    return text;
}

struct Timing {
    double landed = 0, idle = 0, fixed = 0, chain = 0, target = 0;
    bool ok = false;
};

// The mode command, the pointer on the editor, and ZOLT watched closely until it
// is done; a passphrase dialog is answered (the first Decrypt only).
bool TempEmpty(const std::string &temp)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((temp + "\\*.*").c_str(), &data);
    bool empty = true;
    if (find != INVALID_HANDLE_VALUE) {
        do
            empty = empty && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        while (FindNextFileA(find, &data));
        FindClose(find);
    }
    return empty;
}

// What zolt.exe has reported since the last look ("fixed" or "chain"). The same
// file is read for both, so the caller takes both before the next round.
double Reported(const std::string &lines, const char *what)
{
    std::string key = std::string("\n") + what + " ";
    std::string text = "\n" + lines;
    double total = 0;
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
        total += atof(text.c_str() + at + key.size());
    return total;
}

std::string TakeReports(const std::string &path)
{
    std::string lines = ReadFileBytes(path);
    DeleteFileA(path.c_str());
    return lines;
}

Timing Operate(const Process &zolt, HWND main, HWND edit, UINT command, const std::string &temp,
               const std::string &waits, const std::function<bool(HWND)> &done)
{
    Timing t;
    TakeReports(waits);
    FocusWindow(main, 3000);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(main, WM_COMMAND, command, 0, SMTO_NORMAL, kLimit, &ignored);
    RECT r = WindowRect(edit);
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    MouseMove(x, y);
    MouseDown();
    LONGLONG start = Now();
    MouseUp();
    LONGLONG landed = 0;
    bool answered = false;
    WaitUntil([&] {
        for (HWND w : TopLevelWindows(zolt.Id())) {
            if (w == main)
                continue;
            // The caption as the system keeps it: asking ZOLT's windows for their
            // text every millisecond would keep ZOLT busy answering.
            char caption[64] = "";
            GetWindowTextA(w, caption, sizeof caption);
            if (!IsMessageBox(w) && std::string(caption) != "PGP Passphrase") {
                // PGP's report, closed as soon as it is seen; zolt.exe counts the
                // time it was up as the reader's.
                PressButton(w, IDCANCEL) || PressButton(w, IDOK) || PostMessageA(w, WM_CLOSE, 0, 0);
            } else if (std::string(caption) == "PGP Passphrase" && !answered) {
                SetDlgItemTextA(w, 102, kPass);
                PressButton(w, IDOK);
                answered = true;
            } else if (IsMessageBox(w)) {
                fprintf(stderr, "box: %s\n", ReadMessageBox(w, 0).text.c_str());
                PressButton(w, std::string(caption) == "WARNING!" ? IDYES : IDOK) || PressButton(w, IDCANCEL);
            }
        }
        if (!landed && done(edit))
            landed = Now();
        return landed && CaptureOf(main) == nullptr && TempEmpty(temp);
    }, 30000, 1);
    LONGLONG idle = Now();
    // Settled: nothing of the operation left for a second (not counted).
    LONGLONG quietSince = 0;
    WaitUntil([&] {
        if (CaptureOf(main) || !TempEmpty(temp) || TopLevelWindows(zolt.Id()).size() > 1)
            quietSince = 0;
        else if (!quietSince)
            quietSince = Now();
        return quietSince && Ms(Now() - quietSince) > 1000;
    }, kLimit, 20);
    t.ok = landed != 0 && !answered;
    if (!t.ok)
        fprintf(stderr, "command %u: %s, passphrase %s\n", command, landed ? "landed" : "no result",
                answered ? "asked" : "not asked");
    std::string reports = TakeReports(waits);
    double reading = Reported(reports, "reading");
    t.landed = Ms(landed - start) - reading;
    t.idle = Ms(idle - start) - reading;
    t.fixed = Reported(reports, "fixed");
    t.chain = Reported(reports, "chain");
    t.target = Reported(reports, "target");
    return t;
}

DWORD RunCompanion(const std::string &program, const std::string &arguments, const WorkFolder &folder,
                   const std::string &ring)
{
    StartOptions options;
    options.program = program;
    options.arguments = arguments;
    options.workDir = folder.Path();
    options.environment = folder.Env();
    options.environment.Set("PGPPATH", ring);
    options.environment.Set("PGPPASS", kPass);
    Process pgp;
    if (!pgp.Start(options))
        return 999;
    DWORD code = 999;
    pgp.WaitForExit(kLimit, &code);
    return code;
}

}  // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 5;
    WorkFolder folder;
    std::string ring = folder.File("ring"), pgp = folder.File("pgp.exe");
    CreateDirectoryA(ring.c_str(), nullptr);
    CopyFileA((ProgramFolder() + "\\pgp.exe").c_str(), pgp.c_str(), FALSE);
    if (RunCompanion(pgp, "+batchmode -kg 1024 -u \"Bob <bob@example.org>\"", folder, ring) != 0) {
        fprintf(stderr, "no key was made\n");
        return 1;
    }
    folder.WriteIni("zolt", "ExecPath", pgp.c_str());
    folder.WriteIni("zolt", "AskPass", "TRUE");
    folder.WriteIni("zolt", "Sign", "FALSE");
    folder.WriteIni("zolt", "AskDist", "FALSE");
    folder.WriteIni("zolt", "DistList", "Bob");

    Process mailer, zolt;
    StartOptions mailerOptions;
    mailerOptions.program = ProgramFolder() + "\\mailer.exe";
    HWND frame = mailer.Start(mailerOptions) ? WaitForWindow(mailer, "ZoltMailer", kLimit) : nullptr;
    if (!frame) {
        fprintf(stderr, "the mail editor did not start\n");
        return 1;
    }
    SetWindowPos(frame, HWND_TOP, 300, 200, 500, 360, SWP_SHOWWINDOW);
    HWND edit = ChildWindows(frame).front();
    StartOptions zoltOptions;
    zoltOptions.environment = folder.Env();
    zoltOptions.environment.Set("PGPPATH", ring);
    const std::string waits = folder.File("waits.txt");
    zoltOptions.environment.Set("ZOLTWAITSTATS", waits);
    zoltOptions.workDir = folder.Path();
    // With the passphrase kept, ZOLT asks for it as it starts.
    HWND main = nullptr;
    if (zolt.Start(zoltOptions))
        WaitUntil([&] {
            for (HWND w : TopLevelWindows(zolt.Id()))
                if (WindowText(w) == "PGP Passphrase") {
                    SetDlgItemTextA(w, 102, kPass);
                    PressButton(w, IDOK);
                }
            main = FindWindowA("zolt", nullptr);
            return main && IsWindowVisible(main);
        }, kLimit);
    if (!main) {
        fprintf(stderr, "zolt.exe did not start: %s\n%s", zolt.Error().c_str(), DescribeWindows(zolt.Id()).c_str());
        return 1;
    }

    const std::string letter = Letter();
    const std::string begin = "-----BEGIN PGP MESSAGE-----";
    auto armored = [&begin](HWND e) { return EditLength(e) > 500 && EditPrefix(e, (int)begin.size()) == begin; };
    auto plain = [&letter](HWND e) { return EditLength(e) == (int)letter.size() && EditText(e) == letter; };
    // The first round warms up and is not counted.
    SetWindowTextA(edit, letter.c_str());
    if (!Operate(zolt, main, edit, kEncrypt, folder.TempDir(), waits, armored).ok ||
        !Operate(zolt, main, edit, kDecrypt, folder.TempDir(), waits, plain).ok) {
        std::string now = EditText(edit);
        size_t at = 0;
        while (at < now.size() && at < letter.size() && now[at] == letter[at])
            ++at;
        fprintf(stderr, "the first round failed; the editor holds %zu bytes, the same as the letter's %zu up to %zu:\n%.300s\n",
                now.size(), letter.size(), at, now.substr(at > 40 ? at - 40 : 0).c_str());
        return 1;
    }
    // Per operation: landed, idle, chain, editor, fixed, then ZOLT's share (landed,
    // idle) and its own part of it, the editor's time left out (landed, idle).
    std::vector<double> figures[2][9];
    auto keep = [&figures](int op, const Timing &t) {
        double share = t.landed - t.chain - t.fixed, shareIdle = t.idle - t.chain - t.fixed;
        const double row[9] = {t.landed, t.idle, t.chain, t.target, t.fixed, share, shareIdle, share - t.target,
                               shareIdle - t.target};
        for (int i = 0; i < 9; ++i)
            figures[op][i].push_back(row[i]);
    };
    std::string message;
    for (int i = 0; i < runs; ++i) {
        SetWindowTextA(edit, letter.c_str());
        Timing e = Operate(zolt, main, edit, kEncrypt, folder.TempDir(), waits, armored);
        message = EditText(edit);
        Timing d = Operate(zolt, main, edit, kDecrypt, folder.TempDir(), waits, plain);
        if (!e.ok || !d.ok) {
            fprintf(stderr, "round %d: encrypt %s, decrypt %s\n", i, e.ok ? "ok" : "failed", d.ok ? "ok" : "failed");
            continue;
        }
        keep(0, e);
        keep(1, d);
    }
    zolt.Close();

    // The same runs without ZOLT: RunPgp in this program, with ZOLT's environment.
    g_app.instance = GetModuleHandleA(nullptr);
    g_askLongCommandLine = [](HWND) { return IDYES; };
    g_pgpSettings.ExecPath = pgp;
    Environment env = folder.Env();
    for (const char *name : {"TEMP", "TMP", "COMSPEC"})
        _putenv_s(name, env.Get(name).c_str());
    _putenv_s("PGPPATH", ring.c_str());
    std::string plainPath = folder.TempDir() + "\\benchtxt.tmp", blockPath = folder.TempDir() + "\\benchblk.tmp";
    std::vector<double> encChain, decChain;
    for (int i = 0; i < runs; ++i) {
        WriteFileBytes(plainPath, letter);
        DeleteFileA((folder.TempDir() + "\\benchtxt.asc").c_str());
        LONGLONG start = Now();
        int encrypted = RunPgp("-weat benchtxt.tmp Bob", kPass, nullptr, RunType::OutputChecked);
        encChain.push_back(Ms(Now() - start));
        WriteFileBytes(blockPath, message);
        DeleteFileA((folder.TempDir() + "\\benchblk").c_str());
        start = Now();
        // Run type 0 makes the same batch as Decrypt's, without the report window after it.
        int decrypted = RunPgp(" benchblk.tmp", kPass, nullptr, RunType::OutputChecked);
        decChain.push_back(Ms(Now() - start));
        if (encrypted != 1 || decrypted != 1 || ReadFileBytes(folder.TempDir() + "\\benchblk") != letter)
            fprintf(stderr, "chain round %d: encrypt %d, decrypt %d\n", i, encrypted, decrypted);
    }
    for (const std::string &p : {plainPath, blockPath, folder.TempDir() + "\\benchtxt.asc", folder.TempDir() + "\\benchblk"})
        DeleteFileA(p.c_str());

    printf("operations benchmark, 10 KB letter in the mail editor, %zu of %d rounds (medians, ms)\n",
           figures[0][0].size(), runs);
    printf("             landed     idle  PGP chain   editor  fixed waits   ZOLT's share     ZOLT's own\n");
    printf("                                                                landed / idle   landed / idle\n");
    const char *names[2] = {"Encrypt", "Decrypt"};
    for (int op = 0; op < 2; ++op) {
        printf("  %s ", names[op]);
        for (int i = 0; i < 5; ++i)
            printf(" %8.1f", Median(figures[op][i]));
        printf("     %6.1f / %6.1f %6.1f / %6.1f\n", Median(figures[op][5]), Median(figures[op][6]),
               Median(figures[op][7]), Median(figures[op][8]));
    }
    printf("  ZOLT's share: landed or idle, less PGP's chain and the fixed waits (goal: under 100 ms)\n");
    printf("  ZOLT's own: the same, less the time the editor spent on ZOLT's requests (cut, copy, paste)\n");
    printf("\n  the same PGP runs made alone by this program: Encrypt %.1f, Decrypt %.1f\n", Median(encChain),
           Median(decChain));
    return 0;
}
