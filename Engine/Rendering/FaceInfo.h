#ifndef ENGINE_RENDERING_FACEINFO_H
#define ENGINE_RENDERING_FACEINFO_H

// One face of a vertex buffer: how it is drawn, which vertices it uses (a
// run of NumVertices consecutive ones), its material and the blend state
// it was added with. Plain data: buffers grow and sort faces by copying.

#include <Engine/Includes/Standard.h>
#include <Engine/Rendering/BlendState.h>

class Material;
struct Texture;

struct FaceInfo {
    uint32 DrawMode; // DrawMode bits of the face
    uint32 NumVertices;
    uint32 VerticesStartIndex; // written by the back ends when they draw
    bool UseMaterial;          // the material fields below are valid
    int32 MaterialSpecular[4]; // colours times 256, 0..256
    int32 MaterialAmbient[4];
    int32 MaterialDiffuse[4];
    Texture* MaterialTexture; // or null
    BlendState Blend;         // the blend state when the face was added
    int32 CullMode;           // a FaceCull number
    int32 Depth;              // sort key, written by the back ends before sorting

    // Null: no material. Otherwise the material's colours and the texture
    // of its diffuse image.
    void SetMaterial(Material* material);
    // Null: no material. Otherwise the texture with white colours.
    void SetMaterial(Texture* texture);
    void SetBlendState(BlendState blend);
};

#endif /* ENGINE_RENDERING_FACEINFO_H */
