#ifndef ENGINE_BYTECODE_TRANSLATOR_H
#define ENGINE_BYTECODE_TRANSLATOR_H

// Translates a function's stack code, once, into the register code of its
// runtime (FunctionRuntime.h says what that code is).
//
// The translation first walks the code as the stack machine would, giving
// every reachable instruction the stack depth it runs at; code whose depth
// differs between two paths into one instruction, or that pops the frame's
// slot 0, is left to the reference interpreter, which runs anything. Then
// it goes through the instructions in order with a model of the stack: for
// each depth, whether the value is in its slot or still elsewhere (a local,
// a constant, the saved-value register). A push of a local or a constant
// only notes where the value is; the instruction that takes it reads it
// there. A value is written into its slot when something may look at the
// stack: a call (the callee's frame and the collector see the slots below
// it), a jump (every path into an instruction must agree), an instruction
// left to the reference interpreter, or a write to the local it stands for.
//
// Jumps to a jump are taken straight to where the second leads, through any
// number of unconditional jumps and of conditional ones whose outcome is
// known on that path (`a && b`, `a || b`, `if` inside `if`); a condition
// that is popped on both of its paths is tested where it is made (a
// comparison jumps itself) and never stored.

#include <Engine/Bytecode/FunctionRuntime.h>

class Translator {
public:
    // Fills the runtime's code and tables from the function's code; false,
    // with the runtime left without code, when the code cannot be
    // translated soundly.
    static bool Translate(ObjFunction* function, FunctionRuntime* runtime);
};

#endif /* ENGINE_BYTECODE_TRANSLATOR_H */
