#ifndef ENGINE_RESOURCETYPES_MODELFORMATS_MD3MODEL_H
#define ENGINE_RESOURCETYPES_MODELFORMATS_MD3MODEL_H

#include <Engine/Includes/Standard.h>
#include <Engine/Rendering/Material.h>

#include <vector>

class ByteCursor;
class IModel;
class Mesh;
class Stream;

// Reads MD3 models (magic "IDP3", versions 15 and 2038) as vertex-animated
// models: one mesh per surface with all its frames, one material per
// surface shader (the surface uses its first), and one animation "Vertex
// Animation" over every frame. Frames' bounds and tags are not read.
//
// Positions are stored with the file's second and third axes swapped (the
// model's y is the file's z), in 1/64 unit steps; packed normals decode to
// vectors of about half length, as drawing expects. Version 2038 stores
// texture coordinates per frame, 15 once for all frames.
//
// Every offset and count is checked against the file; the static state
// makes the reader non-reentrant.
class MD3Model {
public:
    static int32 Version;
    static bool UseUVKeyframes;
    static int32 DataEndOffset;
    static std::vector<char*> MaterialNames;

    static bool IsMagic(Stream* stream);
    // The shaders' images are loaded by loadImage, beside the file first.
    static bool Convert(IModel* model, Stream* stream, const char* path, Material::ImageLoader loadImage);
    // A packed normal: latitude in the high byte, longitude in the low,
    // each 256 steps per turn.
    static void DecodeNormal(uint16 packed, float& x, float& y, float& z);

private:
    static Mesh* ReadSurface(IModel* model, ByteCursor& cursor, uint64 start);
    static void ClearMaterialNames();
};

#endif /* ENGINE_RESOURCETYPES_MODELFORMATS_MD3MODEL_H */
