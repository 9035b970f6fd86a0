/*
 * Turns the cut-and-paste conventions into plain values and back. ParseClassRecord reads a stored
 * ClassInfo line into a ClassRecord, and FormatClassRecord writes one out. RecordFromConventions
 * and ApplyRecord copy the shared settings between a record and a Conventions. TransferSteps then
 * picks the ordered steps for a cut, copy or paste from the method, the clipboard route and the
 * select-all flag, with EffectiveMethod forcing messages whenever the route is off.
 */
#include "exchange/conventions_rules.h"

#include <cstdlib>

namespace {

// The text up to the next comma; pos moves past it. False when there is no comma.
bool TakeCommaField(const std::string &value, size_t &pos, std::string &field)
{
    // Searching from pos lets successive calls take successive fields, so the readonly field must
    // still end in a comma.
    size_t comma = value.find(',', pos);
    if (comma == std::string::npos)
        return false;
    field = value.substr(pos, comma - pos);
    pos = comma + 1;
    return true;
}

bool IsKeySeparator(char c) { return c == ',' || c == '"'; }

// The key strings: runs of commas and quotes separate them, so an empty string
// between two quotes simply vanishes and the count comes out short.
std::vector<std::string> SplitKeyStrings(const std::string &rest)
{
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < rest.size()) {
        // A whole run of separators counts as one break, so the quote, comma and quote between two
        // keys split them once.
        while (i < rest.size() && IsKeySeparator(rest[i]))
            ++i;
        size_t start = i;
        while (i < rest.size() && !IsKeySeparator(rest[i]))
            ++i;
        // Only non-empty runs are kept, so trailing quotes end the loop without adding a field.
        if (i > start)
            fields.push_back(rest.substr(start, i - start));
    }
    return fields;
}

} // namespace

bool ParseClassRecord(const std::string &value, ClassRecord &record)
{
    std::string name, method, selectAll, readOnly;
    size_t pos = 0;
    // Each of the four leading fields must end in a comma; with fewer commas the function fails
    // here and record stays untouched.
    if (!TakeCommaField(value, pos, name) || !TakeCommaField(value, pos, method) ||
        !TakeCommaField(value, pos, selectAll) || !TakeCommaField(value, pos, readOnly))
        return false;
    // The rest, for example "%EC","%EX","%EV","%ES", splits into four keys, while an empty key
    // between two quotes vanishes and leaves three.
    std::vector<std::string> keys = SplitKeyStrings(value.substr(pos));
    if (name.empty() || keys.size() != 4)
        return false;
    record.className = name;
    // atoi gives 0 for text that is not a number, which matches no method TransferSteps knows, so
    // nothing would be sent.
    record.method = std::atoi(method.c_str());
    // Any nonzero number reads as on, for example "2".
    record.selectAll = std::atoi(selectAll.c_str()) != 0;
    record.readOnly = std::atoi(readOnly.c_str()) != 0;
    record.copyKeys = keys[0];
    record.cutKeys = keys[1];
    record.pasteKeys = keys[2];
    record.selectAllKeys = keys[3];
    return true;
}

std::string FormatClassRecord(const ClassRecord &record)
{
    // Key strings go between quotes and read back whole only when IsStorableKeyString holds for
    // each.
    return record.className + "," + std::to_string(record.method) + "," + (record.selectAll ? "1" : "0") + "," +
           (record.readOnly ? "1" : "0") + ",\"" + record.copyKeys + "\",\"" + record.cutKeys + "\",\"" +
           record.pasteKeys + "\",\"" + record.selectAllKeys + "\"";
}

bool IsStorableKeyString(const std::string &keys)
{
    return !keys.empty() && keys.find_first_of(",\"") == std::string::npos;
}

ClassRecord RecordFromConventions(const std::string &className, const Conventions &global, bool readOnly)
{
    ClassRecord record;
    record.className = className;
    record.method = global.method;
    record.selectAll = global.selectAll;
    // readOnly comes from the caller, because the global set's readOnly is not copied into a
    // record.
    record.readOnly = readOnly;
    record.copyKeys = global.copyKeys;
    record.cutKeys = global.cutKeys;
    record.pasteKeys = global.pasteKeys;
    record.selectAllKeys = global.selectAllKeys;
    return record;
}

// Taken by value, so the caller's global set is unchanged; memorize is not part of a record and
// keeps the global value.
Conventions ApplyRecord(Conventions conventions, const ClassRecord &record)
{
    conventions.method = record.method;
    conventions.selectAll = record.selectAll;
    conventions.readOnly = record.readOnly;
    conventions.copyKeys = record.copyKeys;
    conventions.cutKeys = record.cutKeys;
    conventions.pasteKeys = record.pasteKeys;
    conventions.selectAllKeys = record.selectAllKeys;
    return conventions;
}

int EffectiveMethod(int method, bool clipboardRoute)
{
    return clipboardRoute ? method : MethodMessages;
}

std::vector<TransferStep> TransferSteps(Primitive primitive, int method, bool clipboardRoute, bool selectAll)
{
    using S = TransferStep;
    std::vector<TransferStep> steps;
    // Copy by messages with select all and the route on gives FocusAgain, SelectAllKeys,
    // SelectAllMessage, CopyMessage; in capture mode the route is off, leaving FocusAgain,
    // CopyMessage.
    switch (EffectiveMethod(method, clipboardRoute)) {
    case MethodMessages:
        if (primitive == Primitive::Paste)
            return {S::PasteMessage};
        if (primitive == Primitive::Copy)
            steps.push_back(S::FocusAgain);
        if (selectAll && clipboardRoute) {
            steps.push_back(S::SelectAllKeys);
            steps.push_back(S::SelectAllMessage);
        }
        steps.push_back(primitive == Primitive::Cut ? S::CutMessage : S::CopyMessage);
        return steps;
    case MethodKeystrokes:
        // Paste by keystrokes clicks three times to activate the target, then types the paste
        // keys, never selecting all.
        if (primitive == Primitive::Paste)
            return {S::ThreeClicks, S::PasteKeys};
        if (selectAll)
            steps.push_back(S::SelectAllKeys);
        steps.push_back(primitive == Primitive::Cut ? S::CutKeys : S::CopyKeys);
        return steps;
    default:
        return steps;
    }
}
