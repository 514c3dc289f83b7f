/*
 * Checks the built-in classes for arrays, maps, functions, strings and materials at two levels.
 * Some tests call a native directly through CallNative, others assemble a short snippet with
 * RunCode so that the interpreter's own instructions reach the same natives and hooks. Error
 * messages gather in Reports, and the tests look there as well as at the returned value, since a
 * refused operation gives null and a message. Tests that loop over cases and look for messages
 * clear Reports first, so that one row can't pass on the message of another.
 */
#include "Bytecode/ScriptRuntimeTestUtils.h"

#include <memory>

namespace {

// Adds nothing to the base fixture; it gives the tests below their own suite name.
class BuiltinClassesTest : public ScriptRuntimeTest {};

// ---------------------------------------------------------------- the classes

TEST_F(BuiltinClassesTest, EachClassHasItsNameMethodsAndHooks) {
    // One row per class, in creation order, since the row index is also used as the index into
    // ClassImplList.
    struct Case {
        ObjClass* Class;
        const char* Name;
        std::vector<const char*> Methods;
        bool ElementGet;
    };
    const Case cases[] = {
        {ArrayImpl::Class, "$$ArrayImpl", {"iterate", "iteratorValue", "<append>"}, false},
        {MapImpl::Class, "$$MapImpl", {"keys", "iterate", "iteratorValue", "<put>"}, false},
        {FunctionImpl::Class, "$$FunctionImpl", {"bind"}, false},
        {StringImpl::Class, "$$StringImpl", {}, true},
        {MaterialImpl::Class, "Material", {}, false},
    };
    // Fatal on a mismatch, because the loop below indexes the list up to 4.
    ASSERT_EQ(ScriptManager::ClassImplList.size(), (size_t)5);
    for (size_t i = 0; i < 5; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.Name);
        ASSERT_NE(c.Class, nullptr);
        // Made in this order, each appended to the roots.
        EXPECT_EQ(ScriptManager::ClassImplList[i], c.Class);
        ASSERT_NE(c.Class->Name, nullptr);
        EXPECT_STREQ(c.Class->Name->Chars, c.Name);
        EXPECT_EQ(c.Class->Hash, Murmur::EncryptString(c.Name));
        // The count is compared as well as the names, so a method added to a class without being
        // listed here fails the test.
        EXPECT_EQ(c.Class->Methods->Count, (int)c.Methods.size());
        for (const char* method : c.Methods) {
            VMValue value = c.Class->Methods->Get(method);
            EXPECT_TRUE(IS_NATIVE(value)) << method;
        }
        // Of the five only strings answer element reads through a hook, and none has one for
        // writes; property writes are hooked on all of them.
        EXPECT_EQ(c.Class->ElementGet != nullptr, c.ElementGet);
        EXPECT_EQ(c.Class->ElementSet, nullptr);
        EXPECT_NE(c.Class->PropertySet, nullptr);
    }
    // Only the material class is visible to scripts.
    EXPECT_EQ(ScriptManager::Globals->Count, 1);
    EXPECT_EQ(AS_OBJECT(ScriptManager::Globals->Get("Material")), (Obj*)MaterialImpl::Class);
}

TEST_F(BuiltinClassesTest, ObjectsMadeAfterInitCarryTheirClass) {
    EXPECT_EQ(NewArray()->Object.Class, ArrayImpl::Class);
    EXPECT_EQ(NewMap()->Object.Class, MapImpl::Class);
    EXPECT_EQ(NewFunction()->Object.Class, FunctionImpl::Class);
    EXPECT_EQ(CopyString("x")->Object.Class, StringImpl::Class);
    // The names of the classes made before strings had a class have none.
    EXPECT_EQ(ArrayImpl::Class->Name->Object.Class, nullptr);
    // Material is created after the string class, so its name already carries that class, unlike
    // the array class's name.
    EXPECT_EQ(MaterialImpl::Class->Name->Object.Class, StringImpl::Class);
}

// ---------------------------------------------------------------- arrays

TEST_F(BuiltinClassesTest, ArrayIterateGivesTheNextIndexOrNull) {
    // The state is the index visited last, with null meaning not started. For three elements the
    // states run null, 0, 1, 2 and the results 0, 1, 2, null; an empty array gives null at once.
    VMValue empty = ArrayOf({});
    VMValue three = ArrayOf({INTEGER_VAL(7), INTEGER_VAL(8), INTEGER_VAL(9)});
    struct Case {
        VMValue Array;
        VMValue State;
        VMValue Expected;
    };
    const Case cases[] = {
        {empty, NULL_VAL, NULL_VAL},
        {three, NULL_VAL, INTEGER_VAL(0)},
        {three, INTEGER_VAL(0), INTEGER_VAL(1)},
        {three, INTEGER_VAL(1), INTEGER_VAL(2)},
        {three, INTEGER_VAL(2), NULL_VAL},
        {three, INTEGER_VAL(-5), NULL_VAL},
        {three, INTEGER_VAL(INT32_MAX), NULL_VAL}, // no wrap to INT32_MIN
    };
    for (const Case& c : cases) {
        VMValue result = CallNative(ArrayImpl::VM_Iterate, {c.Array, c.State});
        // Two nulls are accepted explicitly, so the check doesn't depend on how ValuesEqual treats
        // them.
        EXPECT_TRUE(ValuesEqual(result, c.Expected) || (IS_NULL(result) && IS_NULL(c.Expected)))
            << "state " << (IS_NULL(c.State) ? -999 : AS_INTEGER(c.State));
    }
    EXPECT_TRUE(Reports.empty());
}

TEST_F(BuiltinClassesTest, ArrayIteratorValueOutsideTheArrayIsAnError) {
    VMValue three = ArrayOf({INTEGER_VAL(7), INTEGER_VAL(8), INTEGER_VAL(9)});
    // Unlike string indexing, a negative index does not count from the end here: 2 is the last
    // valid index, and -1 is refused just as 3 is.
    EXPECT_EQ(AS_INTEGER(CallNative(ArrayImpl::VM_IteratorValue, {three, INTEGER_VAL(2)})), 9);
    EXPECT_TRUE(IS_NULL(CallNative(ArrayImpl::VM_IteratorValue, {three, INTEGER_VAL(-1)})));
    EXPECT_TRUE(Reported("Index -1 is out of bounds of array of size 3."));
    EXPECT_TRUE(IS_NULL(CallNative(ArrayImpl::VM_IteratorValue, {three, INTEGER_VAL(3)})));
    EXPECT_TRUE(Reported("Index 3 is out of bounds of array of size 3."));
}

TEST_F(BuiltinClassesTest, ForeachOverAnArrayVisitsEachElementInOrder) {
    // The values visited are read as decimal digits in visiting order, so 7, 8, 9 gives 789, and a
    // swapped or skipped element changes the number. No visit leaves 0.
    EXPECT_EQ(AS_INTEGER(ForeachDigits(ArrayOf({INTEGER_VAL(7), INTEGER_VAL(8), INTEGER_VAL(9)}))), 789);
    EXPECT_EQ(AS_INTEGER(ForeachDigits(ArrayOf({}))), 0);
    EXPECT_TRUE(Reports.empty());
}

// ---------------------------------------------------------------- maps

TEST_F(BuiltinClassesTest, ForeachOverAMapFollowsFirstInsertion) {
    ObjMap* map = NewMap();
    MapSet(map, "c", INTEGER_VAL(1));
    MapSet(map, "a", INTEGER_VAL(2));
    MapSet(map, "b", INTEGER_VAL(3));
    MapSet(map, "a", INTEGER_VAL(5)); // replaced: keeps its place
    // The order is c, a, b with values 1, 5, 3, hence 153. Had the second write to "a" moved it to
    // the end, the result would be 135.
    EXPECT_EQ(AS_INTEGER(ForeachDigits(OBJECT_VAL(map))), 153);
    EXPECT_EQ(AS_INTEGER(ForeachDigits(OBJECT_VAL(NewMap()))), 0);
    EXPECT_TRUE(Reports.empty());
}

TEST_F(BuiltinClassesTest, MapIterationStaysSoundWhileEntriesAreRemoved) {
    ObjMap* map = NewMap();
    for (const char* key : {"a", "b", "c", "d"})
        MapSet(map, key, Str(key));
    VMValue self = OBJECT_VAL(map);

    VMValue state = CallNative(MapImpl::VM_Iterate, {self, NULL_VAL});
    // A map's iteration state is the hash of the current key, not a position, which is why
    // removing other entries can't shift it.
    ASSERT_EQ((uint32)AS_INTEGER(state), map->Values->HashText("a"));
    // An entry not reached yet is not visited; one already passed changes
    // nothing.
    MapRemove(map, "b");
    MapRemove(map, "a");
    state = CallNative(MapImpl::VM_Iterate, {self, state});
    EXPECT_TRUE(IS_NULL(state)); // the current entry "a" is gone: the loop ends
    // Starting afresh with null finds the first entry left: with "a" and "b" gone that is "c",
    // then "d", then the end.
    state = CallNative(MapImpl::VM_Iterate, {self, NULL_VAL});
    ASSERT_EQ((uint32)AS_INTEGER(state), map->Values->HashText("c"));
    state = CallNative(MapImpl::VM_Iterate, {self, state});
    ASSERT_EQ((uint32)AS_INTEGER(state), map->Values->HashText("d"));
    EXPECT_STREQ(AS_CSTRING(CallNative(MapImpl::VM_IteratorValue, {self, state})), "d");
    EXPECT_TRUE(IS_NULL(CallNative(MapImpl::VM_Iterate, {self, state})));
    // A key that was never there ends the loop too.
    EXPECT_TRUE(IS_NULL(CallNative(MapImpl::VM_Iterate, {self, INTEGER_VAL(12345)})));
    EXPECT_TRUE(IS_NULL(CallNative(MapImpl::VM_IteratorValue, {self, INTEGER_VAL(12345)})));
}

TEST_F(BuiltinClassesTest, AMapEntryUnderKeyZeroIsVisited) {
    ObjMap* map = NewMap();
    // Written straight into both tables, because MapSet takes a key's text and so can't be told to
    // use hash 0. Values and Keys need the same hash for the entry to be complete.
    map->Values->Put(0u, INTEGER_VAL(4));
    map->Keys->Put(0u, CopyString("zero"));
    MapSet(map, "x", INTEGER_VAL(2));
    // The first state has to be an integer even when the hash is 0; a zero taken for "no more
    // entries" would end the loop before it began.
    EXPECT_TRUE(IS_INTEGER(CallNative(MapImpl::VM_Iterate, {OBJECT_VAL(map), NULL_VAL})));
    // The entry under 0 was put in first, so 4 comes before 2.
    EXPECT_EQ(AS_INTEGER(ForeachDigits(OBJECT_VAL(map))), 42);
}

TEST_F(BuiltinClassesTest, MapKeysAreTheMapsKeyStringsInInsertionOrder) {
    ObjMap* map = NewMap();
    MapSet(map, "zeta", INTEGER_VAL(1));
    MapSet(map, "alpha", INTEGER_VAL(2));
    MapSet(map, "mid", INTEGER_VAL(3));
    VMValue keys = CallNative(MapImpl::VM_GetKeys, {OBJECT_VAL(map)});
    ASSERT_TRUE(IS_ARRAY(keys));
    // A reference to the first array's storage, not a copy; it is used again below to compare with
    // the second listing.
    std::vector<VMValue>& values = *AS_ARRAY(keys)->Values;
    ASSERT_EQ(values.size(), (size_t)3);
    const char* expected[] = {"zeta", "alpha", "mid"};
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(IS_STRING(values[i]));
        EXPECT_STREQ(AS_CSTRING(values[i]), expected[i]);
        // The map's own key string: listing keys makes no string.
        EXPECT_EQ(AS_STRING(values[i]), map->Keys->Get(expected[i]));
        // It carries its hash as a key, the one its text hashes to.
        EXPECT_EQ(StringKeyHash(AS_STRING(values[i])), map->Values->HashText(expected[i]));
        // The listed string can be used directly to look its entry up again, and leads to the
        // value stored with it: "zeta" to 1, "alpha" to 2, "mid" to 3.
        uint32 slot = MapImpl::FindSlot(map, AS_STRING(values[i]));
        ASSERT_NE(slot, HashMap<VMValue>::NotFound);
        EXPECT_EQ(map->Values->Data[slot].Data.as.Integer, i + 1);
    }
    // Each call makes a new array (a script may change it) of the same strings.
    VMValue again = CallNative(MapImpl::VM_GetKeys, {OBJECT_VAL(map)});
    ASSERT_TRUE(IS_ARRAY(again));
    // Two distinct arrays, yet their first elements are the same string object.
    EXPECT_NE(AS_ARRAY(again), AS_ARRAY(keys));
    EXPECT_EQ(AS_OBJECT((*AS_ARRAY(again)->Values)[0]), AS_OBJECT(values[0]));

    VMValue none = CallNative(MapImpl::VM_GetKeys, {OBJECT_VAL(NewMap())});
    // An empty map yields an empty array rather than null, so a caller can loop over the result
    // without a check.
    ASSERT_TRUE(IS_ARRAY(none));
    EXPECT_TRUE(AS_ARRAY(none)->Values->empty());
}

// ---------------------------------------------------------------- functions

TEST_F(BuiltinClassesTest, BindMakesABoundMethodWithAnyReceiver) {
    ObjFunction* function = NewFunction();
    // Null is a receiver like the others: it is kept in the bound method, not refused.
    VMValue receivers[] = {NULL_VAL, INTEGER_VAL(3), Str("me")};
    for (VMValue receiver : receivers) {
        VMValue bound = CallNative(FunctionImpl::VM_Bind, {OBJECT_VAL(function), receiver});
        ASSERT_TRUE(IS_BOUND_METHOD(bound));
        EXPECT_EQ(AS_BOUND_METHOD(bound)->Method, function);
        VMValue kept = AS_BOUND_METHOD(bound)->Receiver;
        EXPECT_EQ(kept.Type, receiver.Type);
        EXPECT_EQ(kept.as.Object, receiver.as.Object);
    }
}

TEST_F(BuiltinClassesTest, ABoundFunctionRunsWithItsReceiverInSlotZero) {
    // fn() { return this; }  bound to 42 through `fn.bind(42)`, then called.
    Assembler callee;
    // Slot 0 holds the receiver, so the body returns whatever it was bound to.
    ObjFunction* function = callee.GetLocal(0).Return().Finish(Module, "fn");
    VMValue result = RunCode([&](Assembler& code) {
        // The function and 42 are pushed, Invoke passes 42 as the one argument of "bind" and
        // leaves the bound method, and Call(0) runs that with no arguments.
        code.Constant(OBJECT_VAL(function)).Int(42).Invoke(1, "bind").Call(0);
    });
    ASSERT_TRUE(IS_INTEGER(result));
    EXPECT_EQ(AS_INTEGER(result), 42);
    EXPECT_TRUE(Reports.empty());
}

// ---------------------------------------------------------------- strings

TEST_F(BuiltinClassesTest, IndexingAStringGivesOneByteStrings) {
    struct Case {
        VMValue Index;
        const char* Expected; // null: an error and a null result
        const char* Error;
    };
    // Negative indexes count from the end by adding the length: -1 becomes 4 and gives "o", -5
    // becomes 0 and gives "h". Index -6 becomes -1, and the message shows that adjusted number.
    // The INT32_MIN row looks only for the end of the message. A decimal is refused even when it
    // is a whole number.
    const Case cases[] = {
        {INTEGER_VAL(0), "h", NULL},
        {INTEGER_VAL(4), "o", NULL},
        {INTEGER_VAL(-1), "o", NULL},
        {INTEGER_VAL(-5), "h", NULL},
        {INTEGER_VAL(-6), NULL, "Index -1 is out of bounds of string of length 5."},
        {INTEGER_VAL(5), NULL, "Index 5 is out of bounds of string of length 5."},
        {INTEGER_VAL(INT32_MIN), NULL, "is out of bounds of string of length 5."},
        {DECIMAL_VAL(1.0f), NULL, "Cannot get value from array using non-Integer value as an index."},
        {NULL_VAL, NULL, "Cannot get value from array using non-Integer value as an index."},
    };
    for (const Case& c : cases) {
        Reports.clear();
        VMValue result =
            RunCode([&](Assembler& code) { code.Str("hello").Constant(c.Index).Op(OP_GET_ELEMENT); });
        if (c.Expected) {
            ASSERT_TRUE(IS_STRING(result));
            EXPECT_STREQ(AS_CSTRING(result), c.Expected);
            // The length is checked apart from the text, since comparing C strings stops at the
            // first zero byte.
            EXPECT_EQ(AS_STRING(result)->Length, (size_t)1);
            EXPECT_TRUE(Reports.empty());
        }
        else {
            EXPECT_TRUE(IS_NULL(result));
            EXPECT_TRUE(Reported(c.Error)) << c.Error;
            // The hook answered: the instruction adds no message of its own.
            EXPECT_FALSE(Reported("non-Array or non-Map"));
        }
    }
}

TEST_F(BuiltinClassesTest, TheStringHookWritesNothingWithoutAResult) {
    ObjString* text = CopyString("abc");
    // The return value tells whether the hook dealt with the object, not whether a result was
    // stored: a string gives true even with no place for the result, an array gives false.
    EXPECT_TRUE(StringImpl::VM_ElementGet((Obj*)text, INTEGER_VAL(1), NULL, 0));
    EXPECT_FALSE(StringImpl::VM_ElementGet((Obj*)NewArray(), INTEGER_VAL(1), NULL, 0));
}

TEST_F(BuiltinClassesTest, ElementAccessOnBuiltinObjectsWithoutHooks) {
    struct Case {
        VMValue Container;
        bool Write;
        const char* Error;
    };
    // Shared by the read row and the write row.
    ObjFunction* function = NewFunction();
    const Case cases[] = {
        {Str("hello"), true, "Cannot set value in object that's non-Array or non-Map."},
        {OBJECT_VAL(function), false, "Cannot get value from object that's non-Array or non-Map."},
        {OBJECT_VAL(function), true, "Cannot set value in object that's non-Array or non-Map."},
    };
    for (const Case& c : cases) {
        Reports.clear();
        VMValue result = RunCode([&](Assembler& code) {
            // Operands go container, index, then the value for a write; a read takes only the
            // first two.
            code.Constant(c.Container).Int(0);
            if (c.Write)
                code.Str("x").Op(OP_SET_ELEMENT);
            else
                code.Op(OP_GET_ELEMENT);
        });
        // A refused write leaves null as its result as well, not the value that was to be stored.
        EXPECT_TRUE(IS_NULL(result));
        EXPECT_TRUE(Reported(c.Error)) << c.Error;
    }
}

// ---------------------------------------------------------------- refusals

TEST_F(BuiltinClassesTest, NativesReturnNullAfterAWrongArgumentCount) {
    // Expected counts the receiver too, so 2 means the receiver and one real argument.
    struct Case {
        NativeFn Native;
        int Expected;
        const char* Name;
    };
    const Case cases[] = {
        {ArrayImpl::VM_Iterate, 2, "array iterate"},
        {ArrayImpl::VM_IteratorValue, 2, "array iteratorValue"},
        {MapImpl::VM_GetKeys, 1, "keys"},
        {MapImpl::VM_Iterate, 2, "map iterate"},
        {MapImpl::VM_IteratorValue, 2, "map iteratorValue"},
        {FunctionImpl::VM_Bind, 2, "bind"},
        {MaterialImpl::VM_Initializer, 2, "material initializer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reports.clear();
        // The receiver alone, in a block of exactly that size: a native
        // that read an argument it was not given would be caught reading
        // past it.
        std::unique_ptr<VMValue[]> args(new VMValue[1]);
        // The same array stands as receiver in each row, whatever class the native belongs to,
        // because the complaint looked for is about the count and not the type.
        args[0] = ArrayOf({INTEGER_VAL(1)});
        // Always one fewer than expected: "keys" wants 1 and gets 0, the others want 2 and get 1,
        // giving "Expected 2 arguments but got 1."
        int given = c.Expected == 1 ? 0 : 1;
        VMValue result = c.Native(given, args.get(), 0);
        EXPECT_TRUE(IS_NULL(result));
        char message[64];
        snprintf(message, sizeof message, "Expected %d arguments but got %d.", c.Expected, given);
        EXPECT_TRUE(Reported(message));
    }
}

TEST_F(BuiltinClassesTest, AReceiverOfAnotherKindGivesNull) {
    VMValue map = OBJECT_VAL(NewMap());
    // The count is right in these calls, so it is the type of the receiver that is refused.
    // Messages number the receiver as argument 1.
    EXPECT_TRUE(IS_NULL(CallNative(ArrayImpl::VM_Iterate, {map, NULL_VAL})));
    EXPECT_TRUE(Reported("Expected argument 1 to be of type Array instead of Map."));
    EXPECT_TRUE(IS_NULL(CallNative(MapImpl::VM_GetKeys, {INTEGER_VAL(1)})));
    EXPECT_TRUE(Reported("Expected argument 1 to be of type Map instead of Integer."));
    EXPECT_TRUE(IS_NULL(CallNative(FunctionImpl::VM_Bind, {map, NULL_VAL})));
    EXPECT_TRUE(Reported("Expected argument 1 to be of type Function instead of Map."));
}

TEST_F(BuiltinClassesTest, SettingAPropertyOnABuiltinObjectIsAnErrorNotASharedField) {
    Material::Create(NULL); // an engine material, so the handle below is valid
    struct Case {
        VMValue First;
        VMValue Second;
        ObjClass* Class;
        const char* Kind;
    };
    // Each row needs two separate objects of one kind: the first is written to, and the second
    // shows whether the write leaked through their common class.
    const Case cases[] = {
        {ArrayOf({}), ArrayOf({}), ArrayImpl::Class, "Array"},
        {OBJECT_VAL(NewMap()), OBJECT_VAL(NewMap()), MapImpl::Class, "Map"},
        {Str("a"), Str("b"), StringImpl::Class, "String"},
        {OBJECT_VAL(NewFunction()), OBJECT_VAL(NewFunction()), FunctionImpl::Class, "Function"},
        {OBJECT_VAL(Material::List[0]->Object), OBJECT_VAL(Material::Create(NULL)->Object), MaterialImpl::Class,
            "Material"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        Reports.clear();
        // Named hashes "size" and also registers its text, which is how the message can show the
        // name instead of a number.
        RunCode([&](Assembler& code) { code.Constant(c.First).Int(3).Named(OP_SET_PROPERTY, "size"); });
        std::string message = std::string("Cannot set property \"size\" on a value of type ") + c.Kind + ".";
        EXPECT_TRUE(Reported(message)) << AllReports();
        // Fields belongs to the class, so a value stored there would appear on each object of that
        // kind; the refusal has to leave it empty.
        EXPECT_EQ(c.Class->Fields->Count, 0);

        // Another object of the kind does not show it.
        VMValue has = RunCode([&](Assembler& code) { code.Constant(c.Second).Named(OP_HAS_PROPERTY, "size"); });
        // The instruction answers with an integer, 0 for absent, so the type is checked before the
        // value is read.
        ASSERT_TRUE(IS_INTEGER(has));
        EXPECT_EQ(AS_INTEGER(has), 0);
    }
}

} // namespace
