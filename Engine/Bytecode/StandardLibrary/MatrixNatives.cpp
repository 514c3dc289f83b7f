// The natives of the global Matrix class: float 4x4 matrices in script
// arrays. Element 4r + c is row r, column c as the 3D renderers read it:
// translations live in elements 3, 7 and 11, and Multiply(out, a, b)
// transforms by a first, then by b.

#include <Engine/Bytecode/StandardLibrary/MatrixArguments.h>
#include <Engine/Math/Math.h>

using namespace MatrixArguments;

namespace {

// A native (m, x, y, z) that makes m anew from the three decimals.
template <void (*Make)(Matrix4x4*, float, float, float)>
VMValue MadeOfXYZ(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    ObjArray* array = Array(args, 0, threadID);
    float x = LOCAL::GetDecimal(args, 1, threadID);
    float y = LOCAL::GetDecimal(args, 2, threadID);
    float z = LOCAL::GetDecimal(args, 3, threadID);
    Matrix4x4 m;
    Make(&m, x, y, z);
    Write(array, m, threadID);
    return NULL_VAL;
}

} // namespace

VMValue Matrix_Create(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    Matrix4x4 identity;
    Matrix4x4::Identity(&identity);
    return NewArrayOf(identity);
}

VMValue Matrix_Identity(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    Matrix4x4 identity;
    Write(Array(args, 0, threadID), *Matrix4x4::Identity(&identity), threadID);
    return NULL_VAL;
}

// The field of view is in degrees.
VMValue Matrix_Perspective(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(5);
    ObjArray* array = Array(args, 0, threadID);
    double fieldOfView = LOCAL::GetDecimal(args, 1, threadID);
    float aspect = LOCAL::GetDecimal(args, 2, threadID);
    float near = LOCAL::GetDecimal(args, 3, threadID);
    float far = LOCAL::GetDecimal(args, 4, threadID);
    Matrix4x4 projection;
    Matrix4x4::Perspective(&projection, (float)(fieldOfView * 3.141592653589793 / 180.0), aspect, near, far);
    Write(array, projection, threadID);
    return NULL_VAL;
}

// The 16 values go over as they are, linked or integer ones included.
VMValue Matrix_Copy(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ObjArray* destination = Array(args, 0, threadID);
    ObjArray* source = Array(args, 1, threadID);
    Matrix4x4 checked;
    if (!Read(destination, &checked, threadID) || !Read(source, &checked, threadID))
        return NULL_VAL;
    std::copy(source->Values->begin(), source->Values->begin() + 16, destination->Values->begin());
    return NULL_VAL;
}

VMValue Matrix_Multiply(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    ObjArray* out;
    Matrix4x4 a, b, product;
    if (!ReadProduct(args, threadID, &out, &a, &b))
        return NULL_VAL;
    Write(out, *Matrix4x4::Multiply(&product, &a, &b), threadID);
    return NULL_VAL;
}

VMValue Matrix_Translate(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(4);
    ObjArray* array = Array(args, 0, threadID);
    float x = LOCAL::GetDecimal(args, 1, threadID);
    float y = LOCAL::GetDecimal(args, 2, threadID);
    float z = LOCAL::GetDecimal(args, 3, threadID);
    bool reset = argCount >= 5 && LOCAL::GetInteger(args, 4, threadID) != 0;
    bool additive = argCount >= 6 && LOCAL::GetInteger(args, 5, threadID) != 0;
    Matrix4x4 m;
    if (!Read(array, &m, threadID))
        return NULL_VAL;
    if (reset)
        Matrix4x4::Identity(&m);
    float* v = m.Values;
    if (additive) {
        v[3] += x;
        v[7] += y;
        v[11] += z;
    }
    else {
        v[3] = x;
        v[7] = y;
        v[11] = z;
    }
    Write(array, m, threadID);
    return NULL_VAL;
}

VMValue Matrix_Scale(int argCount, VMValue* args, uint32 threadID) {
    return MadeOfXYZ<Matrix4x4::IdentityScale>(argCount, args, threadID);
}

// Angles in radians about x, y and z.
VMValue Matrix_Rotate(int argCount, VMValue* args, uint32 threadID) {
    return MadeOfXYZ<Matrix4x4::IdentityRotationXYZ>(argCount, args, threadID);
}
