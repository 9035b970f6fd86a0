// MAVEQW.exe: stands in for the windowed PGP build. It runs the PGP engine (the
// console program named by ZOLT_MAVE_ENGINE, else pgp.exe beside itself) with its
// own command line, shows what the engine prints in its "MAVEQWChild" window and,
// once the engine has ended, adds the closing line that asks for ENTER.
// Keys: Alt+E S selects all, Alt+E C copies, Alt+S R does nothing harmful.
// ZOLT_MAVE_HOLD names a file: a program slow to start waits (up to 5 s) for it
// before it makes its windows, and then writes that name with ".ready" added.
#include <windows.h>

#include <string>

namespace {

enum { CmdSelectAll = 101, CmdCopy = 102, CmdReturn = 103, WM_ENGINEDONE = WM_APP + 1 };

struct {
    HWND frame = nullptr;
    HWND child = nullptr;
    WNDPROC editProc = nullptr;
    std::string output;
    std::string commandTail;
} g;

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return CallWindowProcA(g.editProc, hwnd, msg, wp, lp);
}

// The engine's output through a pipe, read to its end on a thread of its own.
DWORD WINAPI RunEngine(LPVOID)
{
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string engine = module;
    engine = engine.substr(0, engine.find_last_of("\\/") + 1) + "pgp.exe";
    if (const char *named = getenv("ZOLT_MAVE_ENGINE"))
        engine = named;
    std::string commandLine = "\"" + engine + "\" " + g.commandTail;

    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    CreatePipe(&readEnd, &writeEnd, &sa, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    PROCESS_INFORMATION pi = {};
    std::string text;
    if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                       &pi)) {
        CloseHandle(writeEnd);
        char buffer[4096];
        DWORD got;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    } else {
        CloseHandle(writeEnd);
        text = "Cannot start the engine " + engine + "\r\n";
    }
    CloseHandle(readEnd);
    CloseHandle(nul);
    // Edit controls want CR LF.
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            shown += '\r';
        shown += text[i];
    }
    g.output = shown + "\r\nHit ENTER to return to Windows.\r\n";
    PostMessageA(g.frame, WM_ENGINEDONE, 0, 0);
    return 0;
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_SIZE:
        if (g.child)
            MoveWindow(g.child, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (g.child)
            SetFocus(g.child);
        return 0;
    case WM_ENGINEDONE:
        SetWindowTextA(g.child, g.output.c_str());
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case CmdSelectAll:
            SendMessageA(g.child, EM_SETSEL, 0, -1);
            return 0;
        case CmdCopy:
            SendMessageA(g.child, WM_COPY, 0, 0);
            return 0;
        case CmdReturn:
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandTail, int show)
{
    g.commandTail = commandTail;
    const char *hold = getenv("ZOLT_MAVE_HOLD");
    if (hold && *hold) {
        for (int i = 0; i < 500 && GetFileAttributesA(hold) == INVALID_FILE_ATTRIBUTES; ++i)
            Sleep(10);
        CloseHandle(CreateFileA((std::string(hold) + ".ready").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    WNDCLASSA edit = {};
    GetClassInfoA(nullptr, "EDIT", &edit);
    g.editProc = edit.lpfnWndProc;
    edit.lpfnWndProc = ChildProc;
    edit.hInstance = instance;
    edit.lpszClassName = "MAVEQWChild";
    RegisterClassA(&edit);

    WNDCLASSA frame = {};
    frame.lpfnWndProc = FrameProc;
    frame.hInstance = instance;
    frame.hCursor = LoadCursor(nullptr, IDC_ARROW);
    frame.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    frame.lpszClassName = "MAVEQWFrame";
    RegisterClassA(&frame);

    HMENU bar = CreateMenu();
    HMENU editMenu = CreatePopupMenu();
    AppendMenuA(editMenu, MF_STRING, CmdSelectAll, "&Select All");
    AppendMenuA(editMenu, MF_STRING, CmdCopy, "&Copy");
    HMENU session = CreatePopupMenu();
    AppendMenuA(session, MF_STRING, CmdReturn, "&Return");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)editMenu, "&Edit");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)session, "&Session");

    g.frame = CreateWindowA("MAVEQWFrame", "MAVE", WS_OVERLAPPEDWINDOW, 100, 100, 500, 300, nullptr, bar, instance,
                            nullptr);
    g.child = CreateWindowA("MAVEQWChild", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 0,
                            500, 300, g.frame, nullptr, instance, nullptr);
    ShowWindow(g.frame, show);
    CloseHandle(CreateThread(nullptr, 0, RunEngine, nullptr, 0, nullptr));

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
