// A mail editor for tests and demos: a Unicode top-level window titled "... Mail"
// around a multi-line edit, with an "&Edit" menu whose mnemonics are the ones the
// default conventions type (Alt+E, then C, X, V or S).
//
//   /keysonly    the editor is of a class of its own that answers no edit message
//                from another program (WM_GETTEXT, WM_CUT... do nothing), as many
//                real mailers behave: only typed keys reach its text
//   /readonly    the editor is read only
//   /class:NAME  the editor is a rich edit of that class (RichEdit20A, RichEdit20W,
//                RICHEDIT50W), as the mailers of today use
//   /cells:CxR   the editor measures C x R character cells of the font a window's
//                device context starts with, and does not follow the frame's size
//   /at:X,Y      the window's top left corner (120,120 without it)
//   /file:PATH   a UTF-8 file: its text is loaded at start; the commands Save (401)
//                and Load (402), sent from outside, write the text there and read
//                it back, so that tests compare bytes; Length (403) answers the
//                text's length in characters
//
// Ctrl+N, in any of its windows, opens an empty new message (class
// "ZoltNewMessage") with a To field (control 1) and a body (control 2); Tab and
// Shift+Tab go from one to the other, as a mailer's typed macros expect.
#include <windows.h>
#include <richedit.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

const wchar_t kFrameClass[] = L"ZoltMailer";
const wchar_t kKeysOnlyClass[] = L"ZoltMailText";
const wchar_t kTitle[] = L"Message - Test Mail";
const wchar_t kNewMessageClass[] = L"ZoltNewMessage";
enum NewMessageField { ID_TO = 1, ID_BODY = 2 };

enum Command { IDM_CUT = 101, IDM_COPY, IDM_PASTE, IDM_SELECTALL, IDM_SAVE = 401, IDM_LOAD = 402, IDM_LENGTH = 403 };

struct MailerState {
    HWND edit = nullptr;
    bool keysOnly = false;
    bool readOnly = false;
    int cellColumns = 0, cellRows = 0;
    int x = 120, y = 120;
    std::wstring file;
    std::wstring richClass;
    WNDPROC editProc = nullptr;
} g_mailer;

bool IsTextMessage(UINT msg)
{
    switch (msg) {
    case WM_GETTEXT: case WM_GETTEXTLENGTH: case WM_SETTEXT:
    case WM_CUT: case WM_COPY: case WM_PASTE: case WM_CLEAR: case WM_UNDO:
        return true;
    default:
        return msg >= EM_GETSEL && msg <= 0x00FF;
    }
}

// Another program's edit messages find nobody home. Our own calls go to the edit
// control directly (EditCall): InSendMessage stays true for everything done while
// answering a message from another program, such as the Save command.
LRESULT CALLBACK KeysOnlyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (IsTextMessage(msg) && InSendMessage()) {
        if (msg == WM_GETTEXT && wp > 0 && lp)
            *(wchar_t *)lp = L'\0';
        return 0;
    }
    return CallWindowProcW(g_mailer.editProc, hwnd, msg, wp, lp);
}

LRESULT EditCall(UINT msg, WPARAM wp, LPARAM lp)
{
    if (g_mailer.keysOnly)
        return CallWindowProcW(g_mailer.editProc, g_mailer.edit, msg, wp, lp);
    return SendMessageW(g_mailer.edit, msg, wp, lp);
}

bool RegisterKeysOnlyClass(HINSTANCE instance)
{
    WNDCLASSW wc;
    if (!GetClassInfoW(nullptr, L"EDIT", &wc))
        return false;
    g_mailer.editProc = wc.lpfnWndProc;
    wc.lpfnWndProc = KeysOnlyProc;
    wc.hInstance = instance;
    wc.lpszClassName = kKeysOnlyClass;
    return RegisterClassW(&wc) != 0;
}

std::string ToUtf8(const std::wstring &text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring FromUtf8(const std::string &bytes)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), &out[0], n);
    return out;
}

// The editor's text in UTF-16, also from a rich edit of the ANSI class.
std::wstring EditorText()
{
    if (!g_mailer.richClass.empty()) {
        GETTEXTLENGTHEX size = {GTL_DEFAULT | GTL_NUMCHARS, 1200};
        int length = (int)EditCall(EM_GETTEXTLENGTHEX, (WPARAM)&size, 0);
        std::wstring text(length * 2 + 1, L'\0');
        GETTEXTEX get = {(DWORD)(text.size() * sizeof(wchar_t)), GT_USECRLF, 1200, nullptr, nullptr};
        length = (int)EditCall(EM_GETTEXTEX, (WPARAM)&get, (LPARAM)&text[0]);
        text.resize(length);
        return text;
    }
    int length = (int)EditCall(WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(length + 1, L'\0');
    length = (int)EditCall(WM_GETTEXT, length + 1, (LPARAM)&text[0]);
    text.resize(length);
    return text;
}

bool SetEditorText(const std::wstring &text)
{
    if (!g_mailer.richClass.empty()) {
        SETTEXTEX set = {ST_DEFAULT, 1200};
        return EditCall(EM_SETTEXTEX, (WPARAM)&set, (LPARAM)text.c_str()) != 0;
    }
    return EditCall(WM_SETTEXT, 0, (LPARAM)text.c_str()) != 0;
}

bool SaveText()
{
    std::wstring text = EditorText();
    std::string bytes = ToUtf8(text);
    HANDLE file = CreateFileW(g_mailer.file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

bool LoadText()
{
    HANDLE file = CreateFileW(g_mailer.file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD got = 0;
    BOOL ok = ReadFile(file, &bytes[0], (DWORD)bytes.size(), &got, nullptr);
    CloseHandle(file);
    if (!ok)
        return false;
    bytes.resize(got);
    return SetEditorText(FromUtf8(bytes));
}

HMENU BuildMenu()
{
    HMENU edit = CreatePopupMenu();
    AppendMenuW(edit, MF_STRING, IDM_CUT, L"Cut (&X)");
    AppendMenuW(edit, MF_STRING, IDM_COPY, L"&Copy");
    AppendMenuW(edit, MF_STRING, IDM_PASTE, L"Paste (&V)");
    AppendMenuW(edit, MF_STRING, IDM_SELECTALL, L"&Select All");
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, (UINT_PTR)edit, L"&Edit");
    return bar;
}

// The editor's size in cells, measured as a pointing program measures it.
SIZE CellArea()
{
    HDC dc = GetDC(g_mailer.edit);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    ReleaseDC(g_mailer.edit, dc);
    SIZE size = {g_mailer.cellColumns * metrics.tmAveCharWidth + metrics.tmAveCharWidth / 2,
                 g_mailer.cellRows * metrics.tmHeight + metrics.tmHeight / 2};
    return size;
}

bool OnCreate(HWND hwnd, LPCREATESTRUCTW create)
{
    DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | ES_NOHIDESEL;
    if (!g_mailer.cellColumns)
        style |= WS_VSCROLL | WS_BORDER;
    if (g_mailer.readOnly)
        style |= ES_READONLY;
    const wchar_t *editClass = g_mailer.keysOnly ? kKeysOnlyClass : L"EDIT";
    if (!g_mailer.richClass.empty()) {
        LoadLibraryW(g_mailer.richClass == L"RICHEDIT50W" ? L"msftedit.dll" : L"riched20.dll");
        editClass = g_mailer.richClass.c_str();
    }
    // The ANSI rich edit must be made by the ANSI call to be what ANSI programs get.
    if (g_mailer.richClass == L"RichEdit20A")
        g_mailer.edit = CreateWindowExA(0, "RichEdit20A", "", style, 0, 0, 0, 0, hwnd, (HMENU)1,
                                        create->hInstance, nullptr);
    else
        g_mailer.edit = CreateWindowExW(0, editClass, L"", style, 0, 0, 0, 0, hwnd, (HMENU)1, create->hInstance,
                                        nullptr);
    if (!g_mailer.edit)
        return false;
    if (g_mailer.richClass.empty())
        EditCall(EM_LIMITTEXT, 0, 0);
    else
        EditCall(EM_EXLIMITTEXT, 0, 16 << 20);
    if (g_mailer.cellColumns) {
        SIZE size = CellArea();
        MoveWindow(g_mailer.edit, 0, 0, size.cx, size.cy, FALSE);
    }
    if (!g_mailer.file.empty())
        LoadText();
    return true;
}

void OnCommand(int id)
{
    switch (id) {
    case IDM_CUT: EditCall(WM_CUT, 0, 0); break;
    case IDM_COPY: EditCall(WM_COPY, 0, 0); break;
    case IDM_PASTE: EditCall(WM_PASTE, 0, 0); break;
    case IDM_SELECTALL: EditCall(EM_SETSEL, 0, -1); break;
    default: break;
    }
}

LRESULT CALLBACK MailerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        return OnCreate(hwnd, (LPCREATESTRUCTW)lp) ? 0 : -1;
    case WM_SIZE:
        if (!g_mailer.cellColumns)
            MoveWindow(g_mailer.edit, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
    case WM_SETFOCUS:
        SetFocus(g_mailer.edit);
        return 0;
    case WM_COMMAND:
        // Sent from outside, these answer whether they worked.
        if (LOWORD(wp) == IDM_SAVE)
            return SaveText() ? 1 : 0;
        if (LOWORD(wp) == IDM_LOAD)
            return LoadText() ? 1 : 0;
        if (LOWORD(wp) == IDM_LENGTH)
            return (LRESULT)EditorText().size();
        OnCommand(LOWORD(wp));
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void ReadCommandLine()
{
    int count = 0;
    LPWSTR *args = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; args && i < count; ++i) {
        const wchar_t *a = args[i];
        if (_wcsicmp(a, L"/keysonly") == 0)
            g_mailer.keysOnly = true;
        else if (_wcsicmp(a, L"/readonly") == 0)
            g_mailer.readOnly = true;
        else if (_wcsnicmp(a, L"/cells:", 7) == 0)
            swscanf(a + 7, L"%dx%d", &g_mailer.cellColumns, &g_mailer.cellRows);
        else if (_wcsnicmp(a, L"/class:", 7) == 0)
            g_mailer.richClass = a + 7;
        else if (_wcsnicmp(a, L"/file:", 6) == 0)
            g_mailer.file = a + 6;
        else if (_wcsnicmp(a, L"/at:", 4) == 0)
            swscanf(a + 4, L"%d,%d", &g_mailer.x, &g_mailer.y);
    }
    LocalFree(args);
}

// Tab belongs to the new message, not to its fields: it moves between them.
LRESULT CALLBACK NewMessageFieldProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    WNDPROC original = (WNDPROC)GetPropW(hwnd, L"mailer.proc");
    if (msg == WM_KEYDOWN && wp == VK_TAB) {
        int other = GetDlgCtrlID(hwnd) == ID_TO ? ID_BODY : ID_TO;
        SetFocus(GetDlgItem(GetParent(hwnd), other));
        return 0;
    }
    if (msg == WM_CHAR && wp == L'\t')
        return 0;
    return CallWindowProcW(original, hwnd, msg, wp, lp);
}

HWND AddNewMessageField(HWND frame, int id, DWORD style, int y, int height)
{
    HWND field = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | style, 4, y, 420, height,
                                 frame, (HMENU)(INT_PTR)id, GetModuleHandleW(nullptr), nullptr);
    SetPropW(field, L"mailer.proc", (HANDLE)SetWindowLongPtrW(field, GWLP_WNDPROC, (LONG_PTR)NewMessageFieldProc));
    return field;
}

LRESULT CALLBACK NewMessageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        AddNewMessageField(hwnd, ID_TO, ES_AUTOHSCROLL, 4, 22);
        AddNewMessageField(hwnd, ID_BODY, ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL, 30, 220);
        SendMessageW(GetDlgItem(hwnd, ID_BODY), EM_LIMITTEXT, 0, 0);
        return 0;
    case WM_SETFOCUS:
        SetFocus(GetDlgItem(hwnd, ID_TO));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void OpenNewMessage(HINSTANCE instance)
{
    WNDCLASSW wc = {};
    if (!GetClassInfoW(instance, kNewMessageClass, &wc)) {
        wc.lpfnWndProc = NewMessageProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = kNewMessageClass;
        RegisterClassW(&wc);
    }
    HWND hwnd = CreateWindowExW(0, kNewMessageClass, L"New Message - Test Mail", WS_OVERLAPPEDWINDOW, 160, 160, 440,
                                300, nullptr, nullptr, instance, nullptr);
    if (!hwnd)
        return;
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(GetDlgItem(hwnd, ID_TO));
}

bool IsNewMessageKey(const MSG &msg)
{
    return msg.message == WM_KEYDOWN && msg.wParam == 'N' && (GetKeyState(VK_CONTROL) & 0x8000) &&
           !(GetKeyState(VK_MENU) & 0x8000);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    ReadCommandLine();
    if (g_mailer.keysOnly && !RegisterKeysOnlyClass(instance))
        return 1;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = MailerProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFrameClass;
    if (!RegisterClassW(&wc))
        return 1;
    HWND hwnd = CreateWindowExW(0, kFrameClass, kTitle, WS_OVERLAPPEDWINDOW, g_mailer.x, g_mailer.y, 560, 380, nullptr,
                                BuildMenu(), instance, nullptr);
    if (!hwnd)
        return 1;
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsNewMessageKey(msg)) {
            OpenNewMessage(instance);
            continue;
        }
        // Keys typed in one go after Ctrl+N were aimed, when they were queued, at
        // the window that had the focus then: they belong to the new message.
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && GetFocus() && msg.hwnd != GetFocus())
            msg.hwnd = GetFocus();
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return (int)msg.wParam;
}
