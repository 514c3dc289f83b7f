// Feeds arbitrary format texts and values to String.Format's formatter:
// flags in any order and number, widths and precisions from digits and
// from values at their limits, unknown letters, a "%" at the end, values
// missing or of every kind. No input may crash or hang; with no "*" and
// no width past five digits the output is always made, the same twice,
// and a format without "%" comes back as it is.

#include "FuzzCheck.h"
#include "HostileArguments.h"

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/StandardLibrary/StringFormat.h>
#include <Engine/Bytecode/VMThread.h>
#include <Engine/Diagnostics/Log.h>

// Whether every width and precision is small: no "*" and no run of more
// than five digits, so that no output can need more than a few megabytes.
static bool BoundedFields(const std::string& format) {
    int digits = 0;
    for (char c : format) {
        if (c == '*')
            return false;
        digits = (c >= '0' && c <= '9') ? digits + 1 : 0;
        if (digits > 5)
            return false;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Reports are the expected answer to most calls: drop them.
    static bool quiet = Hostile::SilenceReports();
    if (!quiet)
        return 0;
    if (size < 1)
        return 0;
    GarbageCollector::Init();
    ScriptManager::Init();
    std::vector<Hostile::Value> kinds = Hostile::MakeValues();

    size_t at = 0;
    int count = data[at++] % 8;
    std::vector<VMValue> values;
    for (int i = 0; i < count; i++)
        values.push_back(kinds[(at < size ? data[at++] : i) % kinds.size()].Value);
    std::string format((const char*)data + at, size - at);
    format = format.c_str(); // the formatter reads up to the first NUL

    bool bounded = BoundedFields(format);
    if (bounded || count > 0) {
        ObjString* first = npf_vpprintf(format.c_str(), count, values.data(), 0);
        if (bounded) {
            FUZZ_CHECK(first != NULL);
            ObjString* second = npf_vpprintf(format.c_str(), count, values.data(), 0);
            FUZZ_CHECK(second && second->Length == first->Length);
            FUZZ_CHECK(memcmp(first->Chars, second->Chars, first->Length) == 0);
            if (format.find('%') == std::string::npos)
                FUZZ_CHECK(first->Length == format.size() && memcmp(first->Chars, format.data(), format.size()) == 0);
        }
    }

    ScriptManager::Dispose();
    return 0;
}
