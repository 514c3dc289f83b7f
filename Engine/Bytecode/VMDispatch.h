#ifndef ENGINE_BYTECODE_VMDISPATCH_H
#define ENGINE_BYTECODE_VMDISPATCH_H

// The dispatch of the register executor (VMThread::Execute, VMThread.cpp,
// the only file that includes this): threaded code through a table of
// label addresses, one per register opcode, and the operand and state
// macros its instructions are written with. The executor keeps its state
// in locals: `frame`, `runtime`, `code` (the runtime's instructions), `pc`
// (the instruction being run), `ins` (a copy of it), `R` (the frame's
// slots) and `K` (the runtime's constants).

#define LIKELY(x) __builtin_expect(!!(x), 1)
#define UNLIKELY(x) __builtin_expect(!!(x), 0)

// The table: &&op_RC_MOVE, ... in register opcode order.
#define DISPATCH_LABEL(name) &&op_##name,
#define DISPATCH_TABLE(table)                                                   \
    static const void* const table[RC_COUNT] = {REGISTER_OPCODE_LIST(DISPATCH_LABEL)}

#define DISPATCH() goto* dispatchTable[(ins = *pc).Op]
#define NEXT()     \
    do {           \
        pc++;      \
        DISPATCH(); \
    } while (0)

// A test or comparison decided: the JUMP after it is taken when `truth`
// equals the instruction's K, else skipped. A backward one is a safe point.
#define BRANCH(truth)                                         \
    do {                                                      \
        if ((truth) == (ins.K != 0)) {                        \
            pc++;                                             \
            int32 distance_ = pc->Wide();                     \
            if (distance_ <= 0)                               \
                SAFE_POINT(runtime->Depth[AT()]);             \
            pc += distance_;                                  \
            DISPATCH();                                       \
        }                                                     \
        pc += 2;                                              \
        DISPATCH();                                           \
    } while (0)

// The index of the instruction being run, which the runtime's tables use.
#define AT() ((uint32)(pc - code))

// Operands.
#define RA (R[ins.A])
#define RB (R[ins.B])
#define RC (R[ins.C])
#define KB (K[ins.B])
#define KC (K[ins.C])
#define RK_B ((ins.K & RK_B_CONSTANT) ? K[ins.B] : R[ins.B])
#define RK_C ((ins.K & RK_C_CONSTANT) ? K[ins.C] : R[ins.C])
#define RK_B_AT ((ins.K & RK_B_CONSTANT) ? &K[ins.B] : &R[ins.B])
#define RK_C_AT ((ins.K & RK_C_CONSTANT) ? &K[ins.C] : &R[ins.C])

// The stack machine's view at the instruction being run: its original
// instruction, of `size` bytes, is the one executing, and the stack holds
// `depth` values of the frame.
#define SYNC_AT(depth, size)                                                  \
    do {                                                                      \
        frame->IPLast = frame->IPStart + runtime->Origin[AT()];                \
        frame->IP = frame->IPLast + (size);                                   \
        StackTop = R + (depth);                                               \
    } while (0)
#define SYNC_ORIGIN(depth) SYNC_AT(depth, GetTotalOpcodeSize(frame->IPStart[runtime->Origin[AT()]]))

// A safe point (GarbageCollector.h, SafePoint.h): a collection that is due
// runs here, with the stack top and the frame written back, and a stop ends
// the run here. Values never move, so nothing is reloaded after it.
#define SAFE_POINT(depth)                             \
    do {                                              \
        if (UNLIKELY(SafePoint::Due())) {    \
            SYNC_ORIGIN(depth);                       \
            AtSafePoint();                     \
        }                                             \
    } while (0)

// A native may have started another VM thread; from then on the frames run
// under the script lock.
#define OTHER_THREADS() (Mode == EXECUTE_FAST && ScriptManager::ThreadCount.load(std::memory_order_relaxed) > 1)

#endif /* ENGINE_BYTECODE_VMDISPATCH_H */
