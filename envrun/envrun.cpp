// envrun: puts the passphrase into PGPPASS and runs one command through the
// command interpreter, so that PGP started by that command finds it there.
//     envrun <command> "<escaped passphrase>"
// ZOLT escapes the passphrase for the command line: blank as 0x7F, "," as "~",
// ";" as "}", and any other byte an interpreter might act on (the escape bytes
// "~", "}", "{" and 0x7F themselves included) as "{" and two hex digits.
#include "envrun.h"

#include "pgp/runner_rules.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

std::string EnvrunPassphrase(const char *escaped)
{
    return UnescapePassphrase(escaped);
}

std::string EnvrunCommand(const char *comspec, const char *command)
{
    // A blank or an operator in the batch path must neither split the command
    // nor start anything: quoted, plus the outer pair that /c strips.
    std::string target = command;
    if (target.find_first_of(" \t&|<>^(),;=%!") != std::string::npos)
        target = "\"\"" + target + "\"\"";
    return std::string(comspec ? comspec : "") + " /c " + target;
}

#ifdef _WIN32
// The C library's putenv drops a variable whose value is empty; an empty
// passphrase must still arrive as an empty PGPPASS.
static bool SetPassphraseVariable(const std::string &value)
{
    return SetEnvironmentVariableA("PGPPASS", value.c_str()) != 0;
}
#else
static bool SetPassphraseVariable(const std::string &value)
{
    // putenv keeps the text itself, so it must outlive this call.
    static std::string entry;
    entry = "PGPPASS=" + value;
    return putenv(&entry[0]) == 0;
}
#endif

int EnvrunMain(int argc, char **argv,
               int (*run)(const char *comspec, const char *commandLine, const char *folder))
{
    if (argc < 2)
        return 8;
    std::string passphrase = EnvrunPassphrase(argc > 2 ? argv[2] : "");
    if (!SetPassphraseVariable(passphrase))
        perror("envrun: cannot set PGPPASS");
    const char *comspec = getenv("COMSPEC");
    // The interpreter expands %NAME% on its own command line, and a folder may
    // legally be called so: such a batch is run by its bare name from its folder.
    std::string target = argv[1], folder;
    size_t slash = target.find_last_of("\\/");
    if (target.find('%') != std::string::npos && slash != std::string::npos && slash + 1 < target.size()) {
        folder = target.substr(0, slash + 1);
        target.erase(0, slash + 1);
    }
    int status = run(comspec ? comspec : "", EnvrunCommand(comspec, target.c_str()).c_str(),
                     folder.empty() ? nullptr : folder.c_str());
    return status == -1 ? 255 : status;
}

#ifndef ENVRUN_NO_MAIN

// The interpreter itself, started directly: the C library's system() would put a
// second interpreter in front, which strips the quotes that keep a batch path
// with "&" in it whole. The environment, PGPPASS included, is inherited all the same.
static int RunInterpreter(const char *comspec, const char *commandLine, const char *folder)
{
    fflush(nullptr);
    std::string line = commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(comspec, &line[0], nullptr, nullptr, TRUE, 0, nullptr, folder, &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 255;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return (int)code;
}

int main(int argc, char **argv)
{
    return EnvrunMain(argc, argv, RunInterpreter);
}
#endif
