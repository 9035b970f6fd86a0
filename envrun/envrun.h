// envrun's logic, reachable by the native tests (built with ENVRUN_NO_MAIN).
#pragma once
#include <string>

// The three reverse passes (0x7F to blank, "~" to ",", "}" to ";") and the
// "{XX" escapes, undone in one left-to-right scan.
std::string EnvrunPassphrase(const char *escaped);
// "%s /c %s" from COMSPEC and the command.
std::string EnvrunCommand(const char *comspec, const char *command);
// The whole program; `run` stands for the C library's system call.
int EnvrunMain(int argc, char **argv, int (*run)(const char *commandLine));
