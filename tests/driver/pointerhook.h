// What the driver and its pointer hook share: a named mapping per question.
#pragma once
#include <windows.h>

// Posted to the thread; wParam carries the number of the question's mapping.
constexpr UINT kPointerQueryMessage = WM_APP + 0x3A7;
constexpr const char kPointerQueryMapping[] = "ZoltDriverPointerQuery";

struct PointerQuery {
    volatile LONG answered;
    char names[2048];   // candidate names, each NUL-terminated, an empty one last
    char answer[64];    // the name of the pointer shown, "" when none of them
};
