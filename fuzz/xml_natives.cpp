// Feeds outside bytes to XML.Parse, the native that turns a document into
// script values. A document the parser refuses raises a script error and
// gives null; one it reads gives a string or a map whose entries are
// strings, maps, or arrays of those, keyed by non-empty names.

#include "FuzzCheck.h"
#include "ScriptObjects.h"

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/VMThread.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/TextFormats/XML/XMLParser.h>

static int Errors = 0;
static int Count(const char* title, const char* message, bool fatal) {
    Errors++;
    return ERROR_RES_CONTINUE;
}

static void Check(VMValue value, int depth) {
    FUZZ_CHECK(depth <= XMLParser::MaxDepth + 1);
    if (IS_STRING(value))
        return;
    if (IS_ARRAY(value)) {
        FUZZ_CHECK(AS_ARRAY(value)->Values->size() >= 2);
        for (VMValue element : *AS_ARRAY(value)->Values) {
            FUZZ_CHECK(!IS_ARRAY(element));
            Check(element, depth);
        }
        return;
    }
    FUZZ_CHECK(IS_MAP(value));
    ObjMap* map = AS_MAP(value);
    FUZZ_CHECK(map->Keys->Count == map->Values->Count);
    map->Keys->WithAllOrdered([&](uint32 hash, ObjString* key) {
        FUZZ_CHECK(key && map->Values->Exists(hash));
        Check(map->Values->Get(hash), depth + 1);
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialized = false;
    if (!initialized) {
        Log::LogLevel = Log::LOG_IMPORTANT + 1;
        if (!freopen("/dev/null", "w", stdout))
            return 0;
        ScriptManager::Init();
        VMThread::ShowErrorBox = Count;
        initialized = true;
    }
    ObjectMark mark;
    VMValue args[1] = {OBJECT_VAL(CopyString((const char*)data, size))};
    int errors = Errors;
    VMValue value = XML_Parse(1, args, 0);
    if (IS_NULL(value))
        FUZZ_CHECK(Errors == errors + 1);
    else {
        FUZZ_CHECK(Errors == errors);
        Check(value, 0);
    }
    FreeObjectsSince(mark);
    return 0;
}
