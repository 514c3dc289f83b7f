#ifndef TESTS_BYTECODE_ENTITYGAMETESTUTILS_H
#define TESTS_BYTECODE_ENTITYGAMETESTUTILS_H

// A running game whose scripts make entities: Instance.Create from the
// test, update steps with what the scripts printed, the entity natives
// called as the interpreter calls methods, and a sprite in the scene's
// sprite list.

#include "Bytecode/ScriptGameTestUtils.h"

#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/ResourceType.h>
#include <Engine/Scene/DrawGroupList.h>
#include <Engine/Scene/ObjectRegistry.h>

#include <cstring>
#include <vector>

class EntityGameTest : public ScriptGameTest {
protected:
    void TearDown() override {
        Scene::DisposeResourceLists();
        ScriptEntity::DisableAutoAnimate = false;
        ScriptGameTest::TearDown();
    }

    // Starts a game whose init script is `init`.
    void StartWith(const std::string& init) {
        Write("Scripts/init.zsl", init);
        Start();
    }

    // Instance.Create(className, x, y[, value]); the new entity, or null.
    ScriptEntity* Create(const char* className, float x = 0, float y = 0) {
        std::vector<VMValue> args = {OBJECT_VAL(CopyString(className)), DECIMAL_VAL(x), DECIMAL_VAL(y)};
        return CreateWith(args);
    }
    ScriptEntity* CreateWith(std::vector<VMValue> args) {
        VMValue result = Instance_Create((int)args.size(), args.data(), 0);
        return IS_INSTANCE(result) ? GetScriptEntity(AS_OBJECT(result)) : NULL;
    }
    static VMValue Of(ScriptEntity* entity) { return OBJECT_VAL(entity->Instance); }
    static VMValue Str(const char* text) { return OBJECT_VAL(CopyString(text)); }

    // Update steps; what the scripts printed and the errors raised.
    std::string Steps(int count = 1) {
        LogCapture log;
        for (int i = 0; i < count; i++)
            Scene::Update();
        return Lines(log.Text());
    }
    // A global event of the scripts, run as the scene runs class hooks.
    std::string Call(const char* event) {
        LogCapture log;
        bool ran = ScriptManager::CallFunction(event);
        return ran ? Lines(log.Text()) : "!no such event\n";
    }

    // The method `name` of the entity's class, called as the interpreter
    // calls a native method: the receiver first.
    VMValue Method(ScriptEntity* entity, const char* name, std::vector<VMValue> args, std::string* errors = NULL) {
        VMValue method = ScriptManager::GetClassMethod(entity->Instance->Object.Class, Murmur::EncryptString(name));
        EXPECT_TRUE(IS_NATIVE(method)) << name;
        if (!IS_NATIVE(method))
            return NULL_VAL;
        LogCapture log;
        VMValue result = AS_NATIVE(method)((int)args.size(), args.data(), 0);
        if (errors)
            *errors = Lines(log.Text());
        return result;
    }

    // A sprite at index 0: animation 0 of three frames (the first with two
    // hitboxes), animation 1 of one.
    void UseSprite() {
        Animation walk;
        walk.AnimationSpeed = 1;
        walk.Frames.resize(3);
        for (AnimFrame& frame : walk.Frames)
            frame.Duration = 2;
        // The scene's sprite list owns the sprite, which owns the boxes.
        const CollisionBox boxes[2] = {{-8, -16, 8, 0}, {1, 2, 3, 4}};
        walk.Frames[0].BoxCount = 2;
        walk.Frames[0].Boxes = (CollisionBox*)Memory::Malloc(sizeof boxes);
        memcpy(walk.Frames[0].Boxes, boxes, sizeof boxes);
        Animation stand;
        stand.Frames.resize(1);
        stand.Frames[0].Duration = 5;
        ISprite* sprite = new ISprite();
        sprite->Animations = {walk, stand};
        ResourceType* entry = new ResourceType();
        entry->Object = sprite;
        Scene::DisposeResourceLists();
        Scene::SpriteList.assign(1, entry);
    }

    // A value as a test reads it: null, numbers, instances and arrays.
    static std::string Show(VMValue value) {
        char text[64];
        switch (value.Type) {
        case VAL_NULL:
            return "null";
        case VAL_INTEGER:
            return std::to_string(AS_INTEGER(value));
        case VAL_DECIMAL:
            snprintf(text, sizeof text, "%g", AS_DECIMAL(value));
            return text;
        default:
            break;
        }
        if (IS_INSTANCE(value))
            return "instance";
        if (IS_ARRAY(value)) {
            std::string out = "[";
            for (VMValue element : *AS_ARRAY(value)->Values)
                out += (out.size() > 1 ? ", " : "") + Show(element);
            return out + "]";
        }
        return "object";
    }
};

#endif /* TESTS_BYTECODE_ENTITYGAMETESTUTILS_H */
