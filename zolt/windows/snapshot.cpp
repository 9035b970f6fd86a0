// Section "Snapit": the snapshot file and command.
#include "core/core.h"
#include "windows/output_windows.h"

SnapshotSettings g_snapshotSettings;

void ReadSnapshotSettings()
{
    g_snapshotSettings.SnapFile = ReadSetting("Snapit", "SnapFile", "SNAPFILE", 132);
    g_snapshotSettings.SnapComm = ReadSetting("Snapit", "SnapComm", "", 132);
    g_snapshotSettings.Sync = ReadSettingInt("Snapit", "Sync", 0);
}
