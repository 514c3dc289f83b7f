// Registration of the script API from its index, and the public forms of
// the argument getters, which forward to the natives' own (LOCAL) forms.

#include <Engine/Bytecode/StandardLibrary.h>

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>
#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/StandardLibrary/ScriptConstants.h>
#include <Engine/Hashing/Murmur.h>

// These eight hooks share one shape: an index goes in, the resource comes out through the pointer
// argument, and the bool is the answer. They start null, and calling through a null one is
// undefined, so each must be assigned before use.
bool (*StandardLibrary::SpriteAt)(int index, ISprite** sprite) = NULL;
bool (*StandardLibrary::SoundAt)(int index, ISound** sound) = NULL;
bool (*StandardLibrary::ImageAt)(int index, Image** image) = NULL;
bool (*StandardLibrary::MusicAt)(int index, ISound** music) = NULL;
bool (*StandardLibrary::ModelAt)(int index, IModel** model) = NULL;
bool (*StandardLibrary::VideoAt)(int index, void** media) = NULL;
bool (*StandardLibrary::TextureAt)(int index, GameTexture** texture) = NULL;
bool (*StandardLibrary::AnimatorAt)(int index, Animator** animator) = NULL;

// Only the hooks are dropped; no resource is freed here. A hook added above needs its own line
// here, or it would keep pointing at its old function after a clear.
void StandardLibrary::ClearResourceLists() {
    SpriteAt = NULL;
    SoundAt = NULL;
    ImageAt = NULL;
    MusicAt = NULL;
    ModelAt = NULL;
    VideoAt = NULL;
    TextureAt = NULL;
    AnimatorAt = NULL;
}

// ---------------------------------------------------------------- registration

ObjClass* StandardLibrary::InitClass(const char* name) {
    // The hash and the name must come from the same text, because Link files the class under its
    // hash. Nothing is registered here: the caller has to put the class into a table.
    ObjClass* klass = NewClass(Murmur::EncryptString(name));
    klass->Name = CopyString(name);
    return klass;
}

ObjNamespace* StandardLibrary::InitNamespace(const char* name) {
    ObjNamespace* ns = NewNamespace(Murmur::EncryptString(name));
    ns->Name = CopyString(name);
    return ns;
}

// The entry's type decides which of its value members is read, so a wrong type would pick up the
// wrong member.
static void DefineConstant(const ScriptConstantInfo& entry) {
    switch (entry.Type) {
    case ScriptConstantInfo::INTEGER:
        ScriptManager::GlobalConstInteger(NULL, entry.Name, entry.Integer);
        break;
    case ScriptConstantInfo::DECIMAL:
        ScriptManager::GlobalConstDecimal(NULL, entry.Name, entry.Decimal);
        break;
    case ScriptConstantInfo::LINKED_INTEGER:
        ScriptManager::GlobalLinkInteger(NULL, entry.Name, entry.LinkedInteger);
        break;
    case ScriptConstantInfo::LINKED_DECIMAL:
        ScriptManager::GlobalLinkDecimal(NULL, entry.Name, entry.LinkedDecimal);
        break;
    // An AFTER entry is a position mark and defines nothing. Link stops before handing one over.
    default:
        break;
    }
}

void StandardLibrary::Link() {
    // Returns silently with nothing registered unless both tables exist, so they have to be
    // created before this call.
    if (!ScriptManager::Constants || !ScriptManager::Globals)
        return;

    // The one namespace of the index; its classes live in its fields.
    ObjNamespace* rsdk = InitNamespace("RSDK");
    // Registered while still empty; the loop below fills its fields through the same pointer.
    ScriptManager::Constants->Put(rsdk->Hash, OBJECT_VAL(rsdk));
    ScriptManager::AllNamespaces.push_back(rsdk);

    int32 next = 0; // the first constant not defined yet
    for (int32 c = 0; c < NATIVE_CLASS_COUNT; c++) {
        const NativeClassInfo& info = NativeIndex::Classes[c];
        ObjClass* klass = InitClass(info.Name);
        if (info.Namespace)
            rsdk->Fields->Put(klass->Hash, OBJECT_VAL(klass));
        else
            ScriptManager::Constants->Put(klass->Hash, OBJECT_VAL(klass));
        // A class owns one consecutive run of natives: a first of 10 and a count of 3 gives ids
        // 10, 11 and 12. A count of 0 defines none.
        for (int32 id = info.FirstNative; id < info.FirstNative + info.NativeCount; id++)
            ScriptManager::DefineNative(klass, NativeIndex::Natives[id].Name, NativeIndex::Natives[id].Function);

        // The constants that follow this class, up to the next anchor.
        const ScriptConstantInfo* entries = ScriptConstants::Entries;
        // Anchors must come in strictly rising class order, with one at the very start. An anchor
        // for a class already passed never matches, and it holds back every constant behind it.
        if (next < ScriptConstants::Count && entries[next].Type == ScriptConstantInfo::AFTER &&
            entries[next].Integer == c) {
            // With entries AFTER 0, A, B, AFTER 2, C, class 0 defines A and B and leaves next at
            // 3; class 1 matches nothing; class 2 defines C.
            for (next++; next < ScriptConstants::Count && entries[next].Type != ScriptConstantInfo::AFTER; next++)
                DefineConstant(entries[next]);
        }
    }
}

// ---------------------------------------------------------------- public forms

bool StandardLibrary::CheckArgCount(int argCount, int expected, uint32 threadID) {
    return LOCAL::CheckArgCount(argCount, expected, threadID);
}

bool StandardLibrary::CheckAtLeastArgCount(int argCount, int expected, uint32 threadID) {
    return LOCAL::CheckAtLeastArgCount(argCount, expected, threadID);
}

int32 StandardLibrary::GetInteger(VMValue* args, int index, uint32 threadID) {
    return LOCAL::GetInteger(args, index, threadID);
}

float StandardLibrary::GetDecimal(VMValue* args, int index, uint32 threadID) {
    return LOCAL::GetDecimal(args, index, threadID);
}

// The pointer is handed on as received, with no copy made here.
char* StandardLibrary::GetString(VMValue* args, int index, uint32 threadID) {
    return LOCAL::GetString(args, index, threadID);
}

ObjString* StandardLibrary::GetVMString(VMValue* args, int index, uint32 threadID) {
    return LOCAL::GetVMString(args, index, threadID);
}

ObjArray* StandardLibrary::GetArray(VMValue* args, int index, uint32 threadID) {
    return LOCAL::GetArray(args, index, threadID);
}

ObjMap* StandardLibrary::GetMap(VMValue* args, int index, uint32 threadID) {
    return LOCAL::GetMap(args, index, threadID);
}

ObjFunction* StandardLibrary::GetFunction(VMValue* args, int index, uint32 threadID) {
    return LOCAL::GetFunction(args, index, threadID);
}

ObjInstance* StandardLibrary::GetInstance(VMValue* args, int index, uint32 threadID) {
    return LOCAL::GetInstance(args, index, threadID);
}

// SpriteAt is not consulted at this level; any lookup is left to the LOCAL form.
ISprite* StandardLibrary::GetSprite(VMValue* args, int index, uint32 threadID) {
    return LOCAL::GetSprite(args, index, threadID);
}

ISound* StandardLibrary::GetSound(VMValue* args, int index, uint32 threadID) {
    return LOCAL::GetSound(args, index, threadID);
}
