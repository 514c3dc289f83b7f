#ifndef ENGINE_RENDERING_MATERIAL_H
#define ENGINE_RENDERING_MATERIAL_H

// How a model's faces look: colours, texture images, and the script handle
// through which scripts reach the material. Every material that exists is
// in Material::List, in creation order; deleting one takes it off.
//
// Each material has exactly one script handle (Object), made with it.
// Who ends a material:
// - one made by a script (`Material(name)`, ScriptOwned set) ends when the
//   collector frees its handle: the collector deletes it;
// - any other belongs to the one model whose reader made it (models never
//   share materials), which deletes it with itself; the collector keeps
//   such handles alive meanwhile. A model that takes a material over
//   (IModel::AddMaterial) clears ScriptOwned, so that the collector never
//   deletes it under the model.
// Deleting a material releases its images' references and clears its
// handle's EngineMaterial, so a script still holding the handle is told
// "Material is no longer valid!" instead of reaching freed memory.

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

    ObjMaterial* Object; // the script handle, made by Create; null once the collector freed it
    bool ScriptOwned;    // made by a script; deleted when its handle is collected

    static std::vector<Material*> List;

    // Takes the name over without copying.
    explicit Material(char* name);
    // Dispose, then the handle is cleared and the material leaves List.
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // A new material with its script object, appended to List.
    static Material* Create(char* name);
    // Takes the first entry equal to the pointer off List; the material is
    // not freed. Nothing when it is not there.
    static void Remove(Material* material);

    // Drops one reference of an image and deletes it when that was the
    // last; nothing for null.
    static void ReleaseImage(Image* image);

    // Loads the image at a resource path and returns it with one reference
    // for the caller, or null.
    typedef Image* (*ImageLoader)(const char* path);
    // The engine's, which model loading hands to the readers: the scene
    // points it at its image list (the list entry for the path, loaded when
    // new, in scene scope); until then it makes a standalone image of any
    // resource that exists.
    static ImageLoader LoadImage;

    // The image for a texture name found in a model file whose folder is
    // parentDirectory (may be null), loaded by load: tried as F/N, F/N.png,
    // F/Textures/N, F/Textures/N.png, then the same four from the resource
    // root; the first that loads wins. One reference is the caller's; null
    // when none loads, or load is null.
    static Image* LoadForModel(const char* name, const char* parentDirectory, ImageLoader load);
    // One candidate: the name within the folder (or alone without one).
    static Image* TryLoadForModel(const char* name, const char* parentDirectory, ImageLoader load);

    // Frees the name and texture names and releases the texture images.
    void Dispose();
};

#endif /* ENGINE_RENDERING_MATERIAL_H */
