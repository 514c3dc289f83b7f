// The in-memory model: loading through the format readers, the material
// list, armature slots and disposal. Animation is in IModelAnimation.cpp.

#include <Engine/Diagnostics/Clock.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/Rendering/Material.h>
#include <Engine/ResourceTypes/IModel.h>
#include <Engine/ResourceTypes/ModelFormats/MD3Model.h>
#include <Engine/ResourceTypes/ModelFormats/ModelImporter.h>
#include <Engine/ResourceTypes/ModelFormats/RSDKModel.h>
#include <Engine/ResourceTypes/ModelFormats/ZavelModel.h>
#include <Engine/Utilities/StringUtils.h>

#include <string>

// Fills a model from a stream through one of four readers, then manages the lists it owns. Load
// tries the engine's own format first, then two other recognisable ones, and hands whatever is
// left to the importer. Materials enter through AddMaterial or AddUniqueMaterial, which take them
// over and record their names, so that later additions can find a clash. Armatures sit in slots
// whose indexes stay put until Dispose, which the destructor also runs, deletes everything.
IModel::IModel() {}

IModel::IModel(const char* path) {
    ResourceStream* stream = ResourceStream::New(path);
    if (stream) {
        Load(stream, path, Material::LoadImage);
        stream->Close();
    }
}

IModel::~IModel() {
    Dispose();
}

// "./Resources/" + the path without its extension + ".zmdl".
static std::string ConvertedModelPath(const char* path) {
    std::string base(path);
    // Only the last dot counts: "a.b.md3" becomes "./Resources/a.b.zmdl".
    size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    return "./Resources/" + base + ".zmdl";
}

bool IModel::Load(Stream* stream, const char* path, Material::ImageLoader loadImage, bool saveEngineCopy) {
    if (!stream || !path)
        return false;

    Clock::Start();
    bool fromEngineFormat = false;
    bool loaded;
    if (ZavelModel::IsMagic(stream)) {
        fromEngineFormat = true;
        loaded = ZavelModel::Convert(this, stream, path, loadImage);
    }
    else if (MD3Model::IsMagic(stream))
        loaded = MD3Model::Convert(this, stream, path, loadImage);
    else if (RSDKModel::IsMagic(stream))
        loaded = RSDKModel::Convert(this, stream);
    else
        loaded = ModelImporter::Convert(this, stream, path, loadImage);

    if (!loaded) {
        // Ends the timing begun above; the successful path does so inside its log call.
        Clock::End();
        Log::Print(Log::LOG_ERROR, "Could not load model \"%s\"!", path);
        return false;
    }
    Log::Print(Log::LOG_VERBOSE, "Model load took %.3f ms (%s)", Clock::End(), path);

    // A model that came from the engine's own format is not written out again. A failed save is
    // only logged, and the load still counts as successful.
    if (saveEngineCopy && !fromEngineFormat) {
        Log::Print(Log::LOG_VERBOSE, "Converting model \"%s\" to ZavelModel...", path);
        std::string output = ConvertedModelPath(path);
        if (!ZavelModel::Save(this, output.c_str()))
            Log::Print(Log::LOG_ERROR, "Failed to convert ZavelModel!");
        else
            Log::Print(Log::LOG_VERBOSE, "Saved ZavelModel to \"%s\"", output.c_str());
    }
    return true;
}

int32 IModel::FindMaterial(const char* name) {
    if (!name)
        return -1;
    for (size_t i = 0; i < Materials.size(); i++) {
        // Unnamed materials are skipped, so they can never be matched or replaced by name.
        if (Materials[i]->Name && strcmp(Materials[i]->Name, name) == 0)
            return (int32)i;
    }
    return -1;
}

// The model owns what it lists; a material a script made stops being the
// collector's to delete.
static void TakeOver(Material* material) {
    material->ScriptOwned = false;
}

size_t IModel::AddMaterial(Material* material) {
    TakeOver(material);
    int32 existing = FindMaterial(material->Name);
    if (existing >= 0) {
        // Adding a material that is already listed must not delete it, as the same pointer is
        // stored again below.
        if (Materials[existing] != material)
            delete Materials[existing];
        Materials[existing] = material;
        return (size_t)existing;
    }
    // Recorded so that AddUniqueMaterial sees this name as taken.
    if (material->Name)
        MaterialNames.insert(material->Name);
    Materials.push_back(material);
    return Materials.size() - 1;
}

size_t IModel::AddUniqueMaterial(Material* material) {
    TakeOver(material);
    if (material->Name) {
        std::string base = material->Name;
        // With three materials named "a", the first finds 0 copies and keeps its name. The second
        // finds "a" taken, becomes "a_copy" and stores 1. The third starts at "a_copy", finds that
        // taken, becomes "a_copy_copy" and stores 2.
        uint32 copies = CopySuffixes[base];
        std::string name = base;
        for (uint32 i = 0; i < copies; i++)
            name += "_copy";
        while (MaterialNames.count(name)) {
            name += "_copy";
            copies++;
        }
        CopySuffixes[base] = copies;
        MaterialNames.insert(name);
        if (copies) {
            Memory::Free(material->Name);
            material->Name = StringUtils::Create(name);
        }
    }
    Materials.push_back(material);
    return Materials.size() - 1;
}

bool IModel::HasMaterials() {
    return !Materials.empty();
}

bool IModel::HasBones() {
    return BaseArmature && BaseArmature->NumSkeletons > 0;
}

int IModel::GetAnimationIndex(const char* name) {
    if (!name)
        return -1;
    for (size_t i = 0; i < Animations.size(); i++) {
        if (Animations[i]->Name && strcmp(Animations[i]->Name, name) == 0)
            return (int)i;
    }
    return -1;
}

int IModel::NewArmature() {
    // A vertex-animated model gets no armature even if it has a base one.
    if (UseVertexAnimation || !BaseArmature)
        return -1;
    Armature* armature = BaseArmature->Copy();
    // The global transforms must be brought up to date first, because the skeletons skin the
    // meshes from them.
    if (armature->RootNode)
        armature->RootNode->Transform();
    armature->UpdateSkeletons();
    for (size_t i = 0; i < ArmatureList.size(); i++) {
        if (!ArmatureList[i]) {
            ArmatureList[i] = armature;
            return (int)i;
        }
    }
    ArmatureList.push_back(armature);
    return (int)ArmatureList.size() - 1;
}

void IModel::DeleteArmature(size_t index) {
    if (index >= ArmatureList.size())
        return;
    delete ArmatureList[index];
    // The slot is emptied rather than erased, so the indexes of the other armatures stay valid.
    // NewArmature fills it again, and deleting the same index twice does nothing.
    ArmatureList[index] = NULL;
}

void IModel::ClearMeshes() {
    for (Mesh* mesh : Meshes)
        delete mesh;
    Meshes.clear();
    VertexCount = 0;
    VertexIndexCount = 0;
}

void IModel::Dispose() {
    ClearMeshes();
    for (ModelAnim* animation : Animations)
        delete animation;
    for (Armature* armature : ArmatureList)
        delete armature;
    for (Material* material : Materials)
        delete material;
    // Emptying the lists and nulling the pointers lets Dispose run again, as it does from the
    // destructor after an explicit call, without deleting anything twice.
    Animations.clear();
    ArmatureList.clear();
    Materials.clear();
    MaterialNames.clear();
    CopySuffixes.clear();
    delete BaseArmature;
    BaseArmature = NULL;
    delete GlobalInverseMatrix;
    GlobalInverseMatrix = NULL;
}
