// The four zone definitions and the dialog that edits one.
#include "zones/zones.h"

#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "exchange/exchange.h"
#include "resources/resource.h"
#include "views/views.h"
#include "zones/zone_rules.h"

// LoadZone overwrites one entry in place. RunZone, the dialog and PaintIdleStatus all read from
// here.
ZonesState g_zones;

// Yields "Zone0" to "Zone3"; 16 bytes hold any int's digits after "Zone".
static std::string SectionOf(int zone)
{
    char section[16];
    snprintf(section, sizeof section, "Zone%d", zone);
    return section;
}

// Each key falls back to the zone's default when it is missing. Desc and OutDir are read with 80
// as the size, matching the dialog's 79-character limit.
void LoadZone(int zone)
{
    if (zone < 0 || zone > 3)
        return;
    // OutDir falls back to an empty string, not to d.outputDirectory.
    ZoneDefinition d = DefaultZone(zone);
    std::string section = SectionOf(zone);
    DropZone &z = g_zones.zones[zone];
    z.description = ReadSetting(section.c_str(), "Desc", d.description.c_str(), 80);
    z.type = ReadSettingInt(section.c_str(), "Type", d.type);
    z.wipe = ReadSettingInt(section.c_str(), "Wipe", d.wipe ? 1 : 0);
    z.armor = ReadSettingInt(section.c_str(), "EncArmor", d.armor ? 1 : 0);
    z.outputDirectory = ReadSetting(section.c_str(), "OutDir", "", 80);
}

void LoadZones()
{
    for (int zone = 0; zone < 4; ++zone)
        LoadZone(zone);
}

// The zone the dialog edits.
static int g_editedZone = 0;

// Returns nullptr for a type outside the table. Radio control IDs equal the type values, so this
// also tests whether a clicked control is one of the radios.
static const char *RadioTextOf(int type)
{
    for (const ZoneFunction &f : ZoneFunctions())
        if (f.type == type)
            return f.radioText;
    return nullptr;
}

// Returns the first checked radio in table order, or 0 when none is checked; 0 is not a zone type.
static int CheckedFunction(HWND dialog)
{
    for (const ZoneFunction &f : ZoneFunctions())
        if (IsDlgButtonChecked(dialog, f.type) == BST_CHECKED)
            return f.type;
    return 0;
}

// The description box is overwritten whenever the function or the wipe box changes, which replaces
// anything typed there.
static void RebuildDescription(HWND dialog)
{
    const char *text = RadioTextOf(CheckedFunction(dialog));
    if (!text)
        return;
    bool wipe = IsDlgButtonChecked(dialog, IDC_ZDEF_WIPE) == BST_CHECKED;
    SetDlgItemTextA(dialog, IDC_ZDEF_DESC, ZoneDescription(text, wipe).c_str());
}

// The buffer holds one extra byte for the terminator, and the resize cuts it back to the count
// actually copied.
static std::string DialogText(HWND dialog, int control)
{
    HWND item = GetDlgItem(dialog, control);
    std::string text((size_t)GetWindowTextLengthA(item) + 1, '\0');
    text.resize((size_t)GetWindowTextA(item, &text[0], (int)text.size()));
    return text;
}

// z follows g_editedZone, which EditZone sets before the dialog opens.
INT_PTR CALLBACK FNZDEFWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    DropZone &z = g_zones.zones[g_editedZone];
    switch (message) {
    case WM_INITDIALOG:
        CentreOnScreen(dialog);
        SendDlgItemMessageA(dialog, IDC_ZDEF_DESC, EM_LIMITTEXT, 79, 0);
        SendDlgItemMessageA(dialog, IDC_ZDEF_OUTDIR, EM_LIMITTEXT, 79, 0);
        SetDlgItemTextA(dialog, IDC_ZDEF_DESC, z.description.c_str());
        SetDlgItemTextA(dialog, IDC_ZDEF_OUTDIR, z.outputDirectory.c_str());
        // A stored type outside the table leaves every radio unchecked.
        if (RadioTextOf(z.type))
            CheckDlgButton(dialog, z.type, BST_CHECKED);
        CheckDlgButton(dialog, IDC_ZDEF_WIPE, z.wipe ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_ZDEF_ARMOR, z.armor ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        // The radios are unchecked by hand across the table, leaving only the clicked one checked.
        if (HIWORD(wParam) == BN_CLICKED && RadioTextOf(id)) {
            for (const ZoneFunction &f : ZoneFunctions())
                CheckDlgButton(dialog, f.type, f.type == id ? BST_CHECKED : BST_UNCHECKED);
            RebuildDescription(dialog);
            return TRUE;
        }
        if (id == IDC_ZDEF_WIPE && HIWORD(wParam) == BN_CLICKED) {
            RebuildDescription(dialog);
            return TRUE;
        }
        // Only OK writes into g_zones. With no radio checked, the type stays as it was.
        if (id == IDOK) {
            z.description = DialogText(dialog, IDC_ZDEF_DESC);
            z.outputDirectory = DialogText(dialog, IDC_ZDEF_OUTDIR);
            if (int type = CheckedFunction(dialog))
                z.type = type;
            z.wipe = IsDlgButtonChecked(dialog, IDC_ZDEF_WIPE) == BST_CHECKED;
            z.armor = IsDlgButtonChecked(dialog, IDC_ZDEF_ARMOR) == BST_CHECKED;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        if (id == IDC_HELPBUTTON) {
            RequestHelp(dialog, HELP_CONTEXT, 31);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

// The zone is reloaded first so the dialog starts from the saved section. After Cancel it is
// reloaded again and still written back, so a zone without a section gets one holding its
// defaults.
int EditZone(HWND mainWindow, int zone)
{
    if (zone < 0 || zone > 3)
        return 0;
    g_editedZone = zone;
    LoadZone(zone);
    INT_PTR result = OpenDialogView(CreateView(mainWindow, IDD_ZDEF, FNZDEFWNDPROC, g_app.instance));
    // Any result other than OK or Cancel means the dialog did not run: nothing is written and the
    // return is 0.
    if (result != IDOK && result != IDCANCEL)
        return 0;
    if (result == IDCANCEL)
        LoadZone(zone);
    const DropZone &z = g_zones.zones[zone];
    std::string section = SectionOf(zone);
    WriteSetting(section.c_str(), "Desc", z.description.c_str());
    WriteSettingInt(section.c_str(), "Type", z.type);
    WriteSettingInt(section.c_str(), "Wipe", z.wipe);
    WriteSettingInt(section.c_str(), "EncArmor", z.armor);
    WriteSetting(section.c_str(), "OutDir", z.outputDirectory.c_str());
    InvalidateRect(mainWindow, nullptr, TRUE);
    return 1;
}

// The idle status area of the main window: the four zones, laid out into its
// zone rectangles and drawn.
void PaintIdleStatus(HWND mainWindow, HDC dc)
{
    RECT client;
    GetClientRect(mainWindow, &client);
    // The toolbar setting defaults to shown, and the zones then start below the docked view.
    if (ReadSettingInt("Menus", "toolbar", 1) != 0)
        client.top += DockedViewHeight(mainWindow);

    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    // The font is three quarters of the current height; a tmHeight of 16 gives 12.
    HFONT font = CreateFontA(metrics.tmHeight * 3 / 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ previous = SelectObject(dc, font);

    // Zones 0 and 1 take the top half (left, right) and zones 2 and 3 the bottom half. For
    // example, a 400 by 300 client area with no toolbar gives h 150 and m 200.
    int h = (client.bottom - client.top) / 2;
    int m = client.right / 2;
    const ZoneRect rects[4] = {
        {client.left, client.top, m, client.top + h},
        {m, client.top, client.right, client.top + h},
        {client.left, client.top + h, m, client.bottom},
        {m, client.top + h, client.right, client.bottom},
    };
    for (int zone = 0; zone < 4; ++zone) {
        // Each paint rereads the zone's section so that descriptions written elsewhere show up.
        LoadZone(zone);
        g_main.zoneRects[zone] = rects[zone];
        RECT r = {rects[zone].left, rects[zone].top, rects[zone].right, rects[zone].bottom};
        FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
        // The text starts 2 pixels below the frame's top. DT_NOPREFIX draws any "&" literally.
        r.top += 2;
        const std::string &text = g_zones.zones[zone].description;
        DrawTextA(dc, text.c_str(), (int)text.size(), &r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    }
    // The previous font is selected back before this one is deleted, because a GDI object should
    // not be deleted while it is selected into the DC.
    SelectObject(dc, previous);
    DeleteObject(font);
}
