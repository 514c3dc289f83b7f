/*
 * Builds a resource pack in memory and writes it to a file. Add prepares one entry at a time,
 * enciphering before compressing; Build then lays out the offsets and emits header, table and
 * stored bytes. Entries may be altered between the two, and Build writes the altered fields as
 * they stand, apart from offsets that are not fixed.
 */
#include "PackWriter.h"

#include <fstream>
#include <zlib.h>

// Appends the low `bytes` bytes, lowest first: 0x0102 in two bytes gives 02 01. Higher bits are
// dropped.
static void Append(std::vector<uint8>* out, uint64 value, int bytes) {
    for (int i = 0; i < bytes; i++)
        out->push_back((uint8)(value >> (8 * i)));
}

uint32 PackWriter::Key(const std::string& name) {
    return (uint32)crc32(0, (const Bytef*)name.data(), (uInt)name.size());
}

// Written from the schedule the engine documents, separately from its
// descrambler, so that a test sees the two agree.
void PackWriter::Encipher(std::vector<uint8>& data, uint32 key) {
    uint64 size = data.size();
    uint8 sizeBytes[8];
    for (int i = 0; i < 8; i++)
        sizeBytes[i] = (uint8)(size >> (8 * i));
    uint32 sizeKey = (uint32)crc32(0, sizeBytes, 8);
    uint8 keyA[16], keyB[16];
    for (int i = 0; i < 16; i++) {
        keyA[i] = (uint8)(key >> (8 * (i % 4)));
        keyB[i] = (uint8)(sizeKey >> (8 * (i % 4)));
    }
    // b starts at 8 and wraps at 12, so roll first changes after 4 bytes and then every 12, out of
    // step with the 16-byte turns of a.
    int a = 0, b = 8;
    bool swap = false;
    uint8 roll = (uint8)(size % 251);
    // The lowest bit is forced on so that step is never 0. For 1000 bytes, roll starts at 247 and
    // step is 3.
    uint8 step = (uint8)(((size / 251) % 251) | 1);
    for (uint8& byte : data) {
        uint8 value = (uint8)(byte ^ keyA[a]);
        // The half-byte swap sits between the two XORs, so their order matters when undoing it.
        if (swap)
            value = (uint8)((value << 4) | (value >> 4));
        byte = (uint8)(value ^ roll ^ keyB[b]);
        if (++a == 16) {
            a = 0;
            swap = !swap;
        }
        if (++b == 12) {
            b = 0;
            roll = (uint8)(roll + step);
        }
    }
}

PackWriter::Entry& PackWriter::Add(const std::string& name, const std::vector<uint8>& data, int storage) {
    Entry entry;
    entry.Key = Key(name);
    entry.Size = data.size();
    entry.Stored = data;
    if (storage & Enciphered) {
        entry.DataFlag = 2;
        Encipher(entry.Stored, entry.Key);
    }
    if (storage & Compressed) {
        // compressBound gives the worst case; compress2 then sets length to the bytes really used.
        uLongf length = compressBound(entry.Stored.size());
        std::vector<uint8> zlib(length);
        if (compress2(zlib.data(), &length, entry.Stored.data(), entry.Stored.size(), Z_BEST_COMPRESSION) == Z_OK) {
            zlib.resize(length);
            // A stored count equal to the size reads as plain data.
            if (zlib.size() != entry.Stored.size())
                entry.Stored = zlib;
        }
    }
    entry.CompressedSize = entry.Stored.size();
    Entries.push_back(entry);
    return Entries.back();
}

PackWriter::Entry& PackWriter::Add(const std::string& name, const std::string& data, int storage) {
    return Add(name, std::vector<uint8>(data.begin(), data.end()), storage);
}

std::vector<uint8> PackWriter::Build() {
    // The header is 5 + 3 + 2 bytes and an entry 4 + 8 + 8 + 4 + 8, so with two entries the data
    // starts at 74.
    uint64 offset = 10 + 32 * (uint64)Entries.size();
    for (Entry& entry : Entries) {
        if (!entry.FixedOffset)
            entry.Offset = offset;
        // An entry with a fixed offset still takes up room here, because its bytes are written in
        // turn regardless.
        offset += entry.Stored.size();
    }
    std::vector<uint8> out;
    std::string magic = Magic;
    // Pads or cuts the magic to five bytes, keeping the header length constant.
    magic.resize(5, '\0');
    out.insert(out.end(), magic.begin(), magic.end());
    Append(&out, 0, 3);
    Append(&out, CountOverride >= 0 ? (uint64)CountOverride : Entries.size(), 2);
    for (const Entry& entry : Entries) {
        Append(&out, entry.Key, 4);
        Append(&out, entry.Offset, 8);
        Append(&out, entry.Size, 8);
        Append(&out, entry.DataFlag, 4);
        Append(&out, entry.CompressedSize, 8);
    }
    for (const Entry& entry : Entries)
        out.insert(out.end(), entry.Stored.begin(), entry.Stored.end());
    return out;
}

bool PackWriter::Write(const std::string& path) {
    std::vector<uint8> bytes = Build();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    return (bool)file;
}
