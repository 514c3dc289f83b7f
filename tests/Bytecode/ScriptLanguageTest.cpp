/*
 * Runs short scripts through the whole runtime and compares what they print, error lines included,
 * with exact expected text. Most tests hand a script to RunInit, which writes it as the init
 * script, starts the runtime, stops it and returns the printed lines. Tests that must touch
 * runtime state between two steps write their scripts first, then call Start, Load and Stop
 * themselves. Stop also fails the test when a script object is still listed afterwards, so these
 * tests check cleanup as well. The serializer test takes its values from the script globals and
 * compares the stored bytes.
 */
#include "Bytecode/ScriptGameTestUtils.h"

#include <Engine/Bytecode/Serializer.h>
#include <Engine/Bytecode/TypeImpl/ArrayImpl.h>
#include <Engine/Bytecode/Values.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/IO/MemoryStream.h>

#include <vector>

// The language as a game sees it: every script here is compiled by the
// source file map at start-up and run by the script manager as the init
// script (or loaded afterwards by name), on the built-in classes that the
// script manager makes.

namespace {

// One row of a table test: a complete init script and the exact text it must print.
struct ScriptCase {
    // Says what the row shows; it appears in the failure trace, not in the script.
    const char* Name;
    // The full text of the init script, so a row has to declare whatever it uses.
    const char* Source;
    // Compared as a whole: one line per printed value or error, with a newline after the last one
    // too. Strings print with their quotes, so the text a appears here as \"a\".
    const char* Output;
};

class ScriptLanguageTest : public ScriptGameTest {
protected:
    // Starts and stops a fresh runtime per row, so globals and classes of one row do not reach the
    // next, and two rows can both declare a class A. A mismatch is recorded with the row's name
    // and source, and the remaining rows still run.
    void ExpectCases(const std::vector<ScriptCase>& cases) {
        for (const ScriptCase& c : cases) {
            SCOPED_TRACE(c.Name);
            EXPECT_EQ(RunInit(c.Source), c.Output) << c.Source;
        }
    }
};

// Where a property read looks, in order: an instance's own fields, its
// class's methods, then each ancestor's methods (static fields are not
// seen through an instance); a class's static fields, its methods, then
// the same for each ancestor; a built-in object's class methods.
TEST_F(ScriptLanguageTest, PropertyLookupOrder) {
    // A failed read gives null and the script goes on, which is why null follows the error lines.
    // In the static field row, A.s prints 1, "a has s" prints 0 without an error, and a.s reports
    // two errors and then prints null. Asking a number with "has" does report an error before it
    // prints 0. Comparing a.m with A.m shows which class a method was taken from.
    ExpectCases({
        {"an instance field wins over a method of the same name",
            "class A { x() { return 1; } }\n"
            "var a = new A();\n"
            "a.x = \"field\";\n"
            "print a.x;\n",
            "\"field\"\n"},
        {"an instance without the field reads the class's method",
            "class A { m() { return 1; } }\n"
            "var a = new A();\n"
            "print a.m == A.m;\n",
            "1\n"},
        {"a method missing in the class comes from the parent",
            "class P { m() { return 1; } }\n"
            "class C < P { }\n"
            "print (new C()).m == P.m;\n",
            "1\n"},
        {"the class's own method hides the parent's",
            "class P { m() { return 1; } }\n"
            "class C < P { m() { return 2; } }\n"
            "var c = new C();\n"
            "print c.m == C.m;\n"
            "print c.m == P.m;\n",
            "1\n0\n"},
        {"static fields are not visible through an instance",
            "class A { static s = 1; }\n"
            "var a = new A();\n"
            "print A.s;\n"
            "print a has s;\n"
            "print a.s;\n",
            "1\n0\n!error: Undefined property \"s\".\n!error: Could not find \"s\" in instance!\nnull\n"},
        {"a class reads its parent's static fields and methods",
            "class P { static s = 7; m() { return 1; } }\n"
            "class C < P { }\n"
            "print C.s;\n"
            "print C.m == P.m;\n"
            "print C has m;\n"
            "print C has s;\n",
            "7\n1\n1\n1\n"},
        {"a static field written on the child stays the child's",
            "class P { static s = 1; }\n"
            "class C < P { }\n"
            "C.s = 2;\n"
            "print C.s;\n"
            "print P.s;\n",
            "2\n1\n"},
        {"a missing class property is reported twice",
            "class A { }\n"
            "print A.nope;\n",
            "!error: Undefined property \"nope\".\n!error: Could not find \"nope\" in class!\nnull\n"},
        {"built-in objects answer with their class's methods",
            "print [1] has iterate;\n"
            "print [1] has keys;\n"
            "print {\"a\": 1} has keys;\n"
            "print \"text\" has iterate;\n"
            "print [1].nope;\n",
            "1\n0\n1\n0\n!error: Undefined property \"nope\".\n!error: Could not find \"nope\" in object!\nnull\n"},
        {"a property of a value that has none",
            "var n = 5;\n"
            "print n.x;\n"
            "print n has x;\n",
            "!error: Only instances and classes have properties; value was of type Integer.\nnull\n"
            "!error: Only instances and classes have properties; value was of type Integer.\n0\n"},
    });
}

// Writing a name that a built-in object's class does not take is an
// error; it never becomes a field shared by every object of the kind.
TEST_F(ScriptLanguageTest, BuiltInObjectsRefuseNewProperties) {
    // The last print in these rows asks a second object of the same kind, which would show the
    // name if the write had landed in the shared class. In the array row the refused assignment
    // still has the value of its right side, so 3 is printed after the error.
    ExpectCases({
        {"array",
            "var a = [1];\n"
            "print a.size = 3;\n"
            "print [2] has size;\n",
            "!error: Cannot set property \"size\" on a value of type Array.\n3\n0\n"},
        {"map",
            "var m = {};\n"
            "m.count = 1;\n"
            "print {} has count;\n",
            "!error: Cannot set property \"count\" on a value of type Map.\n0\n"},
        {"string",
            "var s = \"a\";\n"
            "s.length = 1;\n"
            "print \"b\" has length;\n",
            "!error: Cannot set property \"length\" on a value of type String.\n0\n"},
        {"function",
            "event f() { }\n"
            "f.tag = 1;\n"
            "event g() { }\n"
            "print g has tag;\n",
            "!error: Cannot set property \"tag\" on a value of type Function.\n0\n"},
        {"material",
            "var m = new Material(\"a\");\n"
            "m.Shine = 1;\n"
            "print new Material(\"b\") has Shine;\n",
            "!error: Cannot set property \"Shine\" on a value of type Material.\n0\n"},
    });
}

// The interpreter's own guard: even a built-in class without a hook that
// answers for every name never takes a write into its shared fields.
TEST_F(ScriptLanguageTest, BuiltInClassFieldsAreNeverWrittenThroughAnObject) {
    // The init script is empty because the script under test must not run until the hook has been
    // removed. Both files are written before Start, since scripts are compiled at start-up.
    Write("Scripts/init.zsl", "");
    Write("Scripts/writes.zsl",
        "var a = [1];\n"
        "print a.size = 3;\n"
        "print a has size;\n");
    Start();
    // Without this hook the write gets as far as the interpreter's own check. The class must exist
    // already, so the line has to come after Start and before Load.
    ArrayImpl::Class->PropertySet = NULL;
    // The refused assignment gives null here, while with the hook in place the same script prints
    // 3. That difference shows which of the two checks answered.
    EXPECT_EQ(Load("writes.zsl"), "!error: Cannot set property \"size\" on a value of type Array.\nnull\n0\n");
    // Looks into the shared table itself, so a field stored under any name would be noticed, not
    // just "size".
    EXPECT_EQ(ArrayImpl::Class->Fields->Count, 0);
    Stop();
}

// A failed element read or write reports one error, gives null and lets the script go on.
TEST_F(ScriptLanguageTest, ElementAccessErrors) {
    // Valid array indexes run from 0 to size - 1, so for three elements 2 works while 3 and -1
    // fail. Strings also count from the end: "abc"[-1] is "c". A map key that is absent reads as
    // null without an error, but the empty key is an error for reading and writing alike. A write
    // at an array's length is refused and leaves the array as it was, still [1].
    ExpectCases({
        {"reading from a number", "var x = 5;\nprint x[0];\n",
            "!error: Cannot get value from non-Array or non-Map.\nnull\n"},
        {"array with a string index", "print [1, 2, 3][\"a\"];\n",
            "!error: Cannot get value from array using non-Integer value as an index.\nnull\n"},
        {"array index at the length", "print [1, 2, 3][3];\n",
            "!error: Index 3 is out of bounds of array of size 3.\nnull\n"},
        {"negative array index", "print [1, 2, 3][-1];\n",
            "!error: Index -1 is out of bounds of array of size 3.\nnull\n"},
        {"array index inside", "print [1, 2, 3][2];\n", "3\n"},
        {"map with an integer key", "print {\"a\": 1}[1];\n",
            "!error: Cannot get value from map using non-String value as an index.\nnull\n"},
        {"map with the empty key", "print {\"a\": 1}[\"\"];\n", "!error: Cannot find value at empty key.\nnull\n"},
        {"map with an absent key", "print {\"a\": 1}[\"b\"];\n", "null\n"},
        {"instance", "class A { }\nprint (new A())[0];\n",
            "!error: Cannot get value from object that's non-Array or non-Map.\nnull\n"},
        {"string, counted from either end", "print \"abc\"[1];\nprint \"abc\"[-1];\n", "\"b\"\n\"c\"\n"},
        {"string past its end", "print \"abc\"[3];\n",
            "!error: Index 3 is out of bounds of string of length 3.\nnull\n"},
        {"writing into a number", "var x = 5;\nprint x[0] = 1;\n",
            "!error: Cannot set value in non-Array or non-Map.\nnull\n"},
        {"writing an array with a string index", "var a = [1];\nprint a[\"i\"] = 1;\n",
            "!error: Cannot set value from array using non-Integer value as an index.\nnull\n"},
        {"writing past an array's end does not grow it", "var a = [1];\nprint a[1] = 2;\nprint a;\n",
            "!error: Index 1 is out of bounds of array of size 1.\nnull\n[1]\n"},
        {"writing a map with an integer key", "var m = {};\nprint m[1] = 2;\n",
            "!error: Cannot get value from map using non-String value as an index.\nnull\n"},
        {"writing the empty key", "var m = {};\nprint m[\"\"] = 2;\n", "!error: Cannot find value at empty key.\nnull\n"},
        {"writing into an instance", "class A { }\nvar a = new A();\nprint a[0] = 1;\n",
            "!error: Cannot set value in object that's non-Array or non-Map.\nnull\n"},
        {"writing into a string", "var s = \"abc\";\nprint s[0] = \"x\";\n",
            "!error: Cannot set value in object that's non-Array or non-Map.\nnull\n"},
        {"successful writes give the value", "var a = [0];\nvar m = {};\nprint a[0] = 4;\nprint m[\"k\"] = 5;\nprint a;\nprint m;\n",
            "4\n5\n[4]\n{\"k\": 5}\n"},
    });
}

// A second declaration of a class, plain or with the plus sign, adds to
// the first: the global keeps naming the first class object, which keeps
// its parent and constructor, and existing instances see the new methods.
TEST_F(ScriptLanguageTest, ClassExtensionKeepsTheClass) {
    // The object in "old" is made before both extensions, so its calls show that methods are
    // looked up in the class at call time: One() gives 11 from the replaced method, Two() and
    // Three() come from the later declarations, and Who() still reaches the parent. Printing 6 for
    // made.v shows that the constructor outlived declarations that have none.
    EXPECT_EQ(RunInit("class P { Who() { return \"P\"; } }\n"
                      "class A < P {\n"
                      "    A(v) { this.v = v; }\n"
                      "    One() { return 1; }\n"
                      "}\n"
                      "var first = A;\n"
                      "var old = new A(5);\n"
                      "class A+ {\n"
                      "    Two() { return 2; }\n"
                      "    One() { return 11; }\n"
                      "}\n"
                      "class A {\n"
                      "    Three() { return 3; }\n"
                      "}\n"
                      "print A == first;\n"
                      "print old.One();\n"
                      "print old.Two();\n"
                      "print old.Three();\n"
                      "print old.Who();\n"
                      "var made = new A(6);\n"
                      "print made.v;\n"),
        "1\n11\n2\n3\n\"P\"\n6\n");
}

// Maps iterate in the order their keys were first put; a replaced value
// keeps its place.
TEST_F(ScriptLanguageTest, MapsIterateInInsertionOrder) {
    // "zeta" is first with 1 and becomes 5 without moving, and "beta" is added last, so the values
    // come out as 5, 2, 3, 4. A foreach over the map itself gives values; the keys need keys().
    EXPECT_EQ(RunInit("var m = {\"zeta\": 1, \"alpha\": 2, \"mid\": 3};\n"
                      "m[\"beta\"] = 4;\n"
                      "m[\"zeta\"] = 5;\n"
                      "foreach (v in m)\n"
                      "    print v;\n"
                      "foreach (k in m.keys())\n"
                      "    print k;\n"),
        "5\n2\n3\n4\n\"zeta\"\n\"alpha\"\n\"mid\"\n\"beta\"\n");
}

// Covers methods that scripts can call by name on arrays, maps and functions, and the indexing of
// strings.
TEST_F(ScriptLanguageTest, BuiltInMethods) {
    // iterate(null) gives the first state, 0, and iteratorValue(0) gives the element 3. iterate(0)
    // gives 1, and iterate(1) gives null because the array has two elements, which ends the loop.
    // In the bind row, Get belongs to a class unrelated to Box, yet "this" is the bound Box, so it
    // returns 9.
    ExpectCases({
        {"foreach over an array, by the iterate protocol",
            "var a = [3, 4];\n"
            "var s = a.iterate(null);\n"
            "print s;\n"
            "print a.iteratorValue(s);\n"
            "print a.iterate(a.iterate(s));\n"
            "foreach (v in a)\n"
            "    print v;\n",
            "0\n3\nnull\n3\n4\n"},
        {"keys of a map are new strings",
            "var m = {\"a\": 1, \"b\": 2};\n"
            "var k = m.keys();\n"
            "print k;\n"
            "k[0] = \"changed\";\n"
            "print m.keys();\n",
            "[\"a\",\"b\"]\n[\"a\",\"b\"]\n"},
        {"bind makes a method of any receiver",
            "class Box { Box(v) { this.v = v; } }\n"
            "class Reader { Get() { return this.v; } }\n"
            "var get = Reader.Get.bind(new Box(9));\n"
            "print get();\n",
            "9\n"},
        {"string indexing gives one-byte strings", "var s = \"hey\";\nprint s[0] + s[2];\n", "\"hy\"\n"},
    });
}

// Members count up from 0, and an explicit value restarts the count: Red is 0, Green is 5, so Blue
// is 6. A missing member reports a single error, unlike a missing class property, which reports
// two. The refused write leaves Red at 0.
TEST_F(ScriptLanguageTest, EnumerationsAnswerFromTheirMembers) {
    EXPECT_EQ(RunInit("enum Color { Red, Green = 5, Blue }\n"
                      "print Color.Red;\n"
                      "print Color.Blue;\n"
                      "print Color has Green;\n"
                      "print Color has Pink;\n"
                      "print Color.Pink;\n"
                      "Color.Red = 3;\n"
                      "print Color.Red;\n"),
        "0\n6\n1\n0\n!error: Could not find \"Pink\" in enumeration!\nnull\n"
        "!error: Cannot modify the values of an enumeration.\n0\n");
}

// DiffuseRed starts at 1 and takes a new value, while Name refuses the write with an error and the
// script goes on to the typeof line. An unset texture reads as null without an error.
TEST_F(ScriptLanguageTest, MaterialClass) {
    EXPECT_EQ(RunInit("var m = new Material(\"Stone\");\n"
                      "print m.Name;\n"
                      "print m.DiffuseRed;\n"
                      "m.DiffuseRed = 0.5;\n"
                      "print m.DiffuseRed;\n"
                      "print m.DiffuseTexture;\n"
                      "m.Name = \"Other\";\n"
                      "print typeof m;\n"),
        "\"Stone\"\n1.000000\n0.500000\nnull\n!error: Field cannot be written to!\n\"material\"\n");
}

// Namespaces come from the standard library; a script reads their members
// by name and makes them global with `using namespace`.
TEST_F(ScriptLanguageTest, Namespaces) {
    // This script is compiled during Start, before Tools exists, so the name has to be found when
    // the script runs. The bare Answer works only after the "using namespace" line.
    Write("Scripts/uses.zsl",
        "print Tools.Answer;\n"
        "print Tools has Answer;\n"
        "print Tools.Missing;\n"
        "using namespace Tools;\n"
        "print Answer;\n"
        "Tools.Answer = 1;\n");
    Write("Scripts/init.zsl", "");
    Start();
    // The lock covers the making of the namespace and its entry in the shared tables. If it cannot
    // be taken the test ends here, so Unlock is not called without a matching Lock.
    ASSERT_TRUE(ScriptManager::Lock());
    // The namespace is made from the hash of its name; the readable name is set separately on the
    // next line.
    ObjNamespace* tools = NewNamespace(Murmur::EncryptString("Tools"));
    tools->Name = CopyString("Tools");
    tools->Fields->Put("Answer", INTEGER_VAL(42));
    // Scripts find the namespace through this table, the same one in which LinkTestClass puts its
    // classes.
    ScriptManager::Constants->Put("Tools", OBJECT_VAL(tools));
    ScriptManager::AllNamespaces.push_back(tools);
    ScriptManager::Unlock();
    // The first 42 is read through Tools and the second through the bare name. The closing
    // assignment is a plain statement, so its error is followed by no value.
    EXPECT_EQ(Load("uses.zsl"), "42\n1\n!error: Could not find \"Missing\" in namespace!\nnull\n42\n"
                                 "!error: Cannot modify a namespace.\n");
    Stop();
}

// Objects the scripts drop are collected when the scene asks; what the
// globals hold survives.
TEST_F(ScriptLanguageTest, CollectionFreesWhatScriptsDropped) {
    // A call of Churn makes 100 arrays and 100 maps and keeps none of them, while "kept" stays
    // reachable as a global.
    Write("Scripts/init.zsl",
        "var kept = [\"kept\"];\n"
        "event Churn() {\n"
        "    for (var i = 0; i < 100; i++) {\n"
        "        var lost = [i, {\"k\": \"v\"}];\n"
        "    }\n"
        "}\n");
    // A separate script makes the call, so the test decides when the garbage appears and can make
    // it again later.
    Write("Scripts/churn.zsl", "Churn();\n");
    Start();
    Load("churn.zsl");
    // Counted after the churn and before the collection, so the difference is what the collection
    // freed.
    size_t before = CountObjectsForTest();
    ScriptManager::ForceGarbageCollection();
    size_t after = CountObjectsForTest();
    // 200 is a lower bound, as other objects may be freed too. Adding it to "after" avoids a
    // subtraction of unsigned counts, which would wrap to a huge number if "after" were the larger
    // one.
    EXPECT_GE(before, after + 200) << "the array and the map of every pass went";
    ASSERT_NE(ScriptManager::Globals, nullptr);
    // Reads the global after the collection: the array must still be there, and so must the string
    // inside it.
    VMValue kept = ScriptManager::Globals->Get("kept");
    ASSERT_TRUE(IS_ARRAY(kept));
    EXPECT_TRUE(IS_STRING((*AS_ARRAY(kept)->Values)[0]));

    // With a second VM thread in use no collection runs.
    std::string churned = Load("churn.zsl");
    // The second churn has left new garbage, so an unchanged count means that the collection did
    // not run, not that it found nothing to free.
    before = CountObjectsForTest();
    int slot = ScriptManager::AcquireThread(0);
    // Ends the test unless the slot is above 0, so the cast to unsigned in ReleaseThread never
    // gets a negative number.
    ASSERT_GT(slot, 0);
    ScriptManager::ForceGarbageCollection();
    EXPECT_EQ(CountObjectsForTest(), before);
    // Given back before Stop, which expects that no script object remains; a thread still in use
    // holds off collection, as just shown.
    ScriptManager::ReleaseThread((uint32)slot);
    Stop();
}

// Returns the bytes the serializer writes for one value. They are copied out before the stream is
// closed, so the result does not depend on the stream's memory.
std::vector<uint8> StoreValue(VMValue value) {
    // The cast makes the argument plainly a size; a bare 0 would also convert to a pointer, which
    // another form of New takes.
    MemoryStream* stream = MemoryStream::New((size_t)0);
    Serializer serializer(stream);
    EXPECT_TRUE(serializer.Store(value));
    std::vector<uint8> bytes(stream->PointerStart, stream->PointerStart + stream->Size);
    stream->Close();
    return bytes;
}

// Reads one value back from stored bytes. The vector is taken by value, which gives the stream a
// writable buffer that outlives it.
VMValue RetrieveValue(std::vector<uint8> bytes) {
    MemoryStream* stream = MemoryStream::New(bytes.data(), bytes.size());
    VMValue value = Serializer(stream).Retrieve();
    stream->Close();
    return value;
}

// Prints a value into memory, so that two values can be compared by their text.
std::string PrintedText(VMValue value) {
    // The print buffer gets the address of this pointer, not just the block, so printing can put a
    // larger block in its place. The block therefore comes from malloc, and the text is read and
    // freed through the same variable afterwards.
    char* text = (char*)malloc(64);
    text[0] = 0;
    PrintBuffer buffer;
    buffer.Buffer = &text;
    buffer.WriteIndex = 0;
    buffer.BufferSize = 64;
    Values::PrintValue(&buffer, value, false);
    std::string out(text, (size_t)buffer.WriteIndex);
    free(text);
    return out;
}

// Values that scripts made, written in the serializer's format.
TEST_F(ScriptLanguageTest, SerializerWritesScriptValuesByteForByte) {
    // Both the sum and the joined string are computed when the script runs. In "data" the keys
    // "list" and "again" name one array, which the sharing check at the end relies on.
    Write("Scripts/init.zsl",
        "var seven = 3 + 4;\n"
        "var greeting = \"h\" + \"i\";\n"
        "var data = {\"list\": [1, 2.5, \"x\"], \"name\": \"x\"};\n"
        "data[\"again\"] = data[\"list\"];\n");
    Start();
    // Numbers are stored with the low byte first. The header takes 12 bytes and the root 10 (a
    // tag, eight bytes of value, a marker), so the table starts at 22, or 0x16. An integer needs
    // no object or text, so the table has no entries.
    const std::vector<uint8> seven = {
        0xF0, 0x9F, 0x93, 0x9D, 0x01, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00, // header, table at 22
        0x01, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,             // root 7, marker
        0x00, 0x00, 0x00, 0x00, 0xFF,                                           // empty table, marker
    };
    EXPECT_EQ(StoreValue(ScriptManager::Globals->Get("seven")), seven);
    // The root refers to an object by index, and the object refers to its text by index. The
    // header and root take 12 + 6 bytes, so OBJS starts at 18 (0x12). It holds 13 bytes and a
    // marker, so TEXT starts at 32 (0x20). That holds 10 bytes and a marker, so the table starts
    // at 43 (0x2B). The lengths in the table leave out the markers.
    const std::vector<uint8> greeting = {
        0xF0, 0x9F, 0x93, 0x9D, 0x01, 0x00, 0x00, 0x00, 0x2B, 0x00, 0x00, 0x00, // table at 43
        0x03, 0x00, 0x00, 0x00, 0x00, 0xFF,                                     // root: object 0
        0x01, 0x00, 0x00, 0x00,                                                 // OBJS: one object
        0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,             // a string of text 0
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'h', 'i', 0xFF,         // TEXT: "hi"
        0x02, 0x00, 0x00, 0x00,                                                 // two chunks, TEXT first
        'T', 'E', 'X', 'T', 0x20, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00,
        'O', 'B', 'J', 'S', 0x12, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00,
        0xFF,
    };
    EXPECT_EQ(StoreValue(ScriptManager::Globals->Get("greeting")), greeting);

    // A map with a shared array comes back whole, the sharing kept.
    VMValue data = ScriptManager::Globals->Get("data");
    // Stores the map and reads it back as new objects in the same runtime; Stop later expects
    // these to be released too.
    VMValue back = RetrieveValue(StoreValue(data));
    // The checks below treat the result as a map, so the test ends here if it is anything else.
    ASSERT_TRUE(IS_MAP(back));
    // Equal text shows equal contents, but it would look the same if the shared array had come
    // back as two copies.
    EXPECT_EQ(PrintedText(back), PrintedText(data));
    ObjMap* map = AS_MAP(back);
    // Compares the object pointers, which match only if both keys name one array again.
    EXPECT_EQ(AS_OBJECT(map->Values->Get("list")), AS_OBJECT(map->Values->Get("again")));
    Stop();
}

} // namespace
