/*
 * Runs small scripts whose `with` loops print what they visit, and compares the output with the
 * expected lines. StartThings builds the source, starts the game and fills Things and Runner; a
 * test may then change flags on those entities from C++ before Steps or Call runs the script and
 * returns its text. Each test ends with Stop.
 */
#include "Bytecode/EntityGameTestUtils.h"

// `with` over entities: class lists and registries with members that do
// not take part, single instances, targets of other kinds, nesting,
// break and continue, and the bound on loops open in one frame.

namespace {

class WithEntitiesTest : public EntityGameTest {
protected:
    // Things with ids 1, 2, 3 (the second inactive) and a runner.
    void StartThings(const std::string& runner) {
        // The runner text lands inside the body of class Runner, so it must consist of whole
        // methods; an empty string leaves just the constructor.
        StartWith(
            "class Thing { Create(id) { this.id = id; } }\n"
            "class Runner {\n"
            "    Runner() { this.name = \"runner\"; }\n" +
            runner + "}\n");
        // Ids start at 1 and indexes at 0, so Things[1] is the entity with id 2.
        for (int id = 1; id <= 3; id++) {
            ScriptEntity* thing = CreateWith({Str("Thing"), INTEGER_VAL(0), INTEGER_VAL(0), INTEGER_VAL(id)});
            ASSERT_NE(thing, nullptr);
            Things.push_back(thing);
        }
        Things[1]->Active = 0;
        Runner = Create("Runner");
        Runner->Activity = ACTIVE_ALWAYS;
        for (ScriptEntity* thing : Things)
            thing->Activity = ACTIVE_NEVER; // only the runner's events print
    }
    std::vector<ScriptEntity*> Things;
    ScriptEntity* Runner = NULL;
};

TEST_F(WithEntitiesTest, AClassNameWalksItsActiveEntities) {
    // Printing this.name and before after the loop shows that the receiver and the locals are back
    // in place. In the second loop continue moves on to the next entity, so id 1 prints nothing
    // and id 3 does.
    StartThings(
        "    Update() {\n"
        "        var before = 7;\n"
        "        with (\"Thing\") print this.id;\n"
        "        print this.name + \" \" + before;\n"
        "        with (\"Thing\") { if (this.id == 1) continue; print \"continued to \" + this.id; }\n"
        "    }\n");
    EXPECT_EQ(Steps(), "1\n3\n\"runner 7\"\n\"continued to 3\"\n");
    Things[2]->Interactable = 0;
    EXPECT_EQ(Steps(), "1\n\"runner 7\"\n") << "not interactable: left out";
    Stop();
}

TEST_F(WithEntitiesTest, TargetsWithoutReceiversSkipTheBody) {
    // Unknown names, null, a number and an array raise no error; each loop just runs zero times.
    StartThings(
        "    Update() {\n"
        "        var kept = 5;\n"
        "        with (\"Nobody\") print \"nobody\";\n"
        "        with (\"Runner2\") print \"none\";\n"
        "        with (null) print \"null\";\n"
        "        with (12) print \"twelve\";\n"
        "        with ([1, 2]) print \"array\";\n"
        "        print kept + \" \" + this.name;\n"
        "    }\n");
    EXPECT_EQ(Steps(), "\"5 runner\"\n") << "the stack is as before the target was pushed";
    Stop();
}

TEST_F(WithEntitiesTest, AnInstanceIsTheReceiverOnce) {
    // Without `as` the instance becomes `this` in the body. With `as t` it is reached through t
    // and `this` stays the runner, which gives "9 in runner".
    StartThings(
        "    Update() {\n"
        "        var thing = Instance.Create(\"Thing\", 0, 0, 9);\n"
        "        with (thing) print this.id;\n"
        "        with (thing as t) print t.id + \" in \" + this.name;\n"
        "        print this.name;\n"
        "        thing.Active = 0;\n"
        "    }\n");
    EXPECT_EQ(Steps(), "9\n\"9 in runner\"\n\"runner\"\n");
    Stop();
}

TEST_F(WithEntitiesTest, EventsUseAHiddenReceiverSlot) {
    // Visit stands outside any class, so its loops cannot count on a method's own `this`. The
    // second loop leaves by break after id 1.
    Write("Scripts/Loose.zsl",
        "event Visit() {\n"
        "    with (\"Thing\") print this.id;\n"
        "    with (\"Thing\" as t) { print t.id; break; }\n"
        "    print \"after\";\n"
        "}\n");
    StartThings("");
    Load("Loose.zsl");
    EXPECT_EQ(Call("Visit"), "1\n3\n1\n\"after\"\n");
    Stop();
}

TEST_F(WithEntitiesTest, NestedLoopsRestoreInnermostFirst) {
    // The break at id 3 leaves just the inner loop, and `this` must then be the outer loop's
    // entity, not the runner: "outer 1" follows "1/1".
    StartThings(
        "    Update() {\n"
        "        with (\"Thing\") {\n"
        "            var outer = this.id;\n"
        "            with (\"Thing\") {\n"
        "                if (this.id == 3) break;\n"
        "                print outer + \"/\" + this.id;\n"
        "            }\n"
        "            print \"outer \" + this.id;\n"
        "        }\n"
        "        print this.name;\n"
        "    }\n");
    EXPECT_EQ(Steps(), "\"1/1\"\n\"outer 1\"\n\"3/1\"\n\"outer 3\"\n\"runner\"\n");
    Stop();
}

// Every step of a registry walk tests its entity as the start does: one
// that stopped taking part, even during the walk, is passed over.
TEST_F(WithEntitiesTest, RegistryWalksTestEveryEntry) {
    StartThings(
        "    Update() {\n"
        "        with (\"Party\") {\n"
        "            print this.id;\n"
        "            if (this.id == 2) third.Interactable = 0;\n"
        "        }\n"
        "    }\n");
    Things[1]->Active = 1;
    // The script switches the third entity off by this global name in the middle of the walk, so
    // the global has to exist before Steps.
    ScriptManager::Globals->Put("third", Of(Things[2]));
    for (ScriptEntity* thing : Things)
        Method(thing, "AddToRegistry", {Of(thing), Str("Party")});
    Things[0]->Interactable = 0;
    EXPECT_EQ(Steps(), "2\n") << "the first entry is out from the start, the third from the walk";
    // Both flags need setting again, the third because the script cleared it. The new walk starts
    // at id 1, and id 2 switches the third off once more, so 3 is still missing.
    Things[0]->Interactable = 1;
    Things[2]->Interactable = 1;
    EXPECT_EQ(Steps(), "1\n2\n");
    Stop();
}

TEST_F(WithEntitiesTest, MoreThanSixteenOpenLoopsRaiseAnError) {
    std::string body = "    Update() {\n        var t = Instance.Create(\"Thing\", 0, 0, 4);\n";
    // Each loop is the whole body of the one before, so all 17 are open at once, one above the
    // limit. The instance target would run each of them once.
    for (int i = 0; i < 17; i++)
        body += "        with (t as r" + std::to_string(i) + ")\n";
    body += "            print \"innermost\";\n        print \"after\";\n        t.Active = 0;\n    }\n";
    StartThings(body);
    // The error abandons the whole nest, so "innermost" is not printed, and the method carries on
    // with the statement after it.
    EXPECT_EQ(Steps(), "!error: Too many nested with statements! (Count 17 / 16)\n\"after\"\n");
    Stop();
}

} // namespace
