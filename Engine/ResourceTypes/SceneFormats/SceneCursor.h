#ifndef ENGINE_RESOURCETYPES_SCENEFORMATS_SCENECURSOR_H
#define ENGINE_RESOURCETYPES_SCENEFORMATS_SCENECURSOR_H

// What the scene readers share: the cursor of the binary formats, the
// layer caps, layer naming and the warning for an unknown class.

#include <Engine/IO/ByteCursor.h>
#include <Engine/IO/StreamView.h>
#include <Engine/Includes/Standard.h>

#include <string>

class Stream;
struct SceneLayer;

// The cursor of the engine's and the RSDK binary scenes and of tile
// collision files: the one cursor over the file's bytes from the stream's
// position on (a StreamView, a base so that it is made before the cursor
// over it), and what only scenes hold, their compressed blocks. Readers
// test Failed once per record and Report the first failure, naming the
// file.
class SceneCursor : private StreamView, public ByteCursor {
public:
    // file names the scene in the report; null for none.
    SceneCursor(Stream* source, const char* file);
    using ByteCursor::Data;
    using ByteCursor::Size;

    // Inflates one compressed block (u32 4 + packed size, u32 big-endian
    // stored size, zlib data) into out, whose room is capacity bytes. A
    // block that holds more is cut to the room, with the warning (given the
    // stored and the room's size); the stored size is otherwise only a
    // claim, and room the block does not fill is left as it was (*filled
    // tells how much it did fill). Damaged zlib data is an error of its
    // own, logged here; the cursor fails too.
    bool Block(void* out, uint32 capacity, const char* tooLargeWarning, size_t* filled = NULL);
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

// Warns that an object placed in a scene names no script class and is left
// out: `format "scene": object "name" names no script class; it is left
// out.`, with format naming the kind of file ("Tiled map", "Zavel scene",
// "RSDK scene"). Said once per scene file and name, however often the
// scene loads, so a level full of one misspelt name costs one line.
void WarnUnknownSceneClass(const char* format, const char* scene, const char* name);

#endif /* ENGINE_RESOURCETYPES_SCENEFORMATS_SCENECURSOR_H */
