// Registration of the script API from its index: every class and native in
// its place, bound to its own function, and the namespace RSDK.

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
// bound to the function the index names; the classes hold nothing else,
// and no function answers to two names.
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
            EXPECT_EQ(AS_NATIVE(value), native.Function) << native.Name;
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
        ADD_FAILURE() << report;

    for (int use = 0; use < 2; use++) {
        RunCode([](Assembler& code) { code.Named(OP_USE_NAMESPACE, "RSDK").Op(OP_NULL); });
        EXPECT_TRUE(RSDK()->InUse);
        EXPECT_EQ(math->Methods->Count, mathCount + 23);
        EXPECT_EQ(matrix->Methods->Count, matrixCount + 9);
        EXPECT_TRUE(IS_NATIVE(math->Methods->Get("Sin256")));
        EXPECT_EQ(AS_NATIVE(math->Methods->Get("Sin256")), NativeIndex::Natives[NATIVE_Math_Sin256].Function);
    }
}

// The name a report or the reference gives a native, with its namespace.
TEST(NativeIndexTest, QualifiedNamesGiveTheNamespaceClassAndName) {
    EXPECT_EQ(NativeIndex::QualifiedName(NATIVE_Math_Sin256), "RSDK.Math.Sin256");
    EXPECT_EQ(NativeIndex::QualifiedName(NATIVE_Draw_Sprite), "Draw.Sprite");
    EXPECT_EQ(NativeIndex::QualifiedName(-1), "");
    EXPECT_EQ(NativeIndex::QualifiedName(NATIVE_COUNT), "");
}

// The first definition of a name stays: a later one under the same name
// changes nothing.
TEST_F(NativeRegistrationTest, ANameDefinedTwiceKeepsTheFirstNative) {
    ObjClass* draw = AS_CLASS(ScriptManager::Constants->Get("Draw"));
    NativeFn first = AS_NATIVE(draw->Methods->Get("Sprite"));
    ScriptManager::DefineNative(draw, "Sprite", NativeIndex::Natives[NATIVE_Draw_Line].Function);
    EXPECT_EQ(AS_NATIVE(draw->Methods->Get("Sprite")), first);
    EXPECT_EQ(draw->Methods->Count, 85);
}

} // namespace
