#ifndef ENGINE_RESOURCETYPES_MODELFORMATS_ZAVELMODEL_H
#define ENGINE_RESOURCETYPES_MODELFORMATS_ZAVELMODEL_H

#include <Engine/Includes/Standard.h>
#include <Engine/Math/VectorTypes.h>
#include <Engine/Rendering/Material.h>

class IModel;
class Mesh;
class Stream;
class ByteCursor;

// The engine's own model file (".zmdl", magic "ZMDL"): a vertex-animated
// model whose vector values sit once each in four shared stores
// (positions, normals, texture coordinates, colours) that meshes and
// materials index. Little-endian after the magic; texts end with a NUL;
// offsets are absolute.
//
// Header (35 bytes): "ZMDL", version 0, u16 mesh count (not 0), then seven
// u32 offsets: vertex, normal, texture coordinate and colour stores, mesh,
// material and animation lists.
// Stores: u32 count, then entries of three i64 (positions, normals), two
// i64 (texture coordinates) or bytes R, G, B, A (colours).
// Material list: u8 count; per material its name, u8 flags (1 diffuse,
// 2 specular, 4 ambient, 8 emissive, 0x10 shininess, 0x20 opacity), per
// colour channel set a texture name (empty for none) and a u32 colour
// index, then shininess and strength bytes (x 255) and an opacity byte.
// Animation list: u16 count; per animation name, u32 start, u32 length.
// Mesh: name, u8 flags (1 normals, 2 texture coordinates, 4 colours,
// 8 material index follows, 0x10 faces are quads), [u8 material], u32
// vertices, u32 faces, u16 frames (none 0), frames x vertices u32 store
// indices for positions and for each attribute present, then faces x 3
// (x 4 with 0x10) u32 vertex indices. Files without 0x10 hold triangles.
//
// The reader is bounded by the file and refuses what does not fit or
// points outside its mesh; a store index past its store reads as zero, as
// the format allows. Neither function may run twice at once.
class ZavelModel {
public:
    static uint8 Version;
    static Vector3* VertexStore;
    static uint32 NumVertexStore;
    static Vector3* NormalStore;
    static uint32 NumNormalStore;
    static Vector2* TexCoordStore;
    static uint32 NumTexCoordStore;
    static uint32* ColorStore; // ARGB
    static uint32 NumColorStore;

    static bool IsMagic(Stream* stream);
    // Fills the empty model; path is the model's resource path, whose
    // folder locates the textures that loadImage loads.
    static bool Convert(IModel* model, Stream* stream, const char* path, Material::ImageLoader loadImage);
    // Writes the model to a new file. Refuses, before opening the file,
    // a model the format cannot hold (more than 65535 meshes, animations or
    // frames, 255 materials, a material index past 255, faces of other than
    // 3 or 4 vertices, a mesh without vertices or faces).
    static bool Save(IModel* model, const char* path);

    static Vector3 GetStoredVertex(uint32 index);
    static Vector3 GetStoredNormal(uint32 index);
    static Vector2 GetStoredTexCoord(uint32 index);
    static uint32 GetStoredColor(uint32 index);

    // The texture path relative to folder when it begins with it (and the
    // '/' after it), else a copy of the whole path; the caller frees it.
    static char* GetMaterialTextureName(const char* path, const char* folder);

private:
    static bool ReadStores(ByteCursor& cursor, const uint32* offsets);
    static void FreeStores();
    static Material* ReadMaterial(ByteCursor& cursor, const char* folder, Material::ImageLoader loadImage);
    static Mesh* ReadMesh(IModel* model, ByteCursor& cursor);
    static bool CheckSavable(IModel* model);
};

#endif /* ENGINE_RESOURCETYPES_MODELFORMATS_ZAVELMODEL_H */
