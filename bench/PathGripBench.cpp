// One frame of path-grip movement for 1,000 entities running over rolling
// hills (slopes up to about 30 degrees, 256 tiles wide), as a scene full
// of running objects would ask of the movement each frame. No peer does
// the same work; the figure to read is the time per entity (the inverse of
// items_per_second). The run checks that the entities stayed on their
// level, so the movement cannot have skipped its work.

#include <Engine/Math/Math.h>
#include <Engine/Scene.h>
#include <Engine/Types/Entity.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int EntityCount = 1000;
constexpr int Columns = 256, Rows = 24;

double SurfaceY(double x) {
    return 256.0 + 48.0 * std::sin(x * 2.0 * 3.14159265358979 / 512.0);
}

// The collision record of the cell: solid from the surface down, its top
// angle the slope's over the cell.
TileConfig CellRecord(int column, int row) {
    TileConfig record;
    for (int x = 0; x < 16; x++) {
        int top = (int)std::ceil(SurfaceY(16.0 * column + x + 0.5) - 0.5) - 16 * row;
        top = top < 0 ? 0 : top;
        record.CollisionTop[x] = (uint8)(top <= 15 ? top : 255);
        record.CollisionBottom[x] = (uint8)(top <= 15 ? 15 : 255);
    }
    for (int y = 0; y < 16; y++) {
        int left = 255, right = 255;
        for (int x = 0; x < 16; x++) {
            if (record.CollisionTop[x] <= y) {
                left = left == 255 ? x : left;
                right = x;
            }
        }
        record.CollisionLeft[y] = (uint8)left;
        record.CollisionRight[y] = (uint8)right;
    }
    double rise = SurfaceY(16.0 * column + 16) - SurfaceY(16.0 * column);
    record.AngleTop = (uint8)(std::lround(std::atan2(rise, 16.0) * 128.0 / 3.14159265358979) & 255);
    record.AngleLeft = 0xC0;
    record.AngleRight = 0x40;
    record.AngleBottom = 0x80;
    record.Behavior = 0;
    record.IsCeiling = 0;
    return record;
}

// The hills as the scene's one collidable layer and plane A table.
struct Hills {
    Hills() {
        Math::CalculateTrigAngles();
        std::vector<TileConfig> records(1); // tile 0 is the empty tile
        std::map<std::string, uint32> byShape;
        std::vector<uint32> words((size_t)Columns * Rows, 0);
        for (int column = 0; column < Columns; column++) {
            for (int row = 0; row < Rows; row++) {
                TileConfig record = CellRecord(column, row);
                if (record.CollisionTop[0] == 255 && record.CollisionTop[15] == 255)
                    continue;
                std::string key((const char*)&record, sizeof record);
                auto found = byShape.find(key);
                uint32 index = found != byShape.end() ? found->second : (uint32)records.size();
                if (found == byShape.end()) {
                    byShape[key] = index;
                    records.push_back(record);
                }
                words[(size_t)row * Columns + column] = index | (3u << TILE_COLLISION_A_SHIFT);
            }
        }
        Scene::TileCount = (int32)records.size();
        Scene::InitTileCollisions();
        for (size_t i = 0; i < records.size(); i++)
            Scene::TileCfg[0][i] = records[i];

        SceneLayer layer(Columns, Rows);
        layer.Flags = 1;
        for (int row = 0; row < Rows; row++) {
            for (int column = 0; column < Columns; column++)
                layer.Tiles[column + (row << layer.WidthInBits)] = words[(size_t)row * Columns + column];
        }
        Scene::Layers.push_back(layer);
    }
    ~Hills() {
        Scene::UnloadLayers();
        Scene::UnloadTileCollisions();
    }
};

void BM_PathGripFrame(benchmark::State& state) {
    Hills hills;
    std::vector<Entity> runners(EntityCount);
    CollisionBox outer = {-10, -20, 10, 20}, inner = {-8, -16, 8, 16};
    for (int i = 0; i < EntityCount; i++) {
        Entity& runner = runners[i];
        runner.X = 64.0f + (float)((i * 37) % (16 * Columns - 128));
        runner.Y = (float)std::floor(SurfaceY(runner.X)) - 20.0f;
        runner.TileCollisions = TILECOLLISION_DOWN;
        runner.CollisionLayers = 1;
        runner.OnGround = 1;
        runner.GroundVel = (i % 2 ? -1.0f : 1.0f) * (3.0f + (float)(i % 7));
    }

    for (auto _ : state) {
        for (Entity& runner : runners) {
            // Turn round before the ends of the level; fall when airborne.
            if ((runner.X < 48 && runner.GroundVel < 0) || (runner.X > 16 * Columns - 48 && runner.GroundVel > 0)) {
                runner.GroundVel = -runner.GroundVel;
                runner.VelocityX = -runner.VelocityX;
            }
            if (!runner.OnGround)
                runner.VelocityY += 0.21875f;
            Scene::ProcessObjectMovement(&runner, &outer, &inner);
        }
        benchmark::ClobberMemory();
    }

    for (const Entity& runner : runners) {
        if (!(runner.X > 0 && runner.X < 16 * Columns && runner.Y > 0 && runner.Y < SurfaceY(runner.X))) {
            state.SkipWithError("a runner left the hills");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * EntityCount);
}
BENCHMARK(BM_PathGripFrame)->Unit(benchmark::kMicrosecond);

} // namespace
