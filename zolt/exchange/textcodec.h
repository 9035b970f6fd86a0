// Window texts (UTF-16) and ZOLT's byte texts, converted by the charset rule, and
// the clipboard's text in both directions.
#pragma once
#include <windows.h>

#include <string>

std::string TextForPgp(const std::wstring &text);
std::wstring TextForWindow(const std::string &bytes);

// The clipboard's text as bytes; false when the clipboard cannot be opened or
// holds no text.
bool ReadClipboardText(HWND owner, std::string &bytes);
// Empties the clipboard and puts the text on it as Unicode text (the system
// offers the ANSI and OEM forms from it); false when it cannot be opened.
bool PutClipboardText(HWND owner, const std::string &bytes);
bool EmptyClipboardOf(HWND owner);
