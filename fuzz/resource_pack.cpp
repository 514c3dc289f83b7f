// Reads outside bytes as a resource pack: the header and table, then every
// entry the table may name among a few resource names (the fuzzer finds
// their CRC-32 keys through the comparisons), plain, compressed or
// enciphered. Whatever loads must be a block of the size it claims with a
// zero after it.

#include "FuzzCheck.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/ResourceTypes/ResourceManager.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* names[] = {"a", "b", "c", "GameConfig.xml", "Objects/Objects.zcm"};
    // A data pack that does not exist leaves the registry empty and the
    // folder in use; a data pack "found" is simulated by the flag.
    ResourceManager::Init("/nonexistent/fuzz.zavel", NULL);
    ResourceManager::UsingDataFolder = false;

    MemoryStream* stream = MemoryStream::New(size);
    if (stream) {
        if (size)
            memcpy(stream->PointerStart, data, size);
        ResourceManager::Load(stream, "fuzz");
    }
    for (const char* name : names) {
        uint8* bytes = NULL;
        size_t length = 0;
        if (ResourceManager::LoadResource(name, &bytes, &length)) {
            FUZZ_CHECK(bytes != NULL);
            FUZZ_CHECK(bytes[length] == 0);
            Memory::Free(bytes);
        }
        ResourceManager::ResourceExists(name);
    }
    ResourceManager::Dispose();
    return 0;
}
