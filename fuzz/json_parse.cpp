// Feeds outside bytes to JSON.Parse. Whatever it makes of them must be a
// script value of the kinds JSON gives (maps, arrays, strings, numbers,
// null); JSON.ToString must write it, and reading that text again must
// give the same values, unless the value holds a decimal JSON cannot
// write (an infinity, written as null) or nests as deep as the printer
// goes. A document the one-pass reading takes must give what the lenient
// reading gives.

#include "FuzzCheck.h"
#include "ScriptObjects.h"

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary/JSONReader.h>
#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/Values.h>
#include <Engine/Diagnostics/Log.h>

#include <map>
#include <string>

// Equal values, and only they, give equal texts. Sets *exact to false for
// what printing cannot keep.
static std::string Canonical(VMValue value, int depth, bool* exact) {
    if (depth >= Values::MaxDepth - 1)
        *exact = false;
    switch (value.Type) {
    case VAL_NULL:
        return "n";
    case VAL_INTEGER:
        return "i" + std::to_string(AS_INTEGER(value));
    case VAL_DECIMAL: {
        float decimal = AS_DECIMAL(value);
        if (!std::isfinite(decimal))
            *exact = false;
        char text[64];
        snprintf(text, sizeof text, "d%a", (double)decimal);
        return text;
    }
    case VAL_OBJECT:
        break;
    default:
        FUZZ_CHECK(!"a value JSON does not give");
    }
    if (IS_STRING(value))
        return "s" + std::to_string(AS_STRING(value)->Length) + ":" +
            std::string(AS_STRING(value)->Chars, AS_STRING(value)->Length);
    if (IS_ARRAY(value)) {
        std::string out = "[";
        for (VMValue element : *AS_ARRAY(value)->Values)
            out += Canonical(element, depth + 1, exact) + ",";
        return out + "]";
    }
    FUZZ_CHECK(IS_MAP(value));
    ObjMap* map = AS_MAP(value);
    FUZZ_CHECK(map->Keys->Count == map->Values->Count);
    std::map<std::string, std::string> entries;
    map->Keys->WithAllOrdered([&](uint32 hash, ObjString* key) {
        FUZZ_CHECK(key && map->Values->Exists(hash));
        entries[key->Chars] = Canonical(map->Values->Get(hash), depth + 1, exact);
    });
    std::string out = "{";
    for (auto& entry : entries)
        out += std::to_string(entry.first.size()) + ":" + entry.first + "=" + entry.second + ",";
    return out + "}";
}

static VMValue Parse(const char* text, size_t length) {
    VMValue args[1] = {OBJECT_VAL(CopyString(text, length))};
    return JSON_Parse(1, args, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialized = false;
    if (!initialized) {
        Log::LogLevel = Log::LOG_IMPORTANT + 1;
        ScriptManager::Init();
        initialized = true;
    }
    ObjectMark mark;
    VMValue value = Parse((const char*)data, size);
    bool exact = true;
    std::string first = Canonical(value, 0, &exact);

    // Terminated, as script strings are.
    std::string text((const char*)data, size);
    VMValue wellFormed;
    if (JSONReader::ReadWellFormed(text.c_str(), size, &wellFormed)) {
        bool ignored = true;
        std::string lenient = Canonical(JSONReader::ReadLenient(text.c_str(), size), 0, &ignored);
        FUZZ_CHECK(Canonical(wellFormed, 0, &ignored) == lenient);
        FUZZ_CHECK(lenient == first);
    }

    // Inside an array, so that a string is written as JSON too.
    ObjArray* wrapper = NewArray();
    wrapper->Values->push_back(value);
    for (int pretty = 0; pretty < 2; pretty++) {
        VMValue args[2] = {OBJECT_VAL(wrapper), INTEGER_VAL(pretty)};
        VMValue text = JSON_ToString(2, args, 0);
        FUZZ_CHECK(IS_STRING(text));
        VMValue again = Parse(AS_STRING(text)->Chars, AS_STRING(text)->Length);
        FUZZ_CHECK(IS_ARRAY(again));
        if (exact) {
            FUZZ_CHECK(AS_ARRAY(again)->Values->size() == 1);
            bool ignored = true;
            FUZZ_CHECK(Canonical((*AS_ARRAY(again)->Values)[0], 0, &ignored) == first);
        }
    }
    FreeObjectsSince(mark);
    return 0;
}
