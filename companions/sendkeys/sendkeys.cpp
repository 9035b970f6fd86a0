// sendkeys.dll: types a key string into the window that has the focus.
// Keys go out through SendInput in one call, so that the user's own typing cannot
// land between them; no hook is needed, so arming only notes who asked.
#include <windows.h>

#include <vector>

#include "keystring.h"

namespace {
struct SenderState {
    LONG armed = 0;
    HINSTANCE owner = nullptr;
} g_sender;

bool IsExtendedKey(WORD vk)
{
    switch (vk) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
    case VK_INSERT: case VK_DELETE: case VK_NUMLOCK: case VK_SNAPSHOT:
        return true;
    default:
        return false;
    }
}

void AddKey(std::vector<INPUT> &inputs, WORD vk, bool up)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = (WORD)MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
    inputs.push_back(in);
}

void AddUnicode(std::vector<INPUT> &inputs, WCHAR ch, bool up)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wScan = ch;
    in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
    inputs.push_back(in);
}

const WORD kModifierKeys[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
const unsigned kModifierBits[] = {keystring::kShift, keystring::kCtrl, keystring::kAlt};

void AddStroke(std::vector<INPUT> &inputs, const keystring::KeyStroke &k)
{
    unsigned modifiers = k.modifiers;
    WORD vk = k.vk;
    WCHAR unicode = 0;
    if (k.isChar) {
        char byte = (char)k.ch;
        if (MultiByteToWideChar(CP_ACP, 0, &byte, 1, &unicode, 1) != 1)
            unicode = k.ch;
        SHORT scan = VkKeyScanW(unicode);
        if (scan == -1) {
            vk = 0;  // no key on this layout types it: send the character itself
        } else {
            vk = LOBYTE(scan);
            unsigned shift = HIBYTE(scan);
            // "%E" means Alt+E whatever the case: adding Shift to an Alt or Ctrl
            // letter would change the command (and Alt+Shift switches layouts).
            bool letter = (unicode >= 'A' && unicode <= 'Z') || (unicode >= 'a' && unicode <= 'z');
            if (!(letter && (modifiers & (keystring::kAlt | keystring::kCtrl)))) {
                if (shift & 1) modifiers |= keystring::kShift;
                if (shift & 2) modifiers |= keystring::kCtrl;
                if (shift & 4) modifiers |= keystring::kAlt;
            }
        }
    }
    for (int m = 0; m < 3; ++m)
        if (modifiers & kModifierBits[m])
            AddKey(inputs, kModifierKeys[m], false);
    if (vk) {
        AddKey(inputs, vk, false);
        AddKey(inputs, vk, true);
    } else {
        AddUnicode(inputs, unicode, false);
        AddUnicode(inputs, unicode, true);
    }
    for (int m = 2; m >= 0; --m)
        if (modifiers & kModifierBits[m])
            AddKey(inputs, kModifierKeys[m], true);
}
} // namespace

extern "C" int WINAPI SendKeys(const char *keys)
{
    std::vector<keystring::KeyStroke> strokes;
    int rc = keystring::Parse(keys, strokes);
    if (rc != keystring::kNoError)
        return rc;
    std::vector<INPUT> inputs;
    inputs.reserve(strokes.size() * 4);
    for (const keystring::KeyStroke &k : strokes)
        AddStroke(inputs, k);
    if (inputs.empty())
        return keystring::kNoError;
    UINT sent = SendInput((UINT)inputs.size(), inputs.data(), sizeof(INPUT));
    return sent == inputs.size() ? keystring::kNoError : keystring::kSystemError;
}

extern "C" int WINAPI ArmSendKeys(HINSTANCE owner)
{
    InterlockedExchange(&g_sender.armed, 1);
    g_sender.owner = owner;
    return keystring::kNoError;
}

extern "C" int WINAPI DisarmSendKeys()
{
    InterlockedExchange(&g_sender.armed, 0);
    g_sender.owner = nullptr;
    return keystring::kNoError;
}
