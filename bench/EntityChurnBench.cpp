// The steps where thousands of entities come and go at once, beside their
// Lua 5.4 twins in the same run: the first update step after a scene that
// places 10,000 entities is loaded and started (the step that files every
// one of them in its draw group), the change from that scene to another
// (every one of them leaves its lists), and a burst of 10,000
// Instance.Create followed by the step in which all of them go inactive and
// leave the scene. The Lua twins make, update and drop 10,000 tables with
// an update method, as a game written in Lua keeps its objects in one
// array.

#include "../tests/Scene/SceneFileWriter.h"
#include "BenchGame.h"

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Scene.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <sys/stat.h>

#ifdef ZAVEL_BENCH_LUA
#include <lua.hpp>

namespace {

constexpr int ChurnCount = 10000;

typedef std::chrono::steady_clock Clock;

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Logging takes no part in the timings.
struct QuietLog {
    int Saved = Log::LogLevel;
    QuietLog() { Log::LogLevel = Log::LOG_ERROR; }
    ~QuietLog() { Log::LogLevel = Saved; }
};

// Runs a chunk or calls a global of the Lua state; false on an error.
bool LuaCall(lua_State* lua, const char* global) {
    lua_getglobal(lua, global);
    return lua_pcall(lua, 0, 0, 0) == LUA_OK;
}

lua_State* NewLua(const char* chunk) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_dostring(lua, chunk) != LUA_OK) {
        lua_close(lua);
        return NULL;
    }
    return lua;
}

// Counters: each side's milliseconds per run and "ratio", the engine's over
// Lua's.
void PutRatio(benchmark::State& state, double engine, double lua) {
    double runs = (double)state.iterations();
    state.counters["engine_ms"] = engine / runs * 1e3;
    state.counters["lua_ms"] = lua / runs * 1e3;
    state.counters["ratio"] = lua > 0.0 ? engine / lua : 0.0;
}

// ---------------------------------------------------------------- the first step after a load

// Thing k of the placed things' classes.
std::string PlacedScript(int k) {
    return "class Thing" + std::to_string(k) + " {\n    Update() { this.X += 1; }\n}\n";
}

// Lua's objects made afresh, then one frame over them: a Lua game's first
// frame after it made its level's objects.
const char* const PlacedLua =
    "Thing = {}\n"
    "Thing.__index = Thing\n"
    "function Thing:update() self.x = self.x + 1 end\n"
    "function load()\n"
    "    objects = {}\n"
    "    for i = 0, 9999 do objects[#objects + 1] = setmetatable({x = i % 4096, y = i % 2048}, Thing) end\n"
    "end\n"
    "function frame()\n"
    "    for i = 1, #objects do objects[i]:update() end\n"
    "end\n"
    "function unload()\n"
    "    objects = nil\n"
    "    collectgarbage()\n"
    "end\n";

// A scene of 10,000 placed things of `classes` classes, entity i of class
// i % classes (a game's levels place tens of classes), and an empty one to
// load in between.
struct PlacedGame {
    QuietLog Quiet;
    BenchGame Game;

    explicit PlacedGame(int classes)
        : Game("churn", [classes] {
              mkdir("Resources/Scenes", 0777);
              SceneFile::File scene;
              for (int k = 0; k < classes; k++) {
                  std::ofstream("Scripts/Thing" + std::to_string(k) + ".zsl") << PlacedScript(k);
                  scene.Classes.push_back({"Thing" + std::to_string(k), {}});
              }
              for (int i = 0; i < ChurnCount; i++) {
                  SceneFile::Placement thing;
                  thing.Class = "Thing" + std::to_string(i % classes);
                  thing.X = SceneFile::Fixed(i % 4096);
                  thing.Y = SceneFile::Fixed(i % 2048);
                  scene.Entities.push_back(thing);
              }
              WriteBenchFile("Resources/Scenes/Things.zcsn", scene.Write());
              WriteBenchFile("Resources/Scenes/Empty.zcsn", SceneFile::File().Write());
          }) {}
};

// The label of a benchmark over PlacedGame(range(0)) and its Lua twin;
// NULL, with the benchmark skipped, when Lua could not make the objects.
lua_State* PlacedPeer(benchmark::State& state) {
    state.SetLabel(std::to_string(state.range(0)) + (state.range(0) == 1 ? " class" : " classes"));
    lua_State* lua = NewLua(PlacedLua);
    if (!lua)
        state.SkipWithError("the Lua objects were not made");
    return lua;
}

// As the frame loop starts a scene: loaded, then restarted.
void StartScene(const char* path) {
    Scene::LoadScene(path);
    Scene::Restart();
}

// The first step after the scene is started, against Lua's first frame
// over its objects; the step after it goes into "steady_ms", so that the
// first step's share of filing shows beside an ordinary one.
void BM_FirstStepAfterLoadOverLua(benchmark::State& state) {
    PlacedGame game((int)state.range(0));
    lua_State* lua = PlacedPeer(state);
    if (!lua)
        return;
    double engine = 0.0, peer = 0.0, steady = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        StartScene("Scenes/Empty.zcsn");
        StartScene("Scenes/Things.zcsn");
        LuaCall(lua, "load");
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        Scene::Update();
        Clock::time_point middle = Clock::now();
        LuaCall(lua, "frame");
        Clock::time_point end = Clock::now();
        Scene::Update();
        Clock::time_point after = Clock::now();
        engine += SecondsBetween(start, middle);
        peer += SecondsBetween(middle, end);
        steady += SecondsBetween(end, after);
    }
    if (Scene::StaticObjectCount != ChurnCount || Scene::StaticObjectFirst->X != 2.0f)
        state.SkipWithError("the placed things did not all step");
    PutRatio(state, engine, peer);
    state.counters["steady_ms"] = steady / (double)state.iterations() * 1e3;
    lua_close(lua);
}
BENCHMARK(BM_FirstStepAfterLoadOverLua)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// The change from the running scene of 10,000 placed things to an empty
// one, the collection of their instances included, against Lua dropping
// its objects and collecting them.
void BM_SceneChangeAwayOverLua(benchmark::State& state) {
    PlacedGame game((int)state.range(0));
    lua_State* lua = PlacedPeer(state);
    if (!lua)
        return;
    double engine = 0.0, peer = 0.0;
    bool placed = true;
    for (auto _ : state) {
        state.PauseTiming();
        StartScene("Scenes/Things.zcsn");
        Scene::Update();
        placed = placed && Scene::StaticObjectCount == ChurnCount;
        LuaCall(lua, "load");
        LuaCall(lua, "frame");
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        StartScene("Scenes/Empty.zcsn");
        Clock::time_point middle = Clock::now();
        LuaCall(lua, "unload");
        Clock::time_point end = Clock::now();
        engine += SecondsBetween(start, middle);
        peer += SecondsBetween(middle, end);
    }
    if (!placed || Scene::StaticObjectCount != 0 || Scene::ObjectCount != 0)
        state.SkipWithError("the placed things did not all leave");
    PutRatio(state, engine, peer);
    lua_close(lua);
}
BENCHMARK(BM_SceneChangeAwayOverLua)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- a burst of spawns and their removal

// Each spark goes inactive in its first update and so leaves the scene at
// the end of that step. It registers itself, as a game's bullets do, so
// that the registry's share of removal is timed too.
const char* const SparkScript =
    "class Spark {\n"
    "    Create() { this.AddToRegistry(\"sparks\"); }\n"
    "    Update() { this.Active = 0; }\n"
    "}\n"
    "event Burst() {\n"
    "    for (var i = 0; i < 10000; i++) Instance.Create(\"Spark\", i % 4096, i % 2048);\n"
    "}\n";

const char* const SparkLua =
    "Spark = {}\n"
    "Spark.__index = Spark\n"
    "function Spark.new(x, y) return setmetatable({x = x, y = y, active = true}, Spark) end\n"
    "function Spark:update() self.active = false end\n"
    "objects = {}\n"
    "function burst()\n"
    "    for i = 0, 9999 do objects[#objects + 1] = Spark.new(i % 4096, i % 2048) end\n"
    "end\n"
    "function frame()\n"
    "    for i = 1, #objects do objects[i]:update() end\n"
    "    local kept = {}\n"
    "    for i = 1, #objects do if objects[i].active then kept[#kept + 1] = objects[i] end end\n"
    "    objects = kept\n"
    "end\n";

// The burst and the step that removes it, against Lua's burst and the frame
// that drops its objects. The collector then frees both sides' garbage,
// untimed.
void BM_SpawnBurstAndRemovalOverLua(benchmark::State& state) {
    QuietLog quiet;
    BenchGame game("burst", [] {
        std::ofstream("Scripts/Spark.zsl") << SparkScript;
        std::ofstream("Scripts/init.zsl") << "";
        mkdir("Resources/Scenes", 0777);
        WriteBenchFile("Resources/Scenes/Empty.zcsn", SceneFile::File().Write());
    });
    // The sparks are filed in the draw groups of a started scene.
    StartScene("Scenes/Empty.zcsn");
    ScriptManager::LoadObjectClass("Spark", true);
    lua_State* lua = NewLua(SparkLua);
    if (!lua) {
        state.SkipWithError("the Lua sparks were not made");
        return;
    }
    double engine = 0.0, peer = 0.0, removal = 0.0;
    bool burst = true;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        ScriptManager::CallFunction("Burst");
        burst = burst && Scene::DynamicObjectCount == ChurnCount;
        Clock::time_point spawned = Clock::now();
        Scene::Update();
        Clock::time_point middle = Clock::now();
        LuaCall(lua, "burst");
        LuaCall(lua, "frame");
        Clock::time_point end = Clock::now();
        engine += SecondsBetween(start, middle);
        removal += SecondsBetween(spawned, middle);
        peer += SecondsBetween(middle, end);
        state.PauseTiming();
        ScriptManager::ResetStack();
        ScriptManager::ForceGarbageCollection();
        lua_gc(lua, LUA_GCCOLLECT, 0);
        state.ResumeTiming();
    }
    if (!burst || Scene::DynamicObjectCount != 0 || Scene::ObjectCount != 0)
        state.SkipWithError("the sparks were not all made and removed");
    PutRatio(state, engine, peer);
    state.counters["removal_ms"] = removal / (double)state.iterations() * 1e3;
    lua_close(lua);
}
BENCHMARK(BM_SpawnBurstAndRemovalOverLua)->Unit(benchmark::kMillisecond);

} // namespace

#endif
