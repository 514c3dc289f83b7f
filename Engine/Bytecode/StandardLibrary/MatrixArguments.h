#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_MATRIXARGUMENTS_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_MATRIXARGUMENTS_H

// Matrix arguments of the Matrix natives of both namespaces: a script
// array of exactly 16 numbers, element i being Values[i] of the matrix.
// A refused array is reported (by the array getter, or by the matrix
// helpers for its size and elements) and leaves the native without effect.

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Math/Matrix4x4.h>

namespace MatrixArguments {

// The array of a matrix argument, or null after the getter's report.
inline ObjArray* Array(VMValue* args, int index, uint32 threadID) {
    return LOCAL::GetArray(args, index, threadID);
}

inline bool Read(ObjArray* array, Matrix4x4* out, uint32 threadID) {
    float values[4][4];
    if (!array || !LOCAL::MatrixHelper_CopyFrom(values, array, threadID))
        return false;
    memcpy(out->Values, values, sizeof values);
    return true;
}

inline bool Write(ObjArray* array, const Matrix4x4& in, uint32 threadID) {
    float values[4][4];
    memcpy(values, in.Values, sizeof values);
    return array && LOCAL::MatrixHelper_CopyTo(values, array, threadID);
}

// The three matrix arguments of a product, out, a and b: a and b read,
// out only checked to be an array (it is written afterwards, and may be a
// or b). False after a report.
inline bool ReadProduct(VMValue* args, uint32 threadID, ObjArray** out, Matrix4x4* a, Matrix4x4* b) {
    *out = Array(args, 0, threadID);
    ObjArray* first = Array(args, 1, threadID);
    ObjArray* second = Array(args, 2, threadID);
    return *out && Read(first, a, threadID) && Read(second, b, threadID);
}

// A new array of the matrix's 16 decimals, made under the script lock.
inline VMValue NewArrayOf(const Matrix4x4& in) {
    if (!ScriptManager::Lock())
        return NULL_VAL;
    ObjArray* array = NewArray();
    array->Values->reserve(16);
    for (float value : in.Values)
        array->Values->push_back(DECIMAL_VAL(value));
    ScriptManager::Unlock();
    return OBJECT_VAL(array);
}

} // namespace MatrixArguments

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_MATRIXARGUMENTS_H */
