#ifndef ENGINE_BYTECODE_TYPEIMPL_MATERIALIMPL_H
#define ENGINE_BYTECODE_TYPEIMPL_MATERIALIMPL_H

#include <Engine/Bytecode/Types.h>

class Image;

// The script class "Material": handles (ObjMaterial) of engine materials
// that read and change the material in place through properties.
// `Material(name)` makes a new engine material owned by the script: it ends
// when its handle is collected (see Rendering/Material.h for who ends the
// others). The class is global; it has no methods, only its allocator,
// its initializer and its two property hooks.
//
// Properties: "Name" (read only), "DiffuseRed" ... "AmbientAlpha" (Decimal
// channels of the three colours), "DiffuseTexture", "SpecularTexture",
// "AmbientTexture" (the ID of the slot's image, Null when empty; written
// with a scene image index, or Null to empty the slot).
class MaterialImpl {
public:
    static ObjClass* Class; // null until Init

    // Murmur hashes of the property names, set by Init.
    static uint32 Hash_Name;
    static uint32 Hash_DiffuseRed;
    static uint32 Hash_DiffuseGreen;
    static uint32 Hash_DiffuseBlue;
    static uint32 Hash_DiffuseAlpha;
    static uint32 Hash_DiffuseTexture;
    static uint32 Hash_SpecularRed;
    static uint32 Hash_SpecularGreen;
    static uint32 Hash_SpecularBlue;
    static uint32 Hash_SpecularAlpha;
    static uint32 Hash_SpecularTexture;
    static uint32 Hash_AmbientRed;
    static uint32 Hash_AmbientGreen;
    static uint32 Hash_AmbientBlue;
    static uint32 Hash_AmbientAlpha;
    static uint32 Hash_AmbientTexture;

    // Makes the class, registers it in ScriptManager::ClassImplList and
    // under "Material" in ScriptManager::Globals. Last of the built-in
    // classes.
    static void Init();

    // The class's NewFn: a new script-owned material and its handle.
    static Obj* VM_New();
    // The initializer: args[0] is the new handle, args[1] the name, which
    // the material takes a copy of. Returns the handle; Null after a wrong
    // argument count.
    static VMValue VM_Initializer(int argCount, VMValue* args, uint32 threadID);
    // The property hooks. A handle whose material is gone raises "Material
    // is no longer valid!". Reading answers false for that and for a name
    // that is no property. Writing answers true for every name, refusing
    // with an error what it cannot store, so that a write never falls
    // through to the class's static fields. Called with an object that is
    // not a material (the class itself, reached as `Material.x`), both
    // answer false.
    static bool VM_PropertyGet(Obj* object, uint32 hash, VMValue* result, uint32 threadID);
    static bool VM_PropertySet(Obj* object, uint32 hash, VMValue value, uint32 threadID);
};

// Puts the scene image of that index into a texture slot, the slot taking
// one reference; an index with no image raises "Image index \"%d\" is not
// valid!" and the slot keeps its image.
void DoTextureReplacement(int index, Image** slot, uint32 threadID);
// Empties a texture slot, dropping the slot's reference.
void DoTextureRemoval(Image** slot);

#endif /* ENGINE_BYTECODE_TYPEIMPL_MATERIALIMPL_H */
