// Registration of the script API from its index: every class and native in
// its place, the namespace RSDK, the namespace tables, and the stubs of the
// natives that are not built yet.

#include "Bytecode/ScriptRuntimeTestUtils.h"

#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>
#include <Engine/Hashing/Murmur.h>

#include <set>

namespace {

class NativeRegistrationTest : public ScriptRuntimeTest {
protected:
    void SetUp() override {
        ScriptRuntimeTest::SetUp();
        StandardLibrary::Link();
    }

    static ObjNamespace* RSDK() {
        VMValue value;
        if (!ScriptManager::Constants->GetIfExists("RSDK", &value) || !IS_NAMESPACE(value))
            return NULL;
        return AS_NAMESPACE(value);
    }
    // The class object registration made for an index class.
    static ObjClass* ClassObject(const NativeClassInfo& info) {
        HashMap<VMValue>* table = ScriptManager::Constants;
        if (info.Namespace) {
            ObjNamespace* ns = RSDK();
            if (!ns)
                return NULL;
            table = ns->Fields;
        }
        VMValue value;
        if (!table->GetIfExists(info.Name, &value) || !IS_CLASS(value))
            return NULL;
        return AS_CLASS(value);
    }
};

// Each (class, name) of the index is a native in its class's method table,
// bound to what the index binds it to; the classes hold nothing else, and
// no function answers to two names.
TEST_F(NativeRegistrationTest, EveryNativeOfTheIndexIsRegisteredUnderItsClassAndName) {
    ASSERT_EQ(NATIVE_CLASS_COUNT, 51);
    std::set<NativeFn> functions;
    std::set<Obj*> natives;
    int total = 0;
    for (int32 c = 0; c < NATIVE_CLASS_COUNT; c++) {
        const NativeClassInfo& info = NativeIndex::Classes[c];
        SCOPED_TRACE(info.Name);
        ObjClass* klass = ClassObject(info);
        ASSERT_NE(klass, nullptr);
        ASSERT_NE(klass->Name, nullptr);
        EXPECT_STREQ(klass->Name->Chars, info.Name);
        EXPECT_EQ(klass->Hash, Murmur::EncryptString(info.Name));
        EXPECT_EQ(klass->Methods->Count, info.NativeCount);
        EXPECT_EQ(klass->Fields->Count, 0);
        for (int32 id = info.FirstNative; id < info.FirstNative + info.NativeCount; id++) {
            const NativeInfo& native = NativeIndex::Natives[id];
            EXPECT_EQ(native.Class, c);
            VMValue value;
            ASSERT_TRUE(klass->Methods->GetIfExists(native.Name, &value)) << native.Name;
            ASSERT_TRUE(IS_NATIVE(value)) << native.Name;
            EXPECT_EQ(AS_NATIVE(value), NativeIndex::Function(id)) << native.Name;
            EXPECT_EQ(NativeIndex::Find(c, native.Name), id);
            functions.insert(AS_NATIVE(value));
            natives.insert(AS_OBJECT(value));
            total++;
        }
    }
    EXPECT_EQ(total, 794);
    EXPECT_EQ(functions.size(), 794u);
    EXPECT_EQ(natives.size(), 794u);
}

// RSDK is a namespace among the constants and a built-in namespace; its
// Math and Matrix are classes of their own, not the global ones.
TEST_F(NativeRegistrationTest, TheNamespaceRSDKHoldsItsOwnMathAndMatrix) {
    ObjNamespace* rsdk = RSDK();
    ASSERT_NE(rsdk, nullptr);
    EXPECT_STREQ(rsdk->Name->Chars, "RSDK");
    EXPECT_FALSE(rsdk->InUse);
    ASSERT_EQ(ScriptManager::AllNamespaces.size(), 1u);
    EXPECT_EQ(ScriptManager::AllNamespaces[0], rsdk);
    EXPECT_EQ(rsdk->Fields->Count, 2);
    for (const char* name : {"Math", "Matrix"}) {
        SCOPED_TRACE(name);
        VMValue inside = rsdk->Fields->Get(name), global = ScriptManager::Constants->Get(name);
        ASSERT_TRUE(IS_CLASS(inside));
        ASSERT_TRUE(IS_CLASS(global));
        EXPECT_NE(AS_CLASS(inside), AS_CLASS(global));
    }
}

// Math.Sin and RSDK.Math.Sin256 are there from the start; the global Math
// gains Sin256 only when a script uses the namespace, and a second use
// changes nothing more.
TEST_F(NativeRegistrationTest, UsingRSDKJoinsItsClassesToTheGlobalOnes) {
    ObjClass* math = AS_CLASS(ScriptManager::Constants->Get("Math"));
    ObjClass* matrix = AS_CLASS(ScriptManager::Constants->Get("Matrix"));
    int mathCount = math->Methods->Count, matrixCount = matrix->Methods->Count;
    EXPECT_TRUE(math->Methods->Exists("Sin"));
    EXPECT_FALSE(math->Methods->Exists("Sin256"));
    EXPECT_FALSE(matrix->Methods->Exists("Create256"));

    RunCode([](Assembler& code) {
        code.Named(OP_GET_GLOBAL, "Math").Dec(0.5f).Invoke(1, "Sin").Op(OP_POP);
        code.Named(OP_GET_GLOBAL, "RSDK").Named(OP_GET_PROPERTY, "Math").Int(64).Invoke(1, "Sin256").Op(OP_POP);
        code.Op(OP_NULL);
    });
    for (const std::string& report : Reports)
        EXPECT_NE(report.find("is not implemented yet."), std::string::npos) << report;

    for (int use = 0; use < 2; use++) {
        RunCode([](Assembler& code) { code.Named(OP_USE_NAMESPACE, "RSDK").Op(OP_NULL); });
        EXPECT_TRUE(RSDK()->InUse);
        EXPECT_EQ(math->Methods->Count, mathCount + 23);
        EXPECT_EQ(matrix->Methods->Count, matrixCount + 9);
        EXPECT_TRUE(IS_NATIVE(math->Methods->Get("Sin256")));
        EXPECT_EQ(AS_NATIVE(math->Methods->Get("Sin256")), NativeIndex::Function(NATIVE_Math_Sin256));
    }
}

// A namespace table lists built natives of its own class only, each once:
// an entry under a name the index does not give its class would never be
// registered.
TEST_F(NativeRegistrationTest, NamespaceTablesNameOnlyNativesOfTheirClass) {
    for (int32 c = 0; c < NATIVE_CLASS_COUNT; c++) {
        const NativeClassInfo& info = NativeIndex::Classes[c];
        SCOPED_TRACE(info.Name);
        ASSERT_NE(info.Table, nullptr);
        std::set<std::string> names;
        for (const NativeImpl* entry = info.Table; entry->Name; entry++) {
            EXPECT_GE(NativeIndex::Find(c, entry->Name), 0) << entry->Name << " is not a native of the class";
            EXPECT_NE(entry->Function, nullptr) << entry->Name;
            EXPECT_TRUE(names.insert(entry->Name).second) << entry->Name << " listed twice";
            EXPECT_EQ(NativeIndex::Implementation(NativeIndex::Find(c, entry->Name)), entry->Function);
        }
    }
}

// A native is bound to what its class's table lists under its name, and
// to its own stub while the table lists nothing of that name.
TEST_F(NativeRegistrationTest, ANativeIsBoundToItsTableEntryOrElseToItsStub) {
    NativeFn line = NativeIndex::Stub(NATIVE_Draw_Line); // stands in for a built function
    const NativeImpl table[] = {{"Circle", NULL}, {"Line", line}, NATIVE_TABLE_END};
    EXPECT_EQ(NativeIndex::FindIn(table, "Line"), line);
    EXPECT_EQ(NativeIndex::FindIn(table, "Rectangle"), nullptr);
    EXPECT_EQ(NativeIndex::FindIn(table, "line"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(NativeIndex::FindIn(NULL, "Line"), nullptr);
    for (int32 id = 0; id < NATIVE_COUNT; id++) {
        NativeFn built = NativeIndex::Implementation(id);
        EXPECT_EQ(NativeIndex::Function(id), built ? built : NativeIndex::Stub(id));
    }
    EXPECT_NE(NativeIndex::Stub(0), NativeIndex::Stub(1));
    EXPECT_EQ(NativeIndex::Stub(NATIVE_COUNT), nullptr);
}

// Every native not built yet names itself, on the calling thread, and
// gives null without touching its arguments.
TEST_F(NativeRegistrationTest, ANativeNotBuiltSaysWhichOneItIs) {
    int stubs = 0;
    for (int32 id = 0; id < NATIVE_COUNT; id++) {
        if (NativeIndex::Implementation(id))
            continue;
        stubs++;
        Reports.clear();
        EXPECT_TRUE(IS_NULL(NativeIndex::Function(id)(0, NULL, 0)));
        ASSERT_EQ(Reports.size(), 1u);
        EXPECT_NE(Reports[0].find(NativeIndex::QualifiedName(id) + " is not implemented yet."), std::string::npos)
            << Reports[0];
        // An impossible thread number is no crash either.
        EXPECT_TRUE(IS_NULL(NativeIndex::Function(id)(0, NULL, THREAD_COUNT_MAX)));
    }
    if (stubs == 0)
        GTEST_SKIP() << "every native is built";
    EXPECT_EQ(NativeIndex::QualifiedName(NATIVE_Math_Sin256), "RSDK.Math.Sin256");
    EXPECT_EQ(NativeIndex::QualifiedName(NATIVE_Draw_Sprite), "Draw.Sprite");
}

// The first definition of a name stays: a later one under the same name
// changes nothing.
TEST_F(NativeRegistrationTest, ANameDefinedTwiceKeepsTheFirstNative) {
    ObjClass* draw = AS_CLASS(ScriptManager::Constants->Get("Draw"));
    NativeFn first = AS_NATIVE(draw->Methods->Get("Sprite"));
    ScriptManager::DefineNative(draw, "Sprite", NativeIndex::Stub(NATIVE_Draw_Line));
    EXPECT_EQ(AS_NATIVE(draw->Methods->Get("Sprite")), first);
    EXPECT_EQ(draw->Methods->Count, 85);
}

// Progress of the script API: one line always, and with ZAVEL_LIST_STUBS
// set, the natives that are still stubs, one per line, in index order:
//   ZAVEL_LIST_STUBS=1 build/tests/engine_tests --gtest_filter=NativeProgress.*
TEST(NativeProgress, CountsTheNativesBuilt) {
    std::vector<std::string> stubs;
    for (int32 id = 0; id < NATIVE_COUNT; id++) {
        if (!NativeIndex::Implementation(id))
            stubs.push_back(NativeIndex::QualifiedName(id));
    }
    printf("%d of %d natives built\n", NATIVE_COUNT - (int)stubs.size(), NATIVE_COUNT);
    if (getenv("ZAVEL_LIST_STUBS")) {
        for (const std::string& name : stubs)
            printf("%s\n", name.c_str());
    }
}

} // namespace
