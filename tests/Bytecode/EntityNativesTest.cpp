/*
 * Calls the native methods of entity classes as the interpreter would and compares the result, the
 * logged errors and the entity's state with fixed expectations. One table-driven test sends each
 * native through a wrong argument count, an integer receiver and a valid call; the later tests
 * cover animation bounds, sprite hitboxes, collision lookup, view masks, registries, draw groups,
 * properties and method lookup. Each test starts its own game and ends with Stop. Entity state
 * carries over from one call to the next, so the order of calls inside a test matters.
 */
#include "Bytecode/EntityGameTestUtils.h"

#include <Engine/Bytecode/EntityNatives.h>

// The native methods of entity classes: each one's argument count, an
// invalid receiver, and a valid call; then the behaviours of the natives
// that decide something.

namespace {

class EntityNativesTest : public EntityGameTest {
protected:
    // Both are set by StartScene; a test that only calls StartWith leaves them null.
    ScriptEntity* Self = NULL;
    ScriptEntity* Other = NULL;

    // Two entities of the class Thing at the same place with hitboxes,
    // sprite 0, and eight draw groups.
    void StartScene() {
        // This replaces the whole sprite list, so index 0, which both entities take below, is the
        // test sprite.
        UseSprite();
        StartWith("class Thing { }\nclass Other { }\n");
        // Eight groups make 0 to 7 the valid indexes, the range that the draw group errors name.
        Scene::PriorityPerLayer = 8;
        Scene::InitPriorityLists();
        // Creation order counts: Self gets ID 0 within the class and Other ID 1, so a third Thing
        // reports 2.
        Self = Create("Thing");
        Other = Create("Thing");
        for (ScriptEntity* e : {Self, Other}) {
            // Equal boxes at the same position overlap completely, so a collision native reports a
            // hit without either entity being moved first.
            e->Hitbox = EntityHitbox{16, 16, 0, 0};
            e->Sprite = 0;
        }
    }
};

// One row per native. Results are compared as the text Show makes of them, so "instance" accepts
// whichever instance is returned.
struct NativeCase {
    const char* name;
    // The sign also selects the expected error text: 6 for InView means exactly six, -2 for
    // PlaySound means the receiver and at least one more.
    int count;                   // arguments with the receiver; negative: at least that many
    std::vector<VMValue> args;   // after the receiver, for the valid call
    // InView answers 1, PropertyExists and IsInDrawGroup 0, PlaySound and LoopSound -1; the other
    // rows expect null.
    const char* invalidResult;   // with an integer as the receiver
    const char* validResult;
};

// The rows run in order on the same two entities, so each valid call sees what earlier ones left:
// AddToRegistry has to come before IsInRegistry, for example. The checks after the loop read the
// accumulated state.
TEST_F(EntityNativesTest, EveryNativeChecksItsCountAndReceiver) {
    StartScene();
    // The property is on Other only while the rows ask Self, so null and 0 are expected: a native
    // must read its receiver's own properties.
    Other->Properties->Put("Name", INTEGER_VAL(8));
    VMValue other = Of(Other);
    // When the first collision row runs, Self already has the small box {1, 2, 3, 4} from
    // GetHitboxFromSprite. It still lies within Other's box, which reaches from -8 to 8 on both
    // axes.
    const NativeCase cases[] = {
        {"InView", 6, {INTEGER_VAL(0), DECIMAL_VAL(1), DECIMAL_VAL(1), DECIMAL_VAL(2), DECIMAL_VAL(2)}, "1", "1"},
        {"Animate", 1, {}, "null", "null"},
        {"ApplyPhysics", 1, {}, "null", "null"},
        {"SetAnimation", 3, {INTEGER_VAL(1), INTEGER_VAL(0)}, "null", "null"},
        {"ResetAnimation", 3, {INTEGER_VAL(0), INTEGER_VAL(2)}, "null", "null"},
        {"GetHitboxFromSprite", 5, {INTEGER_VAL(0), INTEGER_VAL(0), INTEGER_VAL(0), INTEGER_VAL(1)}, "null", "null"},
        {"ReturnHitboxFromSprite", 5, {INTEGER_VAL(0), INTEGER_VAL(0), INTEGER_VAL(0), INTEGER_VAL(0)}, "null",
            "[-8, -16, 8, 0]"},
        {"AddToRegistry", 2, {Str("Group")}, "null", "null"},
        {"IsInRegistry", 2, {Str("Group")}, "null", "1"},
        {"RemoveFromRegistry", 2, {Str("Group")}, "null", "null"},
        {"CollidedWithObject", 2, {Str("Thing")}, "null", "instance"},
        {"CollideWithObject", 2, {other}, "null", "1"},
        {"SolidCollideWithObject", 3, {other, INTEGER_VAL(0)}, "null", "1"},
        {"TopSolidCollideWithObject", 3, {other, INTEGER_VAL(0)}, "null", "1"}, // pushed on top just before
        {"PropertyGet", 2, {Str("Name")}, "null", "null"},
        {"PropertyExists", 2, {Str("Name")}, "0", "0"},
        {"SetViewVisibility", 3, {INTEGER_VAL(2), INTEGER_VAL(0)}, "null", "null"},
        {"SetViewOverride", 3, {INTEGER_VAL(2), INTEGER_VAL(1)}, "null", "null"},
        {"AddToDrawGroup", 2, {INTEGER_VAL(3)}, "null", "null"},
        {"IsInDrawGroup", 2, {INTEGER_VAL(3)}, "0", "1"},
        {"RemoveFromDrawGroup", 2, {INTEGER_VAL(3)}, "null", "null"},
        {"GetIDWithinClass", 1, {}, "null", "0"},
        {"PlaySound", -2, {INTEGER_VAL(0)}, "-1", "-1"},
        {"LoopSound", -2, {INTEGER_VAL(0), INTEGER_VAL(100)}, "-1", "-1"},
        {"StopSound", 2, {INTEGER_VAL(0)}, "null", "null"},
        {"StopAllSounds", 1, {}, "null", "null"},
    };
    // Rows are matched with the native table by index, so a native added without a row stops the
    // test here.
    ASSERT_EQ(sizeof cases / sizeof cases[0], (size_t)EntityNatives::Count);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const NativeCase& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(EntityNatives::Table[i].Name, c.name) << "registration order";
        std::string errors;

        // An exact count gets one argument too many (InView: 7 instead of 6), a minimum count gets
        // the receiver alone (PlaySound: 1 instead of 2).
        int wrong = c.count > 0 ? c.count + 1 : 1;
        std::vector<VMValue> padded(wrong, NULL_VAL);
        padded[0] = Of(Self);
        EXPECT_EQ(Show(Method(Self, c.name, padded, &errors)), "null");
        char expected[96];
        snprintf(expected, sizeof expected,
            c.count > 0 ? "!error: Expected %d arguments but got %d.\n" : "!error: Expected at least %d arguments but got %d.\n",
            c.count > 0 ? c.count : -c.count, wrong);
        // The whole log must match, so a native that also complained about its null padding would
        // fail.
        EXPECT_EQ(errors, expected);

        // The native is still looked up through Self's class; only the receiver slot holds a wrong
        // value, and the remaining arguments are those of the valid call.
        std::vector<VMValue> args = {INTEGER_VAL(5)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Show(Method(Self, c.name, args, &errors)), c.invalidResult);
        // InView is exempt because it answers 1 here as in the valid call. For the others a search
        // is enough, which leaves room for further log lines.
        if (strcmp(c.name, "InView") != 0)
            EXPECT_NE(errors.find("!error: Expected argument 1 to be of type Instance instead of Integer.\n"),
                std::string::npos) << errors;

        args[0] = Of(Self);
        EXPECT_EQ(Show(Method(Self, c.name, args, &errors)), c.validResult);
        // PlaySound, LoopSound and StopSound take an index and report that 0 is out of bounds.
        // StopAllSounds has no argument after the receiver and must log nothing.
        if (strstr(c.name, "Sound") && !c.args.empty())
            EXPECT_EQ(errors, "!error: Sound index \"0\" outside bounds of list.\n") << "no sounds are loaded";
        else
            EXPECT_EQ(errors, "");
    }
    EXPECT_EQ(Self->CurrentAnimation, 0) << "ResetAnimation ran after SetAnimation";
    EXPECT_EQ(Self->CurrentFrame, 2);
    EXPECT_EQ(Self->Hitbox.Width, 2.0f) << "hitbox 1 of the frame, {1, 2, 3, 4}";
    // Both rows used view 2, so bit 2 is cleared in the render mask, leaving ~4, and set in the
    // override mask, giving 1 << 2 = 4.
    EXPECT_EQ(Self->ViewRenderFlag, ~4);
    EXPECT_EQ(Self->ViewOverrideFlag, 4);
    // The rows added Self and removed it again. The registry itself outlives its last member,
    // since Get still has to return it.
    EXPECT_FALSE(Scene::PriorityLists[3].Contains(Self));
    EXPECT_FALSE(Scene::ObjectRegistries->Get("Group")->Contains(Self));
    Stop();
}

TEST_F(EntityNativesTest, AnimationErrors) {
    StartScene();
    // Sprite 0 has animation 0 with three frames and animation 1 with one. The rows with sprite -1
    // also ask for the absent animation 2, which shows that the sprite is checked first.
    struct Case {
        const char* native;
        int sprite, animation, frame;
        const char* error;
    } cases[] = {
        {"SetAnimation", -1, 2, 0, "!error: Sprite is not set!\n"},
        {"ResetAnimation", -1, 2, 0, "!error: Sprite -1 does not exist!\n"},
        {"ResetAnimation", 4, 0, 0, "!error: Sprite 4 does not exist!\n"},
        {"SetAnimation", 0, 2, 0, "!error: Animation 2 is not in bounds of sprite.\n"},
        {"ResetAnimation", 0, 1, 1, "!error: Frame 1 is not in bounds of animation 1.\n"},
        {"ResetAnimation", 0, 0, -1, "!error: Frame -1 is not in bounds of animation 0.\n"},
    };
    for (const Case& c : cases) {
        Self->Sprite = c.sprite;
        // 7 differs from every requested animation, so SetAnimation cannot take the request for
        // the one already running, and a write before a failed check would show.
        Self->CurrentAnimation = 7;
        std::string errors;
        Method(Self, c.native, {Of(Self), INTEGER_VAL(c.animation), INTEGER_VAL(c.frame)}, &errors);
        EXPECT_EQ(errors, c.error) << c.native;
        EXPECT_EQ(Self->CurrentAnimation, 7) << "errors never change the entity";
    }
    // SetAnimation keeps the current animation running; ResetAnimation
    // restarts it.
    Self->Sprite = 0;
    // Frame 1 and timer 1 differ from the 0 that a restart leaves. SetAnimation then asks for
    // frame 0 of the running animation and must change neither.
    Self->ResetAnimation(0, 1);
    Self->AnimationTimer = 1;
    Method(Self, "SetAnimation", {Of(Self), INTEGER_VAL(0), INTEGER_VAL(0)});
    EXPECT_EQ(Self->CurrentFrame, 1);
    EXPECT_EQ(Self->AnimationTimer, 1.0f);
    Method(Self, "ResetAnimation", {Of(Self), INTEGER_VAL(0), INTEGER_VAL(0)});
    EXPECT_EQ(Self->CurrentFrame, 0);
    EXPECT_EQ(Self->AnimationTimer, 0.0f);
    Stop();
}

TEST_F(EntityNativesTest, HitboxesFromSpriteFrames) {
    StartScene();
    auto args = [&](int sprite, int animation, int frame, int hitbox) {
        return std::vector<VMValue>{Of(Self), INTEGER_VAL(sprite), INTEGER_VAL(animation), INTEGER_VAL(frame),
            INTEGER_VAL(hitbox)};
    };
    // Box 0 is {-8, -16, 8, 0} as left, top, right, bottom: width 8 + 8 = 16, height 0 + 16 = 16,
    // and the centre (0, -8) becomes the offset.
    Method(Self, "GetHitboxFromSprite", args(0, 0, 0, 0));
    EXPECT_EQ(Self->Hitbox.Width, 16.0f);
    EXPECT_EQ(Self->Hitbox.Height, 16.0f);
    EXPECT_EQ(Self->Hitbox.OffsetX, 0.0f);
    EXPECT_EQ(Self->Hitbox.OffsetY, -8.0f);
    // Frame 0 has boxes 0 and 1, so these are the nearest indexes outside. A bad box index empties
    // the hitbox, whereas a bad sprite or frame leaves it as it was.
    for (int outside : {-1, 2}) {
        Method(Self, "GetHitboxFromSprite", args(0, 0, 0, outside));
        EXPECT_EQ(Self->Hitbox.Width, 0.0f) << "cleared";
        EXPECT_EQ(Show(Method(Self, "ReturnHitboxFromSprite", args(0, 0, 0, outside))), "null");
    }
    EXPECT_EQ(Show(Method(Self, "ReturnHitboxFromSprite", args(0, 0, 1, 0))), "null") << "a frame without boxes";
    std::string errors;
    // 5 is neither the cleared 0 nor a width found in the sprite, so the last check proves that
    // both failing calls left the hitbox alone.
    Self->Hitbox.Width = 5;
    Method(Self, "GetHitboxFromSprite", args(3, 0, 0, 0), &errors);
    EXPECT_EQ(errors, "!error: Sprite index \"3\" outside bounds of list.\n");
    Method(Self, "GetHitboxFromSprite", args(0, 0, 3, 0), &errors);
    EXPECT_EQ(errors, "!error: Frame 3 is not in bounds of animation 0.\n");
    EXPECT_EQ(Self->Hitbox.Width, 5.0f);
    Stop();
}

// The receiver never collides with itself: naming its own class finds
// the others.
TEST_F(EntityNativesTest, CollidedWithObjectFindsOthersOnly) {
    StartScene();
    // Its box spans 492 to 508 while the others end at 8, so membership in the class alone gives
    // no hit.
    ScriptEntity* far = Create("Thing", 500, 0);
    far->Hitbox = EntityHitbox{16, 16, 0, 0};
    // Self is first in the class list, Other second.
    EXPECT_EQ(AS_OBJECT(Method(Self, "CollidedWithObject", {Of(Self), Str("Thing")})), (Obj*)Other->Instance);
    EXPECT_EQ(AS_OBJECT(Method(Other, "CollidedWithObject", {Of(Other), Str("Thing")})), (Obj*)Self->Instance);
    // The argument may also be an entity. The receiver is refused even when named directly,
    // although its box overlaps itself.
    EXPECT_EQ(Show(Method(Self, "CollidedWithObject", {Of(Self), Of(Self)})), "null");
    EXPECT_EQ(Show(Method(Self, "CollidedWithObject", {Of(Self), Of(far)})), "null");
    EXPECT_EQ(Show(Method(far, "CollidedWithObject", {Of(far), Str("Thing")})), "null");
    Other->Active = 0;
    EXPECT_EQ(Show(Method(Self, "CollidedWithObject", {Of(Self), Str("Thing")})), "null") << "only valid ones";
    Other->Active = 1;
    // An unknown class name and a value that is neither text nor an entity both find nothing.
    EXPECT_EQ(Show(Method(Self, "CollidedWithObject", {Of(Self), Str("Nobody")})), "null");
    EXPECT_EQ(Show(Method(Self, "CollidedWithObject", {Of(Self), INTEGER_VAL(4)})), "null");
    // The height stays 16, so a zero width alone rules out a hit.
    Self->Hitbox.Width = 0;
    EXPECT_EQ(Show(Method(Self, "CollidedWithObject", {Of(Self), Str("Thing")})), "null")
        << "no list walk without a hitbox";
    Stop();
}

// The view number's low five bits choose the bit, so a negative view
// never shifts by a negative count.
TEST_F(EntityNativesTest, ViewFlagsUseTheLowFiveBitsOfTheView) {
    StartScene();
    // 33 & 31 = 1, so clearing turns -1 into ~2. -1 & 31 = 31 sets the sign bit, which is
    // INT32_MIN, and -32 & 31 = 0 sets the lowest bit.
    struct Case {
        int view, on;
        int32 before, after;
    } cases[] = {{33, 0, -1, ~2}, {0, 1, 0, 1}, {31, 1, 0, INT32_MIN}, {-1, 1, 0, INT32_MIN}, {-32, 1, 0, 1}};
    for (const Case& c : cases) {
        for (const char* native : {"SetViewVisibility", "SetViewOverride"}) {
            // The two natives follow one rule on different fields; the reference picks the field
            // that the current native writes.
            int32& mask = strcmp(native, "SetViewVisibility") == 0 ? Self->ViewRenderFlag : Self->ViewOverrideFlag;
            mask = c.before;
            Method(Self, native, {Of(Self), INTEGER_VAL(c.view), INTEGER_VAL(c.on)});
            EXPECT_EQ(mask, c.after) << native << " " << c.view;
        }
    }
    Stop();
}

TEST_F(EntityNativesTest, RegistriesAndDrawGroupsFromScripts) {
    StartScene();
    EXPECT_EQ(Show(Method(Self, "IsInRegistry", {Of(Self), Str("Nowhere")})), "null") << "null, not 0";
    Method(Self, "AddToRegistry", {Of(Self), Str("Party")});
    // A second add must not create a duplicate entry.
    Method(Self, "AddToRegistry", {Of(Self), Str("Party")});
    EXPECT_EQ(Scene::ObjectRegistries->Get("Party")->Count(), 1);
    EXPECT_EQ(Show(Method(Other, "IsInRegistry", {Of(Other), Str("Party")})), "0");
    // Self is still listed in Party, but an inactive entity gets null from the registry query, 0
    // from the draw group query, and is not added to a group.
    Self->Active = 0;
    EXPECT_EQ(Show(Method(Self, "IsInRegistry", {Of(Self), Str("Party")})), "null") << "not valid";
    EXPECT_EQ(Show(Method(Self, "IsInDrawGroup", {Of(Self), INTEGER_VAL(0)})), "0");
    Method(Self, "AddToDrawGroup", {Of(Self), INTEGER_VAL(1)});
    EXPECT_FALSE(Scene::PriorityLists[1].Contains(Self));
    // Restored because the adds to group 7 below would otherwise be ignored.
    Self->Active = 1;

    std::string errors;
    for (const char* native : {"AddToDrawGroup", "IsInDrawGroup", "RemoveFromDrawGroup"}) {
        // The nearest values on either side of the valid range; 7, the last valid group, is used
        // further down.
        for (int group : {-1, 8}) {
            EXPECT_EQ(Show(Method(Self, native, {Of(Self), INTEGER_VAL(group)}, &errors)), "null");
            EXPECT_EQ(errors, "!error: Draw group " + std::to_string(group) + " out of range. (0 - 7)\n");
        }
    }
    Method(Self, "AddToDrawGroup", {Of(Self), INTEGER_VAL(7)});
    Method(Self, "AddToDrawGroup", {Of(Self), INTEGER_VAL(7)});
    EXPECT_EQ(Scene::PriorityLists[7].Count(), 1);
    Stop();
}

TEST_F(EntityNativesTest, PropertiesPositionsAndSounds) {
    StartScene();
    ScriptEntity* third = Create("Thing");
    third->Properties->Put("Speed", DECIMAL_VAL(1.5f));
    EXPECT_EQ(Show(Method(third, "GetIDWithinClass", {Of(third)})), "2");
    EXPECT_EQ(Show(Method(third, "PropertyGet", {Of(third), Str("Speed")})), "1.5");
    EXPECT_EQ(Show(Method(third, "PropertyExists", {Of(third), Str("Speed")})), "1");
    EXPECT_EQ(Show(Method(third, "PropertyGet", {Of(third), Str("Nope")})), "null");

    // A removed entity plays nothing.
    static int dummy;
    // Index 0 now passes for a loaded sound, so the -1 below can only come from the removed entity
    // and not from a failed lookup. The pointer leads to a plain int, so the native has to stop
    // before using it. The int is static because a lambda without captures could not reach a local
    // one.
    StandardLibrary::SoundAt = [](int index, ISound** sound) {
        *sound = (ISound*)&dummy;
        return index == 0;
    };
    third->Removed = true;
    std::string errors;
    EXPECT_EQ(Show(Method(third, "PlaySound", {Of(third), INTEGER_VAL(0), DECIMAL_VAL(0.5f)}, &errors)), "-1");
    EXPECT_EQ(errors, "");
    EXPECT_EQ(Show(Method(third, "GetIDWithinClass", {Of(third)})), "2") << "it still has its list";
    // The hook outlives the test, and a later one would otherwise find a sound at index 0.
    StandardLibrary::SoundAt = NULL;
    Stop();
}

// Only the kind of the looked-up method is checked, nothing is run: the declared Animate yields a
// script function, while InView, which the class does not declare, still yields the native.
TEST_F(EntityNativesTest, ScriptMethodsOfTheSameNameWin) {
    StartWith("class Thing { Animate() { print \"mine\"; } }\n");
    ScriptEntity* entity = Create("Thing");
    VMValue method = ScriptManager::GetClassMethod(entity->Instance->Object.Class, Murmur::EncryptString("Animate"));
    EXPECT_TRUE(IS_FUNCTION(method));
    method = ScriptManager::GetClassMethod(entity->Instance->Object.Class, Murmur::EncryptString("InView"));
    EXPECT_TRUE(IS_NATIVE(method));
    Stop();
}

} // namespace
