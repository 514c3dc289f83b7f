// The natives of the RSDK namespace's Matrix class: fixed-point 4x4 matrices
// in script arrays, in which 256 stands for 1.0 and angles take 1024 steps
// per turn. The elements are still decimals; coordinates and angles are cut
// to integers before use.

#include <Engine/Bytecode/StandardLibrary/MatrixArguments.h>
#include <Engine/Math/Math.h>

using namespace MatrixArguments;

namespace {

const float One = 256.0f;

// A decimal argument cut toward zero, saturating past the integer range.
int32 IntegerOf(VMValue* args, int index, uint32 threadID) {
    return SaturateCast<int32>(LOCAL::GetDecimal(args, index, threadID));
}

void FixedIdentity(Matrix4x4* m) {
    memset(m->Values, 0, sizeof m->Values);
    m->Values[0] = m->Values[5] = m->Values[10] = m->Values[15] = One;
}

// The table sine and cosine (1.0 = 1024) in fixed point (1.0 = 256), cut
// toward zero as integer division cuts.
int32 FixedSin(int32 angle) {
    return Math::Sin1024(angle) / 4;
}
int32 FixedCos(int32 angle) {
    return Math::Cos1024(angle) / 4;
}

void FixedScale(Matrix4x4* m, int32 x, int32 y, int32 z) {
    memset(m->Values, 0, sizeof m->Values);
    m->Values[0] = (float)x;
    m->Values[5] = (float)y;
    m->Values[10] = (float)z;
    m->Values[15] = One;
}

// The float rotation's elements (Matrix.Rotate) with every product of two
// factors divided by 256 where it is formed, all in double precision.
void FixedRotation(Matrix4x4* m, int32 x, int32 y, int32 z) {
    double sx = Math::Sin1024(x) / 4.0, cx = Math::Cos1024(x) / 4.0;
    double sy = Math::Sin1024(y) / 4.0, cy = Math::Cos1024(y) / 4.0;
    double sz = Math::Sin1024(z) / 4.0, cz = Math::Cos1024(z) / 4.0;
    double e[16] = {};
    e[0] = cz * cy / 256.0 + sz * (sx * sy / 256.0) / 256.0;
    e[1] = -(sz * cx) / 256.0;
    e[2] = sz * (sx * cy / 256.0) / 256.0 - cz * sy / 256.0;
    e[4] = sz * cy / 256.0 - cz * (sx * sy / 256.0) / 256.0;
    e[5] = cz * cx / 256.0;
    e[6] = -(sz * sy) / 256.0 - cz * (sx * cy / 256.0) / 256.0;
    e[8] = sy * cx / 256.0;
    e[9] = sx;
    e[10] = cy * cx / 256.0;
    e[15] = 256.0;
    for (int i = 0; i < 16; i++)
        m->Values[i] = (float)e[i];
}

// A native (m, x, y, z) that makes m anew from the three decimals cut to
// integers.
template <void (*Make)(Matrix4x4*, int32, int32, int32)>
VMValue MadeOfXYZ(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    ObjArray* array = Array(args, 0, threadID);
    int32 x = IntegerOf(args, 1, threadID);
    int32 y = IntegerOf(args, 2, threadID);
    int32 z = IntegerOf(args, 3, threadID);
    Matrix4x4 m;
    Make(&m, x, y, z);
    Write(array, m, threadID);
    return NULL_VAL;
}

// A rotation about one axis: the fixed-point identity with the two other
// axes' plane turned by the angle. The sine goes to element `sine` and its
// negation to `minusSine`; the cosines to both diagonal elements given.
VMValue RotateAboutAxis(int argCount, VMValue* args, uint32 threadID, int cos1, int cos2, int sine, int minusSine) {
    CHECK_ARGCOUNT(2);
    ObjArray* array = Array(args, 0, threadID);
    int32 angle = IntegerOf(args, 1, threadID);
    float s = (float)FixedSin(angle);
    float c = (float)FixedCos(angle);
    Matrix4x4 m;
    FixedIdentity(&m);
    m.Values[cos1] = c;
    m.Values[cos2] = c;
    m.Values[sine] = s;
    m.Values[minusSine] = -s;
    Write(array, m, threadID);
    return NULL_VAL;
}

} // namespace

// Sixteen zeros, not the identity.
VMValue Matrix_Create256(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    Matrix4x4 zero;
    memset(zero.Values, 0, sizeof zero.Values);
    return NewArrayOf(zero);
}

VMValue Matrix_Identity256(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    Matrix4x4 identity;
    FixedIdentity(&identity);
    Write(Array(args, 0, threadID), identity, threadID);
    return NULL_VAL;
}

// out[4c + r] = sum over k of a[4k + r] * b[4c + k] / 256: each product in
// single precision, scaled and summed in double precision.
VMValue Matrix_Multiply256(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    ObjArray* out;
    Matrix4x4 a, b, product;
    if (!ReadProduct(args, threadID, &out, &a, &b))
        return NULL_VAL;
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            double sum = 0.0;
            for (int k = 0; k < 4; k++)
                sum += (double)(a.Values[4 * k + r] * b.Values[4 * c + k]) / 256.0;
            product.Values[4 * c + r] = (float)sum;
        }
    }
    Write(out, product, threadID);
    return NULL_VAL;
}

VMValue Matrix_Translate256(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(5);
    ObjArray* array = Array(args, 0, threadID);
    int32 x = IntegerOf(args, 1, threadID);
    int32 y = IntegerOf(args, 2, threadID);
    int32 z = IntegerOf(args, 3, threadID);
    bool reset = LOCAL::GetInteger(args, 4, threadID) != 0;
    Matrix4x4 m;
    if (!Read(array, &m, threadID))
        return NULL_VAL;
    if (reset)
        FixedIdentity(&m);
    // Coordinates come in 1/256ths here, not cut once more.
    m.Values[3] = (float)x / One;
    m.Values[7] = (float)y / One;
    m.Values[11] = (float)z / One;
    Write(array, m, threadID);
    return NULL_VAL;
}

VMValue Matrix_Scale256(int argCount, VMValue* args, uint32 threadID) {
    return MadeOfXYZ<FixedScale>(argCount, args, threadID);
}

VMValue Matrix_RotateX256(int argCount, VMValue* args, uint32 threadID) {
    return RotateAboutAxis(argCount, args, threadID, 5, 10, 9, 6);
}

VMValue Matrix_RotateY256(int argCount, VMValue* args, uint32 threadID) {
    return RotateAboutAxis(argCount, args, threadID, 0, 10, 8, 2);
}

VMValue Matrix_RotateZ256(int argCount, VMValue* args, uint32 threadID) {
    return RotateAboutAxis(argCount, args, threadID, 0, 5, 1, 4);
}

VMValue Matrix_Rotate256(int argCount, VMValue* args, uint32 threadID) {
    return MadeOfXYZ<FixedRotation>(argCount, args, threadID);
}
