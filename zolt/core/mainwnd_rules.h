// The main window's rules that need no window: the operation modes with their
// pointers and help contexts, the status line, and the drop-zone hit test.
#pragma once
#include <string>

enum OperationModes {
    ModeIdle = 0,
    ModeEncrypt = 1,
    ModeDecrypt = 2,
    ModeReplyQuote = 3,
    ModeSign = 4,
    ModeBrowse = 5,
    ModeGetKey = 6,
    ModeReadReply = 7,
    ModeNewMessage = 8,
    ModeConvEncrypt = 9,
    ModeConvDecrypt = 10,
    ModeEyesOnlyEncrypt = 11,
    ModeEyesOnlyDecrypt = 12,
    ModeTestSignature = 13,
};

// What entering a mode shows: its pointer resource and the help context it sets
// (-1: the help context stays as it is).
struct ModeLook {
    const char *pointer;
    int helpContext;
};
// The look of a mode that a command enters; nullptr for idle and the reply quote.
const ModeLook *LookOfMode(int mode);

// The mode a plain mode command enters, or -1 when the command is no such command
// (1009 and 1010 enter their modes only after their passphrase dialogs).
int ModeOfCommand(int command);

// The status line while not idle: status, " (", class name, ")", cut to 254.
std::string ComposeStatusLine(const char *status, const char *className);

// Zone rectangles in client coordinates; right and bottom are outside.
struct ZoneRect {
    int left, top, right, bottom;
};
// The first of the four zones that holds the point, or -1.
int ZoneAtPoint(const ZoneRect zones[4], int x, int y);
