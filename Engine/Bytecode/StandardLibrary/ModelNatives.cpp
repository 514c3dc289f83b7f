// The natives of the Model class: questions about a loaded model (counts,
// animations, materials) and the armatures of a skinned one, made, posed,
// reset and freed by index. The first argument is the model handle; a handle
// that yields no model gives each native's "nothing" answer.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Rendering/Armature.h>
#include <Engine/Rendering/Material.h>
#include <Engine/ResourceTypes/IModel.h>

namespace {

// (model): an integer of the model, 0 for no model.
template <int32 (*Count)(IModel*)>
VMValue CountOf(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    return INTEGER_VAL(model ? Count(model) : 0);
}

int32 VertexCount(IModel* model) {
    return model->VertexCount > INT32_MAX ? INT32_MAX : (int32)model->VertexCount;
}
int32 AnimationCount(IModel* model) {
    return (int32)model->Animations.size();
}
int32 FrameCount(IModel* model) {
    if (model->Meshes.empty() || !model->Meshes[0])
        return 0;
    return model->Meshes[0]->FrameCount > INT32_MAX ? INT32_MAX : (int32)model->Meshes[0]->FrameCount;
}
int32 MaterialCount(IModel* model) {
    return (int32)model->Materials.size();
}
int32 HasMaterials(IModel* model) {
    return model->HasMaterials() ? 1 : 0;
}
int32 HasBones(IModel* model) {
    return model->HasBones() ? 1 : 0;
}

// The animation at an index, or null after "Animation index %d out of
// range.".
ModelAnim* AnimationAt(IModel* model, int32 index, uint32 threadID) {
    if (!LOCAL::CheckRange(RANGE_ANIMATION_INDEX, index, 0, (int32)model->Animations.size() - 1, threadID))
        return NULL;
    return model->Animations[index];
}

// Whether an armature index lies within the model's list (the entry may be
// a freed one); reported when not.
bool ArmatureIndexInRange(IModel* model, int32 index, uint32 threadID) {
    return LOCAL::CheckRange("Armature index", index, 0, (int32)model->ArmatureList.size() - 1, threadID);
}

VMValue MaterialObject(Material* material) {
    return material && material->Object ? OBJECT_VAL(material->Object) : NULL_VAL;
}

} // namespace

VMValue Model_GetVertexCount(int argCount, VMValue* args, uint32 threadID) {
    return CountOf<VertexCount>(argCount, args, threadID);
}

VMValue Model_GetAnimationCount(int argCount, VMValue* args, uint32 threadID) {
    return CountOf<AnimationCount>(argCount, args, threadID);
}

VMValue Model_GetFrameCount(int argCount, VMValue* args, uint32 threadID) {
    return CountOf<FrameCount>(argCount, args, threadID);
}

VMValue Model_GetMaterialCount(int argCount, VMValue* args, uint32 threadID) {
    return CountOf<MaterialCount>(argCount, args, threadID);
}

VMValue Model_HasMaterials(int argCount, VMValue* args, uint32 threadID) {
    return CountOf<HasMaterials>(argCount, args, threadID);
}

VMValue Model_HasBones(int argCount, VMValue* args, uint32 threadID) {
    return CountOf<HasBones>(argCount, args, threadID);
}

// A model without animations answers null without a report; only one that
// has some checks the index.
VMValue Model_GetAnimationName(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    int32 index = LOCAL::GetInteger(args, 1, threadID);
    if (!model || model->Animations.empty())
        return NULL_VAL;
    ModelAnim* animation = AnimationAt(model, index, threadID);
    if (!animation || !animation->Name)
        return NULL_VAL;
    return LOCAL::ReturnString(animation->Name);
}

VMValue Model_GetAnimationIndex(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    if (!name)
        return NULL_VAL;
    return INTEGER_VAL(model ? model->GetAnimationIndex(name) : -1);
}

VMValue Model_GetAnimationLength(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    int32 index = LOCAL::GetInteger(args, 1, threadID);
    if (!model)
        return INTEGER_VAL(0);
    ModelAnim* animation = AnimationAt(model, index, threadID);
    if (!animation)
        return NULL_VAL;
    return INTEGER_VAL(animation->Length > INT32_MAX ? INT32_MAX : (int32)animation->Length);
}

// By index (a plain integer) or by exact name; the integer 0 for no model
// or a model without materials.
VMValue Model_GetMaterial(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    if (!model || !model->HasMaterials())
        return INTEGER_VAL(0);
    if (IS_INTEGER(args[1])) {
        int32 index = AS_INTEGER(args[1]);
        if (!LOCAL::CheckRange("Material index", index, 0, (int32)model->Materials.size() - 1, threadID))
            return NULL_VAL;
        return MaterialObject(model->Materials[index]);
    }
    char* name = LOCAL::GetString(args, 1, threadID);
    if (!name)
        return NULL_VAL;
    int32 index = model->FindMaterial(name);
    if (index < 0) {
        THROW_ERROR("Model has no material named \"%s\".", name);
        return NULL_VAL;
    }
    return MaterialObject(model->Materials[index]);
}

// -1 for no model and for a model that animates by vertex frames.
VMValue Model_CreateArmature(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    if (!model)
        return INTEGER_VAL(-1);
    return INTEGER_VAL(model->NewArmature());
}

// Two arguments re-skin the armature from its node tree as it stands; four
// pose it from an animation first. Three are refused: the frame would be
// read from past the arguments. A freed armature is left alone either way
// (posing the model's base armature in its place would change every draw
// of the model that uses no armature).
VMValue Model_PoseArmature(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    if (argCount != 2)
        CHECK_ARGCOUNT(4);
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    int32 index = LOCAL::GetInteger(args, 1, threadID);
    if (!model || !ArmatureIndexInRange(model, index, threadID))
        return NULL_VAL;
    Armature* armature = model->ArmatureList[index];
    if (argCount == 2) {
        if (armature)
            armature->UpdateSkeletons();
        return NULL_VAL;
    }
    int32 animationIndex = LOCAL::GetInteger(args, 2, threadID);
    float frame = LOCAL::GetDecimal(args, 3, threadID);
    ModelAnim* animation = AnimationAt(model, animationIndex, threadID);
    if (!animation || !armature)
        return NULL_VAL;
    // 24.8 fixed point; a negative frame is the first.
    model->Animate(armature, animation, SaturateCast<uint32>((double)frame * 256.0));
    return NULL_VAL;
}

VMValue Model_ResetArmature(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    int32 index = LOCAL::GetInteger(args, 1, threadID);
    if (!model || !ArmatureIndexInRange(model, index, threadID))
        return NULL_VAL;
    if (model->ArmatureList[index])
        model->ArmatureList[index]->Reset();
    return NULL_VAL;
}

VMValue Model_DeleteArmature(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    int32 index = LOCAL::GetInteger(args, 1, threadID);
    if (model && ArmatureIndexInRange(model, index, threadID))
        model->DeleteArmature((size_t)index);
    return NULL_VAL;
}
