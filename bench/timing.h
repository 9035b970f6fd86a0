// The benchmarks' clock and their one summary figure.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

// The performance counter now, and a span of it in milliseconds.
inline LONGLONG Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

inline double Ms(LONGLONG ticks)
{
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    return 1000.0 * (double)ticks / (double)frequency.QuadPart;
}

// The middle value (the upper one of two); 0 for none.
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
