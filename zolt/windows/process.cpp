// The editor window (dialog 900): ZOLT's own small editor for Browse, Read and
// Reply, New Message and the conventional decryption of a read-only window. It
// opens by decrypting (or empty), lets the user edit, and OK puts the text back
// into the target and encrypts it there. Its text reaches a file only through
// Save, after a warning, or through the snapshot, after the same warning once a run.
#include "operations/operations.h"
#include "windows/output_windows.h"

#include <windowsx.h>

#include <commdlg.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <io.h>

#include "core/core.h"
#include "exchange/exchange.h"
#include "keys/keys.h"
#include "passphrase/passphrase.h"
#include "pgp/pgp.h"
#include "resources/resource.h"
#include "views/views.h"
#include "windows/process_rules.h"


namespace {

// Settings section under which the editor's font, face name and text colour are read and written.
const char kSettingsSection[] = "zolt";
// The two captions of the on-top menu item. ToggleOnTop compares the item's current text with
// kMoveOnTop to decide which way to switch, so the caption is the only record of that state.
const char kMoveOnTop[] = "Move OnTop";
const char kMakeNotOnTop[] = "Make NOT OnTop";
// Pairs of name and pattern, each ended by a null. The literal's own terminating null gives the
// double null that ends the list for the common file dialogs.
const char kFileFilters[] = "Text Files\0*.TXT\0All Files\0*.*\0";
// Room handed to BindEdit for the Find dialog's text field.
const int kSearchRoom = 38;

// State of the editor window, shared by the dialog procedure, the subclassed edit control and the
// message hook. OnInitDialog fills it, and Close and WM_DESTROY release it.
struct ProcessWindowState {
    // The mode the window was opened in, copied from the main window's operation mode. Editing and
    // Browsing decide from it, and it becomes the operation mode again when encryption fails.
    int ProcessMode = ModeIdle;
    // AskPass as it was before the window forced it to TRUE for decryption; RestoreAskPass puts it
    // back on the exit paths.
    std::string savedAskPass;
    // Selection saved when the editor loses focus and reapplied when it regains it, so that menus
    // and dialogs do not lose it.
    DWORD selectionStart = 0, selectionEnd = 0;
    // Text searched by Find and Find Again, kept between searches.
    std::string SearchText;
    // Last path chosen in Save, offered again the next time.
    std::string savePath;
    FontRecord fontRecord;
    // Lets InitialFontRecord set its System default only on the first call.
    bool fontRecordSet = false;
    // The editor's current font and the LOGFONT it was made from. The HFONT is deleted only when
    // ApplyFont replaces it.
    LOGFONTA logFont = {};
    HFONT font = nullptr;
    // Colour of the editor text, applied in OnEditorColour.
    COLORREF textColor = 0;
    HWND window = nullptr, editor = nullptr;
    // The edit control's procedure before subclassing; EditorKeys passes on to it every message it
    // does not keep.
    WNDPROC editorProcedure = nullptr;
    HACCEL accelerators = nullptr;
    // The thread's message-filter hook that applies the accelerators; it is removed on WM_DESTROY.
    HHOOK keyFilter = nullptr;
    HICON icon = nullptr;
    // Read and Reply decrypts in place in a window reached by edit messages: what
    // it held goes back there when the reply is abandoned.
    std::string originalTargetText;
};
// One record for the process: every editor window reads and writes this same state.
ProcessWindowState g_process;

// The two modes whose text is delivered to the target and encrypted on OK, and whose edits prompt
// before being abandoned.
bool Editing() { return g_process.ProcessMode == ModeReadReply || g_process.ProcessMode == ModeNewMessage; }
// Browse makes the editor read-only, and the menu commands that change text are ignored.
bool Browsing() { return g_process.ProcessMode == ModeBrowse; }

std::string EditorText(HWND editor)
{
    std::string text;
    ReadWholeText(editor, text);
    return text;
}

void SetEditorText(HWND editor, const std::string &text)
{
    // The wide call, fed by TextForWindow, matches the Unicode subclass installed in OnInitDialog.
    SetWindowTextW(editor, TextForWindow(text).c_str());
}

void RestoreAskPass() { SetAskPass(g_process.savedAskPass); }

// The main window back to idle; the editor is not the target any more.
void ReturnMainToIdle(HWND mainWindow)
{
    SetOperationMode(ModeIdle);
    EnterIdleState(mainWindow);
    UpdateWindow(mainWindow);
}

// ---- Keys ----

bool CtrlHeld() { return GetKeyState(VK_CONTROL) < 0; }
// Read from the style on each call, because Browse sets ES_READONLY through EM_SETREADONLY after
// the subclass is installed.
bool ReadOnly(HWND editor) { return (GetWindowLongA(editor, GWL_STYLE) & ES_READONLY) != 0; }

// Enter and Tab belong to the text, not to the dialog's buttons; with Ctrl held
// the edit control has them as it would anyway.
LRESULT CALLBACK EditorKeys(HWND editor, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Tested against wParam as a virtual key for WM_KEYDOWN; WM_CHAR checks characters separately.
    bool lineKey = wParam == VK_RETURN || wParam == VK_TAB;
    switch (message) {
    // The dialog manager asks which keys the control wants before dispatching; lParam points at
    // the pending message or is null.
    case WM_GETDLGCODE: {
        LRESULT code = CallWindowProcW(g_process.editorProcedure, editor, message, wParam, lParam);
        const MSG *msg = (const MSG *)lParam;
        // For an unmodified Enter or Tab, a writable editor claims the message so the dialog
        // neither presses its default button nor moves focus. A read-only editor gives the keys
        // up, so they act on the dialog.
        if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_TAB) &&
            !CtrlHeld())
            code = ReadOnly(editor) ? (code & ~(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_WANTTAB))
                                    : (code | DLGC_WANTMESSAGE);
        return code;
    }
    // The key is inserted by hand, as a CR LF pair or a tab. It is swallowed either way, so the
    // edit control's default handling never sees it.
    case WM_KEYDOWN:
        if (lineKey && !CtrlHeld()) {
            if (!ReadOnly(editor))
                SendMessageA(editor, EM_REPLACESEL, TRUE, (LPARAM)(wParam == VK_RETURN ? "\r\n" : "\t"));
            return 0;
        }
        break;
    // The WM_CHAR that follows a swallowed key is dropped as well, so the character is not
    // inserted a second time.
    case WM_CHAR:
        if ((wParam == '\t' || wParam == '\r' || wParam == '\n') && !CtrlHeld())
            return 0;
        break;
    default:
        break;
    }
    return CallWindowProcW(g_process.editorProcedure, editor, message, wParam, lParam);
}

// The dialog manager's loop knows no accelerators: the menu's keys are looked up
// here before it sees them.
LRESULT CALLBACK MenuKeyFilter(int code, WPARAM wParam, LPARAM lParam)
{
    // Runs for messages of modal dialog loops on this thread. Only messages aimed at the editor
    // window or its children are translated, so other dialogs keep their own keys.
    MSG *msg = (MSG *)lParam;
    HWND window = g_process.window;
    if (code == MSGF_DIALOGBOX && window && msg && (msg->hwnd == window || IsChild(window, msg->hwnd)) &&
        TranslateAcceleratorA(window, g_process.accelerators, msg))
        return 1;
    return CallNextHookEx(g_process.keyFilter, code, wParam, lParam);
}

// ---- Font and colour ----

void InitialFontRecord()
{
    // Only the first call sets the default, so a record read later from the settings is not
    // overwritten by the System face.
    if (g_process.fontRecordSet)
        return;
    LOGFONTA system = {};
    strcpy(system.lfFaceName, "System");
    g_process.fontRecord = FontRecordOf(system);
    g_process.fontRecordSet = true;
}

void ApplyFont(const LOGFONTA &font)
{
    // The new font is made before the old one goes. If creation fails, the editor keeps its
    // current font and logFont stays as it was.
    HFONT made = CreateFontIndirectA(&font);
    if (!made)
        return;
    SendMessageA(g_process.editor, WM_SETFONT, (WPARAM)made, TRUE);
    // Deleted only after the control has been given the new font, so the control is not left
    // holding a deleted one.
    if (g_process.font)
        DeleteObject(g_process.font);
    g_process.font = made;
    g_process.logFont = font;
}

void ReadFontSettings()
{
    InitialFontRecord();
    // Black (0) when no colour is stored.
    g_process.textColor = (COLORREF)ReadSettingInt(kSettingsSection, "ProcTextColor", 0);
    // The stored record, read up to 79 characters, overrides the default record; the face name is
    // taken separately below.
    ReadFontRecordText(ReadSetting(kSettingsSection, "ProcFont", "", 79), g_process.fontRecord);
    LOGFONTA font = LogFontOf(g_process.fontRecord);
    std::string face = ReadSetting(kSettingsSection, "ProcFontName", "System", 32);
    // Cleared before the copy so the face stays null-terminated even when the setting fills the
    // buffer: at most 31 characters go into the 32-byte field.
    memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    strncpy(font.lfFaceName, face.c_str(), sizeof font.lfFaceName - 1);
    ApplyFont(font);
}

void ChooseEditorFont(HWND window)
{
    // Starts from the font the editor really has, so the dialog opens on it.
    LOGFONTA font = g_process.logFont;
    if (g_process.font)
        GetObjectA(g_process.font, sizeof font, &font);
    CHOOSEFONTA choice = {};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = window;
    choice.lpLogFont = &font;
    // CF_EFFECTS adds the colour choice, and CF_INITTOLOGFONTSTRUCT makes the dialog start from
    // font.
    choice.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    choice.rgbColors = g_process.textColor;
    // Cancel or failure leaves the font, the colour and the settings untouched.
    if (!ChooseFontA(&choice))
        return;
    ApplyFont(font);
    g_process.fontRecord = FontRecordOf(font);
    g_process.textColor = choice.rgbColors;
    // All three settings are written so that ReadFontSettings rebuilds the same font and colour at
    // the next opening.
    WriteSetting(kSettingsSection, "ProcFont", FontRecordText(g_process.fontRecord).c_str());
    WriteSetting(kSettingsSection, "ProcFontName", font.lfFaceName);
    WriteSettingInt(kSettingsSection, "ProcTextColor", (int)choice.rgbColors);
    // Repaint so the new colour, applied only in OnEditorColour, shows at once.
    InvalidateRect(g_process.editor, nullptr, TRUE);
}

// ---- Find ----

INT_PTR CALLBACK FNFINDITWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    // The edit field is bound by the view layer; this procedure only centres the dialog and ends
    // it on OK or Cancel.
    switch (message) {
    case WM_INITDIALOG:
        CentreOnScreen(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// from is a character index into the editor's wide text. A match is selected and scrolled into
// view; a miss is reported and clears the selection.
void FindInEditor(HWND editor, DWORD from)
{
    int length = GetWindowTextLengthW(editor);
    std::wstring text;
    // The whole text is copied, so a very large text can fail to allocate; the search is then
    // abandoned with a message.
    try {
        text.assign((size_t)length + 1, L'\0');
    } catch (const std::bad_alloc &) {
        ShowStringMessage(nullptr, IDS_NOMEMORY, "Find text", MB_OK | MB_ICONSTOP);
        return;
    }
    // length + 1 leaves room for the terminating null that GetWindowTextW writes; the resize then
    // drops it.
    GetWindowTextW(editor, &text[0], length + 1);
    text.resize((size_t)length);
    std::wstring wanted = TextForWindow(g_process.SearchText);
    // An empty search string finds nothing and falls through to the not-found message.
    size_t at = wanted.empty() ? std::wstring::npos : text.find(wanted, from);
    if (at != std::wstring::npos) {
        // Wide-text indices are the edit control's character positions, so they serve directly as
        // the selection. For example, a 4-character match at 10 selects 10 to 14.
        SendMessageA(editor, EM_SETSEL, at, at + wanted.size());
        SendMessageA(editor, EM_SCROLLCARET, 0, 0);
        return;
    }
    ShowStringMessage(g_process.window, IDS_NOTFOUND, g_process.SearchText.c_str(), MB_OK | MB_ICONINFORMATION);
    // A start of -1 removes the selection, so a following Find Again starts from 0.
    SendMessageA(editor, EM_SETSEL, (WPARAM)-1, 0);
}

void Find(HWND window)
{
    View *view = CreateView(window, IDD_FINDIT, FNFINDITWNDPROC, g_app.instance);
    if (view)
        BindEdit(view, IDC_FIND_TEXT, &g_process.SearchText, kSearchRoom);
    OpenDialogView(view);
    // Runs whether the dialog ended with OK or Cancel, and always from the first character.
    FindInEditor(g_process.editor, 0);
}

void FindAgain()
{
    // Searches on from the end of the current selection, that is, after the last match; with no
    // selection it starts over at 0. The selection is also saved for EN_SETFOCUS.
    DWORD start = 0, end = 0;
    SendMessageA(g_process.editor, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    g_process.selectionStart = start;
    g_process.selectionEnd = end;
    FindInEditor(g_process.editor, start != end ? end : 0);
}

// ---- Files ----

// The whole file at the caret; the clipboard is left empty, as a paste would.
void ImportTextFile(const std::string &path, HWND editor)
{
    std::string text;
    // On failure, ReadWholeFile is passed the caption Import and nothing is inserted.
    if (!ReadWholeFile(editor, path, "Import", text))
        return;
    DWORD start = 0, end = 0;
    SendMessageA(editor, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    // Collapsing to the selection's end inserts after any selected text instead of replacing it.
    SendMessageA(editor, EM_SETSEL, end, end);
    SendMessageW(editor, EM_REPLACESEL, TRUE, (LPARAM)TextForWindow(text).c_str());
    EmptyClipboardOf(g_process.window);
    // The caret is moved to the end of the inserted text.
    SendMessageA(editor, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    SendMessageA(editor, EM_SETSEL, end, end);
}

void Import(HWND window)
{
    char path[MAX_PATH] = "";
    OPENFILENAMEA open = {};
    open.lStructSize = sizeof open;
    open.hwndOwner = window;
    open.lpstrFilter = kFileFilters;
    open.lpstrFile = path;
    open.nMaxFile = sizeof path;
    open.lpstrTitle = "Enter file name to import";
    // OFN_NOCHANGEDIR keeps the process's current directory unchanged.
    open.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (GetOpenFileNameA(&open))
        ImportTextFile(path, g_process.editor);
}

void SystemErrorBox(HWND owner, const std::string &caption)
{
    MessageBoxA(owner, SystemErrorText(GetLastError()).c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

void Save(HWND window)
{
    // The plaintext warning comes before the dialog: declining stops Save before a file name is
    // asked for.
    if (!AgreesToPlaintextFile(window))
        return;
    char path[MAX_PATH] = "";
    // Copies at most MAX_PATH - 1 characters; the zero-filled buffer keeps the path terminated.
    strncpy(path, g_process.savePath.c_str(), sizeof path - 1);
    OPENFILENAMEA save = {};
    save.lStructSize = sizeof save;
    save.hwndOwner = window;
    save.lpstrFilter = kFileFilters;
    save.lpstrFile = path;
    save.nMaxFile = sizeof path;
    save.lpstrTitle = "Enter file name to save";
    save.Flags = OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetSaveFileNameA(&save))
        return;
    // Remembered before the write, so the path is offered again even if writing fails.
    g_process.savePath = path;
    FILE *file = fopen(path, "wb");
    if (!file) {
        MessageBoxA(window, strerror(errno), path, MB_OK);
        return;
    }
    // The stream only opens and closes the file; the lines go through its OS handle, taken with
    // _get_osfhandle.
    bool wrote = WriteEditorLines((HANDLE)_get_osfhandle(_fileno(file)), g_process.editor);
    if (!wrote)
        SystemErrorBox(window, path);
    fclose(file);
}

// Declared early because OnInitDialog closes the window when decryption fails.
void Close(HWND window, INT_PTR result);

// ---- Opening ----

void PasteIntoEditor(HWND window, HWND editor)
{
    // Replaces the whole editor text with the clipboard's, rather than pasting at the caret.
    std::string text;
    ReadClipboardText(window, text);
    SetEditorText(editor, text);
}

// The target's whole text into the editor, which then is the target.
void TakeTargetText(HWND window, HWND editor)
{
    HWND target = g_main.TargetWindow;
    // Either read the target directly by messages, or empty the clipboard, have the target copy
    // with its own keys, and read the clipboard.
    if (!g_conventions.ClipboardRoute) {
        std::string text;
        ReadWholeText(target, text);
        SetEditorText(editor, text);
    } else {
        EmptyClipboardOf(window);
        BringToForeground(target);
        CopyFromTarget(target);
        SetFocus(editor);
        PasteIntoEditor(window, editor);
    }
    // From here on operations act on the editor, which is why DecryptIntoEditor finds the editor
    // as its target for Browse and conventional decryption.
    SetTargetWindow(editor);
}

// 1 when the editor shows the decrypted text (or the text, when it held nothing
// to decrypt).
int DecryptIntoEditor(HWND window, HWND editor, HWND mainWindow, int mode)
{
    OperationRequest request = RequestFor(mode, g_main.TargetWindow);
    if (request.target == editor) {
        request.byClipboard = false;  // Browse took the text over already
    } else if (request.byClipboard) {
        // The target's text comes over by its own keys, and is decrypted in the
        // editor, which is ours and takes edit messages.
        EmptyClipboardOf(window);
        BringToForeground(request.target);
        CopyFromTarget(request.target);
        PasteIntoEditor(window, editor);
        // Emptied again once the copy is in the editor, so the copied text does not stay on the
        // clipboard.
        EmptyClipboardOf(window);
        // What the target held, for when the reply cannot be sent in its place.
        if (g_process.ProcessMode == ModeReadReply)
            g_process.originalTargetText = EditorText(editor);
        // Decryption then runs in the editor by edit messages, without the clipboard.
        request.target = editor;
        request.byClipboard = false;
    }
    OperationEnd end = DecryptText(mainWindow, request);
    // Any other end, including a cancel, makes OnInitDialog close the window.
    if (end != OperationEnd::Done && end != OperationEnd::NoPgpText)
        return 0;
    // When decryption ran in the target itself, its result is copied into the editor afterwards.
    if (request.target != editor) {
        std::string text;
        ReadWholeText(request.target, text);
        SetEditorText(editor, text);
    }
    return 1;
}

void OpenMenuBar(HWND window)
{
    SetMenu(window, LoadMenuA(g_app.instance, "PROCESS"));
    RECT r;
    GetWindowRect(window, &r);
    // A menu bar takes space from the client area, so the window grows by one menu height to keep
    // the dialog's controls in view.
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + GetSystemMetrics(SM_CYMENU),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The caption follows the main window's topmost style; ToggleOnTop then decides from the
    // caption alone.
    bool onTop = (GetWindowLongA(g_app.mainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    ModifyMenuA(GetMenu(window), IDM_ED_ONTOP, MF_BYCOMMAND | MF_STRING, IDM_ED_ONTOP,
                onTop ? kMakeNotOnTop : kMoveOnTop);
}

void ScanSender(HWND editor)
{
    std::vector<std::string> lines;
    int count = (int)SendMessageA(editor, EM_GETLINECOUNT, 0, 0);
    // Only the first ten lines, each cut to 79 characters, are offered to ScanSenderLine.
    for (int i = 0; i < count && i < 10; i++) {
        char line[80] = "";
        *(WORD *)line = 79;
        // EM_GETLINE reads the buffer size from the first WORD (79 characters, one less than the
        // buffer) and writes no terminating null, so the string is built from the returned count.
        LRESULT got = SendMessageA(editor, EM_GETLINE, i, (LPARAM)line);
        lines.emplace_back(line, (size_t)(got > 0 ? got : 0));
    }
    SenderLine sender = ScanSenderLine(lines);
    // A text without a "From:" line keeps the name of the last one that had it.
    SetReplySender(sender.address, sender.found ? sender.name : g_replySender.ReplySenderName);
}

BOOL OnInitDialog(HWND window, HWND, LPARAM)
{
    HWND mainWindow = g_app.mainWindow;
    HWND editor = GetDlgItem(window, IDC_PROC_EDIT);
    g_process.window = window;
    g_process.editor = editor;
    g_process.selectionStart = g_process.selectionEnd = 0;
    // Cleared first, so text saved by a previous window is never put back into this target.
    g_process.originalTargetText.clear();
    // Whole texts: an imported or decrypted text is never cut at 32 KB.
    SendMessageA(editor, EM_LIMITTEXT, 0, 0);

    g_process.icon = LoadIconA(g_app.instance, "zoltproc");
    SendMessageA(window, WM_SETICON, ICON_BIG, (LPARAM)g_process.icon);
    SetDlgItemTextA(window, IDC_PROC_COUNT, "0");
    PrepareDefaultPrinter();
    OpenMenuBar(window);
    CentreOnScreen(window);
    // A Unicode subclass: an ANSI one would turn every text sent to the editor
    // into the code page's, and characters outside it into "?" and look-alikes.
    g_process.editorProcedure = (WNDPROC)SetWindowLongPtrW(editor, GWLP_WNDPROC, (LONG_PTR)EditorKeys);
    g_process.accelerators = LoadAcceleratorsA(g_app.instance, "PROCESS");
    // A thread-local WH_MSGFILTER hook carries accelerators into a dialog run by the system's
    // loop; it must be unhooked on WM_DESTROY.
    g_process.keyFilter = SetWindowsHookExA(WH_MSGFILTER, MenuKeyFilter, nullptr, GetCurrentThreadId());
    // Dropped files arrive as WM_DROPFILES until Close turns this off.
    DragAcceptFiles(window, TRUE);
    ReadFontSettings();

    // Saved before AskPass is forced to TRUE below, so the exits can restore it.
    g_process.savedAskPass = g_passphraseSettings.AskPass;
    int mode = g_main.OperationMode;
    g_process.ProcessMode = mode;
    bool readOnlyConv = mode == ModeConvDecrypt;
    // Browse and conventional decryption move the target's text into the editor and make the
    // editor the target, so decryption happens there.
    if (mode == ModeBrowse || readOnlyConv)
        TakeTargetText(window, editor);
    // For Read and Reply by messages, the target's current text is kept for PutBackOriginalText;
    // on the clipboard route DecryptIntoEditor records it instead.
    if (mode == ModeReadReply && !g_conventions.ClipboardRoute)
        ReadWholeText(g_main.TargetWindow, g_process.originalTargetText);
    if (mode == ModeReadReply || mode == ModeBrowse || readOnlyConv) {
        // Decryption in this window always asks for the passphrase.
        SetAskPass("TRUE");
        int decryptMode = readOnlyConv ? ModeConvDecrypt : ModeDecrypt;
        SetOperationMode(decryptMode);
        // Mouse capture on the main window lasts for the decryption; both paths below release it.
        SetCapture(mainWindow);
        // On failure, the capture, AskPass, help context, key sender and main window are undone,
        // and the dialog ends with result 0.
        if (!DecryptIntoEditor(window, editor, mainWindow, decryptMode)) {
            ReleaseCapture();
            RestoreAskPass();
            SetHelpContext(2);
            DisarmKeySender();
            ReturnMainToIdle(mainWindow);
            Close(window, 0);
            return TRUE;
        }
    }
    // The sender is scanned in every mode, from the decrypted text or from whatever a new
    // message's editor holds.
    ScanSender(editor);

    SetFocus(editor);
    if (Browsing()) {
        SetStatus(mainWindow, IDS_BROWSING);
        SetHelpContext(19);
        SetWindowTextA(window, "You are BROWSING only");
        // Sets ES_READONLY, which ReadOnly tests so that EditorKeys leaves Enter and Tab to the
        // dialog.
        SendMessageA(editor, EM_SETREADONLY, TRUE, 0);
    } else {
        // A new message is no reply: it keeps the status it was opened with.
        if (g_process.ProcessMode == ModeNewMessage) {
            SetStatus(mainWindow, IDS_NEWMESSAGE);
            SetHelpContext(13);
        } else {
            SetStatus(mainWindow, IDS_REPLYING);
            SetHelpContext(12);
        }
    }
    ReleaseCapture();
    // Anything copied during opening is removed from the clipboard.
    EmptyClipboardOf(window);
    SetFocus(editor);
    SendMessageA(editor, EM_SETSEL, 0, 0);
    // Cleared so the decrypted or taken-over text does not count as a change; MayAbandon asks only
    // after the user edits.
    SendMessageA(editor, EM_SETMODIFY, FALSE, 0);
    NoteUserActivity();
    DisarmKeySender();
    // FALSE because focus was set here; TRUE would let the dialog manager move focus to its own
    // choice.
    return FALSE;
}

// ---- Closing ----

void Close(HWND window, INT_PTR result)
{
    // OK, Cancel, the system close and a failed opening all end here.
    g_process.originalTargetText.clear();
    DragAcceptFiles(window, FALSE);
    // The editor's text may be plaintext: it goes with the window, not with the heap.
    SetEditorText(g_process.editor, "");
    EndDialog(window, result);
}

// Compared with zero before the target's text is replaced; the flag goes on to PasteAndSettle and
// PutBackOriginalText.
LRESULT TargetTextLength(HWND target) { return SendMessageW(target, WM_GETTEXTLENGTH, 0, 0); }

// Declared ahead because DeliverAndEncrypt uses it.
void PutBackOriginalText(HWND window, bool answersLength);

// The target gets the editor's text, which is then encrypted there. false when
// that failed or was cancelled: the target then holds what it held before and the
// reply is still in the editor, shown again.
bool DeliverAndEncrypt(HWND window, HWND mainWindow)
{
    HWND target = g_main.TargetWindow;
    // The text is taken before the window is hidden and the mode switched.
    std::string text = EditorText(g_process.editor);
    SetOperationMode(ModeEncrypt);
    // Hidden while the target is worked on; shown again on each failure path.
    ShowWindow(window, SW_HIDE);
    SetCapture(mainWindow);
    // Measured before the target's text is replaced or cut.
    bool answersLength = TargetTextLength(target) > 0;
    if (!g_conventions.ClipboardRoute) {
        ReplaceTargetText(target, text);
    } else {
        BringToForeground(target);
        // The target's own text is cut, so on failure the saved original has to be put back.
        CutFromTarget(target);
        // The encryption that follows empties the clipboard first.
        if (PasteAndSettle(window, target, text, answersLength) != PasteEnd::Arrived) {
            MessageBoxA(window, "Open failed", nullptr, MB_OK);
            PutBackOriginalText(window, answersLength);
            ShowWindow(window, SW_SHOW);
            return false;
        }
    }
    OperationEnd end = EncryptText(mainWindow, RequestFor(ModeEncrypt, target));
    // Capture is taken again after encryption; OnOk releases it when delivery fails.
    SetCapture(mainWindow);
    if (end == OperationEnd::Done)
        return true;
    // The operation put the reply back into the target in the clear: the target
    // gets its message again, and the reply stays here to try again or save.
    PutBackOriginalText(window, answersLength);
    // The operation mode returns to the editor's mode, not encryption, because the editor stays
    // open.
    SetOperationMode(g_process.ProcessMode);
    ShowWindow(window, SW_SHOW);
    SetFocus(g_process.editor);
    return false;
}

void OnOk(HWND window)
{
    HWND mainWindow = g_app.mainWindow;
    // The key sender is armed for the whole delivery and disarmed on both outcomes.
    ArmKeySender(g_app.instance);
    // Browse and conventional decryption deliver nothing and close at once.
    if (Editing() && !DeliverAndEncrypt(window, mainWindow)) {
        DisarmKeySender();
        ReleaseCapture();
        return;
    }
    DisarmKeySender();
    RestoreAskPass();
    ReturnMainToIdle(mainWindow);
    EmptyClipboardOf(window);
    Close(window, IDOK);
}

void PutBackOriginalText(HWND window, bool answersLength)
{
    HWND target = g_main.TargetWindow;
    // Nothing to put back when no text was saved, the target is gone, or the editor itself is the
    // target.
    if (g_process.originalTargetText.empty() || !IsWindow(target) || target == g_process.editor)
        return;
    if (!g_conventions.ClipboardRoute) {
        ReplaceTargetText(target, g_process.originalTargetText);
        return;
    }
    BringToForeground(target);
    CutFromTarget(target);
    // When the paste does not arrive, the original text goes to KeepUserText.
    if (PasteAndSettle(window, target, g_process.originalTargetText, answersLength) != PasteEnd::Arrived)
        KeepUserText(window, g_process.originalTargetText);
}

// false: the user keeps the changes and the window stays open.
bool MayAbandon(const char *caption)
{
    // Browse, or no edits since opening, closes without a question.
    if (!Editing() || !SendMessageA(g_process.editor, EM_GETMODIFY, 0, 0))
        return true;
    // MB_DEFBUTTON2 makes No the default, so a stray Enter keeps the text.
    if (ShowStringMessage(g_process.window, IDS_ABANDON, caption, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES)
        return true;
    SetFocus(g_process.editor);
    return false;
}

void OnCancel(HWND window)
{
    if (!MayAbandon("Are you sure?"))
        return;
    // The clipboard route only copied the message: the target holds it still.
    if (!g_conventions.ClipboardRoute)
        PutBackOriginalText(window, false);
    // AskPass and the main window go back to how they were before the window opened.
    RestoreAskPass();
    ReturnMainToIdle(g_app.mainWindow);
    Close(window, IDCANCEL);
}

void OnSystemClose(HWND window)
{
    if (!MayAbandon("Be careful!"))
        return;
    // The clipboard route only copied the message: the target holds it still.
    if (!g_conventions.ClipboardRoute)
        PutBackOriginalText(window, false);
    RestoreAskPass();
    ReturnMainToIdle(g_app.mainWindow);
    // Unlike Cancel, the system close also brings the target to the front, unless the target is
    // gone or is the editor.
    if (IsWindow(g_main.TargetWindow) && g_main.TargetWindow != g_process.editor)
        BringToForeground(g_main.TargetWindow);
    SetHelpContext(2);
    Close(window, IDCANCEL);
}

// ---- Commands ----

void EditCommand(HWND editor, UINT message, bool changesText)
{
    // Copy always runs; undo, cut and paste are ignored while browsing.
    if (!(changesText && Browsing()))
        SendMessageA(editor, message, 0, 0);
}

void ToggleOnTop(HWND window)
{
    HMENU menu = GetMenu(window);
    char text[40] = "";
    // The caption is the state: while it reads kMoveOnTop, the window is made topmost on this
    // call.
    GetMenuStringA(menu, IDM_ED_ONTOP, text, sizeof text, MF_BYCOMMAND);
    bool makeTop = strcmp(text, kMoveOnTop) == 0;
    SetWindowPos(window, makeTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ModifyMenuA(menu, IDM_ED_ONTOP, MF_BYCOMMAND | MF_STRING, IDM_ED_ONTOP, makeTop ? kMakeNotOnTop : kMoveOnTop);
    DrawMenuBar(window);
}

void OnCommand(HWND window, int id, HWND control, UINT code)
{
    HWND editor = g_process.editor;
    // Notifications from the edit control are handled here and never reach the command switch.
    if (control == editor) {
        if (code == EN_CHANGE)
            SetDlgItemInt(window, IDC_PROC_COUNT, (UINT)GetWindowTextLengthW(editor), FALSE);
        else if (code == EN_KILLFOCUS)
            SendMessageA(editor, EM_GETSEL, (WPARAM)&g_process.selectionStart, (LPARAM)&g_process.selectionEnd);
        else if (code == EN_SETFOCUS)
            SendMessageA(editor, EM_SETSEL, g_process.selectionStart, g_process.selectionEnd);
        return;
    }
    // Commands that end in break return focus to the editor; those that return leave focus where
    // their dialog put it.
    switch (id) {
    case IDOK:
        OnOk(window);
        return;
    case IDCANCEL:
        OnCancel(window);
        return;
    case IDC_PROC_SNAP:
        TakeSnapshot(window, editor);
        return;
    case IDC_PROC_PRINTING:
        OpenPrintAbortDialog(window);
        return;
    case IDC_HELPBUTTON:
        RequestHelp(window, HELP_CONTEXT, 7);
        return;
    case IDM_ED_IMPORT:
        Import(window);
        return;
    case IDM_ED_SAVE:
        Save(window);
        return;
    case IDM_ED_PRINT:
        // Prints with the editor's current font.
        PrintEditorText(window, g_process.logFont, g_process.font);
        return;
    case IDM_ED_PRINTSETUP:
        ShowPrintSetup(window);
        return;
    case IDM_ED_SNAPSETUP:
        ShowSnapSetup(window);
        return;
    case IDM_ED_UNDO:
        EditCommand(editor, EM_UNDO, true);
        break;
    case IDM_ED_CUT:
        EditCommand(editor, WM_CUT, true);
        break;
    case IDM_ED_COPY:
        EditCommand(editor, WM_COPY, false);
        break;
    case IDM_ED_PASTE:
        EditCommand(editor, WM_PASTE, true);
        break;
    case IDM_ED_SELECTALL:
        SendMessageA(editor, EM_SETSEL, 0, -1);
        break;
    case IDM_ED_CLEAR:
        if (!Browsing()) {
            SendMessageA(editor, EM_SETSEL, 0, -1);
            SendMessageA(editor, WM_CLEAR, 0, 0);
        }
        break;
    case IDM_ED_FIND:
        Find(window);
        break;
    case IDM_ED_FINDAGAIN:
        FindAgain();
        break;
    case IDM_ED_FONT:
        ChooseEditorFont(window);
        return;
    case IDM_ED_ONTOP:
        ToggleOnTop(window);
        return;
    case IDM_ED_CONTENTS:
        RequestHelp(window, HELP_INDEX, 0);
        return;
    // The help index opens first, then its search.
    case IDM_ED_KEYWORD:
        RequestHelp(window, HELP_INDEX, 0);
        RequestHelp(window, HELP_COMMAND, (ULONG_PTR) "Search()");
        return;
    case IDM_ED_HELPON:
        RequestHelp(window, HELP_CONTEXT, (ULONG_PTR)g_main.HelpContext);
        return;
    case IDM_ED_HELPONHELP:
        RequestHelp(window, HELP_HELPONHELP, 0);
        return;
    default:
        return;
    }
    SetFocus(editor);
}

void OnSize(HWND window, UINT, int width, int)
{
    HWND editor = GetDlgItem(window, IDC_PROC_EDIT);
    RECT r;
    GetWindowRect(editor, &r);
    // Screen coordinates are mapped to the dialog's client coordinates; only the height is used.
    MapWindowPoints(nullptr, window, (POINT *)&r, 2);
    // The editor takes the window's width less one scroll-bar width; its height and position stay.
    int editorWidth = width - GetSystemMetrics(SM_CXVSCROLL);
    if (editorWidth > 0)
        SetWindowPos(editor, nullptr, 0, 0, editorWidth, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
}

HBRUSH OnEditorColour(HWND, HDC dc, HWND control, int)
{
    // Returning null leaves other controls to the dialog's default colours.
    if (control != g_process.editor)
        return nullptr;
    SetTextColor(dc, g_process.textColor);
    // White background for both states: a read-only edit control sends WM_CTLCOLORSTATIC, which is
    // why both messages come here.
    SetBkColor(dc, RGB(255, 255, 255));
    return GetStockBrush(WHITE_BRUSH);
}

void OnDropFiles(HWND, HDROP drop)
{
    char path[MAX_PATH] = "";
    // Only the first dropped file is imported; DragFinish frees the drop in every case.
    if (DragQueryFileA(drop, 0, path, sizeof path))
        ImportTextFile(path, g_process.editor);
    DragFinish(drop);
}

} // namespace

INT_PTR CALLBACK FNPROCESSWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return HANDLE_WM_INITDIALOG(window, wParam, lParam, OnInitDialog);
    case WM_COMMAND:
        HANDLE_WM_COMMAND(window, wParam, lParam, OnCommand);
        return TRUE;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are the system's own, so they are masked off
        // before comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            OnSystemClose(window);
            // The close is handled here whether or not the user confirmed, so the default close
            // never runs.
            SetWindowLongPtrA(window, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        return FALSE;
    case WM_SIZE:
        HANDLE_WM_SIZE(window, wParam, lParam, OnSize);
        return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        return (INT_PTR)HANDLE_WM_CTLCOLOREDIT(window, wParam, lParam, OnEditorColour);
    case WM_DROPFILES:
        OnDropFiles(window, (HDROP)wParam);
        return TRUE;
    case WM_DESTROY:
        // WM_DESTROY is where the hook and the icon are released.
        if (g_process.keyFilter)
            UnhookWindowsHookEx(g_process.keyFilter);
        g_process.keyFilter = nullptr;
        if (g_process.icon)
            DestroyIcon(g_process.icon);
        g_process.icon = nullptr;
        g_process.window = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

int ShowProcessWindow(HWND mainWindow)
{
    // Returns the dialog's result: IDOK, IDCANCEL, or 0 when opening failed.
    return (int)OpenDialogView(CreateView(mainWindow, IDD_PROCESS, FNPROCESSWNDPROC, g_app.instance));
}
