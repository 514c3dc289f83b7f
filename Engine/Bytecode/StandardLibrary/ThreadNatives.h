#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_THREADNATIVES_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_THREADNATIVES_H

// What the script threads of Thread.RunEvent need from the rest of the
// engine: a wait for them before the script runtime is torn down, and the
// sleep of Thread.Sleep.

#include <Engine/Includes/Standard.h>

// Waits until every event started by Thread.RunEvent has returned and its
// thread has ended. The script manager calls it before it resets or
// releases the VM threads; it must be called with no script lock held, or
// an event waiting for the lock would never end.
void Thread_WaitForEvents();

// How Thread.Sleep waits (SDL_Delay); tests put in one that returns at
// once.
extern void (*Thread_Delay)(uint32 milliseconds);

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_THREADNATIVES_H */
