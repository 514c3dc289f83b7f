#ifndef TESTS_SCENE_SCENEGAMETEST_H
#define TESTS_SCENE_SCENEGAMETEST_H

// A running game whose scenes the test writes: the script runtime started
// as the program starts it, with the test's script classes, and scene
// files in the engine's format (with a tileset image beside them) under
// "Resources".

#include "Bytecode/ScriptGameTestUtils.h"
#include "Scene/SceneFileWriter.h"
#include "Scene/SceneTestUtils.h"

#include <Engine/Bytecode/InstanceFields.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Graphics.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Scene/ObjectRegistry.h>

class SceneGameTest : public ScriptGameTest {
protected:
    // No back end is started: with the software table in front, tileset
    // sheets are made as CPU-only textures.
    void SetUp() override {
        ScriptGameTest::SetUp();
        Graphics::GfxFunctions = &SoftwareRenderer::BackendFunctions;
    }
    void TearDown() override {
        ScriptGameTest::TearDown();
        Graphics::GfxFunctions = &Graphics::Internal;
        Application::GameStart = false;
        Scene::BaseTileCount = Scene::BaseTilesetCount = 0;
        Scene::AnyLayerTileChange = false;
        Scene::Loaded = false;
    }

    // Starts the game with these classes, compiled from one script file.
    void StartWith(const std::string& classes) {
        Write("Scripts/Classes.zsl", classes);
        Start();
    }
    void WriteBytes(const std::string& name, const std::vector<uint8>& bytes) {
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
    void WriteScene(const std::string& name, const SceneFile::File& scene) {
        WriteBytes("Resources/" + name, scene.Write());
    }
    // A tileset of columns x rows tiles of 16 pixels in the folder.
    void WriteTileset(const std::string& folder, uint32 columns, uint32 rows) {
        WriteBytes("Resources/" + folder + "Tileset.png", MakePNG(16 * columns, 16 * rows));
    }

    // How often part appears in text (a log).
    static size_t Occurrences(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            count++;
        return count;
    }

    // Loads a scene and starts it as a request at the end of a frame does;
    // what it logged.
    std::string LoadAndStart(const char* path, bool noPersistency = false) {
        LogCapture log;
        StringUtils::Copy(Scene::NextScene, path, sizeof Scene::NextScene);
        Scene::NoPersistency = noPersistency;
        Scene::AfterScene();
        return log.Text();
    }
    std::string RestartScene(bool noPersistency = false) {
        LogCapture log;
        Scene::DoRestart = true;
        Scene::NoPersistency = noPersistency;
        Scene::AfterScene();
        return log.Text();
    }
    std::string Frames(int count) {
        LogCapture log;
        for (int i = 0; i < count; i++)
            Scene::Update();
        return log.Text();
    }

    // `first` and `second` hold the same objects, of which those named
    // `missing` have no script class and `known` has one: each missing name
    // is warned of once per file (the first in full), loading the first file
    // again warns of none, and the load goes on to leave `tags`.
    void ExpectEachMissingClassWarnedOncePerFile(const char* format, const char* first, const char* second,
        const std::vector<std::string>& missing, const std::string& known, const char* tags) {
        struct {
            const char* Scene;
            size_t Warnings; // of each missing name in this load
        } loads[] = {{first, 1}, {first, 0}, {second, 1}};
        for (const auto& load : loads) {
            std::string log = LoadAndStart(load.Scene);
            std::string named = std::string("WARNING: ") + format + " \"" + load.Scene + "\": object ";
            EXPECT_EQ(Occurrences(log, named + "\"" + missing[0] + "\" names no script class; it is left out."),
                load.Warnings)
                << load.Scene << log;
            for (size_t i = 1; i < missing.size(); i++)
                EXPECT_EQ(Occurrences(log, named + "\"" + missing[i] + "\" names no script class"), load.Warnings)
                    << load.Scene;
            EXPECT_EQ(Occurrences(log, "\"" + known + "\" names no"), 0u);
            EXPECT_EQ(Tags(Scene::StaticObjectFirst), tags) << "the load goes on";
        }
    }

    // The entities of a scene list, in order.
    static std::vector<ScriptEntity*> EntitiesOf(Entity* first) {
        std::vector<ScriptEntity*> entities;
        Scene::Iterate(first, [&entities](Entity* entity) { entities.push_back((ScriptEntity*)entity); });
        return entities;
    }
    static VMValue Property(ScriptEntity* entity, const char* name) {
        VMValue value = NULL_VAL;
        if (entity->Properties)
            entity->Properties->GetIfExists(name, &value);
        return value;
    }
    // Each entity's class and the integer field "tag" of its instance.
    static std::string Tags(Entity* first) {
        std::string tags;
        Scene::Iterate(first, [&tags](Entity* entity) {
            ObjInstance* instance = ((ScriptEntity*)entity)->Instance;
            VMValue tag;
            if (!tags.empty())
                tags += " ";
            tags += entity->List ? entity->List->ObjectName : "?";
            if (instance && InstanceFields::Get(instance, "tag", &tag) && IS_INTEGER(tag))
                tags += std::to_string(AS_INTEGER(tag));
        });
        return tags;
    }
};

#endif /* TESTS_SCENE_SCENEGAMETEST_H */
