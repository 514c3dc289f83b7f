#ifndef TESTS_SCENE_ENTITYTESTUTILS_H
#define TESTS_SCENE_ENTITYTESTUTILS_H

// Scene state for tests of entities and the update pass without a script
// runtime: plain entities that count their operations, class lists the
// test owns, a sprite in the scene's sprite list, and the scene's lists
// emptied again afterwards.

#include <gtest/gtest.h>

#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/ResourceType.h>
#include <Engine/Scene.h>
#include <Engine/Scene/DrawGroupList.h>
#include <Engine/Scene/ObjectList.h>
#include <Engine/Scene/ObjectRegistry.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// An entity that records its operations as letters: e early, u update,
// l late, f animation finish, r remove.
struct ProbeEntity : Entity {
    std::string Calls;
    std::function<void(ProbeEntity*)> OnUpdate, OnFinish;
    int Finished = 0;
    bool Deleted = false;

    void UpdateEarly() override { Calls += 'e'; }
    void Update() override {
        Calls += 'u';
        if (OnUpdate)
            OnUpdate(this);
    }
    void UpdateLate() override { Calls += 'l'; }
    void OnAnimationFinish() override {
        Calls += 'f';
        Finished++;
        if (OnFinish)
            OnFinish(this);
    }
    void Remove() override {
        Calls += 'r';
        Removed = true;
        Active = 0;
    }
};

// An animation of frames with these durations.
static inline Animation MakeAnimation(std::vector<int> durations, int speed, int loop) {
    Animation animation;
    animation.AnimationSpeed = speed;
    animation.FrameToLoop = loop;
    for (int duration : durations) {
        AnimFrame frame;
        frame.Duration = duration;
        animation.Frames.push_back(frame);
    }
    animation.FrameCount = (int)animation.Frames.size();
    return animation;
}

class SceneTest : public ::testing::Test {
protected:
    ISprite Sprite;
    ResourceType SpriteEntry;
    std::vector<std::unique_ptr<ObjectList>> Lists;
    std::vector<std::unique_ptr<ProbeEntity>> Entities;

    void SetUp() override { ResetScene(); }
    void TearDown() override {
        Scene::DeleteObjects(&Scene::StaticObjectFirst, &Scene::StaticObjectLast, &Scene::StaticObjectCount);
        Scene::DeleteObjects(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount);
        if (Scene::ObjectRegistries) {
            Scene::ObjectRegistries->WithAll([](uint32, ObjectRegistry* registry) { delete registry; });
            delete Scene::ObjectRegistries;
            Scene::ObjectRegistries = NULL;
        }
        ResetScene();
    }
    void ResetScene() {
        Scene::Clear(&Scene::StaticObjectFirst, &Scene::StaticObjectLast, &Scene::StaticObjectCount);
        Scene::Clear(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount);
        Scene::Clear(&Scene::ObjectFirst, &Scene::ObjectLast, &Scene::ObjectCount);
        Scene::FreePriorityLists();
        Scene::SpriteList.clear();
        Scene::Paused = false;
        Scene::Frame = 0;
        Scene::TimeEnabled = 0;
        Scene::TimeCounter = Scene::Milliseconds = Scene::Seconds = Scene::Minutes = 0;
        Scene::ViewsActive = 1;
        for (View& view : Scene::Views)
            view = View();
        Scene::Views[0].Active = true;
        Scene::Views[0].Width = 320;
        Scene::Views[0].Height = 240;
    }

    ObjectList* NewList(const char* name) {
        Lists.emplace_back(new ObjectList(name));
        return Lists.back().get();
    }
    // An entity of the list, not yet in the scene.
    ProbeEntity* NewEntity(ObjectList* list = NULL) {
        Entities.emplace_back(new ProbeEntity());
        Entities.back()->List = list;
        return Entities.back().get();
    }
    ProbeEntity* AddDynamic(ObjectList* list, float x = 0, float y = 0) { return Place(list, x, y, Scene::AddDynamic); }
    ProbeEntity* AddStatic(ObjectList* list, float x = 0, float y = 0) { return Place(list, x, y, Scene::AddStatic); }
    ProbeEntity* Place(ObjectList* list, float x, float y, void (*add)(ObjectList*, Entity*)) {
        ProbeEntity* entity = NewEntity(list);
        entity->X = x;
        entity->Y = y;
        add(list, entity);
        return entity;
    }
    // Puts the test's sprite at index 0 of the scene's sprite list.
    void UseSprite() {
        SpriteEntry.Object = &Sprite;
        Scene::SpriteList.assign(1, &SpriteEntry);
    }
};

#endif /* TESTS_SCENE_ENTITYTESTUTILS_H */
