// Feeds outside bytes to the readers of the class map ("Objects.zcm") and of
// the source file map ("SourceFileMap.bin"). The first byte picks the
// reader. A class map that reads must write back to bytes that read to the
// same map; a source file map must hold only whole records.

#include "FuzzCheck.h"

#include <Engine/Bytecode/SourceFileMap.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/CombinedHash.h>
#include <Engine/Hashing/Murmur.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

static std::map<uint32, std::vector<uint32>> Snapshot() {
    std::map<uint32, std::vector<uint32>> classes;
    SourceFileMap::ClassMap->WithAll([&](uint32 hash, std::vector<uint32>* list) { classes[hash] = *list; });
    return classes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    Log::LogLevel = 3; // the readers' error lines would flood the output
    if (!SourceFileMap::ClassMap)
        SourceFileMap::ClassMap = new HashMap<std::vector<uint32>*>(Murmur::EncryptData, 16);
    if (!SourceFileMap::Checksums)
        SourceFileMap::Checksums = new HashMap<uint32>(CombinedHash::EncryptData, 16);

    const uint8* bytes = data + 1;
    size_t length = size - 1;
    if (data[0] & 1) {
        bool read = SourceFileMap::ReadChecksums(bytes, length);
        FUZZ_CHECK(read == (length >= 4));
        FUZZ_CHECK((size_t)SourceFileMap::Checksums->Count <= (read ? (length - 4) / 8 : 0));
        return 0;
    }

    if (!SourceFileMap::ReadClassMap(bytes, length)) {
        FUZZ_CHECK(SourceFileMap::ClassMap->Count == 0);
        return 0;
    }
    size_t lists = 0;
    SourceFileMap::ClassMap->WithAll([&](uint32, std::vector<uint32>* list) {
        FUZZ_CHECK(list != NULL);
        lists += list->size();
    });
    FUZZ_CHECK(12 + (size_t)SourceFileMap::ClassMap->Count * 8 + lists * 4 <= length);

    std::map<uint32, std::vector<uint32>> before = Snapshot();
    size_t writtenSize = 0;
    uint8* written = SourceFileMap::WriteClassMap(&writtenSize);
    FUZZ_CHECK(written != NULL);
    FUZZ_CHECK(SourceFileMap::ReadClassMap(written, writtenSize));
    Memory::Free(written);
    FUZZ_CHECK(Snapshot() == before);
    return 0;
}
