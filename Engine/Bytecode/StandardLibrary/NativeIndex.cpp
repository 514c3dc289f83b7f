// The class and native records made from the registration index, each
// native's with the address of its function.

#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>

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
    {#scriptName, nameSpace, summary, FirstOf(NATIVE_CLASS_##id), COUNT_##id},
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
#define NATIVE(klass, name, parameters) {#name, ClassOf(NATIVE_##klass##_##name), parameters, &klass##_##name},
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
