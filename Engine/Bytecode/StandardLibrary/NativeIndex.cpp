// The class and native tables made from the registration index, the stubs
// that stand in for natives not built yet, and the lookup that binds each
// native to its namespace table's function or to its stub.

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>

#include <array>
#include <utility>

// Each class's count of natives, summed as the index is read: the class
// records need their first native's number, which the native enum gives
// only per native.
namespace {
enum NativeCounts : int32 {
    COUNTS_BEGIN = 0
#define NATIVE_CLASS(id, scriptName, nameSpace, summary) , COUNT_##id = 0
#define NATIVE(klass, name, parameters) +1
#include <Engine/Bytecode/StandardLibrary/NativeIndex.def>
#undef NATIVE
#undef NATIVE_CLASS
};
constexpr int32 ClassCounts[] = {
#define NATIVE_CLASS(id, scriptName, nameSpace, summary) COUNT_##id,
#define NATIVE(klass, name, parameters)
#include <Engine/Bytecode/StandardLibrary/NativeIndex.def>
#undef NATIVE
#undef NATIVE_CLASS
};
constexpr int32 FirstOf(int32 klass) {
    int32 first = 0;
    for (int32 i = 0; i < klass; i++)
        first += ClassCounts[i];
    return first;
}
} // namespace

const NativeClassInfo NativeIndex::Classes[NATIVE_CLASS_COUNT] = {
#define NATIVE_CLASS(id, scriptName, nameSpace, summary) \
    {#scriptName, nameSpace, summary, id##Natives, FirstOf(NATIVE_CLASS_##id), COUNT_##id},
#define NATIVE(klass, name, parameters)
#include <Engine/Bytecode/StandardLibrary/NativeIndex.def>
#undef NATIVE
#undef NATIVE_CLASS
};

// Each native's class: the last class whose first native is not after it.
namespace {
constexpr int32 ClassOf(int32 native) {
    int32 klass = 0;
    while (klass + 1 < NATIVE_CLASS_COUNT && FirstOf(klass + 1) <= native)
        klass++;
    return klass;
}
} // namespace

const NativeInfo NativeIndex::Natives[NATIVE_COUNT] = {
#define NATIVE_CLASS(id, scriptName, nameSpace, summary)
#define NATIVE(klass, name, parameters) {#name, ClassOf(NATIVE_##klass##_##name), parameters},
#include <Engine/Bytecode/StandardLibrary/NativeIndex.def>
#undef NATIVE
#undef NATIVE_CLASS
};

static_assert(NATIVE_CLASS_COUNT == 51, "the index holds 49 classes and the two classes of RSDK");
static_assert(NATIVE_COUNT == 794, "the index holds 794 natives");
static_assert(FirstOf(NATIVE_CLASS_COUNT - 1) + ClassCounts[NATIVE_CLASS_COUNT - 1] == NATIVE_COUNT,
    "the class counts add up to the natives");

std::string NativeIndex::QualifiedName(int32 id) {
    if (id < 0 || id >= NATIVE_COUNT)
        return "";
    const NativeClassInfo& klass = Classes[Natives[id].Class];
    std::string name;
    if (klass.Namespace)
        name = std::string(klass.Namespace) + ".";
    return name + klass.Name + "." + Natives[id].Name;
}

// ---------------------------------------------------------------- stubs

// A native not built yet: it raises the error on the calling thread and
// gives null, whatever its arguments (it reads none).
template <int32 Id>
static VMValue NotImplemented(int argCount, VMValue* args, uint32 threadID) {
    if (threadID < THREAD_COUNT_MAX)
        ScriptManager::Threads[threadID].ThrowRuntimeError(false, "%s is not implemented yet.",
            NativeIndex::QualifiedName(Id).c_str());
    return NULL_VAL;
}

template <int32... Ids>
static constexpr std::array<NativeFn, sizeof...(Ids)> MakeStubs(std::integer_sequence<int32, Ids...>) {
    return {{&NotImplemented<Ids>...}};
}

static constexpr std::array<NativeFn, NATIVE_COUNT> Stubs = MakeStubs(std::make_integer_sequence<int32, NATIVE_COUNT>());

NativeFn NativeIndex::Stub(int32 id) {
    return id >= 0 && id < NATIVE_COUNT ? Stubs[id] : NULL;
}

// ---------------------------------------------------------------- binding

NativeFn NativeIndex::FindIn(const NativeImpl* table, const char* name) {
    for (const NativeImpl* entry = table; entry && entry->Name && name; entry++) {
        if (strcmp(entry->Name, name) == 0)
            return entry->Function;
    }
    return NULL;
}

NativeFn NativeIndex::Implementation(int32 id) {
    if (id < 0 || id >= NATIVE_COUNT)
        return NULL;
    return FindIn(Classes[Natives[id].Class].Table, Natives[id].Name);
}

NativeFn NativeIndex::Function(int32 id) {
    NativeFn function = Implementation(id);
    return function ? function : Stub(id);
}

int32 NativeIndex::Find(int32 klass, const char* name) {
    if (klass < 0 || klass >= NATIVE_CLASS_COUNT || !name)
        return -1;
    const NativeClassInfo& info = Classes[klass];
    for (int32 id = info.FirstNative; id < info.FirstNative + info.NativeCount; id++) {
        if (strcmp(Natives[id].Name, name) == 0)
            return id;
    }
    return -1;
}
