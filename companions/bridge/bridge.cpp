// bridge.exe: started by ZOLT's batch file as
//     bridge.exe <PGP program> <argument file> [D]
// with PGPPASS holding the batch's first parameter (the escaped passphrase in its
// quotes) and, for a conventional run, ZOLTCONVPASS holding the conventional one,
// which PGP gets as -z in its own argument vector. Runs PGP with the argument file's lines joined into one command tail and
// the passphrase restored in PGPPASS; PGP's output goes to our own (redirected)
// standard output, and PGP's exit code becomes ours.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pgp/runner_rules.h"

static bool ReadArgumentFile(const char *path, std::vector<std::string> &lines)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return false;
    std::string line;
    long length = 0;
    for (int c; (c = fgetc(file)) != EOF; ++length) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r')
            line += (char)c;
    }
    if (!line.empty())
        lines.push_back(line);
    fclose(file);

    // A conventional passphrase may be among the lines: overwrite them now rather
    // than leave them on disk until the batch deletes the file.
    if (FILE *wipe = fopen(path, "r+b")) {
        std::string zeros((size_t)length, '\0');
        fwrite(zeros.data(), 1, zeros.size(), wipe);
        fclose(wipe);
    }
    return true;
}

static void MakeInheritable(DWORD which)
{
    HANDLE h = GetStdHandle(which);
    if (h && h != INVALID_HANDLE_VALUE)
        SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: bridge <PGP program> <argument file> [D]\n");
        return 2;
    }
    const char *pgpPath = argv[1];
    const char *argumentFile = argv[2];
    bool debug = argc > 3 && strcmp(argv[3], "D") == 0;

    if (const char *pass = getenv("PGPPASS"))
        SetEnvironmentVariableA("PGPPASS", PassphraseFromBatchParameter(pass).c_str());

    std::string conventional;
    if (const char *escaped = getenv(ConventionalVariable)) {
        conventional = PassphraseFromBatchParameter(escaped);
        SetEnvironmentVariableA(ConventionalVariable, nullptr);
    }

    std::vector<std::string> lines;
    if (!ReadArgumentFile(argumentFile, lines)) {
        printf("\a\nError: bridge cannot read its argument file %s\n", argumentFile);
        return 255;
    }
    // No interpreter between us and PGP: the tail reaches it as PGP's own command line.
    std::string commandLine = std::string("\"") + pgpPath + "\" ";
    if (!conventional.empty())
        commandLine += PassphraseOption(conventional) + " ";
    commandLine += JoinArgumentLines(lines);
    if (debug)
        fprintf(stderr, "bridge: %s\n", MaskPassphraseOptions(commandLine).c_str());
    fflush(stdout);

    MakeInheritable(STD_INPUT_HANDLE);
    MakeInheritable(STD_OUTPUT_HANDLE);
    MakeInheritable(STD_ERROR_HANDLE);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        printf("\a\nError: bridge cannot start %s (system error %lu)\n", pgpPath, GetLastError());
        return 255;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 255;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    return (int)exitCode;
}
