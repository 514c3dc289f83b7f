// The natives of the Scene3D class: the 32 3D scene slots taken, freed and
// emptied, and the settings that they are drawn with. Scripts name a scene
// by its slot number; the setters change a slot whether it is in use or not.

#include <Engine/Bytecode/StandardLibrary/MatrixArguments.h>

#include <Engine/Graphics.h>
#include <Engine/Math/Math.h>

namespace {

// The slot of a scene number, or null after "Scene3D %d out of range.".
Scene3D* SceneOf(int32 number, uint32 threadID) {
    if (!LOCAL::CheckRange(RANGE_SCENE3D, number, 0, Graphics::MAX_3D_SCENES - 1, threadID))
        return NULL;
    return &Graphics::Scene3Ds[number];
}

float Fraction(VMValue* args, int index, uint32 threadID) {
    return Math::Clamp(LOCAL::GetDecimal(args, index, threadID), 0.0f, 1.0f);
}

// (scene, value): the decimal stored in the field, read before the check.
template <float Scene3D::*Field>
VMValue StoreDecimal(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 number = LOCAL::GetInteger(args, 0, threadID);
    float value = LOCAL::GetDecimal(args, 1, threadID);
    Scene3D* scene = SceneOf(number, threadID);
    if (scene)
        scene->*Field = value;
    return NULL_VAL;
}

// (scene, value): the fog value is read only once the number has passed.
template <void (Scene3D::*Set)(float)>
VMValue StoreFogValue(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    Scene3D* scene = SceneOf(LOCAL::GetInteger(args, 0, threadID), threadID);
    if (scene)
        (scene->*Set)(LOCAL::GetDecimal(args, 1, threadID));
    return NULL_VAL;
}

// (scene, r, g, b): three fractions clamped to 0..1.
template <void (Scene3D::*Set)(float, float, float)>
VMValue StoreColor(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    int32 number = LOCAL::GetInteger(args, 0, threadID);
    float r = Fraction(args, 1, threadID);
    float g = Fraction(args, 2, threadID);
    float b = Fraction(args, 3, threadID);
    Scene3D* scene = SceneOf(number, threadID);
    if (scene)
        (scene->*Set)(r, g, b);
    return NULL_VAL;
}

// (scene, choice): a choice from 0 to highest is stored; another is
// reported as "Invalid <what> %d." and changes nothing.
VMValue StoreChoice(int argCount, VMValue* args, uint32 threadID, int32 highest, const char* what,
    void (*store)(Scene3D*, int32)) {
    CHECK_ARGCOUNT(2);
    int32 number = LOCAL::GetInteger(args, 0, threadID);
    int32 choice = LOCAL::GetInteger(args, 1, threadID);
    Scene3D* scene = SceneOf(number, threadID);
    if (!scene)
        return NULL_VAL;
    if (choice < 0 || choice > highest) {
        THROW_ERROR("Invalid %s %d.", what, choice);
        return NULL_VAL;
    }
    store(scene, choice);
    return NULL_VAL;
}

void SetFaceCullMode(Scene3D* scene, int32 mode) {
    scene->FaceCullMode = mode;
}

void SetFogEquation(Scene3D* scene, int32 equation) {
    scene->SetFogEquation((FogEquation)equation);
}

// Both planes build the perspective by dividing by far - near, so a
// scene never holds a near plane at or beyond its far one.
bool PlanesInOrder(float nearPlane, float farPlane, bool settingNear, uint32 threadID) {
    if (nearPlane < farPlane)
        return true;
    if (settingNear)
        THROW_ERROR("Near clipping plane %g must be less than the far clipping plane %g.", nearPlane, farPlane);
    else
        THROW_ERROR("Far clipping plane %g must be greater than the near clipping plane %g.", farPlane, nearPlane);
    return false;
}

} // namespace

VMValue Scene3D_Create(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 unloadPolicy = LOCAL::GetInteger(args, 0, threadID);
    int32 index = Graphics::CreateScene3D(unloadPolicy);
    if (index < 0) {
        THROW_ERROR("No more 3D scenes available.");
        return NULL_VAL;
    }
    return INTEGER_VAL(index);
}

VMValue Scene3D_Delete(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 number = LOCAL::GetInteger(args, 0, threadID);
    if (SceneOf(number, threadID))
        Graphics::DeleteScene3D((uint32)number);
    return NULL_VAL;
}

VMValue Scene3D_Clear(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 number = LOCAL::GetInteger(args, 0, threadID);
    if (SceneOf(number, threadID))
        Graphics::ClearScene3D((uint32)number);
    return NULL_VAL;
}

// Any sum of the DrawMode_ constants; the renderers read the bits they know.
VMValue Scene3D_SetDrawMode(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 number = LOCAL::GetInteger(args, 0, threadID);
    int32 mode = LOCAL::GetInteger(args, 1, threadID);
    Scene3D* scene = SceneOf(number, threadID);
    if (scene)
        scene->DrawMode = (uint32)mode;
    return NULL_VAL;
}

VMValue Scene3D_SetFaceCullMode(int argCount, VMValue* args, uint32 threadID) {
    return StoreChoice(argCount, args, threadID, FaceCull_Front, "face cull mode", SetFaceCullMode);
}

VMValue Scene3D_SetFieldOfView(int argCount, VMValue* args, uint32 threadID) {
    return StoreDecimal<&Scene3D::FOV>(argCount, args, threadID);
}

VMValue Scene3D_SetNearClippingPlane(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 number = LOCAL::GetInteger(args, 0, threadID);
    float nearPlane = LOCAL::GetDecimal(args, 1, threadID);
    Scene3D* scene = SceneOf(number, threadID);
    if (scene && PlanesInOrder(nearPlane, scene->FarClippingPlane, true, threadID))
        scene->NearClippingPlane = nearPlane;
    return NULL_VAL;
}

VMValue Scene3D_SetFarClippingPlane(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 number = LOCAL::GetInteger(args, 0, threadID);
    float farPlane = LOCAL::GetDecimal(args, 1, threadID);
    Scene3D* scene = SceneOf(number, threadID);
    if (scene && PlanesInOrder(scene->NearClippingPlane, farPlane, false, threadID))
        scene->FarClippingPlane = farPlane;
    return NULL_VAL;
}

VMValue Scene3D_SetViewMatrix(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 number = LOCAL::GetInteger(args, 0, threadID);
    Matrix4x4 matrix;
    if (!MatrixArguments::Read(MatrixArguments::Array(args, 1, threadID), &matrix, threadID))
        return NULL_VAL;
    Scene3D* scene = SceneOf(number, threadID);
    if (scene)
        scene->SetViewMatrix(&matrix);
    return NULL_VAL;
}

// Null goes back to the projection built from the field of view.
VMValue Scene3D_SetCustomProjectionMatrix(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 number = LOCAL::GetInteger(args, 0, threadID);
    if (IS_NULL(args[1])) {
        Scene3D* scene = SceneOf(number, threadID);
        if (scene)
            scene->SetCustomProjectionMatrix(NULL);
        return NULL_VAL;
    }
    Matrix4x4 matrix;
    if (!MatrixArguments::Read(MatrixArguments::Array(args, 1, threadID), &matrix, threadID))
        return NULL_VAL;
    Scene3D* scene = SceneOf(number, threadID);
    if (scene)
        scene->SetCustomProjectionMatrix(&matrix);
    return NULL_VAL;
}

VMValue Scene3D_SetAmbientLighting(int argCount, VMValue* args, uint32 threadID) {
    return StoreColor<&Scene3D::SetAmbientLighting>(argCount, args, threadID);
}

VMValue Scene3D_SetDiffuseLighting(int argCount, VMValue* args, uint32 threadID) {
    return StoreColor<&Scene3D::SetDiffuseLighting>(argCount, args, threadID);
}

VMValue Scene3D_SetSpecularLighting(int argCount, VMValue* args, uint32 threadID) {
    return StoreColor<&Scene3D::SetSpecularLighting>(argCount, args, threadID);
}

VMValue Scene3D_SetFogEquation(int argCount, VMValue* args, uint32 threadID) {
    return StoreChoice(argCount, args, threadID, FogEquation_Exp, "fog equation", SetFogEquation);
}

VMValue Scene3D_SetFogStart(int argCount, VMValue* args, uint32 threadID) {
    return StoreFogValue<&Scene3D::SetFogStart>(argCount, args, threadID);
}

VMValue Scene3D_SetFogEnd(int argCount, VMValue* args, uint32 threadID) {
    return StoreFogValue<&Scene3D::SetFogEnd>(argCount, args, threadID);
}

VMValue Scene3D_SetFogDensity(int argCount, VMValue* args, uint32 threadID) {
    return StoreFogValue<&Scene3D::SetFogDensity>(argCount, args, threadID);
}

VMValue Scene3D_SetFogColor(int argCount, VMValue* args, uint32 threadID) {
    return StoreColor<&Scene3D::SetFogColor>(argCount, args, threadID);
}

VMValue Scene3D_SetFogSmoothness(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 number = LOCAL::GetInteger(args, 0, threadID);
    float smoothness = Fraction(args, 1, threadID);
    Scene3D* scene = SceneOf(number, threadID);
    if (scene)
        scene->SetFogSmoothness(smoothness);
    return NULL_VAL;
}

VMValue Scene3D_SetPointSize(int argCount, VMValue* args, uint32 threadID) {
    return StoreDecimal<&Scene3D::PointSize>(argCount, args, threadID);
}
