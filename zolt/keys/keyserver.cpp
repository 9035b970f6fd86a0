// The key-server values of the key-server settings file: the request macro, the
// attachment folder and whether a scanned attachment is deleted.
#include "keys/keys.h"

#include "core/core.h"

ReportState g_report;
const char *const DefaultKeyServerAddress = "pgp-public-keys@keys.example.net";

void RereadKeyServerValues()
{
    std::string macro = std::string("^n") + DefaultKeyServerAddress + "{TAB}MGET XXXXXXXX{TAB3}MGET XXXXXXXX";
    g_report.ServAdd = ReadSetting("KeyServ", "ServAdd", macro.c_str(), 201, g_settings.KeyServerPath);
    g_report.AttPath = ReadSetting("KeyServ", "AttPath", "", 81, g_settings.KeyServerPath);
    g_report.AutoDel = ReadSettingInt("KeyServ", "AutoDel", 0, g_settings.KeyServerPath);
}
