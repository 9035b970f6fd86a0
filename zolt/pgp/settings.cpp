// The PGP keys of section "zolt": the program and what the operations ask for.
#include "core/core.h"
#include "pgp/pgp.h"

// Filled by ReadPgpSettings.
PgpSettings g_pgpSettings;

bool PgpProgramUnset()
{
    // Compares against the literal default "EMPTY" rather than the value cached by
    // ReadPgpSettings. That cached value defaults to C:\BIN\PGP.EXE and so cannot show an absent
    // key.
    return ReadSetting(g_app.ModuleName, "ExecPath", "EMPTY", 80) == "EMPTY";
}

std::string PgpProgramPath()
{
    // An empty ExecPath falls back to the same default that ReadPgpSettings uses.
    return g_pgpSettings.ExecPath.empty() ? "C:\\BIN\\PGP.EXE" : g_pgpSettings.ExecPath;
}

bool PathFitsCommands(HWND owner, const std::string &path)
{
    if (PathQuotesSafely(path))
        return true;
    // On a rejected path the user sees the path itself, and false is returned so the caller runs
    // nothing.
    std::string text = "This path cannot be handed to PGP: a double quote or a line break in it would end "
                       "the quoting and run the rest as a command. Nothing was run.\n\n" + path;
    MessageBoxA(owner, text.c_str(), "Unsafe path", MB_OK | MB_ICONSTOP);
    return false;
}

void SetDistList(const std::string &keys)
{
    g_pgpSettings.DistList = keys;
}

void ReadPgpSettings()
{
    const char *s = g_app.ModuleName;
    g_pgpSettings.ExecPath = ReadSetting(s, "ExecPath", "C:\\BIN\\PGP.EXE", 80);
    g_pgpSettings.DistList = ReadSetting(s, "DistList", "", 249);
    g_pgpSettings.Me = ReadSetting(s, "Me", "", 80);
    // Sign, AskDist and Dewrap are kept as text with default "TRUE", and Cols as text with default
    // "69".
    g_pgpSettings.Sign = ReadSetting(s, "Sign", "TRUE", 79);
    g_pgpSettings.AskDist = ReadSetting(s, "AskDist", "TRUE", 79);
    g_pgpSettings.Dewrap = ReadSetting(s, "Dewrap", "TRUE", 79);
    g_pgpSettings.Cols = ReadSetting(s, "Cols", "69", 80);
}
