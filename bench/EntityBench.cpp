// One update pass of the scene over 10,000 script entities whose "Update"
// moves them, beside its Lua 5.4 twin in the same run: an update method
// called on each of 10,000 tables. Both check where the first object ended
// up after the run, so neither can skip its work.

#include "BenchGame.h"

#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>
#include <Engine/Bytecode/VMThread.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/Scene.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifdef ZAVEL_BENCH_LUA
#include <lua.hpp>
#endif

namespace {

constexpr int EntityCount = 10000;

const char* const MoverScript =
    "class Mover {\n"
    "    Update() {\n"
    "        this.X += this.XSpeed;\n"
    "        this.Y += this.YSpeed;\n"
    "    }\n"
    "}\n"
    "for (var i = 0; i < 10000; i++) {\n"
    "    var mover = Instance.Create(\"Mover\", i, 0);\n"
    "    mover.XSpeed = 1;\n"
    "    mover.YSpeed = 0.5;\n"
    "}\n";

const char* const MoverLua =
    "local Mover = {}\n"
    "Mover.__index = Mover\n"
    "function Mover:update()\n"
    "    self.x = self.x + self.xspeed\n"
    "    self.y = self.y + self.yspeed\n"
    "end\n"
    "local objects = {}\n"
    "for i = 0, 9999 do\n"
    "    objects[#objects + 1] = setmetatable({x = i, y = 0, xspeed = 1, yspeed = 0.5}, Mover)\n"
    "end\n"
    "function frame()\n"
    "    for i = 1, #objects do objects[i]:update() end\n"
    "end\n"
    "function first() return objects[1].x end\n";

void BM_ScriptEntityUpdatePass(benchmark::State& state) {
    // A game whose init script makes the movers.
    BenchGame game("entity", [] { std::ofstream("Scripts/init.zsl") << MoverScript; });
    if (Scene::DynamicObjectCount != EntityCount) {
        state.SkipWithError("the init script did not make the movers");
        return;
    }
    Entity* first = Scene::DynamicObjectFirst;
    // As the frame loop runs a step: the class statistics start afresh, so
    // every step times its calls.
    for (auto _ : state) {
        Scene::ResetPerf();
        Scene::Update();
    }
    if (first->X != (float)state.iterations() || first->Y != 0.5f * (float)state.iterations())
        state.SkipWithError("the movers did not move");
    state.SetItemsProcessed(state.iterations() * EntityCount);
}
BENCHMARK(BM_ScriptEntityUpdatePass)->Unit(benchmark::kMicrosecond);

#ifdef ZAVEL_BENCH_LUA
void BM_LuaUpdateMethodPass(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_dostring(lua, MoverLua) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    for (auto _ : state) {
        lua_getglobal(lua, "frame");
        lua_call(lua, 0, 0);
    }
    lua_getglobal(lua, "first");
    lua_call(lua, 0, 1);
    if (lua_tonumber(lua, -1) != (double)state.iterations())
        state.SkipWithError("the tables did not move");
    lua_close(lua);
    state.SetItemsProcessed(state.iterations() * EntityCount);
}
BENCHMARK(BM_LuaUpdateMethodPass)->Unit(benchmark::kMicrosecond);

// The two above in one loop, a pass of each in turn, so that whatever else
// the machine does at the time weighs on both alike: "ratio" is the
// engine's time over Lua's.
void BM_UpdatePassOverLua(benchmark::State& state) {
    BenchGame game("entity", [] { std::ofstream("Scripts/init.zsl") << MoverScript; });
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (Scene::DynamicObjectCount != EntityCount || luaL_dostring(lua, MoverLua) != LUA_OK) {
        state.SkipWithError("the movers were not made");
        lua_close(lua);
        return;
    }
    Entity* first = Scene::DynamicObjectFirst;
    typedef std::chrono::steady_clock Clock;
    double engine = 0.0, peer = 0.0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        Scene::ResetPerf();
        Scene::Update();
        Clock::time_point middle = Clock::now();
        lua_getglobal(lua, "frame");
        lua_call(lua, 0, 0);
        Clock::time_point end = Clock::now();
        engine += std::chrono::duration<double>(middle - start).count();
        peer += std::chrono::duration<double>(end - middle).count();
    }
    lua_getglobal(lua, "first");
    lua_call(lua, 0, 1);
    if (first->X != (float)state.iterations() || lua_tonumber(lua, -1) != (double)state.iterations())
        state.SkipWithError("the movers did not move");
    lua_close(lua);
    double passes = (double)state.iterations();
    state.counters["engine_us"] = engine / passes * 1e6;
    state.counters["lua_us"] = peer / passes * 1e6;
    state.counters["ratio"] = peer > 0.0 ? engine / peer : 0.0;
}
BENCHMARK(BM_UpdatePassOverLua)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
