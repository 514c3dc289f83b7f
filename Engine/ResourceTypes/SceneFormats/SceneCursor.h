#ifndef ENGINE_RESOURCETYPES_SCENEFORMATS_SCENECURSOR_H
#define ENGINE_RESOURCETYPES_SCENEFORMATS_SCENECURSOR_H

// What the scene readers share: byte order helpers, the bounded cursor of
// the binary formats, the layer caps and layer naming.

#include <Engine/Includes/Standard.h>

#include <string>

class Stream;
struct SceneLayer;

// Little-endian and big-endian words from raw bytes.
static inline uint16 SceneLE16(const uint8* p) {
    return (uint16)(p[0] | p[1] << 8);
}
static inline uint32 SceneLE32(const uint8* p) {
    return (uint32)p[0] | (uint32)p[1] << 8 | (uint32)p[2] << 16 | (uint32)p[3] << 24;
}
static inline uint32 SceneBE32(const uint8* p) {
    return (uint32)p[0] << 24 | (uint32)p[1] << 16 | (uint32)p[2] << 8 | (uint32)p[3];
}

// Reads a binary scene stream within its length, for the engine's and the
// RSDK scene readers. The first read that the stream cannot supply logs
// where the file ends, and it and every later read fail (reading zeros), so
// a caller checks Failed once per record.
class SceneCursor {
public:
    bool Failed = false;

    explicit SceneCursor(Stream* source);
    uint64 Remaining() const { return Left; }

    bool Take(void* out, size_t n);
    bool Skip(uint64 n);
    uint8 Byte();
    uint16 U16();
    int16 I16() { return (int16)U16(); }
    uint32 U32();
    int32 I32() { return (int32)U32(); }
    uint32 BigU32();
    // A byte count, then that many bytes; the text ends at the first zero
    // among them.
    std::string Text();

    // Inflates one compressed block (u32 4 + packed size, u32 big-endian
    // stored size, zlib data) into out, whose room is capacity bytes. A
    // block that holds more is cut to the room, with the warning (given the
    // stored and the room's size); the stored size is otherwise only a
    // claim, and room the block does not fill is left as it was (*filled
    // tells how much it did fill).
    bool Block(void* out, uint32 capacity, const char* tooLargeWarning, size_t* filled = NULL);

    bool Fail(const char* reason);

private:
    Stream* Source;
    uint64 Left = 0;

    bool Reserve(uint64 n);
};

// Whether a layer of width x height tiles may be made: its padded cells
// within ZavelSceneReader::MaxLayerCells, and with the cells of the layers
// admitted before (*sceneCells, which grows by this layer's) within
// MaxSceneCells. Every scene reader asks before it makes a layer; a layer
// over either cap is refused with an error.
bool AdmitSceneLayer(const char* name, uint64 width, uint64 height, uint64* sceneCells);

// The layer's Name: at most 49 characters kept, with a warning when the
// name is longer.
void NameSceneLayer(SceneLayer* layer, const std::string& name);

// The scroll data of a layer record: u16 count, per scroll info i16
// relative and i16 constant parallax, a can-deform byte and a spare byte,
// then a compressed block of scroll index bytes (one per pixel line). A
// layer always gets an entry 0 (one that moves with the view when none is
// stored), and index bytes that name no entry are made 0, since the
// renderers index ScrollInfos by them.
bool ReadSceneScrollData(SceneCursor& in, SceneLayer& layer);

#endif /* ENGINE_RESOURCETYPES_SCENEFORMATS_SCENECURSOR_H */
