#ifndef ENGINE_BYTECODE_TYPEIMPL_ARRAYIMPL_H
#define ENGINE_BYTECODE_TYPEIMPL_ARRAYIMPL_H

#include <Engine/Bytecode/Types.h>

// The built-in class of script arrays, "$$ArrayImpl": the header Class of
// every array made after Init. Its natives serve `foreach`, which keeps a
// state that starts null, replaces it by `iterate(state)` on each pass,
// stops when that is null and otherwise takes `iteratorValue(state)` as the
// element. For an array the state is the element index.
class ArrayImpl {
public:
    static ObjClass* Class; // null until Init
    // The method by which compiled code builds an array literal too long to
    // stand on the stack at once: the array, then up to 255 values to add
    // at its end; the array comes back. Scripts cannot name it (its name is
    // no identifier).
    static constexpr const char* AppendName = "<append>";

    static void Init();

    // "iterate": Integer index of the element after the state (0 for a null
    // state), or Null past the last element.
    static VMValue VM_Iterate(int argCount, VMValue* args, uint32 threadID);
    // "iteratorValue": the element at the index; Null with "Index %d is out
    // of bounds of array of size %d." outside the array.
    static VMValue VM_IteratorValue(int argCount, VMValue* args, uint32 threadID);
    static VMValue VM_Append(int argCount, VMValue* args, uint32 threadID);
};

#endif /* ENGINE_BYTECODE_TYPEIMPL_ARRAYIMPL_H */
