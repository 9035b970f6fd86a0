/*
 * Holds the decisions behind pointing at a target as plain values, with no window calls: the size
 * test on a measured target, the outcome a read-only target brings per mode, and the table of what
 * each mode starts. The pointing code measures the target, asks IsValidTarget and ReadOnlyRule in
 * that order, and then acts on StartOfMode.
 */
#include "shell/pointing_rules.h"

#include "core/mainwnd_rules.h"

bool IsValidTarget(const TargetGeometry &t)
{
    if (t.minimized)
        return false;
    // With no font metrics (a zero width or height) the size test is skipped and the window
    // passes.
    if (t.charWidth > 0 && t.charHeight > 0) {
        // Only whole cells count, each side divided first. For example, a 300×100 client with an
        // 8×16 font gives 37 × 6 = 222 cells, which passes 150. The product is taken in long long,
        // so a large client area cannot overflow int.
        long long cells = (long long)(t.clientWidth / t.charWidth) * (t.clientHeight / t.charHeight);
        if (cells < MinimumTextCells || t.pointY < 0)
            return false;
    }
    return true;
}

ReadOnlyOutcome ReadOnlyRule(int mode, bool readOnly)
{
    if (!readOnly)
        return ReadOnlyOutcome::Proceed;
    switch (mode) {
    case ModeDecrypt:
        return ReadOnlyOutcome::Browse;
    case ModeReadReply:
    case ModeNewMessage:
    case ModeEncrypt:
    case ModeSign:
    case ModeGetKey:
        return ReadOnlyOutcome::Refuse;
    default:
        return ReadOnlyOutcome::Proceed;
    }
}

ModeStart StartOfMode(int mode)
{
    using O = TargetOperation;
    // Eyes-only decryption shares the Decrypt operation but gets neither a help context nor a
    // repeat. Any mode not listed, idle included, starts nothing.
    switch (mode) {
    case ModeEncrypt: return {O::Encrypt, 9, false, 0};
    case ModeConvEncrypt:
    case ModeEyesOnlyEncrypt: return {O::Encrypt, -1, false, 0};
    case ModeDecrypt: return {O::Decrypt, 10, true, 0};
    case ModeTestSignature: return {O::Decrypt, 4, true, 0};
    case ModeEyesOnlyDecrypt: return {O::Decrypt, -1, false, 0};
    case ModeConvDecrypt: return {O::ConvDecrypt, -1, false, 0};
    case ModeSign: return {O::Sign, 11, false, 0};
    case ModeGetKey: return {O::GetKey, 14, false, 0};
    case ModeBrowse: return {O::Browse, -1, false, 104};
    case ModeReadReply: return {O::ReadReply, -1, false, 103};
    case ModeNewMessage: return {O::NewMessage, -1, false, 105};
    default: return {O::None, -1, false, 0};
    }
}
