#ifndef ENGINE_BYTECODE_BYTECODEVERIFIER_H
#define ENGINE_BYTECODE_BYTECODEVERIFIER_H

// Checks compiled code before anything runs it, so that the interpreter can
// read operands without bounds tests. One walk per function, instruction by
// instruction, refusing (with a logged error) code in which:
// - a byte where an instruction starts is no opcode (74 and above), or is
//   one of the opcodes that the compiler never emits and that have no
//   sound action: OP_ERROR, OP_SUPER, OP_SWITCH_TABLE, OP_SWITCH and
//   OP_FAILSAFE (the switch tables are refused rather than walked);
// - an instruction's operands run past the end of the code;
// - a constant index is not below the function's constant count, or the
//   constant of OP_IMPORT or OP_IMPORT_MODULE is not a string;
// - a local slot (OP_GET_LOCAL, OP_SET_LOCAL, OP_WITH mode 3) is not below
//   MaxLocalSlots: the compiler gives a function at most 255 slots, the
//   receiver slot 0 included;
// - a function index (OP_METHOD, OP_EVENT) is not below the module's
//   function count;
// - an element count (OP_NEW_ARRAY) or pair count (OP_NEW_MAP) names more
//   values than a VM stack holds;
// - OP_WITH has a mode above 3;
// - a jump (OP_JUMP, OP_JUMP_IF_FALSE, OP_JUMP_BACK, OP_WITH modes 0, 1
//   and 3) lands anywhere but on the first byte of an instruction of the
//   same code: a target before the code, at or past its end, or inside
//   another instruction's operands;
// - the code is empty, or its last instruction can fall through past the
//   end (it must be OP_RETURN, OP_JUMP or OP_JUMP_BACK; the compiler ends
//   every function with a return).
//
// Not checked: stack depth. Pops of an empty stack are caught at run time;
// reads below a frame (call arguments, copies) are the interpreter's to
// bound.

#include <Engine/Bytecode/Types.h>

#include <vector>

class BytecodeVerifier {
public:
    static constexpr int MaxLocalSlots = 255;
    static constexpr uint32 MaxStackValues = 16384;

    // `code` holds `count` bytes. `stringConstants` holds one byte per
    // constant, nonzero for a string (may be null when `constantCount` is
    // 0). `functionIndex` names the function in messages only.
    static bool VerifyCode(const uint8* code, int32 count, const uint8* stringConstants, int32 constantCount,
        int32 functionCount, int32 functionIndex);
    static bool VerifyFunction(const ObjFunction* function, int32 functionCount, int32 functionIndex);
    // Every function, as one module.
    static bool Verify(const std::vector<ObjFunction*>& functions);
};

#endif /* ENGINE_BYTECODE_BYTECODEVERIFIER_H */
