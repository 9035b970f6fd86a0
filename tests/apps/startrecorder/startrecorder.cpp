// startrecorder.exe <record file> <name>: a program that a test lets ZOLT start.
// It appends one line to the record file, "<name>|<current folder>|<main>", where
// <main> says whether ZOLT's main window was visible at that moment ("shown" or
// "hidden"), and ends. It writes before its first message loop would run, so a
// starter that waits for it to settle sees the line already written.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (__argc < 3)
        return 2;
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof folder, folder);
    HWND main = FindWindowA("zolt", nullptr);
    const char *shown = main && IsWindowVisible(main) ? "shown" : "hidden";
    FILE *record = std::fopen(__argv[1], "ab");
    if (!record)
        return 1;
    std::fprintf(record, "%s|%s|%s\n", __argv[2], folder, shown);
    std::fclose(record);
    return 0;
}
