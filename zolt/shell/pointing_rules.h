// Choosing a target window by pointing, as values: whether a window can hold
// text, what a read-only target does to the mode, and what each mode starts.
#pragma once

// A target must hold at least this many character cells of its own font.
constexpr int MinimumTextCells = 150;

struct TargetGeometry {
    int charWidth = 0, charHeight = 0;          // average width and height of the target's font
    int clientWidth = 0, clientHeight = 0;      // the target's client area
    int pointY = 0;                             // the point, in the client coordinates of the window found first
    bool minimized = false;
};

// Minimized windows never qualify; with a known font, neither do windows of fewer
// than 150 cells nor a point above the client area (on the caption bar).
bool IsValidTarget(const TargetGeometry &target);

enum class ReadOnlyOutcome { Proceed, Browse, Refuse };

// What a read-only target does to a mode: decrypting turns into browsing, the
// other writing modes refuse, the rest are not asked.
ReadOnlyOutcome ReadOnlyRule(int mode, bool readOnly);

enum class TargetOperation {
    None,
    Encrypt,
    Decrypt,            // decrypt, test signature, eyes-only decryption
    ConvDecrypt,        // the editor window on a read-only class, else decrypt
    Sign,
    GetKey,             // the key list first, then the get-key operation
    Browse,
    ReadReply,
    NewMessage,
};

// The operation a mode starts on its target, the help context it sets first (-1:
// unchanged), whether the report window may ask for one more run, and the status
// shown while the editor window is open (0: none).
struct ModeStart {
    TargetOperation operation;
    int helpContext;
    bool repeatable;
    int status;
};
ModeStart StartOfMode(int mode);
