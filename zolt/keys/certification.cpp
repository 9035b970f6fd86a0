// Section "CertKey": read only, never written by the program.
#include "core/core.h"
#include "keys/keys.h"

bool CertificationDataExists()
{
    if (!ReadSettingKeys("CertKey", 254).empty())
        return true;
    return !ReadSettingKeys("CertKey", 255, g_settings.CertificationPath).empty();
}
