// Resource names turned into bytes: the resource pack, the mod pack and the
// Resources folder.

#include <Engine/ResourceTypes/ResourceManager.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Filesystem/File.h>
#include <Engine/Hashing/CRC32.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/IO/Compression/ZLibStream.h>
#include <Engine/IO/SDLStream.h>
#include <Engine/Utilities/HashMap.h>
#include <Engine/Utilities/StringUtils.h>

#include <SDL.h>
#include <mutex>
#include <new>
#include <sys/stat.h>

bool ResourceManager::UsingDataFolder = true;
bool ResourceManager::UsingModPack = false;

// The open packs, newest first; each stays open until Dispose because its
// entries are read on demand.
struct StreamNode {
    Stream* Table;
    char* Label; // the pack's name, which its entries' messages give
    StreamNode* Next;
};

static StreamNode* StreamNodeHead = NULL;
// Entries of every pack, keyed by the CRC-32 of the normalised name, so a
// text lookup hashes the name exactly as the pack tool did.
static HashMap<ResourceRegistryItem>* ResourceRegistry = NULL;
// Serialises the registry and every pack read: all entries of a pack share
// its stream's position, so a seek and its read must not be split.
static std::mutex PackMutex;

static const size_t PackHeaderSize = 10;
static const size_t PackEntrySize = 32;
static const uint32 DataFlagEnciphered = 2;

static uint32 PackKeyHash(const void* data, size_t size) {
    return CRC32::EncryptData(data, size);
}

static bool PacksInUse() {
    return !ResourceManager::UsingDataFolder || ResourceManager::UsingModPack;
}

// --- Start and end ------------------------------------------------------

void ResourceManager::Init(const char* path) {
    Init(path, NULL);
}

void ResourceManager::Init(const char* path, const char* modPack) {
    Dispose();
    {
        std::lock_guard<std::mutex> lock(PackMutex);
        ResourceRegistry = new HashMap<ResourceRegistryItem>(PackKeyHash, 16);
    }

    if (!path)
        path = "Data.zavel";
    if (File::Exists(path)) {
        UsingDataFolder = false;
        Log::Print(Log::LOG_INFO, "Using \"%s\"", path);
        Load(path);
    }
    else {
        Log::Print(Log::LOG_WARN, "Cannot find \"%s\".", path);
    }

    if (modPack && modPack[0]) {
        char modPath[1024];
        StringUtils::Copy(modPath, modPack, sizeof modPath);
        if (File::Exists(modPath)) {
            UsingModPack = true;
            Log::Print(Log::LOG_IMPORTANT, "Using \"%s\"", modPath);
            Load(modPath);
        }
        else {
            Log::Print(Log::LOG_WARN, "Cannot find \"%s\".", modPath);
        }
    }
}

void ResourceManager::Dispose() {
    std::lock_guard<std::mutex> lock(PackMutex);
    while (StreamNodeHead) {
        StreamNode* node = StreamNodeHead;
        StreamNodeHead = node->Next;
        node->Table->Close();
        Memory::Free(node->Label);
        delete node;
    }
    delete ResourceRegistry;
    ResourceRegistry = NULL;
    UsingDataFolder = true;
    UsingModPack = false;
}

// --- Pack tables --------------------------------------------------------

bool ResourceManager::Load(const char* path) {
    if (!ResourceRegistry || !path)
        return false;
    char fullPath[4096];
    PrefixParentPath(fullPath, sizeof fullPath, path);
    SDLStream* stream = SDLStream::New(fullPath, 0);
    if (!stream) {
        Log::Print(Log::LOG_ERROR, "Could not open MemoryStream!");
        return false;
    }
    return Load(stream, path);
}

bool ResourceManager::Load(Stream* stream, const char* label) {
    if (!stream)
        return false;
    if (!label)
        label = "";
    std::lock_guard<std::mutex> lock(PackMutex);
    if (!ResourceRegistry) {
        stream->Close();
        return false;
    }

    uint64 length = stream->Length();
    stream->Seek(0);
    uint8 header[PackHeaderSize] = {0};
    size_t got = stream->ReadBytes(header, sizeof header);
    if (got < 5 || memcmp(header, "ZAVEL", 5)) {
        Log::Print(Log::LOG_ERROR, "Invalid ZAVEL data file \"%s\"! (%02X %02X %02X %02X %02X)", label, header[0],
            header[1], header[2], header[3], header[4]);
        stream->Close();
        return false;
    }
    uint32 count = ByteCursor::LE16(header + 8);
    uint64 tableSize = (uint64)count * PackEntrySize;
    if (got < sizeof header || length < PackHeaderSize + tableSize) {
        Log::Print(Log::LOG_ERROR, "Resource table of \"%s\" (%u entries) runs past the end of the file (%llu bytes)!",
            label, got < sizeof header ? 0u : count, (unsigned long long)length);
        stream->Close();
        return false;
    }

    // At most 65535 entries, 2 MB: the table is read whole.
    uint8* table = (uint8*)Memory::Malloc(tableSize ? (size_t)tableSize : 1);
    StreamNode* node = new (std::nothrow) StreamNode;
    if (!table || !node) {
        Log::Print(Log::LOG_ERROR, "Could not allocate memory for the resource table of \"%s\"!", label);
        Memory::Free(table);
        delete node;
        stream->Close();
        return false;
    }
    if (tableSize && stream->ReadBytes(table, (size_t)tableSize) != tableSize) {
        Log::Print(Log::LOG_ERROR, "Could not read the resource table of \"%s\"!", label);
        Memory::Free(table);
        delete node;
        stream->Close();
        return false;
    }

    Log::Print(Log::LOG_VERBOSE, "Loading resource table from \"%s\"...", label);
    node->Table = stream;
    node->Label = StringUtils::Duplicate(label);
    node->Next = StreamNodeHead;
    StreamNodeHead = node;
    // Each entry: u32 name key, u64 offset, u64 size, u32 flag, u64 stored size.
    ByteCursor entries(table, tableSize, label);
    for (uint32 i = 0; i < count; i++) {
        ResourceRegistryItem item;
        item.Table = stream;
        item.Pack = node->Label ? node->Label : "";
        uint32 key = entries.U32();
        item.Offset = entries.U64();
        item.Size = entries.U64();
        item.DataFlag = entries.U32();
        item.CompressedSize = entries.U64();
        ResourceRegistry->Put(key, item);
    }
    Memory::Free(table);
    return true;
}

// --- Pack entries -------------------------------------------------------

static void FillKeyBlock(uint8 block[16], uint32 value) {
    for (int i = 0; i < 16; i++)
        block[i] = (uint8)(value >> (8 * (i % 4)));
}

// Entries flagged 2 are enciphered by the pack tool before it compresses
// them, and undone here after inflating; the tool must use this same
// schedule. Two 16-byte key blocks: A holds the entry's key (the CRC-32 of
// the normalised name) and B the CRC-32 of the entry's size as 8
// little-endian bytes, each written four times little-endian. Byte by byte:
//     plain = halves(stored ^ roll ^ B[b]) ^ A[a]
// where halves() swaps the two 4-bit halves while `swap` is set. After each
// byte a and b advance: a wraps after 16 and flips `swap`, b wraps after 12
// and moves roll on by step. Start: a 0, b 8, swap clear, roll size % 251,
// step (size / 251) % 251 made odd.
static void Descramble(uint8* data, uint64 size, uint32 nameKey) {
    uint8 sizeBytes[8];
    for (int i = 0; i < 8; i++)
        sizeBytes[i] = (uint8)(size >> (8 * i));
    uint8 keyA[16], keyB[16];
    FillKeyBlock(keyA, nameKey);
    FillKeyBlock(keyB, CRC32::EncryptData(sizeBytes, sizeof sizeBytes));

    uint32 a = 0, b = 8;
    bool swap = false;
    uint8 roll = (uint8)(size % 251);
    uint8 step = (uint8)(((size / 251) % 251) | 1);
    for (uint64 i = 0; i < size; i++) {
        uint8 value = (uint8)(data[i] ^ roll ^ keyB[b]);
        if (swap)
            value = (uint8)((value >> 4) | (value << 4));
        data[i] = (uint8)(value ^ keyA[a]);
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

enum PackLoad {
    PACK_LOADED,
    PACK_FAILED,      // the entry is broken: logged, and the load fails
    PACK_NO_MEMORY,   // the folder may still serve the name
};

// Reads the entry of `key` (held by the registry; the caller holds the lock
// and gives it up here before inflating, which needs no stream).
static PackLoad LoadFromPack(std::unique_lock<std::mutex>& lock, const ResourceRegistryItem& item, uint32 key,
    const char* name, uint8** data, size_t* size) {
    uint64 packLength = item.Table->Length();
    if (item.Offset > packLength || item.CompressedSize > packLength - item.Offset) {
        Log::Print(Log::LOG_ERROR,
            "Resource \"%s\" lies outside its pack \"%s\" (%llu bytes at offset %llu, pack of %llu bytes)!", name,
            item.Pack, (unsigned long long)item.CompressedSize, (unsigned long long)item.Offset,
            (unsigned long long)packLength);
        return PACK_FAILED;
    }
    bool compressed = item.Size != item.CompressedSize;
    if (item.Size >= SIZE_MAX || (compressed && item.Size > ZLibStream::MaxInflatedSize(item.CompressedSize))) {
        Log::Print(Log::LOG_ERROR, "Resource \"%s\" cannot inflate to %llu bytes from %llu in pack \"%s\"!", name,
            (unsigned long long)item.Size, (unsigned long long)item.CompressedSize, item.Pack);
        return PACK_FAILED;
    }

    uint8* block = (uint8*)Memory::Malloc((size_t)item.Size + 1);
    uint8* stored = block;
    if (block && compressed)
        stored = (uint8*)Memory::Malloc(item.CompressedSize ? (size_t)item.CompressedSize : 1);
    if (!block || !stored) {
        Memory::Free(block);
        return PACK_NO_MEMORY;
    }
    block[item.Size] = 0;

    item.Table->Seek((int64)item.Offset);
    size_t got = item.CompressedSize ? item.Table->ReadBytes(stored, (size_t)item.CompressedSize) : 0;
    lock.unlock();
    bool sound = got == item.CompressedSize;
    if (!sound) {
        Log::Print(Log::LOG_ERROR, "Could not read resource \"%s\" from its pack \"%s\" (%zu of %llu bytes)!", name,
            item.Pack, got, (unsigned long long)item.CompressedSize);
    }
    else if (compressed) {
        size_t written = 0;
        int status = ZLibStream::Decompress(block, (size_t)item.Size, stored, (size_t)item.CompressedSize, &written);
        sound = status == 0 && written == item.Size;
        if (!sound) {
            Log::Print(Log::LOG_ERROR,
                "Could not inflate resource \"%s\" to its %llu bytes (status %d, %zu bytes) in pack \"%s\"!", name,
                (unsigned long long)item.Size, status, written, item.Pack);
        }
    }
    if (compressed)
        Memory::Free(stored);
    if (!sound) {
        Memory::Free(block);
        return PACK_FAILED;
    }

    if (item.DataFlag == DataFlagEnciphered)
        Descramble(block, item.Size, key);
    *data = block;
    *size = (size_t)item.Size;
    return PACK_LOADED;
}

// --- Names and the folder -----------------------------------------------

void ResourceManager::PrefixResourcePath(char* buffer, size_t size, const char* name) {
    snprintf(buffer, size, "Resources/%s", name);
}

void ResourceManager::PrefixParentPath(char* buffer, size_t size, const char* name) {
    snprintf(buffer, size, "%s", name);
}

// A normalised name that stays inside the game's data: not empty, not
// absolute, and without a ".." element. Normalising resolves ".." only
// between "/" separators, so a name written with backslashes can still
// hold one after the leading ones.
static bool StaysInsideFolder(const char* normal) {
    if (!normal[0] || normal[0] == '/')
        return false;
    for (const char* element = normal; element;) {
        const char* end = strchr(element, '/');
        size_t length = end ? (size_t)(end - element) : strlen(element);
        if (length == 2 && element[0] == '.' && element[1] == '.')
            return false;
        element = end ? end + 1 : NULL;
    }
    return true;
}

// The normalised form of a resource name, or null (with a warning for a
// name that leaves the game's data). The caller frees it.
static char* NormalName(const char* name) {
    if (!name)
        return NULL;
    char* normal = StringUtils::NormalizePath(name);
    if (!normal)
        return NULL;
    if (!StaysInsideFolder(normal)) {
        Log::Print(Log::LOG_WARN, "Resource name \"%s\" leads outside the resource folder!", name);
        Memory::Free(normal);
        return NULL;
    }
    return normal;
}

// The folder path of a normalised name into buffer; false when it does not
// fit or names a folder.
static bool FolderPath(const char* normal, char* buffer, size_t size) {
    int length = snprintf(buffer, size, "Resources/%s", normal);
    if (length < 0 || (size_t)length >= size)
        return false;
    // A folder opens for reading, and then claims a length of 2^63 - 1
    // bytes that no read delivers.
    struct stat info;
    return !(stat(buffer, &info) == 0 && S_ISDIR(info.st_mode));
}

static bool LoadFromFolder(const char* normal, uint8** data, size_t* size) {
    char path[4096];
    if (!FolderPath(normal, path, sizeof path))
        return false;
    SDL_RWops* handle = SDL_RWFromFile(path, "rb");
    if (!handle)
        return false;
    Sint64 length = SDL_RWsize(handle);
    if (length < 0) {
        Log::Print(Log::LOG_ERROR, "Could not get size of file \"%s\": %s", path, SDL_GetError());
        SDL_RWclose(handle);
        return false;
    }
    uint8* block = (uint64)length < SIZE_MAX ? (uint8*)Memory::Malloc((size_t)length + 1) : NULL;
    if (!block) {
        SDL_RWclose(handle);
        return false;
    }
    size_t got = length ? SDL_RWread(handle, block, 1, (size_t)length) : 0;
    SDL_RWclose(handle);
    if (got != (size_t)length) {
        Log::Print(Log::LOG_ERROR, "Could not read all of file \"%s\" (%zu of %lld bytes)!", path, got,
            (long long)length);
        Memory::Free(block);
        return false;
    }
    block[length] = 0;
    *data = block;
    *size = (size_t)length;
    return true;
}

// --- Lookups ------------------------------------------------------------

bool ResourceManager::LoadResource(const char* name, uint8** data, size_t* size) {
    char* normal = NormalName(name);
    if (!normal)
        return false;

    PackLoad result = PACK_NO_MEMORY;
    bool inPack = false;
    {
        std::unique_lock<std::mutex> lock(PackMutex);
        ResourceRegistryItem item;
        if (PacksInUse() && ResourceRegistry && ResourceRegistry->GetIfExists(normal, &item)) {
            inPack = true;
            result = LoadFromPack(lock, item, ResourceRegistry->HashText(normal), normal, data, size);
        }
    }

    bool loaded;
    if (inPack && result != PACK_NO_MEMORY)
        loaded = result == PACK_LOADED;
    else
        loaded = LoadFromFolder(normal, data, size);
    Memory::Free(normal);
    return loaded;
}

bool ResourceManager::ResourceExists(const char* name) {
    char* normal = NormalName(name);
    if (!normal)
        return false;
    bool exists = false;
    {
        std::lock_guard<std::mutex> lock(PackMutex);
        exists = PacksInUse() && ResourceRegistry && ResourceRegistry->Exists(normal);
    }
    if (!exists) {
        char path[4096];
        if (FolderPath(normal, path, sizeof path)) {
            SDL_RWops* handle = SDL_RWFromFile(path, "rb");
            if (handle) {
                SDL_RWclose(handle);
                exists = true;
            }
        }
    }
    Memory::Free(normal);
    return exists;
}
