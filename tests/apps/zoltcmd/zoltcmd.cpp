// Sends one menu command to the running ZOLT window, as a menu choice would:
// zoltcmd 1002 enters Encrypt. run.sh uses it to picture the window while it
// looks for a target. Exit code 0 when the window was there.
#include <windows.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    int command = std::atoi(argv[1]);
    HWND window = FindWindowA("zolt", nullptr);
    if (!window || command <= 0)
        return 1;
    // Sent rather than posted, so that the window has taken the command when this ends.
    SendMessageA(window, WM_COMMAND, (WPARAM)command, 0);
    return 0;
}
