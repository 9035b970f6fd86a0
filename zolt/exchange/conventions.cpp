// Section "Keydefs": the global cut-and-paste convention.
#include "core/core.h"
#include "exchange/exchange.h"

CutPasteConventions g_conventions;

void ReadKeyDefinitions()
{
    g_conventions.cutpaste = ReadSettingInt("Keydefs", "cutpaste", 103);
    g_conventions.selall = ReadSettingInt("Keydefs", "selall", 0);
    g_conventions.memorize = ReadSettingInt("Keydefs", "memorize", 1);
    g_conventions.CopyKeys = ReadSetting("Keydefs", "CopyKeys", "%EC", 41);
    g_conventions.CutKeys = ReadSetting("Keydefs", "CutKeys", "%EX", 41);
    g_conventions.PasteKeys = ReadSetting("Keydefs", "PasteKeys", "%EV", 41);
    g_conventions.selkeys = ReadSetting("Keydefs", "selkeys", "%ES", 41);
}

int ReadCutPasteMethod()
{
    g_conventions.cutpaste = ReadSettingInt("Keydefs", "cutpaste", 103);
    return g_conventions.cutpaste;
}
