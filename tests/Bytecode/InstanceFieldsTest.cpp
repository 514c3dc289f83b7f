#include "Bytecode/ScriptTestUtils.h"

#include <Engine/Bytecode/InstanceFields.h>

#include <string>
#include <vector>

namespace {

class InstanceFieldsTest : public ScriptObjectTest {
protected:
    ObjClass* Klass = NULL;

    void SetUp() override {
        ScriptObjectTest::SetUp();
        Klass = NewClass(7);
    }

    // An instance given the names in order, each name's value its position.
    ObjInstance* Given(const std::vector<std::string>& names) {
        ObjInstance* instance = NewInstance(Klass);
        for (size_t i = 0; i < names.size(); i++)
            InstanceFields::Put(instance, names[i].c_str(), INTEGER_VAL((int32)i));
        return instance;
    }

    // "name=value" for every field, in order.
    static std::string Listing(const ObjInstance* instance) {
        std::string out;
        InstanceFields::ForEach(instance, [&out](uint32 hash, VMValue value) {
            out += std::to_string(hash % 1000) + "=" + std::to_string(value.as.Integer) + " ";
        });
        return out;
    }
};

TEST_F(InstanceFieldsTest, TheSameNamesInTheSameOrderShareALayout) {
    struct Case {
        std::vector<std::string> first, second;
        bool shared;
    } cases[] = {
        {{"a", "b"}, {"a", "b"}, true},
        {{"a", "b"}, {"b", "a"}, false},
        {{"a"}, {"a", "b"}, false},
        {{}, {}, true},
        {{"x", "y", "z"}, {"x", "y", "z"}, true},
    };
    for (const Case& c : cases) {
        ObjInstance* one = Given(c.first);
        ObjInstance* two = Given(c.second);
        EXPECT_EQ(one->Layout == two->Layout, c.shared) << c.first.size() << " " << c.second.size();
        // An extension of a shared layout is shared again: a transition.
        InstanceFields::Put(one, "late", NULL_VAL);
        InstanceFields::Put(two, "late", NULL_VAL);
        EXPECT_EQ(one->Layout == two->Layout, c.shared);
        EXPECT_EQ(one->Layout->Parent, c.shared ? two->Layout->Parent : one->Layout->Parent);
    }
}

// A chain of names keeps its entries once: the layouts along it share one
// table, of which each sees its own first entries only; a branch off the
// chain starts a table of its own.
TEST_F(InstanceFieldsTest, LayoutsAlongAChainShareTheirEntries) {
    std::vector<std::string> names;
    for (int i = 0; i < 300; i++)
        names.push_back("n" + std::to_string(i));
    ObjInstance* whole = Given(names);
    ObjInstance* half = Given(std::vector<std::string>(names.begin(), names.begin() + 150));
    EXPECT_EQ(whole->Layout->Table, half->Layout->Table);
    EXPECT_EQ(whole->Layout->Table->Entries.size(), 300u);
    EXPECT_FALSE(InstanceFields::Has(half, "n200")) << "a later entry of the table is not the shorter layout's";
    EXPECT_EQ(InstanceFields::Value(whole, "n299").as.Integer, 299);
    InstanceFields::Put(half, "other", NULL_VAL);
    EXPECT_NE(half->Layout->Table, whole->Layout->Table);
    EXPECT_TRUE(InstanceFields::Has(half, "n149"));
    EXPECT_FALSE(InstanceFields::Has(half, "n150"));
    EXPECT_FALSE(InstanceFields::Has(whole, "other"));
}

// Taking a name out keeps the others in order with their values, wherever
// the name stood; the result is the layout of an instance given the rest.
TEST_F(InstanceFieldsTest, RemovingANameKeepsTheOthersInOrder) {
    const std::vector<std::string> names = {"a", "b", "c", "d"};
    for (size_t cut = 0; cut < names.size(); cut++) {
        ObjInstance* instance = Given(names);
        std::vector<std::string> rest = names;
        rest.erase(rest.begin() + (long)cut);
        EXPECT_TRUE(InstanceFields::Remove(instance, names[cut].c_str()));
        EXPECT_FALSE(InstanceFields::Remove(instance, names[cut].c_str()));
        EXPECT_EQ(instance->Layout, Given(rest)->Layout) << cut;
        uint32 position = 0;
        InstanceFields::ForEach(instance, [&](uint32 hash, VMValue value) {
            EXPECT_EQ(hash, InstanceFields::NameHash(rest[position].c_str()));
            EXPECT_EQ(value.as.Integer, (int32)(position < cut ? position : position + 1));
            position++;
        });
        EXPECT_EQ(position, 3u);
    }
}

// A member entry reads and writes the bound entity's memory; Put under its
// name makes it a field of the instance's own, in its place.
TEST_F(InstanceFieldsTest, MemberEntriesReachTheBoundEntity) {
    struct Record {
        int32 Count = 4;
        float32 Speed = 1.5f;
    } record;
    const LayoutEntry entries[] = {
        {InstanceFields::NameHash("Count"), FIELD_ENTITY_INTEGER, (uint32)offsetof(Record, Count)},
        {InstanceFields::NameHash("Speed"), FIELD_ENTITY_DECIMAL, (uint32)offsetof(Record, Speed)},
    };
    const InstanceLayout* root = InstanceFields::MakeRoot(entries, 2, false);
    ObjInstance* instance = NewInstance(Klass);
    instance->BoundEntity = (Entity*)(void*)&record;
    instance->Layout = root;
    InstanceFields::Put(instance, "own", INTEGER_VAL(9));

    VMValue value;
    ASSERT_TRUE(InstanceFields::Get(instance, "Count", &value));
    EXPECT_EQ(value.Type, (uint32)VAL_LINKED_INTEGER);
    EXPECT_EQ(value.as.LinkedInteger, &record.Count);
    FieldCache cache;
    InitFieldCache(&cache, InstanceFields::NameHash("Speed"));
    ASSERT_TRUE(InstanceFields::WriteField(&cache, instance, INTEGER_VAL(3)));
    EXPECT_EQ(record.Speed, 3.0f) << "an integer into a decimal member";
    EXPECT_FALSE(InstanceFields::WriteField(&cache, instance, OBJECT_VAL(CopyString("x"))))
        << "what needs converting takes the general path";
    EXPECT_EQ(record.Speed, 3.0f);

    InstanceFields::Put(instance, "Count", INTEGER_VAL(11));
    EXPECT_EQ(record.Count, 4) << "the member has no name in the instance any more";
    ASSERT_TRUE(InstanceFields::Get(instance, "Count", &value));
    EXPECT_EQ(value.Type, (uint32)VAL_INTEGER);
    EXPECT_EQ(value.as.Integer, 11);
    EXPECT_EQ(InstanceFields::Value(instance, "own").as.Integer, 9);
    EXPECT_EQ(instance->Layout->Entry(0).Hash, InstanceFields::NameHash("Count")) << "in its place";
    // Unbound, it keeps no member entry.
    InstanceFields::Remove(instance, "Speed");
    instance->BoundEntity = NULL;
}

// One cache, many layouts: a site never reads another layout's slot, and
// each instance gives its own value or its lack of the name.
TEST_F(InstanceFieldsTest, ACachedSiteAnswersForEveryLayout) {
    struct Case {
        std::vector<std::string> names;
        int32 expected; // the position of "b", or -1 for none
    } cases[] = {
        {{"a", "b"}, 1}, {{"b", "a"}, 0}, {{"a", "b"}, 1}, {{"a"}, -1}, {{}, -1}, {{"c", "a", "b"}, 2}, {{"b"}, 0},
    };
    FieldCache read, write;
    InitFieldCache(&read, InstanceFields::NameHash("b"));
    InitFieldCache(&write, InstanceFields::NameHash("b"));
    for (const Case& c : cases) {
        ObjInstance* instance = Given(c.names);
        VMValue value = NULL_VAL;
        bool found = InstanceFields::ReadField(&read, instance, &value);
        EXPECT_EQ(found, c.expected >= 0) << Listing(instance);
        if (found)
            EXPECT_EQ(value.as.Integer, c.expected);
        // A write adds the name where it lacks, after the others.
        ASSERT_TRUE(InstanceFields::WriteField(&write, instance, INTEGER_VAL(50)));
        EXPECT_EQ(InstanceFields::Value(instance, "b").as.Integer, 50);
        EXPECT_EQ(InstanceFields::Count(instance), c.names.size() + (c.expected < 0 ? 1 : 0));
    }
}

// A cached first assignment is only taken where the write hook could not
// have taken the name.
TEST_F(InstanceFieldsTest, ACachedAddRespectsTheWriteHook) {
    static uint32 taken = InstanceFields::NameHash("taken");
    PropertySetFn hook = [](Obj*, uint32, VMValue, uint32) { return false; };
    InstanceFields::SetSelectiveHook(hook, [](uint32 hash) { return hash == taken; });
    PropertySetFn other = [](Obj*, uint32, VMValue, uint32) { return false; };
    struct Case {
        PropertySetFn hook;
        const char* name;
        bool cached;
    } cases[] = {
        {NULL, "free", true}, {hook, "free", true}, {hook, "taken", false}, {other, "free", false}, {NULL, "taken", true},
    };
    for (const Case& c : cases) {
        FieldCache cache;
        InitFieldCache(&cache, InstanceFields::NameHash(c.name));
        ObjInstance* instance = NewInstance(Klass);
        instance->PropertySet = c.hook;
        EXPECT_EQ(InstanceFields::WriteField(&cache, instance, INTEGER_VAL(1)), c.cached) << c.name;
        EXPECT_EQ(InstanceFields::Has(instance, c.name), c.cached);
    }
    InstanceFields::SetSelectiveHook(NULL, NULL);
}

} // namespace
