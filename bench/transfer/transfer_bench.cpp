// How long taking a text out of an editor and putting it back takes, by each
// method, for 1 KB and 100 KB, and how much of it is waiting. Medians of the rounds:
//   take    - cut into the clipboard and read it back; wait: the part spent waiting
//             for the editor to fill the clipboard (at most 500 ms)
//   put     - clipboard filled, pasted, until the editor holds the whole text
//             (typed keys land after the call returns: landing is that part)
// Capture mode reads and writes the whole text by edit messages and never waits.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "editors.h"
#include "exchange/exchange.h"
#include "../timing.h"

namespace {

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

bool WaitForLength(Editor &editor, size_t length)
{
    DWORD start = GetTickCount();
    while (editor.Length() != length) {
        if (GetTickCount() - start > 20000)
            return false;
        Pump();
        Sleep(1);
    }
    return true;
}

std::wstring TextOf(size_t bytes)
{
    std::wstring text;
    for (int line = 0; text.size() < bytes; ++line)
        text += L"line " + std::to_wstring(line) + L" of the message, \u00e9t\u00e9 \u03b1\u03b2\r\n";
    text.resize(bytes);
    return text;
}

struct Method {
    const char *name;
    const char *editor;
    int method;
    const char *keys[4];    // copy, cut, paste, select all
};

void Use(const Method &m)
{
    Conventions c;
    c.method = m.method;
    c.selectAll = true;
    c.copyKeys = m.keys[0];
    c.cutKeys = m.keys[1];
    c.pasteKeys = m.keys[2];
    c.selectAllKeys = m.keys[3];
    g_conventions.CutPasteConventions = c;
    g_conventions.ClipboardRoute = ClipboardRouteFor(m.method);
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    BindKeySender(LoadLibraryA("sendkeys.dll"));
    const Method methods[] = {
        {"messages (notepad)", "notepad", MethodMessages, {"^c", "^x", "^v", "^a"}},
        {"keys (notepad)", "notepad", MethodKeystrokes, {"^c", "^x", "^v", "^a"}},
        {"keys via menu (mailer)", "/keysonly", MethodKeystrokes, {"%EC", "%EX", "%EV", "%ES"}},
        {"capture (notepad)", "notepad", MethodCapture, {"^c", "^x", "^v", "^a"}},
    };
    std::printf("%-24s %7s %10s %10s %10s %10s\n", "method", "size", "take ms", "wait ms", "put ms", "landing ms");
    for (const Method &m : methods) {
        Editor editor(m.editor);
        if (!editor.Started()) {
            std::printf("%-24s could not start\n", m.name);
            continue;
        }
        editor.Place(40, 40);
        editor.PointAt();
        Use(m);
        for (size_t size : {(size_t)1024, (size_t)100 * 1024}) {
            std::wstring text = TextOf(size);
            std::vector<double> take, wait, put, landing;
            for (int round = 0; round < rounds; ++round) {
                editor.SetText(text);
                WaitForLength(editor, text.size());
                std::string bytes;
                LONGLONG t0 = Now();
                if (m.method == MethodCapture)
                    ReadWholeText(editor.Edit(), bytes);
                else {
                    CutFromTarget(editor.Edit());
                    ReadClipboardText(nullptr, bytes);
                }
                LONGLONG t1 = Now();
                take.push_back(Ms(t1 - t0));
                wait.push_back(m.method == MethodCapture ? 0.0 : (double)g_lastClipboardWaitMs);
                if (m.method == MethodCapture) {
                    editor.SetText(L"");
                    WaitForLength(editor, 0);
                } else {
                    WaitForLength(editor, 0);
                }
                LONGLONG t2 = Now();
                if (m.method == MethodCapture)
                    ReplaceTargetText(editor.Edit(), bytes);
                else {
                    PutClipboardText(nullptr, bytes);
                    PasteIntoTarget(editor.Edit());
                }
                LONGLONG t3 = Now();
                bool landed = WaitForLength(editor, text.size());
                LONGLONG t4 = Now();
                put.push_back(Ms(t4 - t2));
                landing.push_back(landed ? Ms(t4 - t3) : -1.0);
            }
            std::printf("%-24s %6zuK %10.1f %10.1f %10.1f %10.1f\n", m.name, size / 1024, Median(take), Median(wait),
                        Median(put), Median(landing));
        }
    }
    return 0;
}
