#ifndef ENGINE_RESOURCETYPES_MODELFORMATS_RSDKMODEL_H
#define ENGINE_RESOURCETYPES_MODELFORMATS_RSDKMODEL_H

#include <Engine/Includes/Standard.h>

class IModel;
class Stream;

// Reads RSDK model files as a vertex-animated model of one mesh "Mesh" and
// one animation "Vertex Animation" over all frames. Little-endian after the
// magic 4D 44 4C 00; floats are IEEE singles:
//   u8 flags (1 normals, 2 texture coordinates, 4 colours), u8 vertices per
//   face (3 or 4), u16 vertex count, u16 frame count; per vertex u, v floats
//   (with 2) and a u32 ARGB colour (with 4), shared by all frames; u16 index
//   count and u16 indices; then frame by frame per vertex x, y, z and, with
//   1, the normal's x, y, z.
// Index counts and indices are read unsigned, so every one of the 65535
// vertices the count allows can be addressed; an index past the vertices,
// a count that is not whole faces, or a file that ends early is refused.
class RSDKModel {
public:
    static bool IsMagic(Stream* stream);
    static bool Convert(IModel* model, Stream* stream);
};

#endif /* ENGINE_RESOURCETYPES_MODELFORMATS_RSDKMODEL_H */
