// Drives the tile collision queries and path-grip movement with outside
// bytes, as levels from files and arguments from scripts reach them: the
// first bytes size a layer, its offset and the tile size, then come the
// tile words and the collision records (any masks and angles a collision
// file can leave), and the rest is a stream of calls with hostile
// arguments (any position, speed, mode, plane or length, NaN and
// infinities included). Every call stays inside the layer and the tables
// and returns; movement leaves a finite entity finite.

#include "FuzzCheck.h"

#include <Engine/Math/Math.h>
#include <Engine/Scene.h>
#include <Engine/Types/Entity.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Reads the input front to back; past its end every read is zero.
struct Bytes {
    const uint8_t* Data;
    size_t Size, At = 0;

    uint8_t U8() { return At < Size ? Data[At++] : 0; }
    uint32 U32() {
        uint32 value = 0;
        for (int i = 0; i < 4; i++)
            value |= (uint32)U8() << (8 * i);
        return value;
    }
    int Int() { return (int)U32(); }
    // Mostly small numbers, sometimes the limits and non-numbers.
    float Float() {
        static const float Special[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 3e38f, -3e38f, 1e-40f};
        uint8_t kind = U8();
        if (kind < 8)
            return Special[kind];
        return (float)(int16)(U8() | (U8() << 8)) / 8.0f;
    }
    CollisionBox Box() {
        return {(int8)U8(), (int8)U8(), (int8)U8(), (int8)U8()};
    }
    bool Done() const { return At >= Size; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        Math::CalculateTrigAngles();
        ready = true;
    }
    Bytes in{data, size};

    int width = 1 + in.U8() % 24, height = 1 + in.U8() % 24;
    Scene::TileCount = 1 + in.U8();
    Scene::TileWidth = (int8)in.U8();
    Scene::TileHeight = (int8)in.U8();
    Scene::EmptyTile = in.U8();
    Scene::InitTileCollisions();
    FUZZ_CHECK(Scene::TileCfg.size() == 2);

    SceneLayer layer(width, height);
    layer.Flags = 1;
    layer.OffsetX = (int8)in.U8();
    layer.OffsetY = (int8)in.U8();
    for (int row = 0; row < height; row++) {
        for (int column = 0; column < width; column++) {
            // Indices mostly inside the tables, sometimes far past them.
            uint32 word = in.U32();
            if (!(word & 0x00F00000))
                word &= ~TILE_INDEX_MASK | 0xFF;
            layer.Tiles[column + (row << layer.WidthInBits)] = word;
        }
    }
    Scene::Layers.push_back(layer);
    size_t records = 4 * (size_t)Scene::TileCount;
    for (TileConfig* table : Scene::TileCfg) {
        size_t count = records < 64 ? records : 64;
        for (size_t i = 0; i < count && !in.Done(); i++) {
            uint8_t* bytes = (uint8_t*)&table[(i * 37) % records];
            for (size_t b = 0; b < sizeof(TileConfig); b++)
                bytes[b] = in.U8();
        }
    }

    Entity entity;
    while (!in.Done()) {
        switch (in.U8() % 6) {
        case 0:
            Scene::CollisionAt(in.Int() % 512, in.Int() % 512, in.U8() % 4, in.U8(), NULL);
            break;
        case 1: {
            Sensor sensor;
            sensor.Angle = in.U8();
            int angle = Scene::CollisionInLine(in.Int() % 512, in.Int() % 512, (int8)in.U8(), in.Int(), in.U8() % 4,
                in.U8() & 1, &sensor);
            FUZZ_CHECK(angle == -1 || (angle >= 0 && angle <= 255 && sensor.Collided == 1));
            break;
        }
        case 2:
            entity.X = in.Float();
            entity.Y = in.Float();
            Scene::ObjectTileCollision(&entity, in.Int(), (int8)in.U8(), in.U8() % 4, in.Int() % 64, in.Int() % 64,
                in.U8() & 1);
            break;
        case 3:
            entity.X = in.Float();
            entity.Y = in.Float();
            Scene::ObjectTileGrip(&entity, in.Int(), (int8)in.U8(), in.U8() % 4, in.Float(), in.Float(), in.Float());
            break;
        default: {
            entity.X = in.Float();
            entity.Y = in.Float();
            entity.VelocityX = in.Float();
            entity.VelocityY = in.Float();
            entity.GroundVel = in.Float();
            entity.Angle = in.Int();
            entity.OnGround = in.U8() & 1;
            entity.TileCollisions = in.U8() % 4;
            entity.CollisionMode = in.U8() % 4;
            entity.CollisionPlane = (int8)in.U8() % 3;
            entity.CollisionLayers = in.Int();
            CollisionBox outer = in.Box(), inner = in.Box();
            bool finite = std::isfinite(entity.X) && std::isfinite(entity.Y) && std::isfinite(entity.VelocityX) &&
                          std::isfinite(entity.VelocityY) && std::isfinite(entity.GroundVel);
            for (int step = 0; step < 4; step++)
                Scene::ProcessObjectMovement(&entity, &outer, &inner);
            if (finite && entity.TileCollisions != TILECOLLISION_NONE) {
                FUZZ_CHECK(std::isfinite(entity.X) && std::isfinite(entity.Y));
                FUZZ_CHECK(fabsf(entity.VelocityX) <= Scene::MaxMovementSpeed &&
                           fabsf(entity.VelocityY) <= Scene::MaxMovementSpeed &&
                           fabsf(entity.GroundVel) <= Scene::MaxMovementSpeed);
            }
            break;
        }
        }
    }

    Scene::UnloadLayers();
    Scene::UnloadTileCollisions();
    Scene::TileWidth = Scene::TileHeight = 16;
    Scene::EmptyTile = 0;
    return 0;
}
