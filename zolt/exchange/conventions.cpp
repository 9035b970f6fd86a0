// Sections "Keydefs" and "ClassInfo": the convention in force and the memorized
// classes.
#include "core/core.h"
#include "exchange/exchange.h"

#include <cstring>

// Shared with the dialogs: the conventions in force, the clipboard route that follows from their
// method, and the list of memorized class names.
ConventionsState g_conventions;

namespace {

// Room for a whole record and a whole list: a record cut short would apply a
// shortened key string, and a list cut short would forget classes.
constexpr size_t kRecordRoom = 1024;
constexpr size_t kListRoom = 64 * 1024;

bool ReadClassRecord(const char *className, ClassRecord &record)
{
    // A missing key reads as empty and counts as no record, without being parsed.
    std::string value = ReadSetting("ClassInfo", className, "", kRecordRoom);
    return !value.empty() && ParseClassRecord(value, record);
}


} // namespace


// Overwrites any class record applied before; ApplyClassConventions relies on this to start from
// the global values.
void LoadGlobalConventions() { g_conventions.CutPasteConventions = ReadGlobalConventions(); }

Conventions ReadGlobalConventions()
{
    Conventions c;
    c.method = ReadSettingInt("Keydefs", "cutpaste", MethodKeystrokes);
    c.selectAll = ReadSettingInt("Keydefs", "selall", 0) != 0;
    c.memorize = ReadSettingInt("Keydefs", "memorize", 1) != 0;
    // Keydefs holds no read-only flag; only a class record can set it.
    c.readOnly = false;
    c.copyKeys = ReadSetting("Keydefs", "CopyKeys", "%EC", 41);
    c.cutKeys = ReadSetting("Keydefs", "CutKeys", "%EX", 41);
    c.pasteKeys = ReadSetting("Keydefs", "PasteKeys", "%EV", 41);
    c.selectAllKeys = ReadSetting("Keydefs", "selkeys", "%ES", 41);
    return c;
}

void ReadKeyDefinitions() { LoadGlobalConventions(); }

int ReadCutPasteMethod()
{
    // Refreshes the method and route only and leaves CutPasteConventions as they are.
    int method = ReadSettingInt("Keydefs", "cutpaste", MethodKeystrokes);
    g_conventions.ClipboardRoute = ClipboardRouteFor(method);
    return method;
}

void ApplyClassConventions(const char *className)
{
    LoadGlobalConventions();
    Conventions &c = g_conventions.CutPasteConventions;
    ClassRecord record;
    // With memorize off, with a null or empty class name, or with no readable record, the global
    // conventions stand unchanged.
    if (c.memorize && className && *className && ReadClassRecord(className, record))
        c = ApplyRecord(c, record);
    g_conventions.ClipboardRoute = ClipboardRouteFor(c.method);
}

bool IsReadOnlyTarget(const char *className, HWND window)
{
    if (!className)
        return false;
    // EDIT controls answer from their own style, not from ClassInfo, and the class name is
    // compared without regard to case.
    if (_stricmp(className, "EDIT") == 0)
        return (GetWindowLongA(window, GWL_STYLE) & ES_READONLY) != 0;
    ClassRecord record;
    // For other classes only a memorized record marks a window read-only, whatever the memorize
    // setting says.
    return *className && ReadClassRecord(className, record) && record.readOnly;
}

void LoadMemorizedClasses()
{
    g_conventions.memorizedClasses = ReadSettingKeys("ClassInfo", kListRoom);
    // memorize.ini beside the executable seeds the settings only when they hold no ClassInfo keys
    // at all; each record is copied over and the list is then read again.
    if (!g_conventions.memorizedClasses.empty())
        return;
    std::string seed = OwnFolder() + "memorize.ini";
    if (GetFileAttributesA(seed.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    for (const std::string &name : ReadSettingKeys("ClassInfo", kListRoom, seed)) {
        std::string value = ReadSetting("ClassInfo", name.c_str(), "", kRecordRoom, seed);
        WriteSetting("ClassInfo", name.c_str(), value.c_str());
    }
    g_conventions.memorizedClasses = ReadSettingKeys("ClassInfo", kListRoom);
}

bool IsMemorizedClass(const char *className)
{
    if (!className)
        return false;
    // The match is exact and case-sensitive.
    for (const std::string &name : g_conventions.memorizedClasses)
        if (name == className)
            return true;
    return false;
}
