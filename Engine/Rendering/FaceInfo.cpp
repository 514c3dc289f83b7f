// A face's material and blend state.

#include <Engine/Rendering/FaceInfo.h>

#include <Engine/Rendering/Material.h>
#include <Engine/ResourceTypes/Image.h>

// Colours in 0..1 become integers out of 256, truncated (NaN and values
// past the int range saturate rather than being undefined).
static void ScaleColor(int32 out[4], const float in[4]) {
    for (int i = 0; i < 4; i++)
        out[i] = SaturateCast<int32>(in[i] * 256.0f);
}

void FaceInfo::SetMaterial(Material* material) {
    if (!material) {
        UseMaterial = false;
        return;
    }
    UseMaterial = true;
    // The diffuse image's texture; a material without one draws in its colours.
    MaterialTexture = material->TextureDiffuse ? material->TextureDiffuse->ImageTexture : NULL;
    ScaleColor(MaterialSpecular, material->ColorSpecular);
    ScaleColor(MaterialAmbient, material->ColorAmbient);
    ScaleColor(MaterialDiffuse, material->ColorDiffuse);
}

void FaceInfo::SetMaterial(Texture* texture) {
    if (!texture) {
        UseMaterial = false;
        return;
    }
    UseMaterial = true;
    MaterialTexture = texture;
    for (int i = 0; i < 4; i++)
        MaterialSpecular[i] = MaterialAmbient[i] = MaterialDiffuse[i] = 256;
}

void FaceInfo::SetBlendState(BlendState blend) {
    Blend = blend;
}
