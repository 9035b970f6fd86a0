// The cut-and-paste conventions as plain values: the global set of "Keydefs", one
// class's record of "ClassInfo", and what each primitive sends under a convention.
#pragma once
#include <string>
#include <vector>

enum CutPasteMethod {
    MethodMessages = 101,
    MethodCapture = 102,
    MethodKeystrokes = 103,
};

// One convention: the global one (memorize used) or the current one after a class
// record was laid over it.
struct Conventions {
    int method = MethodKeystrokes;
    bool selectAll = false;
    bool readOnly = false;
    std::string copyKeys = "%EC";
    std::string cutKeys = "%EX";
    std::string pasteKeys = "%EV";
    std::string selectAllKeys = "%ES";
    bool memorize = true;
};

// A "ClassInfo" value: class,method,selall,readonly,"copy","cut","paste","selall".
struct ClassRecord {
    std::string className;
    int method = MethodKeystrokes;
    bool selectAll = false;
    bool readOnly = false;
    std::string copyKeys, cutKeys, pasteKeys, selectAllKeys;
};

// Splits a stored record: commas for the class name and the three numbers, runs
// of commas and double quotes for the four key strings. False for a record that
// cannot be applied whole: fewer or more than eight fields, an empty class name or
// an empty key string. The record is left alone then.
bool ParseClassRecord(const std::string &value, ClassRecord &record);

// The stored form, as the dialog writes it.
std::string FormatClassRecord(const ClassRecord &record);

// A key string that survives being stored in a record: not empty, no comma and no
// double quote.
bool IsStorableKeyString(const std::string &keys);

// A new record for a class, built from the global conventions.
ClassRecord RecordFromConventions(const std::string &className, const Conventions &global, bool readOnly);

// The global conventions with a class's record laid over them.
Conventions ApplyRecord(Conventions conventions, const ClassRecord &record);

// Text goes through the clipboard unless the method is capture mode.
inline bool ClipboardRouteFor(int method) { return method != MethodCapture; }

// ---------------------------------------------------------------- the primitives

enum class Primitive { Cut, Copy, Paste };

enum class TransferStep {
    FocusAgain,         // give the target the focus once more
    SelectAllKeys,
    SelectAllMessage,   // EM_SETSEL over the whole text
    CutKeys,
    CopyKeys,
    PasteKeys,
    CutMessage,         // WM_CUT
    CopyMessage,        // WM_COPY
    PasteMessage,       // WM_PASTE
    ThreeClicks,        // press and release three times at the pointer, activating the target
};

// The method in force: the convention's while text goes through the clipboard,
// messages otherwise (so capture mode is messages without select-all keys).
int EffectiveMethod(int method, bool clipboardRoute);

// What a primitive sends, in order. A method other than messages or keystrokes
// sends nothing. Typed keys reach a program after the messages sent to it, so
// with messages the whole text is also selected by message: WM_CUT would
// otherwise act before the select-all keys.
std::vector<TransferStep> TransferSteps(Primitive primitive, int method, bool clipboardRoute, bool selectAll);

// Cut and copy wait for the target to fill the clipboard; paste does not.
inline bool WaitsForClipboard(Primitive primitive) { return primitive != Primitive::Paste; }
