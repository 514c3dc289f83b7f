// Incremental recompilation of the game's scripts at start-up, and the class map
// of which compiled files declare each class.

#include <Engine/Bytecode/Compiler.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/SourceFileMap.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Filesystem/Directory.h>
#include <Engine/Filesystem/File.h>
#include <Engine/Hashing/CombinedHash.h>
#include <Engine/Hashing/FNV1A.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/IO/FileStream.h>
#include <Engine/ResourceTypes/ResourceManager.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

bool SourceFileMap::Initialized = false;
HashMap<uint32>* SourceFileMap::Checksums = NULL;
HashMap<std::vector<uint32>*>* SourceFileMap::ClassMap = NULL;
uint32 SourceFileMap::DirectoryChecksum = 0;
uint32 SourceFileMap::Magic = 0x50414D5A; // "ZMAP"
bool SourceFileMap::ClassMapLoaded = false;

static const char* const ScriptsFolder = "Scripts";
static const char* const ObjectsFolder = "Resources/Objects";
static const char* const ClassMapResource = "Objects/Objects.zcm";
static const char* const ClassMapFile = "Resources/Objects/Objects.zcm";
static const char* const SourceMapFile = "SourceFileMap.bin";
// File lists up to this long are searched directly for repeats.
static const uint32 ShortFileList = 16;

static void PutU32(std::vector<uint8>& out, uint32 v) {
    for (int i = 0; i < 4; i++)
        out.push_back((uint8)(v >> (8 * i)));
}

// ---------------------------------------------------------------- class lists

void SourceFileMap::ClearClassMap() {
    if (!ClassMap)
        return;
    ClassMap->WithAll([](uint32, std::vector<uint32>* list) { delete list; });
    ClassMap->Clear();
}

void SourceFileMap::AddClassFile(uint32 classHash, uint32 fileHash, bool extension) {
    std::vector<uint32>* list = NULL;
    if (!ClassMap->GetIfExists(classHash, &list) || !list) {
        ClassMap->Put(classHash, new std::vector<uint32>(1, fileHash));
        return;
    }
    if (std::find(list->begin(), list->end(), fileHash) != list->end())
        return;
    if (extension)
        list->push_back(fileHash);
    else
        list->insert(list->begin(), fileHash);
}

void SourceFileMap::RemoveFile(uint32 fileHash) {
    if (!ClassMap)
        return;
    std::vector<uint32> emptied;
    ClassMap->WithAll([&](uint32 classHash, std::vector<uint32>* list) {
        if (!list)
            return;
        list->erase(std::remove(list->begin(), list->end(), fileHash), list->end());
        if (list->empty())
            emptied.push_back(classHash);
    });
    for (uint32 classHash : emptied) {
        delete ClassMap->Get(classHash);
        ClassMap->Remove(classHash);
    }
}

// ---------------------------------------------------------------- readers and writers

bool SourceFileMap::ReadClassMap(const uint8* data, size_t size) {
    ClearClassMap();
    ByteCursor in(data, size, ClassMapResource);
    uint32 magic = in.U32();
    if (magic != Magic) {
        Log::Print(Log::LOG_ERROR, "Invalid ClassMap! (Expected %08X, was %08X)", Magic, magic);
        return false;
    }
    in.Skip(4);
    // Every count is held against the bytes that remain before anything is
    // reserved: a record is at least 8 bytes, a file hash 4.
    uint32 count = in.U32();
    if (!in.Need(count, 8, "the class list runs past the end"))
        return in.Report();
    for (uint32 i = 0; i < count; i++) {
        uint32 classHash = in.U32();
        uint32 files = in.U32();
        const uint8* hashes = in.Need(files, 4, "a class's file list runs past the end") ? in.Take(files * 4) : NULL;
        if (!hashes) {
            ClearClassMap();
            return in.Report();
        }
        std::vector<uint32>* list = new std::vector<uint32>();
        list->reserve(files);
        // A repeated file is kept once, where it first stands. A long list
        // is checked through a set: searching the list itself for each of
        // its files would take hours on a file of a few megabytes.
        std::unordered_set<uint32> seen;
        if (files > ShortFileList)
            seen.reserve(files);
        for (uint32 f = 0; f < files; f++) {
            uint32 fileHash = ByteCursor::LE32(hashes + f * 4);
            bool repeated = files > ShortFileList ? !seen.insert(fileHash).second
                                                  : std::find(list->begin(), list->end(), fileHash) != list->end();
            if (!repeated)
                list->push_back(fileHash);
        }
        // A class listed twice keeps its first record.
        if (ClassMap->Exists(classHash))
            delete list;
        else
            ClassMap->Put(classHash, list);
    }
    return true;
}

// Records of 8 bytes, then the directory checksum; a partial record before
// it is passed over. A file without the checksum is reported, and every
// source compiles again.
bool SourceFileMap::ReadChecksums(const uint8* data, size_t size) {
    Checksums->Clear();
    DirectoryChecksum = 0;
    if (!data || size < 4) {
        ByteCursor in(data, size, SourceMapFile);
        in.FailAt(0, "no directory checksum");
        return in.Report();
    }
    size_t records = (size - 4) / 8;
    if (records > 0x7FFFFFFF || !Checksums->FromBytes(data, records * 8, (int)records)) {
        Checksums->Clear();
        return false;
    }
    DirectoryChecksum = ByteCursor::LE32(data + size - 4);
    return true;
}

uint8* SourceFileMap::WriteClassMap(size_t* size) {
    std::vector<uint8> out;
    PutU32(out, Magic);
    for (uint8 b = 0; b < 4; b++)
        out.push_back(b);
    PutU32(out, ClassMap ? (uint32)ClassMap->Count : 0);
    if (ClassMap) {
        ClassMap->WithAll([&](uint32 classHash, std::vector<uint32>* list) {
            PutU32(out, classHash);
            PutU32(out, list ? (uint32)list->size() : 0);
            if (list) {
                for (uint32 fileHash : *list)
                    PutU32(out, fileHash);
            }
        });
    }
    uint8* bytes = (uint8*)Memory::Malloc(out.size());
    if (!bytes)
        return NULL;
    memcpy(bytes, out.data(), out.size());
    *size = out.size();
    return bytes;
}

static void WriteFile(const char* path, const uint8* data, size_t size) {
    FileStream* stream = FileStream::New(path, FileStream::WRITE_ACCESS);
    if (!stream)
        return;
    stream->WriteBytes((void*)data, size);
    stream->Close();
}

static void WriteMaps() {
    uint8* records = SourceFileMap::Checksums->GetBytes(true);
    if (records) {
        std::vector<uint8> out(records, records + (size_t)SourceFileMap::Checksums->Count * 8);
        Memory::Free(records);
        PutU32(out, SourceFileMap::DirectoryChecksum);
        WriteFile(SourceMapFile, out.data(), out.size());
    }
    size_t size = 0;
    uint8* classMap = SourceFileMap::WriteClassMap(&size);
    if (classMap) {
        WriteFile(ClassMapFile, classMap, size);
        Memory::Free(classMap);
    }
}

// ---------------------------------------------------------------- life cycle

void SourceFileMap::CheckInit() {
    if (Initialized)
        return;
    if (!Checksums)
        Checksums = new HashMap<uint32>(CombinedHash::EncryptData, 16);
    if (!ClassMap)
        ClassMap = new HashMap<std::vector<uint32>*>(Murmur::EncryptData, 16);

    ClassMapLoaded = false;
    if (ResourceManager::ResourceExists(ClassMapResource)) {
        uint8* data = NULL;
        size_t size = 0;
        if (ResourceManager::LoadResource(ClassMapResource, &data, &size)) {
            ClassMapLoaded = ReadClassMap(data, size);
            Memory::Free(data);
        }
        else
            Log::Print(Log::LOG_ERROR, "Could not read ClassMap!");
    }
    else
        Log::Print(Log::LOG_ERROR, "Could not find ClassMap!");

    if (File::Exists(SourceMapFile)) {
        char* data = NULL;
        size_t size = File::ReadAllBytes(SourceMapFile, &data);
        if (data) {
            ReadChecksums((const uint8*)data, size);
            Memory::Free(data);
        }
    }
    Initialized = true;
}

void SourceFileMap::CheckForUpdate() {
    CheckInit();
    if (!Directory::Exists(ScriptsFolder))
        return;
    std::vector<char*> paths = Directory::GetFiles(ScriptsFolder, "*.zsl", true);
    if (paths.empty())
        return;

    bool changed = false;
    if (!Directory::Exists(ObjectsFolder)) {
        if (!Directory::Exists("Resources"))
            Directory::Create("Resources");
        Directory::Create(ObjectsFolder);
        changed = true;
    }
    // Without a whole class map, the files that compile now would be its
    // only entries: the classes of every file left alone would be lost.
    // So everything compiles again, as after a source was added.
    bool rebuild = !ClassMapLoaded || !ResourceManager::ResourceExists(ClassMapResource);
    if (rebuild)
        changed = true;

    uint32 oldChecksum = DirectoryChecksum;
    uint32 newChecksum = 0;
    size_t folderLength = strlen(ScriptsFolder);
    for (char* path : paths)
        newChecksum = FNV1A::EncryptData(path + folderLength, strlen(path + folderLength), newChecksum);
    DirectoryChecksum = newChecksum;
    if (newChecksum != oldChecksum && newChecksum != 0) {
        Log::Print(Log::LOG_VERBOSE, "Detected new/deleted file: (%08X -> %08X)", oldChecksum, newChecksum);
        rebuild = true;
        changed = true;
    }
    if (rebuild) {
        Checksums->Clear();
        ClearClassMap();
    }

    for (char* path : paths) {
        // The path below the scripts folder and its slash.
        const char* sourceName = path + folderLength;
        if (*sourceName == '/')
            sourceName++;
        uint32 fileHash = ScriptManager::MakeFilenameHash(sourceName);
        if (fileHash == 0) {
            free(path);
            continue;
        }

        char* text = NULL;
        File::ReadAllBytes(path, &text);
        if (!text) {
            // Left as it was: its compiled file and class entries (if any)
            // still serve, and its recorded text hash makes it compile once
            // it can be read.
            Log::Print(Log::LOG_ERROR, "Could not read script \"%s\"!", path);
            free(path);
            continue;
        }
        uint32 textHash = Murmur::EncryptString(text);
        uint32 recorded = 0;
        Checksums->GetIfExists(fileHash, &recorded);
        bool modified = textHash != recorded;
        if (modified)
            changed = true;

        char outputPath[64];
        snprintf(outputPath, sizeof outputPath, "%s/%08X.ibc", ObjectsFolder, fileHash);
        bool compiled = true;
        if (modified || !File::Exists(outputPath)) {
            Compiler::PrepareCompiling();
            if (Compiler::DoLogging)
                Log::Print(Log::LOG_VERBOSE, modified ? "Recompiling %s..." : "Compiling %s...", sourceName);
            Compiler* compiler = new Compiler();
            compiled = compiler->Compile(sourceName, text, outputPath);
            if (compiled) {
                RemoveFile(fileHash);
                for (size_t i = 0; i < compiler->ClassHashList.size(); i++) {
                    bool extension = i < compiler->ClassExtendedList.size() && compiler->ClassExtendedList[i] != 0;
                    AddClassFile(compiler->ClassHashList[i], fileHash, extension);
                }
            }
            delete compiler;
            Compiler::FinishCompiling();
        }
        // A file that did not compile (its error is reported; only a test's
        // handler lets the program go on) keeps no text hash, so that it is
        // tried again at the next start.
        if (compiled)
            Checksums->Put(fileHash, textHash);
        else
            Checksums->Remove(fileHash);
        Memory::Free(text);
        free(path);
    }

    if (changed)
        WriteMaps();
    ClassMapLoaded = true;
}

void SourceFileMap::Dispose() {
    ClearClassMap();
    delete ClassMap;
    delete Checksums;
    ClassMap = NULL;
    Checksums = NULL;
    DirectoryChecksum = 0;
    ClassMapLoaded = false;
    Initialized = false;
}
