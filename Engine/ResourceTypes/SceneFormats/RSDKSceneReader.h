#ifndef ENGINE_RESOURCETYPES_SCENEFORMATS_RSDKSCENEREADER_H
#define ENGINE_RESOURCETYPES_SCENEFORMATS_RSDKSCENEREADER_H

#include <Engine/Includes/Standard.h>

class Stream;

// RSDK scenes ("SCN" and a zero byte, chosen by a ".bin" path) with their
// name lists, stage tileset and configuration palettes.
//
// Not read yet: a scene of this kind loads empty, and the load is reported
// as failed.
class RSDKSceneReader {
public:
    // "CFG" and a zero byte: the game and stage configuration files.
    static const uint32 Magic = 0x00474643;

    static bool Read(const char* path, const char* folder);
    // Owns the stream and closes it.
    static bool Read(Stream* stream, const char* folder);
};

#endif /* ENGINE_RESOURCETYPES_SCENEFORMATS_RSDKSCENEREADER_H */
