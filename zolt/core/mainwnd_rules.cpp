/*
 * Pure lookups behind the main window's mode commands. A command number picks a mode, and the mode
 * indexes a fixed table of pointer names and help contexts. The status line and the drop-zone hit
 * test are worked out without touching any window.
 */
#include "core/mainwnd_rules.h"

const ModeLook *LookOfMode(int mode)
{
    // Indexed by the OperationModes value, so the row order must follow that enum; a null pointer
    // name marks a mode with no look.
    static const ModeLook looks[] = {
        {nullptr, -1},      // idle
        {"eyese", 9},       // encrypt
        {"eyesd", 10},      // decrypt
        {nullptr, -1},      // reply quote: no pointing
        {"signing", 11},    // sign
        {"eyesb", 19},      // browse
        {"key", 14},        // get key
        {"eyesrr", 7},      // read and reply
        {"eyesnew", 13},    // new message
        {"eyese", -1},      // conventional encryption
        {"eyesd", -1},      // conventional decryption
        {"eyese", -1},      // eyes-only encryption
        {"eyesd", -1},      // eyes-only decryption
        {"eyestc", 4},      // test signature
    };
    // Modes out of range and rows without a pointer both give nullptr, so callers need only one
    // check.
    if (mode < 0 || mode >= (int)(sizeof looks / sizeof looks[0]) || !looks[mode].pointer)
        return nullptr;
    return &looks[mode];
}

int ModeOfCommand(int command)
{
    switch (command) {
    case 1001: return ModeDecrypt;
    case 1002: return ModeEncrypt;
    case 1003: return ModeSign;
    case 1004: return ModeReadReply;
    case 1005: return ModeNewMessage;
    case 1006: return ModeBrowse;
    case 1007: return ModeGetKey;
    case 1008: return ModeTestSignature;
    case 1011: return ModeEyesOnlyEncrypt;
    case 1012: return ModeEyesOnlyDecrypt;
    default: return -1;
    }
}

std::string ComposeStatusLine(const char *status, const char *className)
{
    std::string line = std::string(status ? status : "") + " (" + (className ? className : "") + ")";
    if (line.size() > 254)
        line.resize(254);
    return line;
}

int ZoneAtPoint(const ZoneRect zones[4], int x, int y)
{
    for (int zone = 0; zone < 4; ++zone) {
        const ZoneRect &r = zones[zone];
        // Right and bottom are outside: zone {0,0,10,10} holds (9,9) but not (10,5). Where zones
        // overlap, the lowest index wins.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return zone;
    }
    return -1;
}
