// envrun's logic, reachable by the native tests (built with ENVRUN_NO_MAIN).
#pragma once
#include <string>

// The passphrase as ZOLT escaped it, restored (the runner's own decoder).
std::string EnvrunPassphrase(const char *escaped);
// "%s /c %s" from COMSPEC and the command; a path that needs quotes gets them
// and the outer pair that /c strips.
std::string EnvrunCommand(const char *comspec, const char *command);
// The whole program; `run` starts the interpreter with the command line in the
// folder (null: the current one) and gives its exit status, or -1 when it could
// not be started.
int EnvrunMain(int argc, char **argv,
               int (*run)(const char *comspec, const char *commandLine, const char *folder));
