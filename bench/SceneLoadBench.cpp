// Loading a scene in the engine's format: one 1024 x 1024 tile layer and
// 10,000 placed script entities with three properties each, beside its
// peer in the same run: reading the same file's bytes and inflating its
// compressed blocks with zlib. The scene load includes everything the
// engine does with those bytes (tileset, layer buffers, tile conversion,
// class table, spawning each entity as its script class and filling its
// properties); the previous scene's teardown is not timed. The last pair
// times a scene's start as the frame loop makes it, the load and then every
// entity initialised and created, against Python 3 reading the file and
// inflating its blocks with zlib, as a game maker's tool would.

#include "../tests/Scene/SceneFileWriter.h"
#include "BenchGame.h"

#include <Engine/Diagnostics/Log.h>
#include <Engine/Graphics.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int LayerSize = 1024;
constexpr int PlacedCount = 10000;
// The two blocks inflated: the scroll index (a byte for each pixel line, 16
// to a row of tiles) and the tiles (4 bytes each).
constexpr uint64 InflatedBytes = 16 * LayerSize + 4 * (uint64)LayerSize * LayerSize;

// Hills of earth under empty sky, with a varied surface and flipped,
// colliding tiles: about as compressible as a real level.
SceneFile::File BigScene() {
    std::mt19937 random(4116);
    SceneFile::File scene;
    SceneFile::Layer layer;
    layer.Name = "Ground";
    layer.Width = layer.Height = LayerSize;
    layer.Tiles.assign((size_t)LayerSize * LayerSize, SceneFile::NoTile);
    for (int x = 0; x < LayerSize; x++) {
        int ground = 600 + (int)(120 * sin(x / 37.0) + 40 * sin(x / 11.0)) + (int)(random() % 3);
        for (int y = ground; y < LayerSize; y++) {
            uint32 index = y == ground ? 1 + random() % 2 : 3 + (random() % 16 == 0 ? random() % 5 : 0);
            layer.Tiles[(size_t)y * LayerSize + x] = SceneFile::Tile(index, random() & 1, false, 1, 1);
        }
    }
    scene.Layers.push_back(layer);
    scene.Classes = {{"Thing", {{"name", 8}, {"speed", 2}, {"spot", 9}}}};
    for (int i = 0; i < PlacedCount; i++) {
        SceneFile::Placement thing;
        thing.Class = "Thing";
        thing.X = SceneFile::Fixed(random() % (16 * LayerSize));
        thing.Y = SceneFile::Fixed(random() % (16 * LayerSize));
        thing.Properties = {{"name", 8, SceneFile::Text("thing" + std::to_string(i))},
            {"speed", 2, SceneFile::U32(random() % 8)}, {"spot", 9, SceneFile::Position(i % 100, i / 100)}};
        scene.Entities.push_back(thing);
    }
    return scene;
}

std::vector<uint8> TilesetPNG() {
    return EncodePNG(std::vector<uint8>(128 * 64 * 4, 0x80), 128, 64);
}

// A game with the big scene, an empty one to load in between and the
// placed class; quiet, so that logging takes no part in the timings.
struct QuietLog {
    int Saved = Log::LogLevel;
    QuietLog() { Log::LogLevel = Log::LOG_ERROR; }
    ~QuietLog() { Log::LogLevel = Saved; }
};

// No window runs here: the software renderer's table is the active one,
// so the tileset's sheet is made in memory, as that renderer makes it.
struct MemoryTextures {
    GraphicsFunctions* Saved = Graphics::GfxFunctions;
    MemoryTextures() {
        SoftwareRenderer::SetGraphicsFunctions();
        Graphics::GfxFunctions = &SoftwareRenderer::BackendFunctions;
    }
    ~MemoryTextures() { Graphics::GfxFunctions = Saved; }
};

struct SceneGame {
    QuietLog Quiet; // the game stops before the log speaks again
    MemoryTextures Textures;
    std::vector<size_t> BlockOffsets; // of the compressed blocks in the big scene
    BenchGame Game;

    SceneGame() : Game("scene", [this] { Fill(); }) {}

    void Fill() {
        for (const char* dir : {"Resources/Scenes", "Resources/Scenes/Empty"})
            mkdir(dir, 0777);
        std::ofstream("Scripts/Thing.zsl") << "class Thing { }\n";
        SceneFile::File scene = BigScene();
        std::vector<uint8> bytes = scene.Write();
        WriteBenchFile("Resources/Scenes/Big.zcsn", bytes);
        WriteBenchFile("Resources/Scenes/Empty/Empty.zcsn", SceneFile::File().Write());
        WriteBenchFile("Resources/Scenes/Tileset.png", TilesetPNG());
        // Header and layer count (19 bytes), the name, the layer's fields
        // and its scroll info: then the scroll index and the tile blocks.
        size_t at = 19 + 1 + scene.Layers[0].Name.size() + 2 + 4 + 4 + 2 + 6;
        for (int block = 0; block < 2; block++) {
            BlockOffsets.push_back(at);
            at += 8 + (bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | (size_t)bytes[at + 3] << 24) - 4;
        }
    }
};

void BM_SceneLoad(benchmark::State& state) {
    SceneGame game;
    for (auto _ : state) {
        state.PauseTiming();
        Scene::LoadScene("Scenes/Empty/Empty.zcsn");
        state.ResumeTiming();
        Scene::LoadScene("Scenes/Big.zcsn");
    }
    // The bottom row is earth (tiles 3 to 7) everywhere.
    if (Scene::StaticObjectCount != PlacedCount || Scene::Layers.size() != 1 ||
        (Scene::Layers[0].Tiles[1023 + (1023 << 10)] & TILE_INDEX_MASK) - 3 >= 5)
        state.SkipWithError("the scene did not load whole");
    state.SetItemsProcessed(state.iterations() * PlacedCount);
}
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond);

// The file's bytes read and its compressed blocks inflated at their stored
// sizes; the bytes inflated in all.
uint64 ReadAndInflate(const std::string& path, const std::vector<size_t>& blockOffsets) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    fseek(file, 0, SEEK_END);
    long length = ftell(file);
    fseek(file, 0, SEEK_SET);
    std::vector<uint8> bytes(length > 0 ? (size_t)length : 0);
    size_t got = fread(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    uint64 inflated = 0;
    for (size_t at : blockOffsets) {
        if (at + 8 > got)
            break;
        const uint8* block = bytes.data() + at;
        uLong packed = (block[0] | block[1] << 8 | block[2] << 16 | (uLong)block[3] << 24) - 4;
        uLongf size = (uLongf)block[4] << 24 | block[5] << 16 | block[6] << 8 | block[7];
        std::vector<uint8> out(size);
        if (uncompress(out.data(), &size, block + 8, packed) != Z_OK)
            break;
        benchmark::DoNotOptimize(out.data());
        inflated += size;
    }
    return inflated;
}

// The peer: the same file read and inflated.
void BM_SceneFileReadAndInflate(benchmark::State& state) {
    SceneGame game;
    std::string path = game.Game.Folder + "/Resources/Scenes/Big.zcsn";
    uint64 inflated = 0;
    for (auto _ : state)
        inflated = ReadAndInflate(path, game.BlockOffsets);
    if (inflated != InflatedBytes)
        state.SkipWithError("the blocks did not inflate");
}
BENCHMARK(BM_SceneFileReadAndInflate)->Unit(benchmark::kMillisecond);

// The engine's and the peer's seconds over all iterations as milliseconds
// per run under their names, and "ratio", the engine's over the peer's.
void PutRatio(benchmark::State& state, const char* engineName, double engine, const char* peerName, double peer) {
    double runs = (double)state.iterations();
    state.counters[engineName] = engine / runs * 1e3;
    state.counters[peerName] = peer / runs * 1e3;
    state.counters["ratio"] = peer > 0.0 ? engine / peer : 0.0;
}

// The two above in one loop, a load and a read of the bytes in turn, so
// that whatever else the machine does at the time weighs on both alike:
// "ratio" is the load's time over the read's.
void BM_SceneLoadOverReadAndInflate(benchmark::State& state) {
    SceneGame game;
    std::string path = game.Game.Folder + "/Resources/Scenes/Big.zcsn";
    typedef std::chrono::steady_clock Clock;
    double load = 0.0, read = 0.0;
    uint64 inflated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scene::LoadScene("Scenes/Empty/Empty.zcsn");
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        Scene::LoadScene("Scenes/Big.zcsn");
        Clock::time_point middle = Clock::now();
        inflated = ReadAndInflate(path, game.BlockOffsets);
        Clock::time_point end = Clock::now();
        load += std::chrono::duration<double>(middle - start).count();
        read += std::chrono::duration<double>(end - middle).count();
    }
    if (Scene::StaticObjectCount != PlacedCount || inflated != InflatedBytes)
        state.SkipWithError("the scene did not load whole");
    PutRatio(state, "load_ms", load, "read_ms", read);
}
BENCHMARK(BM_SceneLoadOverReadAndInflate)->Unit(benchmark::kMillisecond);

// The peer in Python: the file read and its blocks inflated, timed inside
// the interpreter (its start-up is not the peer's work); seconds and bytes
// inflated on one line.
const char* const PythonReadAndInflate =
    "import sys, time, zlib\n"
    "start = time.perf_counter()\n"
    "with open(sys.argv[1], 'rb') as f: data = f.read()\n"
    "inflated = 0\n"
    "for at in map(int, sys.argv[2:]):\n"
    "    packed = int.from_bytes(data[at:at + 4], 'little') - 4\n"
    "    inflated += len(zlib.decompress(data[at + 8:at + 8 + packed]))\n"
    "print(time.perf_counter() - start, inflated)\n";

// Python's seconds for one read and inflate, or a negative number when it
// did not run or did not inflate the blocks whole.
double PythonSeconds(const std::string& script, const std::string& path, const std::vector<size_t>& blockOffsets) {
    std::string command = "python3 '" + script + "' '" + path + "'";
    for (size_t at : blockOffsets)
        command += " " + std::to_string(at);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1.0;
    double seconds = -1.0;
    unsigned long long inflated = 0;
    if (fscanf(pipe, "%lf %llu", &seconds, &inflated) != 2 || inflated != InflatedBytes)
        seconds = -1.0;
    pclose(pipe);
    return seconds;
}

// A scene's start (load, then every placed entity initialised and created,
// as Scene::Restart runs them when the frame loop starts the scene) and
// Python's read and inflate in turn; "ratio" is the start's time over
// Python's.
void BM_SceneStartOverPython(benchmark::State& state) {
    SceneGame game;
    std::string path = game.Game.Folder + "/Resources/Scenes/Big.zcsn";
    std::string script = game.Game.Folder + "/inflate.py";
    std::ofstream(script) << PythonReadAndInflate;
    typedef std::chrono::steady_clock Clock;
    double start = 0.0, peer = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Scene::LoadScene("Scenes/Empty/Empty.zcsn");
        Scene::Restart();
        state.ResumeTiming();
        Clock::time_point begin = Clock::now();
        Scene::LoadScene("Scenes/Big.zcsn");
        Scene::Restart();
        Clock::time_point end = Clock::now();
        start += std::chrono::duration<double>(end - begin).count();
        double seconds = PythonSeconds(script, path, game.BlockOffsets);
        if (seconds < 0.0) {
            state.SkipWithError("Python did not read and inflate the scene");
            return;
        }
        peer += seconds;
    }
    if (Scene::StaticObjectCount != PlacedCount)
        state.SkipWithError("the scene did not load whole");
    PutRatio(state, "start_ms", start, "python_ms", peer);
}
BENCHMARK(BM_SceneStartOverPython)->Unit(benchmark::kMillisecond);

} // namespace
