// The passphrase keys of section "zolt" and the cancel flag.
#include "core/core.h"
#include "passphrase/passphrase.h"

// One instance shared by the whole program. ReadPassphraseTimeout fills its two time-out fields
// and ReadPassphraseSettings fills the rest, both from section g_app.ModuleName.
PassphraseSettings g_passphraseSettings;
bool OperationCancelled = false;

void ClearOperationCancelled() { OperationCancelled = false; }
void RaiseOperationCancelled() { OperationCancelled = true; }

void ReadPassphraseTimeout()
{
    g_passphraseSettings.PWTimeout = ReadSettingInt(g_app.ModuleName, "PWTimeout", 0);
    // By default the time-out is off (0), with "10" minutes ready for PassphraseTimedOut once it
    // is turned on.
    g_passphraseSettings.PWTimeValue = ReadSetting(g_app.ModuleName, "PWTimeValue", "10", 80);
}

void ReadPassphraseSettings()
{
    const char *s = g_app.ModuleName;
    g_passphraseSettings.DefKey = ReadSetting(s, "DefKey", "", 79);
    g_passphraseSettings.AskPass = ReadSetting(s, "AskPass", "FALSE", 79);
    g_passphraseSettings.ShowPassword = ReadSettingInt(s, "ShowPassword", 0);
}
