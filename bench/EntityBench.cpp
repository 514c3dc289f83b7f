// One update pass of the scene over 10,000 script entities whose "Update"
// moves them, beside its Lua 5.4 twin in the same run: an update method
// called on each of 10,000 tables. Both check where the first object ended
// up after the run, so neither can skip its work. The first pass touches
// only the linked fields; the shapes after it are what games write, with
// fields of the entity's own beside the linked ones, on entities made by
// Instance.Create and on entities placed by a scene file.

#include "../tests/Scene/SceneFileWriter.h"
#include "BenchGame.h"

#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>
#include <Engine/Bytecode/VMThread.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/Scene.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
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

// The scene's update pass and Lua's frame() in turn, a pass of each per
// iteration, so that whatever else the machine does at the time weighs on
// both alike; each one's time per pass and "ratio", the engine's over
// Lua's, go into the counters.
void TimePassesInTurn(benchmark::State& state, lua_State* lua) {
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
    double passes = (double)state.iterations();
    state.counters["engine_us"] = engine / passes * 1e6;
    state.counters["lua_us"] = peer / passes * 1e6;
    state.counters["ratio"] = peer > 0.0 ? engine / peer : 0.0;
}

// The two above in one loop (TimePassesInTurn).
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
    TimePassesInTurn(state, lua);
    lua_getglobal(lua, "first");
    lua_call(lua, 0, 1);
    if (first->X != (float)state.iterations() || lua_tonumber(lua, -1) != (double)state.iterations())
        state.SkipWithError("the movers did not move");
    lua_close(lua);
}
BENCHMARK(BM_UpdatePassOverLua)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- update shapes

// An entity class "Walker" (with fields of its own, made in Create) and its
// Lua twin: a metatable Walker with update, and Walker.new(x, y) that makes
// a table as Create makes the entity's fields. Both start at (x, y).
struct UpdateShape {
    const char* Name;
    const char* Script;
    const char* Lua;
};

const UpdateShape UpdateShapes[] = {
    // The bounce of issue reports: X and Y through own velocities, with
    // bounds checks.
    {"bounce",
        "class Walker {\n"
        "    Create() { this.vx = 3; this.vy = 2; }\n"
        "    Update() {\n"
        "        var x = this.X + this.vx;\n"
        "        if (x < 0 || x >= 4096) { this.vx = -this.vx; x = this.X + this.vx; }\n"
        "        this.X = x;\n"
        "        var y = this.Y + this.vy;\n"
        "        if (y < 0 || y >= 4096) { this.vy = -this.vy; y = this.Y + this.vy; }\n"
        "        this.Y = y;\n"
        "    }\n"
        "}\n",
        "Walker = {}\n"
        "Walker.__index = Walker\n"
        "function Walker.new(x, y) return setmetatable({x = x, y = y, vx = 3, vy = 2}, Walker) end\n"
        "function Walker:update()\n"
        "    local x = self.x + self.vx\n"
        "    if x < 0 or x >= 4096 then self.vx = -self.vx; x = self.x + self.vx end\n"
        "    self.x = x\n"
        "    local y = self.y + self.vy\n"
        "    if y < 0 or y >= 4096 then self.vy = -self.vy; y = self.y + self.vy end\n"
        "    self.y = y\n"
        "end\n"},
    // A state machine on integer fields of its own, moving X by state.
    {"states",
        "class Walker {\n"
        "    Create() { this.state = 0; this.timer = 20; }\n"
        "    Update() {\n"
        "        this.timer -= 1;\n"
        "        if (this.timer <= 0) {\n"
        "            this.state = (this.state + 1) % 4;\n"
        "            this.timer = 20 + this.state;\n"
        "        }\n"
        "        if (this.state == 1) this.X += 1;\n"
        "        else if (this.state == 3) this.X -= 1;\n"
        "    }\n"
        "}\n",
        "Walker = {}\n"
        "Walker.__index = Walker\n"
        "function Walker.new(x, y) return setmetatable({x = x, y = y, state = 0, timer = 20}, Walker) end\n"
        "function Walker:update()\n"
        "    self.timer = self.timer - 1\n"
        "    if self.timer <= 0 then\n"
        "        self.state = (self.state + 1) % 4\n"
        "        self.timer = 20 + self.state\n"
        "    end\n"
        "    if self.state == 1 then self.x = self.x + 1\n"
        "    elseif self.state == 3 then self.x = self.x - 1 end\n"
        "end\n"},
    // Update hands the work to a method of its own class.
    {"helper",
        "class Walker {\n"
        "    Create() { this.speed = 2; }\n"
        "    Step(d) {\n"
        "        this.X += d;\n"
        "        if (this.X >= 4096) this.X -= 4096;\n"
        "    }\n"
        "    Update() { this.Step(this.speed); }\n"
        "}\n",
        "Walker = {}\n"
        "Walker.__index = Walker\n"
        "function Walker.new(x, y) return setmetatable({x = x, y = y, speed = 2}, Walker) end\n"
        "function Walker:step(d)\n"
        "    self.x = self.x + d\n"
        "    if self.x >= 4096 then self.x = self.x - 4096 end\n"
        "end\n"
        "function Walker:update() self:step(self.speed) end\n"},
    // Falling under gravity in a decimal field, bouncing off the floor.
    {"gravity",
        "class Walker {\n"
        "    Create() { this.vy = 0.0; }\n"
        "    Update() {\n"
        "        this.vy += 0.25;\n"
        "        this.Y += this.vy;\n"
        "        if (this.Y > 4000) {\n"
        "            this.Y = 4000;\n"
        "            this.vy = -this.vy / 2;\n"
        "        }\n"
        "    }\n"
        "}\n",
        "Walker = {}\n"
        "Walker.__index = Walker\n"
        "function Walker.new(x, y) return setmetatable({x = x, y = y, vy = 0.0}, Walker) end\n"
        "function Walker:update()\n"
        "    self.vy = self.vy + 0.25\n"
        "    self.y = self.y + self.vy\n"
        "    if self.y > 4000 then\n"
        "        self.y = 4000\n"
        "        self.vy = -self.vy / 2\n"
        "    end\n"
        "end\n"},
};
constexpr int ShapeCount = (int)(sizeof UpdateShapes / sizeof UpdateShapes[0]);

// Where entity i starts, in the engine and in Lua alike.
int StartX(int i) {
    return i % 4096;
}
int StartY(int i) {
    return (i * 7) % 4000;
}

const char* const WalkerTables =
    "objects = {}\n"
    "for i = 0, 9999 do objects[#objects + 1] = Walker.new(i % 4096, (i * 7) % 4000) end\n"
    "function frame()\n"
    "    for i = 1, #objects do objects[i]:update() end\n"
    "end\n"
    "function first() return objects[1].x, objects[1].y end\n";

const char* const WalkerSpawns =
    "for (var i = 0; i < 10000; i++) Instance.Create(\"Walker\", i % 4096, (i * 7) % 4000);\n";

// The walkers' game: made by the init script, or placed by a scene file
// that is loaded after it.
struct WalkerGame {
    BenchGame Game;
    Entity* First = NULL;

    WalkerGame(const UpdateShape& shape, bool placed)
        : Game("walkers", [&shape, placed] {
              std::ofstream("Scripts/Walker.zsl") << shape.Script;
              std::ofstream("Scripts/init.zsl") << (placed ? "" : WalkerSpawns);
              if (!placed)
                  return;
              mkdir("Resources/Scenes", 0777);
              SceneFile::File scene;
              scene.Classes = {{"Walker", {}}};
              for (int i = 0; i < EntityCount; i++) {
                  SceneFile::Placement walker;
                  walker.Class = "Walker";
                  walker.X = SceneFile::Fixed(StartX(i));
                  walker.Y = SceneFile::Fixed(StartY(i));
                  scene.Entities.push_back(walker);
              }
              WriteBenchFile("Resources/Scenes/Walkers.zcsn", scene.Write());
          }) {
        if (placed) {
            // As the frame loop starts a scene: loaded, then created.
            Scene::LoadScene("Scenes/Walkers.zcsn");
            Scene::Restart();
            First = Scene::StaticObjectCount == EntityCount ? Scene::StaticObjectFirst : NULL;
        }
        else
            First = Scene::DynamicObjectCount == EntityCount ? Scene::DynamicObjectFirst : NULL;
        // The scene's first step files every entity in its draw group;
        // what is timed is the step of every frame after it.
        Scene::Update();
    }
};

// The engine's pass and Lua's in turn (TimePassesInTurn). The first walker
// and the first table must end up in the same place.
void UpdateShapeOverLua(benchmark::State& state, bool placed) {
    const UpdateShape& shape = UpdateShapes[state.range(0)];
    state.SetLabel(std::string(shape.Name) + (placed ? ", placed by a scene" : ", made by Instance.Create"));
    WalkerGame game(shape, placed);
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (!game.First || luaL_dostring(lua, shape.Lua) != LUA_OK || luaL_dostring(lua, WalkerTables) != LUA_OK) {
        state.SkipWithError("the walkers were not made");
        lua_close(lua);
        return;
    }
    // The tables take the step the walkers took untimed (WalkerGame).
    lua_getglobal(lua, "frame");
    lua_call(lua, 0, 0);
    TimePassesInTurn(state, lua);
    lua_getglobal(lua, "first");
    lua_call(lua, 0, 2);
    double x = lua_tonumber(lua, -2), y = lua_tonumber(lua, -1);
    // Lua's numbers are doubles, the entity's floats: the halvings of a
    // bounce may part them by a little.
    if (std::fabs(game.First->X - x) > 1.0 || std::fabs(game.First->Y - y) > 1.0)
        state.SkipWithError("the walkers did not move as the tables did");
    lua_close(lua);
}

void BM_CreatedWalkersOverLua(benchmark::State& state) {
    UpdateShapeOverLua(state, false);
}
BENCHMARK(BM_CreatedWalkersOverLua)->DenseRange(0, ShapeCount - 1)->Unit(benchmark::kMicrosecond);

void BM_PlacedWalkersOverLua(benchmark::State& state) {
    UpdateShapeOverLua(state, true);
}
BENCHMARK(BM_PlacedWalkersOverLua)->DenseRange(0, ShapeCount - 1)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
