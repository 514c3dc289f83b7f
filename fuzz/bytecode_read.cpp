// Feeds outside bytes to Bytecode::Read as the script manager hands it a
// compiled file from a pack. The bytes sit in a block of exactly their size
// so that any read past the end is caught. A file that reads must be sound
// all through: its code verifies again, its instructions tile the code
// exactly, its constants print, and writing it back gives a file that reads
// again with the same code.

#include "FuzzCheck.h"

#include <Engine/Bytecode/Bytecode.h>
#include <Engine/Bytecode/BytecodeVerifier.h>
#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Bytecode/Values.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/MemoryStream.h>

#include <vector>

// The reader makes only functions and strings; release them as their
// owners would, so that runs do not pile up objects.
static void FreeAllObjects() {
    Obj* object = GarbageCollector::RootObject;
    while (object) {
        Obj* next = object->Next;
        FreeObjectParts(object);
        FreeObjectBlock(object);
        object = next;
    }
    GarbageCollector::RootObject = NULL;
    GarbageCollector::GarbageSize = 0;
}

static void FreeNames(HashMap<char*>& names) {
    names.WithAll([](uint32, char* text) { Memory::Free(text); });
    names.Clear();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8>* exact = new std::vector<uint8>(data, data + size);
    HashMap<char*> names(NULL, 16);
    {
        Bytecode reader;
        bool read = reader.Read({size ? exact->data() : (uint8*)"", size}, &names);
        if (!read) {
            FUZZ_CHECK(reader.Functions.empty());
            FUZZ_CHECK(GarbageCollector::RootObject == NULL);
            FUZZ_CHECK(names.Count == 0);
        }
        else {
            FUZZ_CHECK(!reader.Functions.empty());
            FUZZ_CHECK(BytecodeVerifier::Verify(reader.Functions));
            for (ObjFunction* function : reader.Functions) {
                const Chunk& chunk = function->Chunk;
                FUZZ_CHECK(chunk.Code >= exact->data() && chunk.Code + chunk.Count <= exact->data() + size);
                int32 at = 0;
                while (at < chunk.Count) {
                    int instruction = GetTotalOpcodeSize(chunk.Code + at, chunk.Count - at);
                    FUZZ_CHECK(instruction >= 1 && instruction <= chunk.Count - at);
                    at += instruction;
                }
                FUZZ_CHECK(at == chunk.Count);
                for (int32 i = 0; i < chunk.Count; i++)
                    (void)chunk.GetLine(i);
                char* text = (char*)malloc(8);
                PrintBuffer buffer = {&text, 0, 8};
                for (VMValue constant : *chunk.Constants)
                    Values::PrintValue(&buffer, constant, 0, true);
                free(text);
            }

            MemoryStream* stream = MemoryStream::New((size_t)0);
            FUZZ_CHECK(stream);
            FUZZ_CHECK(reader.Write(stream, reader.SourceFilename, NULL));
            std::vector<uint8> again(stream->PointerStart, stream->PointerStart + stream->Size);
            stream->Close();
            Bytecode second;
            FUZZ_CHECK(second.Read({again.data(), again.size()}, NULL));
            FUZZ_CHECK(second.Functions.size() == reader.Functions.size());
            for (size_t f = 0; f < second.Functions.size(); f++) {
                const Chunk& a = reader.Functions[f]->Chunk;
                const Chunk& b = second.Functions[f]->Chunk;
                FUZZ_CHECK(a.Count == b.Count && memcmp(a.Code, b.Code, (size_t)a.Count) == 0);
                FUZZ_CHECK(a.Constants->size() == b.Constants->size());
            }
        }
    }
    FreeAllObjects();
    FreeNames(names);
    delete exact;
    return 0;
}
