// The making of a function's runtime: its register code (Translator.cpp)
// and the caches that code uses.

#include <Engine/Bytecode/FunctionRuntime.h>

#include <Engine/Bytecode/Translator.h>

FunctionRuntime* FunctionRuntime::Create(ObjFunction* function) {
    FunctionRuntime* runtime = new FunctionRuntime();
    runtime->Function = function;
    runtime->Source = function->Chunk.Code;
    runtime->Count = function->Chunk.Count;
    runtime->FrameSlots = 0;
    Translator::Translate(function, runtime);
    runtime->Entry = runtime->Code.empty() ? NULL : runtime->Code.data();
    return runtime;
}


