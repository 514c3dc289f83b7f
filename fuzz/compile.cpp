// Arbitrary source text through the whole compiler. A syntax error is
// captured instead of ending the program; whatever the input, compiling
// must neither crash, nor leak, nor run away, and what it writes must load.

#include <Engine/Bytecode/Bytecode.h>
#include <Engine/Bytecode/Compiler.h>
#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Filesystem/File.h>

#include <string>
#include <unistd.h>

static void IgnoreReport(const char* report) {
}

static bool NoSettings(const char* section, const char* key, bool* value) {
    return false;
}

// Frees what the module reader made (functions and their string
// constants), which the collector would otherwise own.
static void FreeReadObjects(Obj* until) {
    while (GarbageCollector::RootObject && GarbageCollector::RootObject != until) {
        Obj* object = GarbageCollector::RootObject;
        GarbageCollector::RootObject = object->Next;
        if (object->Type == OBJ_FUNCTION)
            ((ObjFunction*)object)->Chunk.Free();
        else if (object->Type == OBJ_STRING)
            FreeStringChars((ObjString*)object);
        FreeObjectBlock(object);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string output = "compile-fuzz-" + std::to_string(getpid()) + ".ibc";
    static bool initialized = false;
    if (!initialized) {
        Compiler::OnSyntaxError = IgnoreReport;
        Compiler::ReadSetting = NoSettings;
        Compiler::Init();
        initialized = true;
    }
    // The first byte chooses folding, so both paths are covered.
    Compiler::DoOptimizations = size > 0 && (data[0] & 1);

    std::string text((const char*)data, size);
    Compiler::PrepareCompiling();
    Compiler* compiler = new Compiler();
    bool compiled = compiler->Compile("fuzz.zsl", text.c_str(), output.c_str());
    delete compiler;
    Compiler::FinishCompiling();

    if (compiled) {
        char* bytes = NULL;
        size_t length = File::ReadAllBytes(output.c_str(), &bytes);
        if (!bytes)
            __builtin_trap();
        Obj* before = GarbageCollector::RootObject;
        {
            Bytecode bytecode;
            // The compiler's own output always passes the verifier.
            if (!bytecode.Read(BytecodeContainer{(uint8*)bytes, length}, NULL))
                __builtin_trap();
        }
        FreeReadObjects(before);
        Memory::Free(bytes);
        unlink(output.c_str());
    }
    return 0;
}
