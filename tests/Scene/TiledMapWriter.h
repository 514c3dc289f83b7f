#ifndef TESTS_SCENE_TILEDMAPWRITER_H
#define TESTS_SCENE_TILEDMAPWRITER_H

// Tiled maps as the editor writes them, for the map reader's tests: tile
// layers in base64 (optionally zlib-compressed), and the test's own
// decoding of the maps Tiled wrote (CSV layers, base64 and zlib), so that
// what the engine reads is checked against an independent reading.

#include <Engine/Includes/Standard.h>

#include <zlib.h>

#include <cctype>
#include <cstring>

#include <string>
#include <vector>

namespace TiledMap {

// Tiled's GID flags.
constexpr uint32 FlipX = 0x80000000, FlipY = 0x40000000, FlipDiagonal = 0x20000000;

inline std::string Base64(const std::vector<uint8>& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32 group = (uint32)bytes[i] << 16;
        if (i + 1 < bytes.size())
            group |= (uint32)bytes[i + 1] << 8;
        if (i + 2 < bytes.size())
            group |= bytes[i + 2];
        out += alphabet[group >> 18 & 63];
        out += alphabet[group >> 12 & 63];
        out += i + 1 < bytes.size() ? alphabet[group >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return out;
}

inline std::vector<uint8> FromBase64(const std::string& text) {
    std::vector<uint8> out;
    uint32 bits = 0;
    int held = 0;
    for (char c : text) {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = c ? strchr(alphabet, c) : NULL;
        if (!at)
            continue;
        bits = bits << 6 | (uint32)(at - alphabet);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back((uint8)(bits >> held));
        }
    }
    return out;
}

inline std::vector<uint8> Zlib(const std::vector<uint8>& bytes) {
    uLongf size = compressBound((uLong)bytes.size());
    std::vector<uint8> packed(size);
    compress2(packed.data(), &size, bytes.data(), (uLong)bytes.size(), 9);
    packed.resize(size);
    return packed;
}

inline std::vector<uint8> Unzlib(const std::vector<uint8>& packed, size_t size) {
    std::vector<uint8> bytes(size);
    uLongf length = size;
    uncompress(bytes.data(), &length, packed.data(), (uLong)packed.size());
    bytes.resize(length);
    return bytes;
}

inline std::vector<uint8> Words(const std::vector<uint32>& gids) {
    std::vector<uint8> bytes;
    for (uint32 gid : gids) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back((uint8)(gid >> shift));
    }
    return bytes;
}

inline std::vector<uint32> FromWords(const std::vector<uint8>& bytes) {
    std::vector<uint32> gids;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        gids.push_back((uint32)bytes[i] | (uint32)bytes[i + 1] << 8 | (uint32)bytes[i + 2] << 16 |
            (uint32)bytes[i + 3] << 24);
    return gids;
}

// A "data" element of the GIDs.
inline std::string Data(const std::vector<uint32>& gids, bool zlib = false) {
    std::vector<uint8> bytes = Words(gids);
    return std::string("<data encoding=\"base64\"") + (zlib ? " compression=\"zlib\"" : "") + ">\n   " +
        Base64(zlib ? Zlib(bytes) : bytes) + "\n  </data>";
}

inline std::string Layer(const std::string& name, int width, int height, const std::vector<uint32>& gids,
    bool zlib = false, const std::string& attributes = "", const std::string& inside = "") {
    return " <layer name=\"" + name + "\" width=\"" + std::to_string(width) + "\" height=\"" +
        std::to_string(height) + "\"" + attributes + ">\n  " + inside + Data(gids, zlib) + "\n </layer>\n";
}

// A whole map of tiles of the size around the body.
inline std::string Map(const std::string& body, int tileWidth = 16, int tileHeight = 16) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.10\" orientation=\"orthogonal\" "
           "renderorder=\"right-down\" tilewidth=\"" +
        std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) + "\" infinite=\"0\">\n" + body +
        "</map>\n";
}

// The GIDs of the text between <data ...> and </data>, read as CSV.
inline std::vector<uint32> FromCSV(const std::string& text) {
    std::vector<uint32> gids;
    for (size_t at = 0; at < text.size();) {
        if (!isdigit((unsigned char)text[at])) {
            at++;
            continue;
        }
        size_t end = at;
        while (end < text.size() && isdigit((unsigned char)text[end]))
            end++;
        gids.push_back((uint32)strtoull(text.substr(at, end - at).c_str(), NULL, 10));
        at = end;
    }
    return gids;
}

// Each layer's GIDs of a map as Tiled wrote it, CSV, base64 or base64 +
// zlib, in document order.
inline std::vector<std::vector<uint32>> LayerGIDs(const std::string& tmx) {
    std::vector<std::vector<uint32>> layers;
    for (size_t at = tmx.find("<data"); at != std::string::npos; at = tmx.find("<data", at + 1)) {
        size_t open = tmx.find('>', at), close = tmx.find("</data>", at);
        std::string tag = tmx.substr(at, open - at), text = tmx.substr(open + 1, close - open - 1);
        if (tag.find("\"csv\"") != std::string::npos) {
            layers.push_back(FromCSV(text));
            continue;
        }
        std::vector<uint8> bytes = FromBase64(text);
        if (tag.find("\"zlib\"") != std::string::npos)
            bytes = Unzlib(bytes, 1 << 24);
        layers.push_back(FromWords(bytes));
    }
    return layers;
}

// The map with every CSV layer re-saved as base64 (zlib-compressed when
// asked), as Tiled saves it when the layer format is changed.
inline std::string CSVToBase64(std::string tmx, bool zlib) {
    for (size_t at = tmx.find("<data encoding=\"csv\">"); at != std::string::npos;
         at = tmx.find("<data encoding=\"csv\">", at + 1)) {
        size_t close = tmx.find("</data>", at) + strlen("</data>");
        size_t open = tmx.find('>', at);
        std::vector<uint32> gids = FromCSV(tmx.substr(open + 1, close - open - 1));
        tmx.replace(at, close - at, Data(gids, zlib));
    }
    return tmx;
}

} // namespace TiledMap

#endif /* TESTS_SCENE_TILEDMAPWRITER_H */
