#ifndef TESTS_SCENE_RSDKSCENEWRITER_H
#define TESTS_SCENE_RSDKSCENEWRITER_H

// Writes RSDK scene files ("SCN" and a zero byte) and the game and stage
// configuration files ("CFG" and a zero byte) with their palette banks, as
// that engine's tools do, for the RSDK reader's tests and fuzz corpus.
// Names are stored as their MD5 digests; every count can be set by hand.

#include "Scene/SceneFileWriter.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace RSDKScene {

using SceneFile::Writer;

// RSDK tile words: index bits 0-9 (1023 none), flips 10 (x) and 11 (y),
// plane A collision 12-13, plane B 14-15.
constexpr uint16 NoTile = 0xFFFF;
inline uint16 Tile(uint16 index, bool flipX = false, bool flipY = false, uint16 collisionA = 0,
    uint16 collisionB = 0) {
    return (uint16)((index & 0x3FF) | (flipX ? 0x400 : 0) | (flipY ? 0x800 : 0) | (collisionA & 3) << 12 |
        (collisionB & 3) << 14);
}

struct Layer : SceneFile::LayerFields {
    Layer() { Name = "FG Low"; }
    // Width x Height words, row-major and packed; missing ones are NoTile.
    std::vector<uint16> Tiles;
    // Fewer words than the layer has, when set (>= 0).
    int64 StoredTileWords = -1;
};

struct Variable {
    std::string Name;
    uint8 Type;
};

struct Placed {
    uint16 Slot = 0;
    double X = 0, Y = 0; // written as unsigned 16.16
    std::vector<std::vector<uint8>> Values; // one per variable, as stored
};

struct Object {
    std::string Name;
    std::vector<Variable> Variables;
    // The stored variable count in place of 1 + Variables.size() (>= 0).
    int DeclaredCount = -1;
    std::vector<Placed> Entities;
};

// Values as stored, by type.
using SceneFile::U16;
using SceneFile::U32;
using SceneFile::U8;
inline std::vector<uint8> Text(const std::string& text) {
    return SceneFile::Text(text);
}
// Type 9: two signed 16.16 numbers.
inline std::vector<uint8> Position(double x, double y) {
    std::vector<uint8> bytes = U32((uint32)(int32)(x * 65536.0));
    std::vector<uint8> second = U32((uint32)(int32)(y * 65536.0));
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
}

struct File {
    std::vector<Layer> Layers;
    std::vector<Object> Objects;

    std::vector<uint8> Write() const {
        Writer out;
        out.Bytes({'S', 'C', 'N', 0});
        out.Bytes(std::vector<uint8>(16, 0xEE)); // editor data
        out.Text("editor");
        out.Byte(0);
        out.Byte((uint8)Layers.size());
        for (const Layer& layer : Layers)
            WriteLayer(out, layer);
        out.Byte((uint8)Objects.size());
        for (const Object& object : Objects)
            WriteObject(out, object);
        return out.Out;
    }

private:
    static void WriteLayer(Writer& out, const Layer& layer) {
        out.Byte(0);
        SceneFile::File::WriteLayerFields(out, layer);
        size_t words = layer.StoredTileWords >= 0 ? (size_t)layer.StoredTileWords : (size_t)layer.Width * layer.Height;
        std::vector<uint8> tiles;
        for (size_t i = 0; i < words; i++) {
            uint16 word = i < layer.Tiles.size() ? layer.Tiles[i] : NoTile;
            tiles.push_back((uint8)word);
            tiles.push_back((uint8)(word >> 8));
        }
        out.Block(tiles);
    }

    static void WriteObject(Writer& out, const Object& object) {
        out.Digest(object.Name);
        out.Byte((uint8)(object.DeclaredCount >= 0 ? object.DeclaredCount : 1 + (int)object.Variables.size()));
        for (const Variable& variable : object.Variables) {
            out.Digest(variable.Name);
            out.Byte(variable.Type);
        }
        out.Word16((uint16)object.Entities.size());
        for (const Placed& entity : object.Entities) {
            out.Word16(entity.Slot);
            out.Word32((uint32)(entity.X * 65536.0));
            out.Word32((uint32)(entity.Y * 65536.0));
            for (const std::vector<uint8>& value : entity.Values)
                out.Bytes(value);
        }
    }
};

// A game ("Game/GameConfig.bin") or stage ("StageConfig.bin") configuration
// file: its header, object names, eight palette banks and sound entries.
struct Config {
    bool Game = true;
    std::vector<std::string> ObjectNames = {"Player"};
    // Per bank, the rows it stores: 16 colours 0xRRGGBB each.
    std::array<std::map<int, std::array<uint32, 16>>, 8> Banks;
    bool WrongMagic = false;

    std::vector<uint8> Write() const {
        Writer out;
        out.Bytes({'C', 'F', 'G', (uint8)(WrongMagic ? 1 : 0)});
        if (Game) {
            out.Text("Game Title");
            out.Text("A description");
            out.Text("1.0");
            out.Byte(1);
            out.Word16(0x1234);
        }
        else {
            out.Byte(0);
        }
        out.Byte((uint8)ObjectNames.size());
        for (const std::string& name : ObjectNames)
            out.Text(name);
        for (const auto& bank : Banks) {
            uint16 mask = 0;
            for (const auto& row : bank)
                mask |= (uint16)(1 << row.first);
            out.Word16(mask);
            for (const auto& row : bank) {
                for (uint32 color : row.second) {
                    out.Byte((uint8)(color >> 16));
                    out.Byte((uint8)(color >> 8));
                    out.Byte((uint8)color);
                }
            }
        }
        out.Byte(1); // one sound entry
        out.Text("Jump.wav");
        out.Byte(1);
        return out.Out;
    }
};

} // namespace RSDKScene

#endif /* TESTS_SCENE_RSDKSCENEWRITER_H */
