// Key strings come from the settings file, so any text may reach the parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "keystring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string keys(reinterpret_cast<const char *>(data), size);
    std::vector<keystring::KeyStroke> strokes;
    int rc = keystring::Parse(keys.c_str(), strokes);
    if (rc < keystring::kNoError || rc > keystring::kTooLong)
        std::abort();
    // A refused string must type nothing; an accepted one stays within the bound.
    if (rc != keystring::kNoError && !strokes.empty())
        std::abort();
    if (strokes.size() > keystring::kMaxStrokes)
        std::abort();
    return 0;
}
