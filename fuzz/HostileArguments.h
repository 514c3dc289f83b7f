#ifndef FUZZ_HOSTILEARGUMENTS_H
#define FUZZ_HOSTILEARGUMENTS_H

// What a script can hand a native, at its worst: every kind of value
// (numbers at their limits, empty and long strings, format and path texts,
// malformed matrices, objects with nothing behind them, handles of emptied
// slots and outside every list, the instance of an entity in a small
// scene), argument lists of every length, and the call discipline of the
// virtual machine. The natives' and the formatter's
// fuzz targets and the test that calls every native with these lists share
// it.
//
// The argument array of a call is a heap block of exactly the count given,
// so that a native that reads past its arguments is caught by the address
// sanitizer. Strings that look like paths all lie under a folder that does
// not exist, so that file natives fail instead of writing.

#include <Engine/Application.h>
#include <Engine/Audio/AudioManager.h>
#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>
#include <Engine/Bytecode/StandardLibrary/ThreadNatives.h>
#include <Engine/Bytecode/Types.h>
#include <Engine/Bytecode/StandardLibrary/DrawTextNatives.h>
#include <Engine/Bytecode/VMThread.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Graphics.h>
#include <Engine/InputManager.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Scene.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

namespace Hostile {

struct Value {
    const char* Name;
    VMValue Value;
};

// For a fuzz target that makes natives report by the thousand: the log and
// the stack dumps on standard output are dropped, and every "Script Error"
// box is answered with "Continue". Once per process.
static inline int AnswerContinue(const char* title, const char* message, bool fatal) {
    return ERROR_RES_CONTINUE;
}
static inline bool SilenceReports() {
    Log::LogLevel = Log::LOG_IMPORTANT + 1;
    if (!freopen("/dev/null", "w", stdout))
        return false;
    VMThread::ShowErrorBox = AnswerContinue;
    return true;
}

// A text that a native must never hand to a formatter as its format.
static const char* const FormatText = "no such folder %s%n%x%d%%%*.*f/%c";

// Engine variables the linked values point at.
static int32 LinkedInteger = 7;
static float LinkedDecimal = 0.5f;

// Thread.Sleep takes any integer; a hostile one is days long.
static void NoDelay(uint32 milliseconds) {}

// Every list of the scene: four slots, all emptied.
template <typename T>
static bool EmptySlots(int index, T** entry) {
    if (index < 0 || index >= 4)
        return false;
    *entry = NULL;
    return true;
}

// Also the sleep of Thread.Sleep, which then returns at once.
static inline void InstallEmptyResourceLists() {
    Thread_Delay = NoDelay;
    StandardLibrary::SpriteAt = EmptySlots<ISprite>;
    StandardLibrary::SoundAt = EmptySlots<ISound>;
    StandardLibrary::ImageAt = EmptySlots<Image>;
    StandardLibrary::MusicAt = EmptySlots<ISound>;
    StandardLibrary::ModelAt = EmptySlots<IModel>;
    StandardLibrary::VideoAt = EmptySlots<void>;
    StandardLibrary::TextureAt = EmptySlots<GameTexture>;
    StandardLibrary::AnimatorAt = EmptySlots<Animator>;
}

// A back-end slot that does nothing and answers 0, false or null.
template <typename Signature>
struct InertSlot;
template <typename R, typename... A>
struct InertSlot<R(A...)> {
    static R Call(A...) {
        if constexpr (!std::is_void<R>::value)
            return R();
    }
};

// The drawing front end on a back end of inert slots, so that the drawing
// natives run through the front end as in a game, with nothing shown.
// Textures are CPU-only and at most 64 pixels a side.
static inline void InstallGraphics() {
    Graphics::Internal = GraphicsFunctions();
#define HOSTILE_INERT_SLOT(index, kind, result, name, params) Graphics::Internal.name = &InertSlot<result params>::Call;
#define HOSTILE_NO_SLOT(index)
    ZAVEL_GRAPHICS_FUNCTIONS(HOSTILE_INERT_SLOT, HOSTILE_NO_SLOT)
#undef HOSTILE_INERT_SLOT
#undef HOSTILE_NO_SLOT
    SoftwareRenderer::SetGraphicsFunctions();
    Graphics::NoInternalTextures = true;
    Graphics::MaxTextureWidth = Graphics::MaxTextureHeight = 64;
    Graphics::Init();
}

// The textures the natives made go first, then the front end, and the
// drawing settings the natives changed return to their start values.
static inline void RemoveGraphics() {
    Scene::DisposeResourceLists();
    Graphics::Dispose();
    Graphics::Reset();
    Graphics::Internal = GraphicsFunctions();
    Graphics::GfxFunctions = &Graphics::Internal;
    Graphics::NoInternalTextures = false;
    Graphics::MaxTextureWidth = Graphics::MaxTextureHeight = 1;
    Graphics::CurrentShader = NULL;
    Graphics::TextureBlend = Graphics::SmoothFill = Graphics::SmoothStroke = false;
    Graphics::UseTinting = Graphics::UseDepthTesting = false;
    Graphics::BlendMode = BlendMode_NORMAL;
    Graphics::TintMode = TintMode_SRC_NORMAL;
    SoftwareRenderer::UseSpriteDeform = false;
    memset(SoftwareRenderer::SpriteDeformBuffer, 0, sizeof SoftwareRenderer::SpriteDeformBuffer);
    SoftwareRenderer::CompareColor = 0xFF000000;
    SoftwareRenderer::SetFilter(Filter_NONE);
    SoftwareRenderer::SetDotMask(0);
    SoftwareRenderer::SetDotMaskOffsetH(0);
    SoftwareRenderer::SetDotMaskOffsetV(0);
    DrawTextSettings = TextSettings();
}

// The devices as a started game has them: the audio manager's channels
// (without a device, so nothing plays), two input players with one
// action, named by the text of the "format string" value, so that the
// natives that take a player and an action pass their checks and reach
// the binds and states, and the drawing front end (InstallGraphics).
// Undone by RemoveDevices.
static inline void InstallDevices() {
    AudioManager::Init();
    InputManager::Init();
    InputManager::AddPlayer();
    InputManager::AddPlayer();
    InputManager::RegisterAction(FormatText);
    InstallGraphics();
}

static inline void RemoveDevices() {
    RemoveGraphics();
    InputManager::Dispose();
    AudioManager::Dispose();
    Application::SetMasterVolume(100);
    Application::SetMusicVolume(100);
    Application::SetSoundVolume(100);
}

// A scene for the scene natives to act on past their index checks: two
// collidable layers of 20 x 10 tiles (padded to 32 x 16) with tiles and
// collision bits, a tile list of 24 entries without sprites, both
// collision planes marked loaded, four draw groups, and one scene entity
// whose instance MakeValues then offers. Undone by RemoveScene.
struct SceneFixture {
    ObjectList* List = NULL;
    ScriptEntity* Entity = NULL;
};
static inline SceneFixture& HostileScene() {
    static SceneFixture scene;
    return scene;
}

static inline void InstallScene() {
    Scene::TileWidth = Scene::TileHeight = 16;
    Scene::TileSpriteInfos.assign(24, TileSpriteInfo());
    Scene::EmptyTile = 23;
    for (int i = 0; i < 2; i++) {
        SceneLayer layer(20, 10);
        layer.Flags = 1;
        for (int32 y = 0; y < layer.Height; y++) {
            for (int32 x = 0; x < layer.Width; x++)
                layer.Tiles[x + (y << layer.WidthInBits)] = y < 6 ? 23 : (uint32)(x % 23) | 0x3C000000;
        }
        Scene::Layers.push_back(layer);
    }
    Scene::TileCount = 0;
    Scene::InitTileCollisions();
    Scene::TileCfgLoaded = true;
    Scene::PriorityPerLayer = 4;
    Scene::InitPriorityLists();

    SceneFixture& scene = HostileScene();
    scene.List = new ObjectList("HostileEntity");
    ObjClass* klass = NewClass(0x87654321);
    klass->Name = CopyString("HostileEntity");
    scene.Entity = new ScriptEntity();
    scene.Entity->Link(NewInstance(klass));
    scene.Entity->X = 40.0f;
    scene.Entity->Y = 90.0f;
    scene.Entity->List = scene.List;
    Scene::AddDynamic(scene.List, scene.Entity);
}

static inline void RemoveScene() {
    SceneFixture& scene = HostileScene();
    if (scene.Entity) {
        Scene::Remove(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount, scene.Entity);
        scene.Entity->Dispose();
        delete scene.Entity;
    }
    delete scene.List;
    scene = SceneFixture();
    Scene::Clear(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount);
    Scene::Clear(&Scene::ObjectFirst, &Scene::ObjectLast, &Scene::ObjectCount);
    Scene::FreePriorityLists();
    Scene::UnloadLayers();
    Scene::UnloadTilesets();
    Scene::UnloadTileCollisions();
    Scene::TileCount = 0;
    Scene::EmptyTile = 0;
    Scene::DisposeResourceLists();
}

// The 3D natives make vertex buffers and change the 3D scene slots, which
// live for the whole run: freed and set back to a fresh run's.
static inline void Reset3D() {
    Graphics::Dispose3D();
    for (Scene3D& scene : Graphics::Scene3Ds)
        scene = Scene3D();
}

static inline VMValue ArrayOf(std::vector<VMValue> values) {
    ObjArray* array = NewArray();
    array->Values->assign(values.begin(), values.end());
    return OBJECT_VAL(array);
}

// A function that returns null, as a script's `function () {}` would.
static inline ObjFunction* EmptyFunction() {
    ObjModule* module = NewModule();
    ScriptManager::ModuleList.push_back(module);
    ObjFunction* function = NewFunction();
    function->Chunk.Write(OP_NULL, 1);
    function->Chunk.Write(OP_RETURN, 1);
    function->Name = CopyString("hostile");
    function->Module = module;
    module->Functions->push_back(function);
    return function;
}

// A native that a script holds as a value: it reads nothing and gives null.
static inline VMValue InertNative(int argCount, VMValue* args, uint32 threadID) {
    return NULL_VAL;
}

// The values, made for a script manager that is running (after Init and
// the standard library's Link). They are kept in a global, so that a
// collection a native starts does not take them.
static inline std::vector<Value> MakeValues() {
    std::vector<Value> values;
    auto add = [&](const char* name, VMValue value) { values.push_back({name, value}); };

    add("null", NULL_VAL);
    add("0", INTEGER_VAL(0));
    add("1", INTEGER_VAL(1));
    add("-1", INTEGER_VAL(-1));
    add("3 (an emptied slot)", INTEGER_VAL(3));
    add("4 (past every list)", INTEGER_VAL(4));
    add("16", INTEGER_VAL(16));
    add("256", INTEGER_VAL(256));
    add("INT32_MAX", INTEGER_VAL(INT32_MAX));
    add("INT32_MIN", INTEGER_VAL(INT32_MIN));
    add("0.5", DECIMAL_VAL(0.5f));
    add("-1.5", DECIMAL_VAL(-1.5f));
    add("1e30", DECIMAL_VAL(1e30f));
    add("-1e30", DECIMAL_VAL(-1e30f));
    add("NaN", DECIMAL_VAL(std::nanf("")));
    add("infinity", DECIMAL_VAL(INFINITY));
    add("linked integer", LINKED_INTEGER_VAL(&LinkedInteger));
    add("linked decimal", LINKED_DECIMAL_VAL(&LinkedDecimal));

    add("empty string", OBJECT_VAL(CopyString("")));
    add("long string", OBJECT_VAL(CopyString(std::string(8192, 'A').c_str())));
    add("format string", OBJECT_VAL(CopyString(FormatText)));
    add("path with a prefix", OBJECT_VAL(CopyString("save://no such folder/x.txt")));
    add("bytes", OBJECT_VAL(CopyString("no such folder/\xff\xfe\x01\x7f")));
    add("string with a NUL", OBJECT_VAL(CopyString("no such folder/a\0tail", 21)));

    ObjClass* klass = NewClass(0x12345678);
    klass->Name = CopyString("HostileClass");
    ObjInstance* instance = NewInstance(klass);
    ObjFunction* function = EmptyFunction();
    std::vector<VMValue> sixteen(16, DECIMAL_VAL(1.0f));
    std::vector<VMValue> fifteen(15, DECIMAL_VAL(1.0f));
    std::vector<VMValue> nulls(16, NULL_VAL);
    add("empty array", ArrayOf({}));
    add("matrix array", ArrayOf(sixteen));
    add("short matrix", ArrayOf(fifteen));
    add("array of nulls", ArrayOf(nulls));
    add("array of strings", ArrayOf({OBJECT_VAL(CopyString("")), OBJECT_VAL(CopyString("x"))}));
    add("nested array", ArrayOf({ArrayOf({INTEGER_VAL(1), ArrayOf({})}), ArrayOf({NULL_VAL})}));
    add("hitbox array", ArrayOf({INTEGER_VAL(-8), INTEGER_VAL(-16), INTEGER_VAL(8), INTEGER_VAL(0)}));
    add("empty map", OBJECT_VAL(NewMap()));
    add("instance without an entity", OBJECT_VAL(instance));
    if (HostileScene().Entity)
        add("instance of a scene entity", OBJECT_VAL(HostileScene().Entity->Instance));
    add("class", OBJECT_VAL(klass));
    add("function", OBJECT_VAL(function));
    add("bound method", OBJECT_VAL(NewBoundMethod(OBJECT_VAL(instance), function)));
    add("native", OBJECT_VAL(NewNative(InertNative)));
    ObjStream* closed = NewStream(NULL, false);
    closed->Closed = true;
    add("closed stream", OBJECT_VAL(closed));
    add("material that is gone", OBJECT_VAL(NewMaterial(NULL)));
    add("namespace", ScriptManager::Constants ? ScriptManager::Constants->Get("RSDK") : NULL_VAL);

    std::vector<VMValue> all;
    for (const Value& value : values)
        all.push_back(value.Value);
    if (ScriptManager::Globals)
        ScriptManager::Globals->Put("$HostileArguments", ArrayOf(all));
    return values;
}

// The argument counts a parameter text of the index admits: for each
// alternative ("|"), from its required names to all of them with the
// optional ones ("[...]"); Variadic when "..." takes any number more.
struct Counts {
    std::vector<int> Admitted;
    int Max = 0;
    bool Variadic = false;
};

static inline Counts ParameterCounts(const char* parameters) {
    Counts counts;
    std::string text = parameters ? parameters : "";
    size_t start = 0;
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        std::string form = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        int required = 0, optional = 0, depth = 0;
        bool inName = false;
        for (char c : form) {
            if (c == '[')
                depth++;
            else if (c == ']')
                depth--;
            else if (c == ',')
                inName = false;
            else if (c == '.') {
                counts.Variadic = true;
                inName = true; // "...name" is no argument of its own
            }
            else if (c != ' ' && !inName) {
                inName = true;
                (depth > 0 ? optional : required)++;
            }
        }
        for (int n = required; n <= required + optional; n++)
            counts.Admitted.push_back(n);
        if (required + optional > counts.Max)
            counts.Max = required + optional;
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return counts;
}

// Calls a native as the virtual machine does: under the script lock, a
// thrown text giving null and its open Locks released. The arguments are
// copied into a heap block of exactly `count` values. False when the
// native returned normally but left Locks open, or returned no value a
// script can hold.
static inline bool Call(NativeFn native, const VMValue* values, int count, VMValue* result) {
    VMValue* args = (VMValue*)malloc(sizeof(VMValue) * (size_t)count + (count ? 0 : 1));
    if (count)
        memcpy((void*)args, values, sizeof(VMValue) * (size_t)count);
    bool sound = true;
    if (ScriptManager::Lock()) {
        uint32 locks = ScriptManager::OpenLocks();
        try {
            *result = native(count, args, 0);
            sound = ScriptManager::OpenLocks() == locks && result->Type <= VAL_LINKED_DECIMAL;
        }
        catch (const char*) {
            ScriptManager::UnlockTo(locks);
            *result = NULL_VAL;
        }
        ScriptManager::Unlock();
    }
    free(args);
    return sound;
}

} // namespace Hostile

#endif /* FUZZ_HOSTILEARGUMENTS_H */
