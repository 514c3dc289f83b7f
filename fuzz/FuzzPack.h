#ifndef FUZZ_FUZZPACK_H
#define FUZZ_FUZZPACK_H

#include "FuzzCheck.h"

#include <Engine/Hashing/CRC32.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/ResourceTypes/ResourceManager.h>

#include <string>
#include <utility>
#include <vector>

// A pack of plain entries: "ZAVEL", three bytes, the count, the table,
// then the data.
static inline MemoryStream* MakePack(const std::vector<std::pair<std::string, std::string>>& entries) {
    MemoryStream* pack = MemoryStream::New((size_t)0);
    FUZZ_CHECK(pack);
    pack->WriteBytes((void*)"ZAVEL\0\0\0", 8);
    pack->WriteUInt16((uint16)entries.size());
    uint64 offset = 10 + 32 * entries.size();
    for (const auto& entry : entries) {
        pack->WriteUInt32(CRC32::EncryptData(entry.first.data(), entry.first.size()));
        pack->WriteUInt64(offset);
        pack->WriteUInt64(entry.second.size());
        pack->WriteUInt32(0);
        pack->WriteUInt64(entry.second.size());
        offset += entry.second.size();
    }
    for (const auto& entry : entries) {
        if (!entry.second.empty())
            pack->WriteBytes((void*)entry.second.data(), entry.second.size());
    }
    pack->Seek(0);
    return pack;
}

// Serves the entries as the game's data. Names the pack lacks would go to a
// "Resources" folder, which the fuzzer's working directory does not have.
static inline void UsePack(const std::vector<std::pair<std::string, std::string>>& entries) {
    ResourceManager::Init(NULL, NULL);
    ResourceManager::UsingDataFolder = false;
    FUZZ_CHECK(ResourceManager::Load(MakePack(entries), "fuzz pack"));
}

#endif
