#ifndef TESTS_MODELS_MODELTESTUTILS_H
#define TESTS_MODELS_MODELTESTUTILS_H

#include "LogCapture.h"
#include "TestUtils.h"

#include <Engine/IO/MemoryStream.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/Rendering/Material.h>
#include <Engine/ResourceTypes/IModel.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/ResourceTypes/ResourceManager.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

typedef std::vector<uint8> Bytes;

// Little-endian bytes of model files, built field by field.
struct FileBytes {
    Bytes Data;

    FileBytes& U8(uint8 v) {
        Data.push_back(v);
        return *this;
    }
    FileBytes& Little(uint64 v, int n) {
        for (int i = 0; i < n; i++)
            Data.push_back((uint8)(v >> (8 * i)));
        return *this;
    }
    FileBytes& U16(uint16 v) { return Little(v, 2); }
    FileBytes& I16(int16 v) { return Little((uint16)v, 2); }
    FileBytes& U32(uint32 v) { return Little(v, 4); }
    FileBytes& I32(int32 v) { return Little((uint32)v, 4); }
    FileBytes& I64(int64 v) { return Little((uint64)v, 8); }
    FileBytes& F32(float v) {
        uint32 bits;
        memcpy(&bits, &v, 4);
        return U32(bits);
    }
    FileBytes& Raw(const std::string& text) {
        Data.insert(Data.end(), text.begin(), text.end());
        return *this;
    }
    // The text and its NUL.
    FileBytes& Text(const std::string& text) { return Raw(text).U8(0); }
    // The text in a field of n bytes, NUL-padded.
    FileBytes& Field(const std::string& text, size_t n) {
        for (size_t i = 0; i < n; i++)
            U8(i < text.size() ? (uint8)text[i] : 0);
        return *this;
    }
    size_t Size() const { return Data.size(); }
    // Overwrites a little-endian u32 at an offset.
    void PatchU32(size_t at, uint32 v) {
        for (int i = 0; i < 4; i++)
            Data[at + i] = (uint8)(v >> (8 * i));
    }
};

// Loads a model from bytes as the model list does from a resource.
static inline std::unique_ptr<IModel> LoadFromBytes(const Bytes& bytes, const char* path, bool* loaded) {
    std::unique_ptr<IModel> model(new IModel());
    static uint8 empty = 0;
    MemoryStream* stream = MemoryStream::New(bytes.empty() ? (void*)&empty : (void*)bytes.data(), bytes.size());
    *loaded = model->Load(stream, path, Material::LoadImage);
    stream->Close();
    return model;
}

// Loads a model from the resources, as the model list does.
static inline std::unique_ptr<IModel> LoadResource(const char* name, bool* loaded, bool saveEngineCopy = false) {
    std::unique_ptr<IModel> model(new IModel());
    ResourceStream* stream = ResourceStream::New(name);
    *loaded = stream && model->Load(stream, name, Material::LoadImage, saveEngineCopy);
    if (stream)
        stream->Close();
    return model;
}

// Every cut of a file past its magic fails to load, and leaves no mesh.
static inline void ExpectEveryCutFails(const Bytes& file, const char* path) {
    for (size_t n = 4; n < file.size(); n++) {
        LogCapture log;
        bool loaded;
        std::unique_ptr<IModel> model = LoadFromBytes(Bytes(file.begin(), file.begin() + n), path, &loaded);
        EXPECT_FALSE(loaded) << path << " cut at " << n;
        EXPECT_TRUE(model->Meshes.empty()) << path << " cut at " << n;
    }
}

// Runs in a fresh working directory holding a "Resources" folder; files
// are written below it with Put. The resource manager is disposed
// afterwards, so that names go to the folder again.
class ModelResources : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(Saved, sizeof Saved), nullptr);
        ASSERT_EQ(chdir(Dir.Path.c_str()), 0);
        mkdir("Resources", 0777);
    }
    void TearDown() override {
        ResourceManager::Dispose();
        ASSERT_EQ(chdir(Saved), 0);
    }
    // Writes Resources/<name>, making its folders.
    void Put(const std::string& name, const std::string& bytes) {
        MakeFolders("Resources/" + name);
        WriteTextFile("Resources/" + name, bytes);
    }
    void Put(const std::string& name, const Bytes& bytes) { Put(name, std::string(bytes.begin(), bytes.end())); }
    static void MakeFolders(const std::string& file) {
        for (size_t at = file.find('/'); at != std::string::npos; at = file.find('/', at + 1))
            mkdir(file.substr(0, at).c_str(), 0777);
    }
    // A link "Resources/<name>" to a folder of the shared test data.
    void LinkTestData(const std::string& name, const std::string& sub) {
        MakeFolders("Resources/" + name);
        ASSERT_EQ(symlink((TestDataDir() + "/" + sub).c_str(), ("Resources/" + name).c_str()), 0);
    }
    TempDir Dir;
    char Saved[4096];
};

#endif /* TESTS_MODELS_MODELTESTUTILS_H */
