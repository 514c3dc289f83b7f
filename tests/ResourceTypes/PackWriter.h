#ifndef TESTS_RESOURCETYPES_PACKWRITER_H
#define TESTS_RESOURCETYPES_PACKWRITER_H

#include <Engine/Includes/Standard.h>

#include <deque>
#include <string>
#include <vector>

// Makes resource packs for tests, as the outside pack tool does: "ZAVEL",
// three zero bytes, the entry count, the table of 32-byte entries, then each
// entry's stored bytes in the order the entries were added.
//
//     PackWriter pack;
//     pack.Add("GameConfig.xml", "<config/>");
//     pack.Add("Sprites/Hero.bin", bytes, PackWriter::Compressed);
//     pack.Write("Data.zavel");
//
// Every field of an entry stays open to change after Add, so a test can
// make a pack lie (an offset past the end, a size the data does not
// inflate to); offsets are laid out by Build unless an entry fixes its own.
class PackWriter {
public:
    enum {
        Plain = 0,
        Compressed = 1, // stored as one zlib stream (plain when that is no shorter or longer)
        Enciphered = 2, // flag 2: enciphered as the engine expects, before compressing
    };

    struct Entry {
        uint32 Key = 0;            // CRC-32 of the name
        uint64 Offset = 0;         // set by Build unless FixedOffset
        bool FixedOffset = false;
        uint64 Size = 0;           // resource size
        uint32 DataFlag = 0;
        uint64 CompressedSize = 0; // stored byte count
        std::vector<uint8> Stored; // written at Offset
    };

    // The name is hashed as given: pass it in normal form. `storage` is a
    // mix of the flags above. Returns the entry for tests to alter; it stays
    // valid while more entries are added.
    Entry& Add(const std::string& name, const std::vector<uint8>& data, int storage = Plain);
    Entry& Add(const std::string& name, const std::string& data, int storage = Plain);

    // The whole pack file.
    std::vector<uint8> Build();
    // Build into a file; false when it cannot be written.
    bool Write(const std::string& path);

    // CRC-32 of the name, the entry's key.
    static uint32 Key(const std::string& name);
    // The engine's cipher for flag-2 entries, forwards.
    static void Encipher(std::vector<uint8>& data, uint32 key);

    std::deque<Entry> Entries;
    std::string Magic = "ZAVEL";  // first five bytes
    int CountOverride = -1;       // >= 0: the count written in place of the real one
};

#endif /* TESTS_RESOURCETYPES_PACKWRITER_H */
