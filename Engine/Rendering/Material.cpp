// Materials: their list, script handles, texture images and the lookup of
// a model's texture names beside the model.

#include <Engine/Bytecode/Types.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Rendering/Material.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/Utilities/StringUtils.h>

#include <algorithm>
#include <string>

// Ties three things together: the material, its script handle and its place in the list. Create
// links them, and the destructor undoes the links. Images are counted references, so a texture
// slot gives up its hold through ReleaseImage. Texture lookup works without a material:
// LoadForModel builds candidate names and passes them to TryLoadForModel with the caller's loader.
std::vector<Material*> Material::List;

static Image* LoadStandaloneImage(const char* path) {
    return ResourceManager::ResourceExists(path) ? new Image(path) : NULL;
}

Material::ImageLoader Material::LoadImage = LoadStandaloneImage;

// Dispose frees the name with Memory::Free, so it must come from that allocator or be null.
Material::Material(char* name) {
    Name = name;
    for (int i = 0; i < 4; i++) {
        ColorDiffuse[i] = 1.0f;
        ColorSpecular[i] = 1.0f;
        ColorAmbient[i] = 1.0f;
        ColorEmissive[i] = 1.0f;
    }
    Shininess = 0.0f;
    ShininessStrength = 1.0f;
    Opacity = 1.0f;
    TextureDiffuseName = NULL;
    TextureSpecularName = NULL;
    TextureAmbientName = NULL;
    TextureEmissiveName = NULL;
    TextureDiffuse = NULL;
    TextureSpecular = NULL;
    TextureAmbient = NULL;
    TextureEmissive = NULL;
    Object = NULL;
    ScriptOwned = false;
}

Material::~Material() {
    Dispose();
    if (Object)
        Object->EngineMaterial = NULL;
    Object = NULL;
    Remove(this);
}

// Only this path gives a material its handle and list entry; the bare constructor does neither.
Material* Material::Create(char* name) {
    Material* material = new Material(name);
    material->Object = NewMaterial(material);
    List.push_back(material);
    return material;
}

void Material::Remove(Material* material) {
    auto it = std::find(List.begin(), List.end(), material);
    if (it != List.end())
        List.erase(it);
}

void Material::ReleaseImage(Image* image) {
    if (image && image->TakeRef())
        delete image;
}

void Material::Dispose() {
    // Addresses rather than values, so that each slot is nulled once released and a second
    // Dispose, such as the destructor's, finds nothing left to release.
    Image** images[] = {&TextureDiffuse, &TextureSpecular, &TextureAmbient, &TextureEmissive};
    for (Image** image : images) {
        ReleaseImage(*image);
        *image = NULL;
    }
    char** texts[] = {&Name, &TextureDiffuseName, &TextureSpecularName, &TextureAmbientName,
        &TextureEmissiveName};
    for (char** text : texts) {
        Memory::Free(*text);
        *text = NULL;
    }
}

Image* Material::TryLoadForModel(const char* name, const char* parentDirectory, ImageLoader load) {
    if (!name || !*name || !load)
        return NULL;
    if (!parentDirectory)
        return load(name);
    char* path = StringUtils::ConcatPaths(parentDirectory, name);
    if (!path)
        return NULL;
    Image* image = load(path);
    // The joined path lives only for the load call, so a loader must not keep the pointer.
    Memory::Free(path);
    return image;
}

Image* Material::LoadForModel(const char* name, const char* parentDirectory, ImageLoader load) {
    if (!name || !*name || !load)
        return NULL;
    std::string base(name);
    // The extension is appended, not replaced: "skin.png" is tried as is, then as "skin.png.png".
    const std::string candidates[4] = {base, base + ".png", "Textures/" + base, "Textures/" + base + ".png"};
    const char* folders[2] = {parentDirectory, NULL};
    for (const char* folder : folders) {
        for (const std::string& candidate : candidates) {
            Image* image = TryLoadForModel(candidate.c_str(), folder, load);
            if (image)
                return image;
        }
    }
    return NULL;
}
