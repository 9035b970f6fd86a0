// The main window's commands: the operation modes and everything the menus,
// the accelerators and the toolbar ask for.
#include <windows.h>

#include "core/app.h"
#include "core/mainwnd.h"
#include "exchange/exchange.h"
#include "keys/keys.h"
#include "passphrase/passphrase.h"
#include "resources/resource.h"
#include "setup/setup.h"
#include "windows/output_windows.h"

bool ArmMode(int mode, bool armed)
{
    // A command with no mode look is refused here, before the cursor, mode or help context change,
    // so EnterMode then does nothing.
    const ModeLook *look = LookOfMode(mode);
    if (!look)
        return false;
    // Callers pass armed when they have already armed the key sender themselves, as
    // EnterConventionalMode does before its passphrase prompt, so it is not armed a second time.
    if (!armed)
        ArmKeySender(g_app.instance);
    g_main.ModeCursor = PointerNamed(look->pointer);
    g_main.OperationMode = mode;
    // A negative help context keeps whatever context was current.
    if (look->helpContext >= 0)
        g_main.HelpContext = look->helpContext;
    return true;
}

void EnterMode(HWND window, int mode, bool armed)
{
    if (!ArmMode(mode, armed))
        return;
    SetCursor(g_main.ModeCursor);
    SetStatus(window, IDS_LOOKING);
}

static void ClearPassphrase(HWND window)
{
    // Nothing is cached any more, so the Clear Passphrase item is grayed until something caches a
    // passphrase again.
    ClearCachedPassphrase();
    EnableMenuItem(g_app.menuBar, IDM_CLEARPASS, MF_BYCOMMAND | MF_GRAYED);
    ShowStringMessage(window, IDS_PASSCLEARED, "", MB_OK | MB_ICONEXCLAMATION);
}

// Conventional encryption and decryption ask their passphrase before pointing.
static void EnterConventionalMode(HWND window, int (*askPassphrase)(HWND), int mode)
{
    ArmKeySender(g_app.instance);
    // The flag is cleared before the prompt so that the check below sees only a cancel from this
    // prompt; on cancel the key sender armed above is disarmed and no mode is entered.
    ClearOperationCancelled();
    askPassphrase(window);
    if (OperationCancelled) {
        DisarmKeySender();
        return;
    }
    EnterMode(window, mode, true);
}

static void OpenSystemMenu(HWND window)
{
    SetFocus(window);
    // In key-sender notation % is Alt, so this sends Alt+Space, which opens the system menu of the
    // window just given focus.
    SendKeyString("% ");
}

void DispatchCommand(HWND window, int command)
{
    int mode = ModeOfCommand(command);
    // Mode commands are handled before everything else; getting a key also clears any earlier
    // cancel.
    if (mode >= 0) {
        if (command == IDM_GETKEY)
            ClearOperationCancelled();
        EnterMode(window, mode);
        return;
    }
    if (command >= IDM_TOOL1 && command <= IDM_TOOL8) {
        // The eight tool commands map onto entries 0 to 7, for example IDM_TOOL3 gives entry 2.
        RunProgramEntry(command - IDM_TOOL1);
        return;
    }
    switch (command) {
    case IDM_CONVENCRYPT:
        EnterConventionalMode(window, AskConvEncryptPassphrase, ModeConvEncrypt);
        break;
    case IDM_CONVDECRYPT:
        EnterConventionalMode(window, AskConvDecryptPassphrase, ModeConvDecrypt);
        break;
    case IDM_CLEARPASS:
        ClearPassphrase(window);
        break;
    case IDM_SYSMENU:
        OpenSystemMenu(window);
        break;
    case IDM_EXIT:
        SendMessageA(window, WM_CLOSE, 0, 0);
        break;
    case IDM_DEFINEPROGRAMS:
        ShowProgramsDialog(window);
        break;
    case IDM_SETUP:
        ShowSetup(window);
        break;
    case IDM_SELECTKEYS:
        EditGlobalConventions(window);
        break;
    case IDM_MEMORIZE:
        EditClassConventions(window);
        LoadMemorizedClasses();
        break;
    case IDM_KEYSERVER:
        // The help context is set before the dialog opens, so Help On during it uses context 5.
        g_main.HelpContext = 5;
        ShowKeyServerSettings(window);
        break;
    case IDM_KEYMANAGEMENT:
        ShowKeyManagement(window);
        break;
    case IDM_CERTIFYKEY:
        ShowCertificationRequest(window);
        break;
    case IDM_SHOWKEYS:
        g_main.HelpContext = 17;
        ShowKeyList(window, ShowKeys);
        break;
    case IDM_ABOUT:
        ShowAbout(window, 0);
        break;
    case IDM_HELPCONTENTS:
        RequestHelp(window, HELP_CONTENTS, 0);
        break;
    case IDM_HELPON:
        RequestHelp(window, HELP_CONTEXT, (ULONG_PTR)g_main.HelpContext);
        break;
    case IDM_HELPSEARCH:
        RequestHelp(window, HELP_CONTENTS, 0);
        // Help contents is opened first, then its Search() macro runs in that window.
        RequestHelp(window, HELP_COMMAND, (ULONG_PTR) "Search()");
        break;
    case IDM_HELPONHELP:
    case IDM_ED_HELPONHELP:
        RequestHelp(window, HELP_HELPONHELP, 0);
        break;
    default:
        // 1032, 1033 and 1040 are gone from the menu; the editor window's
        // accelerators (2001 to 2018) land here and mean nothing to this window.
        break;
    }
}
