#ifndef TESTS_SCENE_SCENEFILEWRITER_H
#define TESTS_SCENE_SCENEFILEWRITER_H

// Writes scene files in the engine's own format ("ZSCN") as the outside
// tools do, for the scene tests and the scene benchmark. Header-only, so
// that bench/ can use it too.
//
// Every field a hostile file might get wrong can be set by hand: the
// stored sizes of the compressed blocks, raw tile and scroll index bytes,
// class digests, property types and value bytes.

#include <Engine/Hashing/MD5.h>
#include <Engine/Includes/Standard.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace SceneFile {

// Stored tile words: index in bits 0-11, flips in 12 (x) and 13 (y), plane
// A collision in 14-15, plane B in 16-17.
constexpr uint32 NoTile = 0xFFFFFFFF;
inline uint32 Tile(uint32 index, bool flipX = false, bool flipY = false, uint32 collisionA = 0,
    uint32 collisionB = 0) {
    return (index & 0xFFF) | (flipX ? 0x1000u : 0) | (flipY ? 0x2000u : 0) | (collisionA & 3) << 14 |
        (collisionB & 3) << 16;
}

// Unsigned 16.16 fixed point.
inline uint32 Fixed(double value) {
    return (uint32)(value * 65536.0);
}

inline uint32 PaddedSize(uint32 size) {
    uint32 padded = 1;
    while (padded < size)
        padded <<= 1;
    return size ? padded : 0;
}

struct ScrollInfo {
    int16 Relative = 0x100;
    int16 Constant = 0;
    uint8 CanDeform = 0;
};

// The fields a layer record of either binary format (the engine's, RSDK's)
// holds before its tiles.
struct LayerFields {
    std::string Name = "Layer";
    uint8 DrawBehavior = 0;
    uint8 DrawGroup = 0;
    uint16 Width = 0;
    uint16 Height = 0;
    int16 RelativeY = 0x100;
    int16 ConstantY = 0;
    std::vector<ScrollInfo> ScrollInfos = {ScrollInfo()};
    // One byte per pixel line; empty writes 16 x the larger padded size of
    // zeros (every line scrolls with entry 0).
    std::vector<uint8> ScrollIndexes;
    // The stored uncompressed size of the scroll index block in place of
    // the real one (-1: the real one).
    int64 StoredScrollSize = -1;
};

struct Layer : LayerFields {
    // Width x Height stored words, row-major; written at the padded row
    // length, the padding holding no tile. Empty: no tile anywhere.
    std::vector<uint32> Tiles;
    // Raw inflated bytes of the tile block in place of Tiles, and the
    // stored uncompressed size of the block in place of the real one (-1:
    // the real one).
    std::vector<uint8> RawTileBytes;
    bool UseRawTileBytes = false;
    int64 StoredTileSize = -1;
};

struct Property {
    std::string Name;
    uint8 Type = 2;
    std::vector<uint8> Value; // the value's bytes as stored
};

struct Class {
    std::string Name;
    std::vector<std::pair<std::string, uint8>> Properties; // name, type
};

struct Placement {
    std::string Class;   // its digest is written; see Blank and Digest
    bool Blank = false;  // the blank marker in place of a digest
    std::vector<uint8> Digest; // 16 raw bytes in place of the name's digest
    uint32 X = 0, Y = 0; // 16.16
    uint8 Filter = 0xFF;
    std::vector<Property> Properties;
};

// Property values as stored.
inline std::vector<uint8> U8(uint8 value) {
    return {value};
}
inline std::vector<uint8> U16(uint16 value) {
    return {(uint8)value, (uint8)(value >> 8)};
}
inline std::vector<uint8> U32(uint32 value) {
    return {(uint8)value, (uint8)(value >> 8), (uint8)(value >> 16), (uint8)(value >> 24)};
}
// Type 8: a 16-bit count of 16-bit units.
inline std::vector<uint8> Units(const std::vector<uint16>& units) {
    std::vector<uint8> bytes = U16((uint16)units.size());
    for (uint16 unit : units) {
        bytes.push_back((uint8)unit);
        bytes.push_back((uint8)(unit >> 8));
    }
    return bytes;
}
inline std::vector<uint8> Text(const std::string& text) {
    return Units(std::vector<uint16>(text.begin(), text.end()));
}
// Type 9: two 16.16 numbers.
inline std::vector<uint8> Position(double x, double y) {
    std::vector<uint8> bytes = U32(Fixed(x));
    std::vector<uint8> second = U32(Fixed(y));
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
}

class Writer {
public:
    std::vector<uint8> Out;

    void Byte(uint8 value) { Out.push_back(value); }
    void Bytes(const std::vector<uint8>& bytes) { Out.insert(Out.end(), bytes.begin(), bytes.end()); }
    void Word16(uint16 value) { Bytes(U16(value)); }
    void Word32(uint32 value) { Bytes(U32(value)); }
    void Text(const std::string& text) {
        Byte((uint8)text.size());
        Out.insert(Out.end(), text.begin(), text.end());
    }
    void Digest(const std::string& name) {
        uint8 digest[16];
        MD5::EncryptData(digest, name.data(), name.size());
        Out.insert(Out.end(), digest, digest + 16);
    }
    // u32 4 + compressed size, u32 BE uncompressed size, zlib data.
    void Block(const std::vector<uint8>& data, int64 storedSize = -1) {
        uLongf packedSize = compressBound((uLong)data.size());
        std::vector<uint8> packed(packedSize);
        compress2(packed.data(), &packedSize, data.data(), (uLong)data.size(), 6);
        packed.resize(packedSize);
        Word32((uint32)packed.size() + 4);
        uint32 stored = storedSize >= 0 ? (uint32)storedSize : (uint32)data.size();
        for (int shift = 24; shift >= 0; shift -= 8)
            Byte((uint8)(stored >> shift));
        Bytes(packed);
    }
};

struct File {
    uint8 Major = 0, Minor = 0;
    uint16 Patch = 0x0001;
    std::vector<Layer> Layers;
    std::vector<Class> Classes;
    std::vector<Placement> Entities;

    std::vector<uint8> Write() const {
        Writer out;
        out.Bytes({'Z', 'S', 'C', 'N', Major, Minor});
        out.Word16(Patch);
        out.Word32(0);
        out.Word32(0);
        if ((Patch & 0xFF) >= 1)
            out.Byte(0);
        out.Byte(0);
        out.Byte((uint8)Layers.size());
        for (const Layer& layer : Layers)
            WriteLayer(out, layer);
        out.Word16((uint16)Classes.size());
        for (const Class& klass : Classes) {
            out.Text(klass.Name);
            out.Byte((uint8)klass.Properties.size());
            for (const auto& property : klass.Properties) {
                out.Text(property.first);
                out.Byte(property.second);
            }
        }
        out.Word16((uint16)Entities.size());
        for (const Placement& entity : Entities)
            WriteEntity(out, entity);
        return out.Out;
    }

    // A layer record up to its tile block: name, draw behaviour and group,
    // size, relative and constant Y, the scroll infos and the block of
    // scroll indexes (empty: 16 x the larger padded size of zeros).
    static void WriteLayerFields(Writer& out, const LayerFields& layer) {
        out.Text(layer.Name);
        out.Byte(layer.DrawBehavior);
        out.Byte(layer.DrawGroup);
        out.Word16(layer.Width);
        out.Word16(layer.Height);
        out.Word16((uint16)layer.RelativeY);
        out.Word16((uint16)layer.ConstantY);
        out.Word16((uint16)layer.ScrollInfos.size());
        for (const ScrollInfo& info : layer.ScrollInfos) {
            out.Word16((uint16)info.Relative);
            out.Word16((uint16)info.Constant);
            out.Byte(info.CanDeform);
            out.Byte(0);
        }
        std::vector<uint8> indexes = layer.ScrollIndexes;
        if (indexes.empty()) {
            uint32 lines = PaddedSize(layer.Width) > PaddedSize(layer.Height) ? PaddedSize(layer.Width)
                                                                                : PaddedSize(layer.Height);
            indexes.assign(16 * (size_t)lines, 0);
        }
        out.Block(indexes, layer.StoredScrollSize);
    }

    // The inflated tile block of a layer: rows of the padded width.
    static std::vector<uint8> TileBytes(const Layer& layer) {
        if (layer.UseRawTileBytes)
            return layer.RawTileBytes;
        uint32 paddedWidth = PaddedSize(layer.Width), paddedHeight = PaddedSize(layer.Height);
        std::vector<uint32> words((size_t)paddedWidth * paddedHeight, NoTile);
        for (uint32 y = 0; y < layer.Height; y++) {
            for (uint32 x = 0; x < layer.Width; x++) {
                size_t at = (size_t)y * layer.Width + x;
                words[(size_t)y * paddedWidth + x] = at < layer.Tiles.size() ? layer.Tiles[at] : NoTile;
            }
        }
        std::vector<uint8> bytes(words.size() * 4);
        for (size_t i = 0; i < words.size(); i++) {
            for (int b = 0; b < 4; b++)
                bytes[4 * i + b] = (uint8)(words[i] >> (8 * b));
        }
        return bytes;
    }

private:
    static void WriteLayer(Writer& out, const Layer& layer) {
        WriteLayerFields(out, layer);
        out.Block(TileBytes(layer), layer.StoredTileSize);
    }

    static void WriteEntity(Writer& out, const Placement& entity) {
        if (entity.Blank) {
            for (uint8 byte : {0x19, 0x29, 0x39, 0x49})
                out.Bytes(std::vector<uint8>(4, byte));
        }
        else if (entity.Digest.size() == 16) {
            out.Bytes(entity.Digest);
        }
        else {
            out.Digest(entity.Class);
        }
        out.Word32(entity.X);
        out.Word32(entity.Y);
        out.Byte(entity.Filter);
        out.Byte((uint8)entity.Properties.size());
        for (const Property& property : entity.Properties) {
            out.Digest(property.Name);
            out.Byte(property.Type);
            out.Bytes(property.Value);
        }
    }
};

} // namespace SceneFile

#endif /* TESTS_SCENE_SCENEFILEWRITER_H */
