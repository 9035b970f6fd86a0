// envrun: puts the passphrase into PGPPASS and runs one command through the
// command interpreter, so that PGP started by that command finds it there.
//     envrun <command> "<escaped passphrase>"
// ZOLT escapes the passphrase for the command line: blank as 0x7F, "," as "~",
// ";" as "}", and any other byte an interpreter might act on (the escape bytes
// "~", "}", "{" and 0x7F themselves included) as "{" and two hex digits.
#include "envrun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string EnvrunPassphrase(const char *escaped)
{
    std::string out;
    size_t n = strlen(escaped);
    for (size_t i = 0; i < n; ++i) {
        char c = escaped[i];
        if (c == '\x7f')
            out += ' ';
        else if (c == '~')
            out += ',';
        else if (c == '}')
            out += ';';
        else if (c == '{' && i + 2 < n && HexValue(escaped[i + 1]) >= 0 && HexValue(escaped[i + 2]) >= 0) {
            out += (char)(HexValue(escaped[i + 1]) * 16 + HexValue(escaped[i + 2]));
            i += 2;
        } else
            out += c;
    }
    return out;
}

std::string EnvrunCommand(const char *comspec, const char *command)
{
    // A blank or an operator in the batch path must neither split the command
    // nor start anything; the interpreter keeps a lone quoted name as it is.
    std::string target = command;
    if (target.find_first_of(" \t&|<>^(),;=%!") != std::string::npos)
        target = "\"" + target + "\"";
    return std::string(comspec ? comspec : "") + " /c " + target;
}

int EnvrunMain(int argc, char **argv, int (*run)(const char *commandLine))
{
    if (argc < 2)
        return 8;
    std::string passphrase = EnvrunPassphrase(argc > 2 ? argv[2] : "");
    // putenv keeps the text itself, so it must outlive this function.
    static std::string entry;
    entry = "PGPPASS=" + passphrase;
    if (putenv(&entry[0]) != 0)
        perror("envrun: cannot set PGPPASS");
    int status = run(EnvrunCommand(getenv("COMSPEC"), argv[1]).c_str());
    return status == -1 ? 255 : status;
}

#ifndef ENVRUN_NO_MAIN
static int RunWithSystem(const char *commandLine)
{
    fflush(nullptr);
    return system(commandLine);
}

int main(int argc, char **argv)
{
    return EnvrunMain(argc, argv, RunWithSystem);
}
#endif
