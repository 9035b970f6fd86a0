// The PGP keys of section "zolt": the program and what the operations ask for.
#include "core/core.h"
#include "pgp/pgp.h"

PgpSettings g_pgpSettings;

bool PgpProgramUnset()
{
    return ReadSetting(g_app.ModuleName, "ExecPath", "EMPTY", 80) == "EMPTY";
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
    g_pgpSettings.Sign = ReadSetting(s, "Sign", "TRUE", 79);
    g_pgpSettings.AskDist = ReadSetting(s, "AskDist", "TRUE", 79);
    g_pgpSettings.Dewrap = ReadSetting(s, "Dewrap", "TRUE", 79);
    g_pgpSettings.Cols = ReadSetting(s, "Cols", "69", 80);
}
