#include "exchange/exchange.h"

#include "core/core.h"

#include <cstring>

#include "exchange/charset_rules.h"

namespace {

std::u16string ToU16(const std::wstring &text) { return std::u16string(text.begin(), text.end()); }
std::wstring FromU16(const std::u16string &text) { return std::wstring(text.begin(), text.end()); }

bool EncodeAnsi(const std::u16string &text, std::string &bytes)
{
    bytes.clear();
    if (text.empty())
        return true;
    std::wstring wide = FromU16(text);
    UINT page = GetACP();
    if (page == CP_UTF8) {
        bytes = Utf16ToUtf8(text);
        return true;
    }
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), (int)wide.size(), nullptr, 0, nullptr,
                                &usedDefault);
    if (n <= 0 || usedDefault)
        return false;
    bytes.resize(n);
    WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), (int)wide.size(), &bytes[0], n, nullptr,
                        &usedDefault);
    if (usedDefault)
        return false;
    // Some pages map a character onto a neighbour without calling it a default;
    // only an exact way back counts as fitting.
    int back = MultiByteToWideChar(page, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    std::wstring again(back, L'\0');
    MultiByteToWideChar(page, 0, bytes.data(), (int)bytes.size(), &again[0], back);
    return again == wide;
}

std::u16string DecodeAnsi(const std::string &bytes)
{
    if (bytes.empty())
        return std::u16string();
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), &wide[0], n);
    return ToU16(wide);
}

const AnsiCodePage &SystemAnsiCodePage()
{
    static const AnsiCodePage page{EncodeAnsi, DecodeAnsi};
    return page;
}

} // namespace

std::string TextForPgp(const std::wstring &text)
{
    return BytesForPgp(ToU16(text), SystemAnsiCodePage());
}

std::wstring TextForWindow(const std::string &bytes)
{
    return FromU16(TextFromPgp(bytes, SystemAnsiCodePage()));
}

// Another program may hold the clipboard open for a moment (a clipboard manager
// reading what was cut): it gets a while to let go before the clipboard counts
// as unavailable.
static bool OpenClipboardPatiently(HWND owner)
{
    if (OpenClipboard(owner))
        return true;
    bool opened = false;
    WaitWhile([&] { return !(opened = OpenClipboard(owner) != 0); }, 2000);
    return opened;
}

bool ReadClipboardText(HWND owner, std::string &bytes, bool *busy)
{
    bytes.clear();
    if (busy)
        *busy = false;
    if (!OpenClipboardPatiently(owner)) {
        if (busy)
            *busy = true;
        return false;
    }
    bool found = false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t *text = (const wchar_t *)GlobalLock(data)) {
            // The block may be larger than the text, and nothing promises a NUL
            // inside it: stop at the block's end as well.
            size_t room = GlobalSize(data) / sizeof(wchar_t);
            size_t length = 0;
            while (length < room && text[length])
                ++length;
            bytes = TextForPgp(std::wstring(text, length));
            GlobalUnlock(data);
            found = true;
        }
    }
    CloseClipboard();
    return found;
}

bool PutClipboardText(HWND owner, const std::string &bytes)
{
    std::wstring text = TextForWindow(bytes);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (!memory)
        return false;
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    if (!OpenClipboardPatiently(owner)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    bool put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!put)
        GlobalFree(memory);
    return put;
}

bool EmptyClipboardOf(HWND owner)
{
    if (!OpenClipboardPatiently(owner))
        return false;
    EmptyClipboard();
    CloseClipboard();
    return true;
}
