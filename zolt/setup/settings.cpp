// The setup's keys: DistFile and section "Apps".
#include "core/core.h"
#include "setup/setup.h"

SetupSettings g_setupSettings;

void ReadSetupSettings()
{
    g_setupSettings.DistFile = ReadSetting(g_app.ModuleName, "DistFile", "wlist.txt", 79);
}

void ReadProgramsSection()
{
    LoadProgramList(nullptr);
}
