// The pointers of the modes and of pointing, and the picture of the status line.
#include <windows.h>

#include <cstring>

#include "shell/app.h"
#include "shell/mainwnd.h"

// One set of cursors for the whole run. It is filled by LoadModePointers; until then every handle
// is null.
PointerSet g_pointers;

void LoadModePointers()
{
    HINSTANCE instance = g_app.instance;
    // Each cursor is loaded from the program's resources by name. A name that is missing there
    // leaves its handle null.
    g_pointers.eyese = LoadCursorA(instance, "eyese");
    g_pointers.eyesd = LoadCursorA(instance, "eyesd");
    g_pointers.eyesb = LoadCursorA(instance, "eyesb");
    g_pointers.eyestc = LoadCursorA(instance, "eyestc");
    g_pointers.eyesrr = LoadCursorA(instance, "eyesrr");
    g_pointers.eyesnew = LoadCursorA(instance, "eyesnew");
    g_pointers.signing = LoadCursorA(instance, "signing");
    g_pointers.key = LoadCursorA(instance, "key");
    g_pointers.fingers = LoadCursorA(instance, "fingers");
    g_pointers.nope = LoadCursorA(instance, "nope");
    g_pointers.button = LoadCursorA(instance, "button");
}

HCURSOR PointerNamed(const char *name)
{
    static const struct {
        const char *name;
        HCURSOR PointerSet::*pointer;
    } names[] = {
        {"eyese", &PointerSet::eyese},     {"eyesd", &PointerSet::eyesd},     {"eyesb", &PointerSet::eyesb},
        {"eyestc", &PointerSet::eyestc},   {"eyesrr", &PointerSet::eyesrr},   {"eyesnew", &PointerSet::eyesnew},
        {"signing", &PointerSet::signing}, {"key", &PointerSet::key},         {"fingers", &PointerSet::fingers},
        {"nope", &PointerSet::nope},       {"button", &PointerSet::button},
    };
    // Looks the name up in the table of member pointers. A null or unknown name gives null, and so
    // does a known name before LoadModePointers has run.
    for (const auto &entry : names)
        if (name && std::strcmp(name, entry.name) == 0)
            return g_pointers.*entry.pointer;
    return nullptr;
}

void LoadStatusPicture()
{
    // The bitmap is loaded once, and later calls keep the one already held. While it is null,
    // PaintStatus draws no picture.
    if (!g_main.statusPicture)
        g_main.statusPicture = LoadBitmapA(g_app.instance, "view");
}
