// The global hot keys: Encrypt, Decrypt and Sign on the window that has the
// keyboard focus, without pointing.
#include <string>

#include "core/core.h"
#include "shell/hotkeys_rules.h"
#include "shell/mainwnd.h"
#include "core/mainwnd_rules.h"

namespace {

// WM_HOTKEY ids: the command table's index plus this.
constexpr int kFirstHotKeyId = 0x100;

} // namespace

// For each table entry it first drops any earlier registration of that entry's id, so a second run
// leaves only the key now in the file under that id. Keys that could not be taken are gathered and
// reported together in one message box.
void RegisterOperationHotKeys(HWND mainWindow)
{
    int count = 0;
    const HotKeyCommand *commands = HotKeyCommands(&count);
    std::string refused;
    for (int i = 0; i < count; ++i) {
        const HotKeyCommand &c = commands[i];
        UnregisterHotKey(mainWindow, kFirstHotKeyId + i);
        // Written when missing, so that the user finds them in the file.
        std::string text = ReadSetting("Hotkeys", c.setting, "\x01", 79);
        if (text == "\x01") {
            text = c.defaultKeys;
            WriteSetting("Hotkeys", c.setting, text.c_str());
        }
        HotKey key;
        switch (ParseHotKey(text, &key)) {
        case HotKeyText::Off:
            break;
        case HotKeyText::Invalid:
            refused += std::string(c.setting) + ": \"" + text + "\" is not a hot key ZOLT can use\n";
            break;
        case HotKeyText::Valid:
            // MOD_NOREPEAT keeps a held key from sending WM_HOTKEY again and again, so one press
            // starts one operation.
            if (!RegisterHotKey(mainWindow, kFirstHotKeyId + i, key.modifiers | MOD_NOREPEAT, key.virtualKey))
                refused += std::string(c.setting) + ": " + HotKeyName(key) + " is held by another program\n";
            break;
        }
    }
    if (refused.empty())
        return;
    std::string text = "These hot keys are off until ZOLT starts again:\n\n" + refused +
                       "\nChoose others in section [Hotkeys] of " + g_settings.SettingsPath +
                       ", or leave a value empty to switch it off.";
    MessageBoxA(mainWindow, text.c_str(), g_app.ModuleName, MB_OK | MB_ICONEXCLAMATION);
}

void OnOperationHotKey(HWND mainWindow, int id)
{
    int count = 0;
    const HotKeyCommand *commands = HotKeyCommands(&count);
    // Any id that is no index into the command table is ignored.
    int index = id - kFirstHotKeyId;
    if (index < 0 || index >= count)
        return;
    // A negative mode means the command has no mode, and nothing is started.
    int mode = ModeOfCommand(commands[index].command);
    if (mode >= 0)
        StartModeOnFocus(mainWindow, mode);
}
