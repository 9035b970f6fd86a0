/*
 * Runs EnvrunMain with a fake system call that records the command line, the working folder and
 * PGPPASS as the started interpreter would see them. The tests then check the exit codes, the
 * passphrase's round trip through EscapePassphrase, and how batch paths are quoted or turned into
 * a working folder. SetVariable writes into the process environment that EnvrunMain reads. Each
 * RunEnvrun call resets g_seen, which is read after it returns.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <string>
#include <vector>

#include "envrun.h"
#include "pgp/runner_rules.h"

namespace {

void SetVariable(const char *name, const char *value)
{
    // The strings handed to putenv are static so that they outlive this call, and the index wraps
    // around after eight slots.
    static std::string entries[8];
    static int next = 0;
    std::string &entry = entries[next++ % 8];
    entry = std::string(name) + "=" + value;
    putenv(&entry[0]);
}

struct Seen {
    int calls = 0;
    std::string commandLine;
    std::string folder;
    std::string pgppass;
    int status = 0;
} g_seen;

// PGPPASS is read during the call, at the moment a started interpreter would inherit it. The
// preset status is returned as the interpreter's exit code.
int FakeSystem(const char *, const char *commandLine, const char *folder)
{
    ++g_seen.calls;
    g_seen.commandLine = commandLine;
    g_seen.folder = folder ? folder : "<current>";
#ifdef _WIN32
    // envrun sets the system's environment, which the interpreter inherits.
    char pass[512];
    // GetEnvironmentVariableA returns 0 both for an empty variable and for a missing one; the last
    // error tells them apart, so "" and "<unset>" stay distinct.
    DWORD n = GetEnvironmentVariableA("PGPPASS", pass, sizeof pass);
    g_seen.pgppass = n || GetLastError() != ERROR_ENVVAR_NOT_FOUND ? std::string(pass, n) : "<unset>";
#else
    const char *pass = getenv("PGPPASS");
    g_seen.pgppass = pass ? pass : "<unset>";
#endif
    return g_seen.status;
}

// The args are taken by value so that the char pointers into them stay valid for the whole
// EnvrunMain call.
int RunEnvrun(std::vector<std::string> args, int status = 0)
{
    g_seen = Seen();
    g_seen.status = status;
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    return EnvrunMain((int)argv.size(), argv.data(), FakeSystem);
}

}  // namespace

TEST(Envrun, WithoutArgumentsNothingRunsAndTheCodeIs8)
{
    // Without a batch argument nothing is started and the code is 8.
    EXPECT_EQ(8, RunEnvrun({"envrun"}));
    EXPECT_EQ(0, g_seen.calls);
}

TEST(Envrun, PassphraseArrivesExactlyAsTyped)
{
    SetVariable("COMSPEC", "C:\\WINDOWS\\SYSTEM32\\CMD.EXE");
    // The typed passphrases include blanks, separators, a control character, quotes with shell
    // operators, % and ^ signs, a lone dash and empty text; each must arrive unchanged.
    for (std::string typed : {"a b,c;d", "tilde~brace}del\x7f", "\" & echo x> pwned & \"", "%PATH%^!", "-", ""}) {
        EXPECT_EQ(0, RunEnvrun({"envrun", "C:\\TEMP\\zone.bat", EscapePassphrase(typed)}));
        EXPECT_EQ(1, g_seen.calls);
        EXPECT_EQ(typed, g_seen.pgppass);
        // The command line is COMSPEC, then " /c ", then the batch path.
        EXPECT_EQ("C:\\WINDOWS\\SYSTEM32\\CMD.EXE /c C:\\TEMP\\zone.bat", g_seen.commandLine);
    }
}

TEST(Envrun, MissingPassphraseIsEmptyAndTheStatusComesBack)
{
    SetVariable("COMSPEC", "cmd.exe");
    EXPECT_EQ(3, RunEnvrun({"envrun", "z.bat"}, 3));
    EXPECT_EQ("", g_seen.pgppass);
    // A missing passphrase argument sets PGPPASS to empty text, and a status of -1 comes back as
    // 255.
    EXPECT_EQ(255, RunEnvrun({"envrun", "z.bat", "x"}, -1));
}

TEST(Envrun, BatchPathWithOperatorsIsQuoted)
{
    // A path holding "&" is wrapped in doubled quotes after "/c"; a plain path is passed bare.
    EXPECT_EQ("cmd.exe /c \"\"C:\\Tom & Jerry\\z.bat\"\"", EnvrunCommand("cmd.exe", "C:\\Tom & Jerry\\z.bat"));
    EXPECT_EQ("cmd.exe /c C:\\T\\z.bat", EnvrunCommand("cmd.exe", "C:\\T\\z.bat"));
}

TEST(Envrun, BatchInAFolderNamedLikeAVariableRunsFromThatFolder)
{
    SetVariable("COMSPEC", "cmd.exe");
    // When the batch's folder contains a %...% pair, only the file name goes on the command line
    // and the folder becomes the working folder. Otherwise the full path is used from the current
    // folder.
    const struct {
        const char *batch, *commandLine, *folder;
    } cases[] = {
        {"C:\\a%PATH%b\\zone.bat", "cmd.exe /c zone.bat", "C:\\a%PATH%b\\"},
        {"C:\\T\\zone.bat", "cmd.exe /c C:\\T\\zone.bat", "<current>"},
    };
    for (const auto &c : cases) {
        RunEnvrun({"envrun", c.batch, ""});
        EXPECT_EQ(c.commandLine, g_seen.commandLine) << c.batch;
        EXPECT_EQ(c.folder, g_seen.folder) << c.batch;
    }
}
