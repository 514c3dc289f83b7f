// The 3D natives as game scripts use them: each file of
// tests/scripts/graphics3d/ runs in a started game whose front end sits on
// the recording back end, and prints what the natives answer and what
// reached the back end, which must equal its .expected file. The 3D adding
// slots are replaced by ones that print their vertices and matrices, so a
// script sees exactly the faces a native made.
//
// Fake, for the scripts:
//   Scene(n)           [in use, unload policy, draw mode, cull mode, fov, near, far, custom projection, point size]
//   Lights(n)          [ambient r, g, b, diffuse r, g, b, specular r, g, b]
//   Fog(n)             [equation, start, end, density, smoothness, r, g, b]
//   ViewMatrix(n), Projection(n)   the 16 values
//   Buffer(n)          [capacity, vertex count, face count, unload policy], or null for no buffer
//   Fill(n, counts)    gives buffer n one face per count, of that many vertices, and their vertices
//   UnloadScene()      the front end's unload at a scene load
//   Bound()            [bound vertex buffer, bound scene], -1 for none
//   Calls()            prints the back end's calls since the last Calls() or Forget(), one a line
//   FrameModel()       a model of vertex frames: 2 meshes (3 frames, 4 vertices), animations
//                      "Idle" (2 frames), "Run" (5) and a nameless one, materials "Red" and "Blue"
//   SkinnedModel()     the skinned test model: animation "Move" moves vertex 0 from x 1 to x 3
//   Skin(m, a)         x of vertex 0 as armature a of model m skins it, or null for a freed one
//   Image()            "Sheet.png", 64 x 32, as an image handle
//   Sprite()           a sprite on that sheet: animation 0 has frame 0 (16 x 16 at 16, 0, pivot
//                      -8, -8) and frame 1 (8 x 8 at 0, 16, pivot 0, 0); animation 1 is empty
//   Tile(id, s, a, f)  tile id drawn by frame f of animation a of sprite s
//   Layer(w, h)        a new tile layer; its index
//
// After a deliberate change of what a file prints, write its .expected
// file anew and read the difference before committing:
//   ZAVEL_UPDATE_EXPECTED=1 build/tests/engine_tests --gtest_filter='Files/Graphics3DScripts.*/NAME'

#include "Bytecode/ScriptGameTestUtils.h"
#include "Models/SkinnedFixture.h"
#include "Rendering/GraphicsTestUtils.h"
#include "Rendering/PNGFile.h"

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Rendering/Material.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/ResourceTypes/ResourceType.h>

#include <cmath>

namespace {

std::string Number(double value) {
    char text[32];
    snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string Fixed(int64 value) {
    return Number(value / 65536.0);
}

// Rounded to 1/10000, so that the sine of pi is 0 whatever the library.
std::string MatrixText(Matrix4x4* m) {
    if (!m)
        return "none";
    std::string text = "[";
    for (int i = 0; i < 16; i++)
        text += (i ? "," : "") + Number(std::round(m->Values[i] * 10000.0) / 10000.0 + 0.0);
    return text + "]";
}

std::string TextureText(Texture* texture) {
    return texture ? std::to_string(texture->Width) + "x" + std::to_string(texture->Height) : "none";
}

void Record(const std::string& call) {
    RecordingBackend::Calls.push_back(call);
}

// The adding slots as the scripts see them.
void PrintPolygon(void* data, int count, int flags, Texture* texture, Matrix4x4* model, Matrix4x4* normal) {
    VertexAttribute* vertices = (VertexAttribute*)data;
    std::string text = "Polygon flags " + std::to_string(flags) + " texture " + TextureText(texture);
    for (int i = 0; i < count; i++) {
        const VertexAttribute& v = vertices[i];
        text += " (" + Fixed(v.Position.X) + "," + Fixed(v.Position.Y) + "," + Fixed(v.Position.Z);
        if (flags & 1)
            text += " n" + Fixed(v.Normal.X) + "," + Fixed(v.Normal.Y) + "," + Fixed(v.Normal.Z);
        if (flags & 2)
            text += " uv" + Fixed(v.UV.X) + "," + Fixed(v.UV.Y);
        if (flags & 4) {
            char color[16];
            snprintf(color, sizeof color, " #%06X", v.Color);
            text += color;
        }
        text += ")";
    }
    Record(text + " model " + MatrixText(model) + " normal " + MatrixText(normal));
}

void PrintModel(void* model, uint16 animation, uint32 frame, Matrix4x4* m, Matrix4x4* n) {
    Record("Model " + std::to_string(((IModel*)model)->VertexCount) + " vertices, animation " +
        std::to_string(animation) + " frame " + std::to_string(frame) + " model " + MatrixText(m) + " normal " +
        MatrixText(n));
}

void PrintModelSkinned(void* model, uint16 armature, Matrix4x4* m, Matrix4x4* n) {
    Record("ModelSkinned armature " + std::to_string(armature) + " model " + MatrixText(m) + " normal " +
        MatrixText(n));
}

void PrintLayer(void* layer, int sx, int sy, int ex, int ey, Matrix4x4* m, Matrix4x4* n) {
    size_t index = (SceneLayer*)layer - Scene::Layers.data();
    Record("SceneLayer " + std::to_string(index) + " columns " + std::to_string(sx) + ".." + std::to_string(ex) +
        " rows " + std::to_string(sy) + ".." + std::to_string(ey) + " model " + MatrixText(m) + " normal " +
        MatrixText(n));
}

void PrintVertexBuffer(uint32 index, Matrix4x4* m, Matrix4x4* n) {
    Record("VertexBuffer " + std::to_string(index) + " model " + MatrixText(m) + " normal " + MatrixText(n));
}

class Graphics3DScriptTest : public ScriptGameTest {
protected:
    void SetUp() override {
        ScriptGameTest::SetUp();
        StartRecordedGraphics();
        Graphics::Internal.DrawPolygon3D = PrintPolygon;
        Graphics::Internal.DrawModel = PrintModel;
        Graphics::Internal.DrawModelSkinned = PrintModelSkinned;
        Graphics::Internal.DrawSceneLayer3D = PrintLayer;
        Graphics::Internal.DrawVertexBuffer = PrintVertexBuffer;
    }
    void TearDown() override {
        if (Running)
            Stop();
        StopRecordedGraphics();
        for (Scene3D& scene : Graphics::Scene3Ds)
            scene = Scene3D();
        Scene::TileSpriteInfos.clear();
        ScriptGameTest::TearDown();
    }

    std::string RunScript(const std::string& source) {
        Write("Scripts/init.zsl", "");
        Write("Scripts/case.zsl", source);
        ARGBImage sheet;
        sheet.Width = 64;
        sheet.Height = 32;
        sheet.Pixels.assign(64 * 32, 0xFF808080);
        mkdir("Resources", 0777);
        WritePNG("Resources/Sheet.png", sheet);
        Write("Resources/Models/Cube.obj", CubeOBJ());
        Start();
        LinkFake();
        RecordingBackend::Forget();
        std::string out = Load("case.zsl");
        Stop();
        return out;
    }

    // A unit cube around the origin, six quads with normals.
    static std::string CubeOBJ() {
        return "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
               "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
               "vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 0 1 0\nvn -1 0 0\nvn 1 0 0\n"
               "f 1//1 4//1 3//1 2//1\nf 5//2 6//2 7//2 8//2\nf 1//3 2//3 6//3 5//3\n"
               "f 4//4 8//4 7//4 3//4\nf 1//5 5//5 8//5 4//5\nf 2//6 3//6 7//6 6//6\n";
    }

    static void LinkFake() {
        ObjClass* klass = StandardLibrary::InitClass("Fake");
        ScriptManager::Constants->Put(klass->Hash, OBJECT_VAL(klass));
        struct Entry {
            const char* Name;
            NativeFn Function;
        } entries[] = {
            {"Scene", SceneSettings}, {"Lights", Lights}, {"Fog", Fog}, {"ViewMatrix", ViewMatrix},
            {"Projection", Projection}, {"Buffer", Buffer}, {"Fill", Fill}, {"UnloadScene", UnloadScene},
            {"Bound", Bound}, {"Calls", Calls}, {"Forget", Forget}, {"FrameModel", FrameModel}, {"SkinnedModel", SkinnedModel},
            {"Skin", Skin}, {"Image", LoadSheetImage}, {"Sprite", Sprite}, {"Tile", Tile}, {"Layer", Layer},
        };
        for (const Entry& entry : entries)
            ScriptManager::DefineNative(klass, entry.Name, entry.Function);
    }

    // ---------------------------------------------------------------- Fake

    static int32 Int(VMValue* args, int index) { return LOCAL::GetInteger(args, index, 0); }
    static VMValue Array(const std::vector<VMValue>& values) {
        ScriptManager::Lock();
        ObjArray* array = NewArray();
        for (VMValue v : values)
            array->Values->push_back(v);
        ScriptManager::Unlock();
        return OBJECT_VAL(array);
    }
    static VMValue Decimals(const float* values, int count) {
        std::vector<VMValue> list;
        for (int i = 0; i < count; i++)
            list.push_back(DECIMAL_VAL(values[i]));
        return Array(list);
    }
    static Scene3D& SlotOf(VMValue* args) { return Graphics::Scene3Ds[Int(args, 0) & 31]; }
    static int32 Handle(std::vector<ResourceType*>& list, void* object) {
        ResourceType* entry = new ResourceType;
        entry->Object = object;
        list.push_back(entry);
        return (int32)list.size() - 1;
    }

    static VMValue SceneSettings(int argCount, VMValue* args, uint32 threadID) {
        Scene3D& s = SlotOf(args);
        return Array({INTEGER_VAL(s.Initialized), INTEGER_VAL(s.UnloadPolicy), INTEGER_VAL((int32)s.DrawMode),
            INTEGER_VAL(s.FaceCullMode), DECIMAL_VAL(s.FOV), DECIMAL_VAL(s.NearClippingPlane),
            DECIMAL_VAL(s.FarClippingPlane), INTEGER_VAL(s.UseCustomProjectionMatrix), DECIMAL_VAL(s.PointSize)});
    }
    static VMValue Lights(int argCount, VMValue* args, uint32 threadID) {
        Scene3D& s = SlotOf(args);
        float values[9];
        for (int i = 0; i < 3; i++) {
            values[i] = s.AmbientLighting[i];
            values[3 + i] = s.DiffuseLighting[i];
            values[6 + i] = s.SpecularLighting[i];
        }
        return Decimals(values, 9);
    }
    static VMValue Fog(int argCount, VMValue* args, uint32 threadID) {
        Scene3D& s = SlotOf(args);
        return Array({INTEGER_VAL(s.Fog.Equation), DECIMAL_VAL(s.Fog.Start), DECIMAL_VAL(s.Fog.End),
            DECIMAL_VAL(s.Fog.Density), DECIMAL_VAL(s.Fog.Smoothness), DECIMAL_VAL(s.FogColor[0]),
            DECIMAL_VAL(s.FogColor[1]), DECIMAL_VAL(s.FogColor[2])});
    }
    static VMValue ViewMatrix(int argCount, VMValue* args, uint32 threadID) {
        return Decimals(SlotOf(args).ViewMatrix.Values, 16);
    }
    static VMValue Projection(int argCount, VMValue* args, uint32 threadID) {
        return Decimals(SlotOf(args).ProjectionMatrix.Values, 16);
    }
    static VertexBuffer* BufferOf(VMValue* args) {
        int32 n = Int(args, 0);
        return n >= 0 && (size_t)n < Graphics::VertexBuffers.size() ? Graphics::VertexBuffers[n] : NULL;
    }
    static VMValue Buffer(int argCount, VMValue* args, uint32 threadID) {
        VertexBuffer* b = BufferOf(args);
        if (!b)
            return NULL_VAL;
        return Array({INTEGER_VAL((int32)b->Capacity), INTEGER_VAL((int32)b->VertexCount),
            INTEGER_VAL((int32)b->FaceCount), INTEGER_VAL((int32)b->UnloadPolicy)});
    }
    static VMValue Fill(int argCount, VMValue* args, uint32 threadID) {
        VertexBuffer* b = BufferOf(args);
        ObjArray* counts = LOCAL::GetArray(args, 1, threadID);
        if (!b || !counts)
            return NULL_VAL;
        b->ReserveFaces((uint32)counts->Values->size());
        uint32 vertices = 0;
        for (size_t i = 0; i < counts->Values->size(); i++) {
            b->Faces[i] = FaceInfo();
            b->Faces[i].NumVertices = (uint32)AS_INTEGER((*counts->Values)[i]);
            vertices += b->Faces[i].NumVertices;
        }
        b->FaceCount = (uint32)counts->Values->size();
        b->VertexCount = std::min(vertices, b->Capacity);
        return NULL_VAL;
    }
    static VMValue UnloadScene(int argCount, VMValue* args, uint32 threadID) {
        Graphics::UnloadSceneData();
        return NULL_VAL;
    }
    static VMValue Bound(int argCount, VMValue* args, uint32 threadID) {
        return Array({INTEGER_VAL((int32)Graphics::CurrentVertexBuffer), INTEGER_VAL((int32)Graphics::CurrentScene3D)});
    }
    static VMValue Forget(int argCount, VMValue* args, uint32 threadID) {
        RecordingBackend::Forget();
        return NULL_VAL;
    }
    // Printed one a line, as print would, or "(no calls)".
    static VMValue Calls(int argCount, VMValue* args, uint32 threadID) {
        std::vector<std::string> calls = RecordingBackend::Calls;
        RecordingBackend::Forget();
        if (calls.empty())
            Log::Print(Log::LOG_INFO, "(no calls)");
        for (const std::string& call : calls)
            Log::Print(Log::LOG_INFO, "%s", call.c_str());
        return NULL_VAL;
    }

    static VMValue FrameModel(int argCount, VMValue* args, uint32 threadID) {
        IModel* model = new IModel();
        model->UseVertexAnimation = true;
        for (int m = 0; m < 2; m++) {
            Mesh* mesh = new Mesh();
            mesh->AllocateBuffers(4, 3, 0);
            mesh->AllocateIndices(3);
            model->Meshes.push_back(mesh);
            model->VertexCount += 4;
        }
        const char* names[] = {"Idle", "Run", NULL};
        uint32 lengths[] = {2, 5, 1};
        for (int a = 0; a < 3; a++) {
            ModelAnim* animation = new ModelAnim();
            animation->Name = names[a] ? StringUtils::Duplicate(names[a]) : NULL;
            animation->Length = lengths[a];
            model->Animations.push_back(animation);
        }
        model->AddUniqueMaterial(Material::Create(StringUtils::Duplicate("Red")));
        model->AddUniqueMaterial(Material::Create(StringUtils::Duplicate("Blue")));
        return INTEGER_VAL(Handle(Scene::ModelList, model));
    }
    static VMValue SkinnedModel(int argCount, VMValue* args, uint32 threadID) {
        return INTEGER_VAL(Handle(Scene::ModelList, MakeSkinnedModel()));
    }
    static VMValue Skin(int argCount, VMValue* args, uint32 threadID) {
        IModel* model = (IModel*)Scene::ModelList[Int(args, 0)]->Object;
        Armature* armature = model->ArmatureList[Int(args, 1)];
        if (!armature)
            return NULL_VAL;
        return DECIMAL_VAL(armature->Skeletons[0]->TransformedPositions[0].X / 65536.0f);
    }

    static VMValue LoadSheetImage(int argCount, VMValue* args, uint32 threadID) {
        return INTEGER_VAL(Scene::LoadImageResource("Sheet.png", SCOPE_SCENE));
    }
    static VMValue Sprite(int argCount, VMValue* args, uint32 threadID) {
        ISprite* sprite = new ISprite();
        sprite->AddSpriteSheet("Sheet.png");
        sprite->AddAnimation("Walk", 1, 0);
        sprite->AddFrame(1, 16, 0, 16, 16, -8, -8);
        sprite->AddFrame(1, 0, 16, 8, 8, 0, 0);
        sprite->AddAnimation("Empty", 1, 0);
        sprite->LoadFailed = false;
        return INTEGER_VAL(Handle(Scene::SpriteList, sprite));
    }
    static VMValue Tile(int argCount, VMValue* args, uint32 threadID) {
        size_t id = (size_t)Int(args, 0);
        if (Scene::TileSpriteInfos.size() <= id)
            Scene::TileSpriteInfos.resize(id + 1);
        TileSpriteInfo& info = Scene::TileSpriteInfos[id];
        info.Sprite = (ISprite*)Scene::SpriteList[Int(args, 1)]->Object;
        info.AnimationIndex = Int(args, 2);
        info.FrameIndex = Int(args, 3);
        return NULL_VAL;
    }
    static VMValue Layer(int argCount, VMValue* args, uint32 threadID) {
        Scene::Layers.emplace_back(Int(args, 0), Int(args, 1));
        return INTEGER_VAL((int32)Scene::Layers.size() - 1);
    }
};

// ---------------------------------------------------------------- the script files

std::string CaseFolder() {
    return std::string(ZAVEL_SOURCE_DIR) + "/tests/scripts/graphics3d/";
}

std::vector<std::string> CaseNames() {
    return FileNamesEndingIn(CaseFolder(), ".zsl");
}

class Graphics3DScripts : public Graphics3DScriptTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(Graphics3DScripts, PrintWhatTheirExpectedFilesHold) {
    ScriptCase file{CaseFolder(), GetParam()};
    ASSERT_NO_FATAL_FAILURE(file.ExpectFiles());
    file.Check(RunScript(file.Source()));
}

INSTANTIATE_TEST_SUITE_P(Files, Graphics3DScripts, ::testing::ValuesIn(CaseNames()),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
