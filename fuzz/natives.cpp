// Calls registered natives of the script API with argument lists chosen
// by the input: each call is two bytes of native number, one of argument
// count (0 to 24) and one byte per argument choosing one of the hostile
// values (fuzz/HostileArguments.h). Every call must report or return with
// the script lock and the stack as it found them; the sanitizers catch any
// read past the arguments or through a value that is no pointer. Each
// input runs on a fresh script runtime, so one input's calls cannot leave
// state behind for the next.

#include "FuzzCheck.h"
#include "HostileArguments.h"

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/VMThread.h>
#include <Engine/Diagnostics/Log.h>

static NativeFn Registered(int32 id) {
    const NativeClassInfo& info = NativeIndex::Classes[NativeIndex::Natives[id].Class];
    HashMap<VMValue>* table = ScriptManager::Constants;
    if (info.Namespace)
        table = AS_NAMESPACE(ScriptManager::Constants->Get(info.Namespace))->Fields;
    VMValue native = AS_CLASS(table->Get(info.Name))->Methods->Get(NativeIndex::Natives[id].Name);
    FUZZ_CHECK(IS_NATIVE(native));
    return AS_NATIVE(native);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Reports are the expected answer to most calls: drop them.
    static bool quiet = Hostile::SilenceReports();
    if (!quiet)
        return 0;
    GarbageCollector::Init();
    ScriptManager::Init();
    StandardLibrary::Link();
    Hostile::InstallEmptyResourceLists();
    Hostile::InstallDevices();
    Hostile::InstallScene();
    std::vector<Hostile::Value> values = Hostile::MakeValues();
    VMThread& thread = ScriptManager::Threads[0];

    size_t at = 0;
    for (int calls = 0; calls < 16 && at + 3 <= size; calls++) {
        int32 id = (int32)((data[at] | data[at + 1] << 8) % NATIVE_COUNT);
        int count = data[at + 2] % 25;
        at += 3;
        std::vector<VMValue> args;
        for (int i = 0; i < count; i++)
            args.push_back(values[(at < size ? data[at++] : i) % values.size()].Value);
        VMValue* top = thread.StackTop;
        VMValue result;
        FUZZ_CHECK(Hostile::Call(Registered(id), args.data(), count, &result));
        FUZZ_CHECK(thread.StackTop == top);
    }

    Hostile::RemoveScene();
    Hostile::Reset3D();
    Hostile::RemoveDevices();
    StandardLibrary::ClearResourceLists();
    ScriptManager::Dispose();
    return 0;
}
