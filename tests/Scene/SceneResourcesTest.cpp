/*
 * Exercises the bookkeeping of the scene's resource lists: which slot an entry gets, what a failed
 * load leaves, which scope frees what, and how handles are looked up. The tests mostly put
 * hand-built entries straight into Scene's static lists, so a load that finds its path there
 * succeeds without a file. A handle is a position in a list, which is why a freed entry becomes a
 * null slot and the list keeps its length. Those lists are shared by the whole program, so what a
 * test stores must either be fit for the normal disposal or be taken out before the test ends.
 */
#include "SceneTestUtils.h"

#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Hashing/CRC32.h>
#include <Engine/Rendering/GameTexture.h>
#include <Engine/ResourceTypes/Animator.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/Image.h>

#include <functional>

namespace {

class SceneResources : public SceneDataTest {
protected:
    // The hash of the path is the entry's identity in a list. It is taken from the text as given,
    // so a stored path must already be in the spelling that the loaders reduce other spellings to.
    static ResourceType* Entry(const char* path, uint32 scope = SCOPE_SCENE, void* object = NULL) {
        ResourceType* entry = new ResourceType;
        entry->FilenameHash = CRC32::EncryptString(path);
        entry->UnloadPolicy = scope;
        entry->Object = object;
        return entry;
    }
    // A sprite entry as a successful load leaves it.
    static size_t StoreSprite(const char* path, uint32 scope) {
        size_t index = 0;
        ResourceType* entry = Entry(path, scope, new ISprite());
        // False means the path was not listed yet and the entry was stored at index; a test that
        // stores the same path twice fails here.
        EXPECT_FALSE(Scene::GetResource(&Scene::SpriteList, entry, index));
        return index;
    }
};

TEST_F(SceneResources, AFreedSlotIsReusedButAPathAlreadyListedWins) {
    std::vector<ResourceType*> list;
    size_t index = 99;
    bool foundEmpty = true;
    ResourceType* a = Entry("a");
    EXPECT_FALSE(Scene::GetResource(&list, a, index));
    EXPECT_EQ(index, 0u);
    EXPECT_FALSE(Scene::GetResource(&list, Entry("b"), index));
    EXPECT_FALSE(Scene::GetResource(&list, Entry("c"), index));
    EXPECT_EQ(index, 2u);

    // Leaves a hole at slot 1 while the length stays 3, so "c" is still at 2.
    delete list[1];
    list[1] = NULL;
    // The search may not stop at the hole: taking slot 1 for "c" would list the same path twice,
    // under two handles.
    EXPECT_TRUE(Scene::GetResourceListSpace(&list, Entry("c"), index, foundEmpty));
    EXPECT_EQ(index, 2u) << "found after the free slot";
    EXPECT_TRUE(foundEmpty);
    EXPECT_FALSE(Scene::GetResource(&list, Entry("d"), index));
    EXPECT_EQ(index, 1u) << "the free slot";
    EXPECT_TRUE(Scene::GetResource(&list, Entry("a"), index));
    EXPECT_EQ(index, 0u);
    // The entry stored first is still the one in the list; the new one for the same path did not
    // replace it.
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(list.size(), 3u);
    for (ResourceType* entry : list)
        delete entry;
}

TEST_F(SceneResources, APathIsOneResourceHoweverItIsWritten) {
    size_t index = StoreSprite("Sprites/Hero.bin", SCOPE_GAME);
    // The test writes no sprite file, so a spelling that missed the listed entry would end in a
    // failed load and -1 instead of the index.
    for (const char* path : {"Sprites/Hero.bin", "Sprites/./Hero.bin", "Sprites\\Hero.bin", "Sprites/X/../Hero.bin"})
        EXPECT_EQ(Scene::LoadSpriteResource(path, SCOPE_SCENE), (int)index) << path;
    EXPECT_EQ(Scene::SpriteList[index]->UnloadPolicy, (uint32)SCOPE_GAME) << "the first load's scope stays";
}

TEST_F(SceneResources, FailedLoadsLeaveTheirSlotFree) {
    StoreSprite("Sprites/A.bin", SCOPE_SCENE);
    EXPECT_EQ(Scene::LoadSpriteResource("Sprites/Missing.bin", SCOPE_SCENE), -1);
    ASSERT_EQ(Scene::SpriteList.size(), 2u) << "the list keeps its length";
    EXPECT_EQ(Scene::SpriteList[1], nullptr);
    // Fills slot 1, so that after slot 0 is emptied below it is the one free slot, and the next
    // failure has to take it and give it back.
    StoreSprite("Sprites/B.bin", SCOPE_SCENE);
    // Object is an untyped pointer, so it is cast back to ISprite for its destructor to run, and
    // it is deleted apart from the entry that holds it.
    delete (ISprite*)Scene::SpriteList[0]->Object;
    delete Scene::SpriteList[0];
    Scene::SpriteList[0] = NULL;
    EXPECT_EQ(Scene::LoadSpriteResource("Sprites/Missing.bin", SCOPE_SCENE), -1);
    EXPECT_EQ(Scene::SpriteList[0], nullptr) << "the free slot the failure took";
    EXPECT_EQ(Scene::SpriteList.size(), 2u);
    EXPECT_EQ(Scene::LoadSpriteResource(NULL, SCOPE_SCENE), -1);
}

TEST_F(SceneResources, EachKindFailsWithItsOwnReport) {
    struct Case {
        int (*load)(const char*, int);
        std::vector<ResourceType*>* list;
        const char* message; // null: nothing at error level
    } cases[] = {
        {Scene::LoadModelResource, &Scene::ModelList, "    ERROR: Could not read resource \"Models/None.zmdl\"!"},
        {Scene::LoadMusicResource, &Scene::MusicList, "    ERROR: Could not read resource \"Models/None.zmdl\"!"},
        {Scene::LoadSoundResource, &Scene::SoundList, "    ERROR: Unsupported audio format from file \"Models/None.zmdl\"!"},
        {Scene::LoadImageResource, &Scene::ImageList, NULL},
        {Scene::LoadVideoResource, &Scene::MediaList, NULL},
    };
    for (const Case& c : cases) {
        // A new capture for each kind, so that one loader's report can't satisfy or spoil the
        // check of the next.
        LogCapture log;
        EXPECT_EQ(c.load("Models/None.zmdl", SCOPE_SCENE), -1);
        if (c.message)
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        else
            EXPECT_EQ(log.Errors(), 0) << log.Text();
        // Holds for a list that is empty as well as for one left with null slots; either way no
        // entry survives the failure.
        for (ResourceType* entry : *c.list)
            EXPECT_EQ(entry, nullptr);
    }
    // Fonts take a size as well, so their loader doesn't fit the table's function type.
    EXPECT_EQ(Scene::LoadFontResource("Fonts/None.ttf", 12, SCOPE_SCENE), -1);
    EXPECT_TRUE(Scene::MediaList.empty()) << "videos take no slot";
}

// Scripts pass any integer as a scope; at or below 0 it is the scene's,
// above it the game's, so exit frees them all.
TEST_F(SceneResources, ScopesFreeTheirResources) {
    StoreSprite("scene", SCOPE_SCENE);
    // Stored unsigned, -4 becomes 4294967292. Freeing has to read it as signed, or it would count
    // as above 0 and outlive the scene.
    StoreSprite("negative", (uint32)-4);
    StoreSprite("game", SCOPE_GAME);
    StoreSprite("five", 5);
    Animator* sceneAnimator = new Animator();
    sceneAnimator->UnloadPolicy = -1;
    Animator* gameAnimator = new Animator();
    gameAnimator->UnloadPolicy = 7;
    // The null in the middle checks that disposal steps over slots that are already empty.
    Scene::AnimatorList = {sceneAnimator, NULL, gameAnimator};
    GameTexture* sceneTexture = new GameTexture();
    sceneTexture->UnloadPolicy = -2;
    GameTexture* gameTexture = new GameTexture();
    gameTexture->UnloadPolicy = 3;
    Scene::TextureList = {gameTexture, sceneTexture};

    // Slots 0 and 1 of the sprites are emptied while "game" and "five" stay at 2 and 3, so handles
    // to them remain good in the next scene.
    Scene::DisposeInScope(SCOPE_SCENE);
    EXPECT_EQ(Scene::SpriteList[0], nullptr);
    EXPECT_EQ(Scene::SpriteList[1], nullptr);
    EXPECT_NE(Scene::SpriteList[2], nullptr);
    EXPECT_NE(Scene::SpriteList[3], nullptr);
    EXPECT_EQ(Scene::AnimatorList[0], nullptr);
    EXPECT_EQ(Scene::AnimatorList[2], gameAnimator);
    EXPECT_EQ(Scene::TextureList[0], gameTexture);
    EXPECT_EQ(Scene::TextureList[1], nullptr);

    Scene::DisposeInScope(SCOPE_GAME);
    for (ResourceType* entry : Scene::SpriteList)
        EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(Scene::AnimatorList[2], nullptr);
    EXPECT_EQ(Scene::TextureList[0], nullptr);
    // Freeing by scope only empties slots; this call is what brings the lists back to length 0.
    Scene::DisposeResourceLists();
    EXPECT_TRUE(Scene::SpriteList.empty());
    EXPECT_TRUE(Scene::AnimatorList.empty());
    EXPECT_TRUE(Scene::TextureList.empty());
}

// The list holds one reference; a material that shows the image holds
// another.
TEST_F(SceneResources, ImagesStillShownOutliveTheSceneAndAreReleasedAtExit) {
    Image* shown = new Image("Images/Shown.png");
    // Stands for the material's reference: shown now counts 2, the list's and this one, while
    // alone counts 1.
    shown->AddRef();
    Image* alone = new Image("Images/Alone.png");
    size_t index;
    Scene::GetResource(&Scene::ImageList, Entry("Images/Shown.png", SCOPE_SCENE, shown), index);
    Scene::GetResource(&Scene::ImageList, Entry("Images/Alone.png", SCOPE_SCENE, alone), index);

    // At a count of 2 the image is in use elsewhere, so its entry stays listed; alone has just the
    // list's reference and goes.
    Scene::DisposeInScope(SCOPE_SCENE);
    ASSERT_NE(Scene::ImageList[0], nullptr);
    EXPECT_EQ(Scene::ImageList[0]->Object, shown);
    EXPECT_EQ(Scene::ImageList[1], nullptr);
    EXPECT_EQ(Scene::GetImageResource(0)->Object, shown);
    EXPECT_EQ(Scene::GetImageResource(1), nullptr);

    Scene::DisposeResourceLists();
    EXPECT_TRUE(Scene::ImageList.empty());
    EXPECT_EQ(shown->References, 1u) << "the material's reference is left";
    // TakeRef gives up the last reference and returns true, which leaves the deleting to the
    // caller.
    ASSERT_TRUE(shown->TakeRef());
    delete shown;
}

TEST_F(SceneResources, ResourceLookupsOutsideTheListGiveNothing) {
    StoreSprite("a", SCOPE_SCENE);
    EXPECT_NE(Scene::GetSpriteResource(0), nullptr);
    // With one entry stored, 1 is the first index past the end.
    for (int index : {-1, 1, 1 << 30})
        EXPECT_EQ(Scene::GetSpriteResource(index), nullptr) << index;
}

// What the script API's handles find: a handle inside the list names its
// slot, and an emptied slot is a quiet null; only one outside is refused.
TEST_F(SceneResources, ScriptHandlesNameTheirSlotsEmptiedOrNot) {
    Scene::LinkResourceLists();
    // Stands in for a sprite, image or sound alike. Its address is compared but never used as an
    // object, and being on the stack it must never reach code that deletes a resource's object.
    int object = 0;
    typedef std::vector<ResourceType*> List;
    struct Case {
        const char* Kind;
        List* Slots;
        // The untyped out pointer lets one loop serve four functions whose result types differ.
        std::function<bool(int, void**)> At;
    } cases[] = {
        {"sprite", &Scene::SpriteList, [](int i, void** o) { return StandardLibrary::SpriteAt(i, (ISprite**)o); }},
        {"image", &Scene::ImageList, [](int i, void** o) { return StandardLibrary::ImageAt(i, (Image**)o); }},
        {"sound", &Scene::SoundList, [](int i, void** o) { return StandardLibrary::SoundAt(i, (ISound**)o); }},
        {"music", &Scene::MusicList, [](int i, void** o) { return StandardLibrary::MusicAt(i, (ISound**)o); }},
    };
    for (Case& c : cases) {
        c.Slots->push_back(Entry("x", SCOPE_SCENE, &object));
        c.Slots->push_back(NULL);
        void* found = NULL;
        EXPECT_TRUE(c.At(0, &found)) << c.Kind;
        EXPECT_EQ(found, &object) << c.Kind;
        // Set to something other than null first, so that the null checked below must have been
        // written by the call.
        found = &object;
        EXPECT_TRUE(c.At(1, &found)) << c.Kind << ": an emptied slot is inside the list";
        EXPECT_EQ(found, nullptr) << c.Kind;
        for (int outside : {-1, 2})
            EXPECT_FALSE(c.At(outside, &found)) << c.Kind << " " << outside;
        // Deletes the entry but not its object, then clears the list, so no later disposal can
        // find the stack address.
        delete (*c.Slots)[0];
        c.Slots->clear();
    }
    StandardLibrary::ClearResourceLists();
}

// Gives a texture an ID chosen by the test, so that lookup by ID can be checked, duplicates
// included.
class NumberedTexture : public GameTexture {
public:
    explicit NumberedTexture(uint32 id) : ID(id) {}
    uint32 GetID() override { return ID; }
    uint32 ID;
};

TEST_F(SceneResources, GameTexturesTakeTheFirstFreeSlot) {
    NumberedTexture* a = new NumberedTexture(5);
    NumberedTexture* b = new NumberedTexture(6);
    NumberedTexture* c = new NumberedTexture(6);
    EXPECT_EQ(Scene::AddGameTexture(a), 0u);
    EXPECT_EQ(Scene::AddGameTexture(b), 1u);
    size_t index = 99;
    // Both slots are taken, so there is no free one to report.
    EXPECT_FALSE(Scene::GetTextureListSpace(&index));
    Scene::TextureList[0] = NULL;
    delete a;
    EXPECT_TRUE(Scene::GetTextureListSpace(&index));
    EXPECT_EQ(index, 0u);
    // c takes the hole at 0 instead of being appended at 2, which puts it ahead of b, the older
    // texture with the same ID 6.
    EXPECT_EQ(Scene::AddGameTexture(c), 0u);

    EXPECT_TRUE(Scene::FindGameTextureByID(6, index));
    EXPECT_EQ(index, 0u) << "the first match";
    Scene::TextureList[0] = NULL;
    delete c;
    EXPECT_TRUE(Scene::FindGameTextureByID(6, index));
    EXPECT_EQ(index, 1u) << "free slots are skipped";
    // ID 5 belonged to a, which is gone from the list; b, at slot 1, has 6.
    EXPECT_FALSE(Scene::FindGameTextureByID(5, index));
}

} // namespace
