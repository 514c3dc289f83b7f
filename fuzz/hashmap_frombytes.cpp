// Feeds outside bytes to HashMap::FromBytes the way the source file map
// reads its stored checksums, with a record count that may lie, then checks
// that the map holds exactly the records it was given (last one wins),
// survives removal during an ordered walk, and writes the same records back.

#include "FuzzCheck.h"

#include <Engine/Utilities/HashMap.h>

#include <map>
#include <vector>

static uint32 ReadLE(const uint8* p) {
    return (uint32)p[0] | (uint32)p[1] << 8 | (uint32)p[2] << 16 | (uint32)p[3] << 24;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5)
        return 0;
    int capacity = 1 << (data[0] % 11); // 1 to 1024 slots
    int count = (int)ReadLE(data + 1);
    const uint8* records = data + 5;
    size_t available = size - 5;

    HashMap<uint32> map(NULL, capacity);
    bool ok = map.FromBytes(records, available, count);
    bool fits = count >= 0 && (size_t)count <= available / 8;
    FUZZ_CHECK(ok == fits);
    if (!ok) {
        FUZZ_CHECK(map.Count == 0);
        return 0;
    }

    std::map<uint32, uint32> expected;
    std::vector<uint32> order;
    for (int i = 0; i < count; i++) {
        uint32 key = ReadLE(records + 8 * i);
        if (!expected.count(key))
            order.push_back(key);
        expected[key] = ReadLE(records + 8 * i + 4);
    }
    FUZZ_CHECK(map.Count == (int)expected.size());
    FUZZ_CHECK(map.Count < map.Capacity / 2);
    for (auto& entry : expected)
        FUZZ_CHECK(map.Get(entry.first) == entry.second);

    // The stored records come back out, each once.
    uint8* bytes = map.GetBytes(true);
    FUZZ_CHECK(bytes != NULL);
    std::map<uint32, uint32> written;
    for (int i = 0; i < map.Count; i++)
        written[ReadLE(bytes + 8 * i)] = ReadLE(bytes + 8 * i + 4);
    Memory::Free(bytes);
    FUZZ_CHECK(written == expected);

    // Insertion order, then a walk that removes entries chosen by their
    // values (the visited one or the next one).
    std::vector<uint32> walked;
    map.WithAllOrdered([&](uint32 key, uint32) { walked.push_back(key); });
    FUZZ_CHECK(walked == order);

    std::vector<uint32> remaining(order);
    std::vector<uint32> expectedVisits;
    for (size_t i = 0; i < remaining.size();) {
        uint32 key = remaining[i];
        expectedVisits.push_back(key);
        uint32 rule = expected[key] % 3;
        if (rule == 0)
            remaining.erase(remaining.begin() + i);
        else if (rule == 1 && i + 1 < remaining.size())
            remaining.erase(remaining.begin() + i + 1), i++;
        else
            i++;
    }
    std::vector<uint32> visits;
    map.WithAllOrdered([&](uint32 key, uint32 value) {
        visits.push_back(key);
        uint32 next;
        if (value % 3 == 0)
            map.Remove(key);
        else if (value % 3 == 1 && map.GetNextKey(key, &next))
            map.Remove(next);
    });
    FUZZ_CHECK(visits == expectedVisits);
    FUZZ_CHECK(map.Count == (int)remaining.size());
    std::vector<uint32> left;
    map.WithAllOrdered([&](uint32 key, uint32) { left.push_back(key); });
    FUZZ_CHECK(left == remaining);
    return 0;
}
