#include <Engine/Bytecode/Types.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Rendering/Material.h>
#include <Engine/ResourceTypes/Image.h>

#include <algorithm>

std::vector<Material*> Material::List;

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
