// The script class "Material": handles of engine materials, read and changed
// through properties.

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Bytecode/TypeImpl/BuiltinClass.h>
#include <Engine/Bytecode/TypeImpl/MaterialImpl.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/Rendering/Material.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/Utilities/StringUtils.h>

// Lets scripts create materials and read or change their name, colours and textures as properties.
// One table describes each property by its kind and the member it reaches, and both hooks look the
// hash up there and then switch on the kind. Init fills the hashes that this lookup compares, so
// it must run before either hook. Scripts hold a handle whose engine material can be gone, so each
// access goes through GetMaterial first. Texture writes end in the two functions at the bottom,
// which keep the image references in balance.
ObjClass* MaterialImpl::Class = NULL;

uint32 MaterialImpl::Hash_Name = 0;
uint32 MaterialImpl::Hash_DiffuseRed = 0;
uint32 MaterialImpl::Hash_DiffuseGreen = 0;
uint32 MaterialImpl::Hash_DiffuseBlue = 0;
uint32 MaterialImpl::Hash_DiffuseAlpha = 0;
uint32 MaterialImpl::Hash_DiffuseTexture = 0;
uint32 MaterialImpl::Hash_SpecularRed = 0;
uint32 MaterialImpl::Hash_SpecularGreen = 0;
uint32 MaterialImpl::Hash_SpecularBlue = 0;
uint32 MaterialImpl::Hash_SpecularAlpha = 0;
uint32 MaterialImpl::Hash_SpecularTexture = 0;
uint32 MaterialImpl::Hash_AmbientRed = 0;
uint32 MaterialImpl::Hash_AmbientGreen = 0;
uint32 MaterialImpl::Hash_AmbientBlue = 0;
uint32 MaterialImpl::Hash_AmbientAlpha = 0;
uint32 MaterialImpl::Hash_AmbientTexture = 0;

// The properties, in the order Init hashes them. A channel names a colour
// array and an index into it; a texture names a slot.
namespace {
// The kind decides which of the later fields of a table entry mean anything; the others are NULL
// or 0.
enum PropertyKind { PROPERTY_NAME, PROPERTY_CHANNEL, PROPERTY_TEXTURE };

struct MaterialProperty {
    const char* Name;
    // Points at the hash instead of holding it, because the value is known only once Init has run.
    uint32* Hash;
    PropertyKind Kind;
    // A pointer to a member, not to data: it is joined with a material at the time of access, so
    // one table serves all materials.
    float (Material::*Color)[4];
    int Channel;
    Image* Material::*Texture;
};

// The name is used twice, as text and as part of the hash variable: CHANNEL(DiffuseRed,
// ColorDiffuse, 0) gives "DiffuseRed" and Hash_DiffuseRed, so a new property needs a static member
// of the matching name.
#define CHANNEL(name, color, channel) {#name, &MaterialImpl::Hash_##name, PROPERTY_CHANNEL, &Material::color, channel, NULL}
#define TEXTURE(name, slot) {#name, &MaterialImpl::Hash_##name, PROPERTY_TEXTURE, NULL, 0, &Material::slot}

const MaterialProperty Properties[] = {
    {"Name", &MaterialImpl::Hash_Name, PROPERTY_NAME, NULL, 0, NULL},
    CHANNEL(DiffuseRed, ColorDiffuse, 0),
    CHANNEL(DiffuseGreen, ColorDiffuse, 1),
    CHANNEL(DiffuseBlue, ColorDiffuse, 2),
    CHANNEL(DiffuseAlpha, ColorDiffuse, 3),
    TEXTURE(DiffuseTexture, TextureDiffuse),
    CHANNEL(SpecularRed, ColorSpecular, 0),
    CHANNEL(SpecularGreen, ColorSpecular, 1),
    CHANNEL(SpecularBlue, ColorSpecular, 2),
    CHANNEL(SpecularAlpha, ColorSpecular, 3),
    TEXTURE(SpecularTexture, TextureSpecular),
    CHANNEL(AmbientRed, ColorAmbient, 0),
    CHANNEL(AmbientGreen, ColorAmbient, 1),
    CHANNEL(AmbientBlue, ColorAmbient, 2),
    CHANNEL(AmbientAlpha, ColorAmbient, 3),
    TEXTURE(AmbientTexture, TextureAmbient),
};

#undef CHANNEL
#undef TEXTURE

// Goes through the table in order and returns the first entry with this hash, or null for a name
// that is no property.
const MaterialProperty* FindProperty(uint32 hash) {
    for (const MaterialProperty& property : Properties) {
        if (*property.Hash == hash)
            return &property;
    }
    return NULL;
}

// The engine material behind a handle; null, after the error, when it is
// gone. Null quietly for an object that is no handle.
Material* GetMaterial(Obj* object, uint32 threadID) {
    if (object->Type != OBJ_MATERIAL)
        return NULL;
    Material* material = ((ObjMaterial*)object)->EngineMaterial;
    if (!material)
        ScriptManager::Threads[threadID].ThrowRuntimeError(false, "Material is no longer valid!");
    return material;
}
} // namespace

void MaterialImpl::Init() {
    Class = BuiltinClass::Make("Material");
    Class->NewFn = VM_New;
    Class->Initializer = OBJECT_VAL(NewNative(VM_Initializer));
    Class->PropertyGet = VM_PropertyGet;
    Class->PropertySet = VM_PropertySet;

    // Writes through the table's pointers into the static hash members, so a property added to the
    // table is hashed without further code here.
    for (const MaterialProperty& property : Properties)
        *property.Hash = Murmur::EncryptString(property.Name);

    ScriptManager::Globals->Put("Material", OBJECT_VAL(Class));
}

Obj* MaterialImpl::VM_New() {
    Material* material = Material::Create(NULL);
    // Marks the material as made by a script; what goes back to the caller is the handle that the
    // material already carries.
    material->ScriptOwned = true;
    return (Obj*)material->Object;
}

VMValue MaterialImpl::VM_Initializer(int argCount, VMValue* args, uint32 threadID) {
    if (!StandardLibrary::CheckArgCount(argCount, 2, threadID))
        return NULL_VAL;
    if (!IS_MATERIAL(args[0]))
        return NULL_VAL;
    Material* material = GetMaterial(AS_OBJECT(args[0]), threadID);
    char* name = StandardLibrary::GetString(args, 1, threadID);
    // If the material is gone or the name is no string, the old name stays and the handle is still
    // returned.
    if (material && name) {
        Memory::Free(material->Name);
        // The material gets its own copy, as it frees its name itself and must not depend on the
        // script string's lifetime.
        material->Name = StringUtils::Duplicate(name);
    }
    return args[0];
}

bool MaterialImpl::VM_PropertyGet(Obj* object, uint32 hash, VMValue* result, uint32 threadID) {
    Material* material = GetMaterial(object, threadID);
    if (!material)
        return false;
    const MaterialProperty* property = FindProperty(hash);
    if (!property)
        return false;
    // A null result asks only whether the property exists, so no value is built.
    if (!result)
        return true;
    switch (property->Kind) {
    case PROPERTY_NAME:
        // A material made without a name (or named with a value that was
        // no string) has none to copy.
        *result = NULL_VAL;
        // Making a string allocates a script object, which is done under the lock; if the lock is
        // not obtained, the result stays Null.
        if (material->Name && ScriptManager::Lock()) {
            *result = OBJECT_VAL(CopyString(material->Name));
            ScriptManager::Unlock();
        }
        break;
    case PROPERTY_CHANNEL:
        *result = DECIMAL_VAL((material->*property->Color)[property->Channel]);
        break;
    case PROPERTY_TEXTURE: {
        Image* image = material->*property->Texture;
        *result = image ? INTEGER_VAL(image->ID) : NULL_VAL;
        break;
    }
    }
    return true;
}

bool MaterialImpl::VM_PropertySet(Obj* object, uint32 hash, VMValue value, uint32 threadID) {
    // Tested here as well because GetMaterial returns null both for an object that is no handle
    // and for a handle whose material is gone, and the two need different answers.
    if (object->Type != OBJ_MATERIAL)
        return false;
    // Refusals answer true: false would let the write fall through to the
    // class's static fields, shared by every material.
    Material* material = GetMaterial(object, threadID);
    if (!material)
        return true;
    const MaterialProperty* property = FindProperty(hash);
    if (!property)
        return BuiltinClass::RefuseProperty(object, hash, value, threadID);
    switch (property->Kind) {
    case PROPERTY_NAME:
        // The name is read-only as a property; VM_Initializer is where a script sets it.
        ScriptManager::Threads[threadID].ThrowRuntimeError(false, "Field cannot be written to!");
        break;
    case PROPERTY_CHANNEL:
        // A value that cannot be converted leaves the channel as it was. The number is stored
        // without clamping, so 2.5 stays 2.5.
        if (ScriptManager::DoDecimalConversion(value, threadID))
            (material->*property->Color)[property->Channel] = AS_DECIMAL(value);
        break;
    case PROPERTY_TEXTURE:
        // Null empties the slot; other values must convert to an integer, which is taken as an
        // image index.
        if (IS_NULL(value))
            DoTextureRemoval(&(material->*property->Texture));
        else if (ScriptManager::DoIntegerConversion(value, threadID))
            DoTextureReplacement(AS_INTEGER(value), &(material->*property->Texture), threadID);
        break;
    }
    return true;
}

void DoTextureReplacement(int index, Image** slot, uint32 threadID) {
    Image* image = NULL;
    // The lookup hook may be unset, may reject the index or may yield no image; in each case the
    // slot keeps its present texture.
    if (!StandardLibrary::ImageAt || !StandardLibrary::ImageAt(index, &image) || !image) {
        ScriptManager::Threads[threadID].ThrowRuntimeError(false, "Image index \"%d\" is not valid!", index);
        return;
    }
    // The new reference is taken before the old one goes: when both are
    // the same image, dropping first could end it while it is still wanted.
    image->AddRef();
    DoTextureRemoval(slot);
    *slot = image;
}

void DoTextureRemoval(Image** slot) {
    // Gives up the slot's reference before the pointer is cleared, as afterwards the image could
    // no longer be reached from here.
    Material::ReleaseImage(*slot);
    *slot = NULL;
}
