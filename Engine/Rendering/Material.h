#ifndef ENGINE_RENDERING_MATERIAL_H
#define ENGINE_RENDERING_MATERIAL_H

// How a model's faces look: colours, texture images, and the script handle
// through which scripts reach the material. Every material that exists is
// in Material::List, in creation order.
//
// Image loading and release (LoadForModel, ReleaseImage) arrive with the
// image resources; until then a material holds no images.

#include <Engine/Includes/Standard.h>

#include <vector>

class Image;
struct ObjMaterial;

class Material {
public:
    char* Name; // owned; may be null

    float ColorDiffuse[4];  // R, G, B, A in 0..1
    float ColorSpecular[4];
    float ColorAmbient[4];
    float ColorEmissive[4];
    float Shininess;
    float ShininessStrength;
    float Opacity;

    // File names of the images loaded for each channel (owned, or null) and
    // the images themselves (one reference held on each, or null).
    char* TextureDiffuseName;
    char* TextureSpecularName;
    char* TextureAmbientName;
    char* TextureEmissiveName;
    Image* TextureDiffuse;
    Image* TextureSpecular;
    Image* TextureAmbient;
    Image* TextureEmissive;

    ObjMaterial* Object; // the script handle, made by Create

    static std::vector<Material*> List;

    // Takes the name over without copying.
    explicit Material(char* name);
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // A new material with its script object, appended to List.
    static Material* Create(char* name);
    // Takes the first entry equal to the pointer off List; the material is
    // not freed. Nothing when it is not there.
    static void Remove(Material* material);

    // Frees the name and texture names.
    void Dispose();
};

#endif /* ENGINE_RENDERING_MATERIAL_H */
