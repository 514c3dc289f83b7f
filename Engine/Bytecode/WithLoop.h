#ifndef ENGINE_BYTECODE_WITHLOOP_H
#define ENGINE_BYTECODE_WITHLOOP_H

// The receivers of a `with` loop: one instance, the entities of a class
// list, or the entities of a named registry. An entity takes part while it
// is present, active and interactable; the receiver is its script
// instance. The instruction itself (VMThread::OpWith) keeps the loop's
// stacks; these find the receivers.

#include <Engine/Bytecode/Types.h>
#include <Engine/Bytecode/VMThread.h>

class WithLoop {
public:
    // The loop position and first receiver for a target: an instance, or a
    // string naming a registry (looked up first) or a class list. False
    // when the body is to be skipped: null, any other kind of value, a name
    // of neither, or nothing that takes part. ReceiverSlot is left alone.
    static bool Start(VMValue target, WithIter* iter, VMValue* receiver);
    // The next receiver of an open loop; false when the walk has run out
    // (at once for a single instance).
    static bool Step(WithIter* iter, VMValue* receiver);
};

#endif /* ENGINE_BYTECODE_WITHLOOP_H */
