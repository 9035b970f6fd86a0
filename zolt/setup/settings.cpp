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
    g_setupSettings.AppNames = ReadSettingKeys("Apps", 79);
    g_setupSettings.AppValues.clear();
    for (const std::string &name : g_setupSettings.AppNames)
        g_setupSettings.AppValues.push_back(ReadSetting("Apps", name.c_str(), "DEFAULT.EXE", 80));
}
