#ifndef ENGINE_RESOURCETYPES_MODELFORMATS_MODELTRANSFER_H
#define ENGINE_RESOURCETYPES_MODELFORMATS_MODELTRANSFER_H

#include <Engine/Includes/Standard.h>

#include <vector>

class IModel;

// The flat form in which the import process hands a converted model to the
// engine: everything an imported model holds (meshes, materials with their
// texture names, the node tree, skeletons with their weights, animations
// with their keys), little-endian, without pointers. Images, bone links,
// the global inverse and the posed and skinned arrays are not part of it:
// the reader's caller makes them in this process.
//
// Both ends are this engine, but the writer runs on outside data in a
// process that may have been led astray, so the reader treats the bytes as
// untrusted: every count is checked against what remains, every index
// against what it indexes (vertex indices, weights' vertex ids, node mesh
// indices, skeleton indices), and the node tree's depth is bounded.
class ModelTransfer {
public:
    static void Write(IModel* model, std::vector<uint8>* out);
    // Fills the empty model, whose materials are made with their script
    // handles; false (nothing kept) with a logged reason when the bytes are
    // not a sound model. label names the model in messages.
    static bool Read(const uint8* data, size_t size, IModel* model, const char* label);
};

#endif /* ENGINE_RESOURCETYPES_MODELFORMATS_MODELTRANSFER_H */
