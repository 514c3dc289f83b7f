/*
 * Gives the compiler tests two tools: a builder that spells out expected bytecode and a fixture
 * that runs real compilations. The fixture swaps the compiler's error and settings hooks for its
 * own, compiles source text to a file in a temporary directory, and leaves the resulting functions
 * open to inspection. Expected and actual bytes then meet in EXPECT_CODE, which prints both as hex
 * on a mismatch. Settings and reports live in static storage shared by the hooks and the tests, so
 * SetUp resets them. Compiled functions must be read before the next Compile or Finish.
 */
#ifndef TESTS_COMPILER_COMPILERTESTUTILS_H
#define TESTS_COMPILER_COMPILERTESTUTILS_H

#include "Bytecode/ScriptTestUtils.h"
#include "LogCapture.h"
#include "TestUtils.h"

#include <Engine/Bytecode/Bytecode.h>
#include <Engine/Filesystem/File.h>

#include <Engine/Bytecode/Compiler.h>
#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Hashing/Murmur.h>

#include <map>
#include <string>
#include <vector>

// Code bytes written out by hand, operand by operand.
struct Code {
    std::vector<uint8> Bytes;

    // The appenders return the same object, so calls chain in the order the bytes appear in the
    // chunk. Nothing checks that an opcode gets the operands it needs; that is up to the test.
    Code& Op(uint8 op) {
        Bytes.push_back(op);
        return *this;
    }
    Code& Op(uint8 op, uint8 operand) {
        Bytes.push_back(op);
        Bytes.push_back(operand);
        return *this;
    }
    Code& U8(uint8 v) {
        Bytes.push_back(v);
        return *this;
    }
    // Low byte first: U16(513) appends 01 02, because 513 is 0x0201.
    Code& U16(uint16 v) {
        Bytes.push_back((uint8)v);
        Bytes.push_back((uint8)(v >> 8));
        return *this;
    }
    // Low byte first as well, so 0x12345678 becomes 78 56 34 12.
    Code& U32(uint32 v) {
        for (int i = 0; i < 4; i++)
            Bytes.push_back((uint8)(v >> (8 * i)));
        return *this;
    }
    // Names are compared by their Murmur hash, four bytes, and not by their text.
    Code& Hash(const char* name) {
        return U32(Murmur::EncryptString(name));
    }
    // Five bytes in all: the opcode and a four-byte index into the constant list, not the value
    // itself.
    Code& Constant(uint32 index) {
        return Op(OP_CONSTANT).U32(index);
    }
    Code& Global(uint8 op, const char* name) {
        return Op(op).Hash(name);
    }
    Code& Jump(uint8 op, uint16 distance) {
        return Op(op).U16(distance);
    }
    // Seven bytes: opcode, argument count, four bytes of hash and the trailing flag.
    Code& Invoke(uint8 count, const char* name, uint8 super = 0) {
        return Op(OP_INVOKE, count).Hash(name).U8(super);
    }
    // The ending of a function body that runs off its end without returning a value.
    Code& Return() {
        return Op(OP_NULL).Op(OP_RETURN);
    }
    Code& Then(const Code& more) {
        Bytes.insert(Bytes.end(), more.Bytes.begin(), more.Bytes.end());
        return *this;
    }
};

// Compiles sources through the driver with settings of the test's choosing;
// a syntax error is captured instead of ending the program.
class CompilerTest : public ::testing::Test {
protected:
    // A static local reached through a function, since the hooks below are static and have no
    // fixture object to look in.
    static std::map<std::string, bool>& Settings() {
        static std::map<std::string, bool> settings;
        return settings;
    }
    static std::vector<std::string>& Reports() {
        static std::vector<std::string> reports;
        return reports;
    }
    // Keys are joined as "section/key". An unlisted setting returns false and leaves *value
    // untouched, so a test has to list what it relies on.
    static bool FakeSetting(const char* section, const char* key, bool* value) {
        auto found = Settings().find(std::string(section) + "/" + key);
        if (found == Settings().end())
            return false;
        *value = found->second;
        return true;
    }
    static void CaptureReport(const char* report) {
        Reports().push_back(report);
    }

    // The old hooks are saved before they are replaced, and Init comes last so that it runs with
    // the fake reader and the settings already in place. The head of the object list is noted
    // before Init, for the comparison in TearDown.
    void SetUp() override {
        SavedHandler = Compiler::OnSyntaxError;
        SavedReader = Compiler::ReadSetting;
        Compiler::OnSyntaxError = CaptureReport;
        Compiler::ReadSetting = FakeSetting;
        Settings().clear();
        Settings()["compiler/optimizations"] = false;
        Reports().clear();
        ObjectsBefore = GarbageCollector::RootObject;
        Compiler::Init();
    }
    // The compiler of the last test source is deleted before Dispose, and the saved hooks go back
    // afterwards so that later tests don't inherit the fakes.
    void TearDown() override {
        Finish();
        Compiler::Dispose();
        Compiler::OnSyntaxError = SavedHandler;
        Compiler::ReadSetting = SavedReader;
        // The compiler keeps its objects off the collector's list.
        EXPECT_EQ(GarbageCollector::RootObject, ObjectsBefore);
    }

    // Takes the full "section/key" form. Init is run again so that the new value takes effect.
    void SetOption(const char* key, bool value) {
        Settings()[key] = value;
        Compiler::Init();
    }

    // Compiles `source` as "test.zsl"; the compiled functions stay readable
    // until the next Compile or the end of the test.
    bool Compile(const std::string& source) {
        // Ends the previous compilation first, as its functions stay alive until then. The source
        // and output path are kept in members, so the pointers passed on outlive this call.
        Finish();
        Reports().clear();
        Source = source;
        Output = Dir.File("out.ibc");
        Compiler::PrepareCompiling();
        Top = new Compiler();
        return Top->Compile("test.zsl", Source.c_str(), Output.c_str());
    }

    // Does nothing when no compilation is open, so Compile and TearDown can both call it freely.
    void Finish() {
        if (Top) {
            delete Top;
            Top = NULL;
            Compiler::FinishCompiling();
        }
    }

    std::string Error() {
        return Reports().empty() ? std::string() : Reports()[0];
    }
    // The message part of the only report, or "" when there is none.
    std::string Message() {
        std::string report = Error();
        // The separator is six characters long: a colon, a newline and four spaces. A report that
        // names a token has a fifth space, so its message starts with " at ';': ", which is why
        // ExpectError compares only the end.
        size_t at = report.find(":\n    ");
        if (at == std::string::npos)
            return report;
        std::string message = report.substr(at + 6);
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        return message;
    }
    // Compiles and expects the error whose message ends with `message`.
    void ExpectError(const std::string& source, const std::string& message) {
        // Some tests generate sources with hundreds of declarations, so the trace keeps just the
        // first 200 characters.
        SCOPED_TRACE(source.substr(0, 200));
        EXPECT_FALSE(Compile(source));
        ASSERT_EQ(Reports().size(), 1u) << "one report, then silence";
        std::string got = Message();
        // The length test comes first, because the unsigned subtraction would wrap round if the
        // message were shorter than the wanted text.
        EXPECT_TRUE(got.size() >= message.size() && got.compare(got.size() - message.size(), message.size(), message) == 0)
            << "got: " << got << "\nwanted: " << message;
    }
    void ExpectCompiles(const std::string& source) {
        SCOPED_TRACE(source.substr(0, 200));
        EXPECT_TRUE(Compile(source)) << Error();
        EXPECT_TRUE(Reports().empty()) << Error();
        ExpectFileLoads();
    }
    // The written file passes the module reader and its verifier.
    void ExpectFileLoads() {
        char* data = NULL;
        size_t size = File::ReadAllBytes(Output.c_str(), &data);
        ASSERT_TRUE(data) << "no compiled file";
        // Reading the module puts new objects at the front of the collector's list. The old head
        // and size are remembered so that exactly those objects can be removed again; otherwise
        // the list check in TearDown would fail.
        Obj* before = GarbageCollector::RootObject;
        size_t sizeBefore = GarbageCollector::GarbageSize;
        {
            // The inner scope destroys the reader before its objects and the file data are freed.
            Bytecode bytecode;
            EXPECT_TRUE(bytecode.Read(BytecodeContainer{(uint8*)data, size}, NULL));
            EXPECT_EQ(bytecode.Functions.size(), Compiler::Functions.size());
        }
        while (GarbageCollector::RootObject != before) {
            Obj* object = GarbageCollector::RootObject;
            GarbageCollector::RootObject = object->Next;
            FreeObjectForTest(object);
        }
        GarbageCollector::GarbageSize = sizeBefore;
        Memory::Free(data);
    }

    // Index 0 is the top-level code; declared functions follow. An index past the end gives NULL,
    // which Bytes and Constants turn into an empty vector.
    ObjFunction* Fn(size_t index) {
        return index < Compiler::Functions.size() ? Compiler::Functions[index] : NULL;
    }
    // Returns a copy, so the bytes remain usable after another Compile.
    std::vector<uint8> Bytes(size_t index = 0) {
        ObjFunction* function = Fn(index);
        if (!function)
            return {};
        return std::vector<uint8>(function->Chunk.Code, function->Chunk.Code + function->Chunk.Count);
    }
    std::vector<VMValue> Constants(size_t index = 0) {
        ObjFunction* function = Fn(index);
        if (!function)
            return {};
        return *function->Chunk.Constants;
    }
    // The top-level code of `source`, which must compile.
    std::vector<uint8> TopLevel(const std::string& source) {
        ExpectCompiles(source);
        return Bytes(0);
    }

    TempDir Dir;
    std::string Source;
    std::string Output;
    Compiler* Top = NULL;
    Compiler::SyntaxErrorHandler SavedHandler;
    Compiler::SettingReader SavedReader;
    Obj* ObjectsBefore;
};

// Readable failure output for code comparisons.
static inline std::string DumpCode(const std::vector<uint8>& code) {
    std::string text;
    char hex[8];
    for (uint8 b : code) {
        snprintf(hex, sizeof hex, "%02X ", b);
        text += hex;
    }
    return text;
}

// Each argument is evaluated once, the actual code first. Being a macro, it reports a failure at
// the line of the test that used it.
#define EXPECT_CODE(actual, expected)                                                        \
    do {                                                                                     \
        std::vector<uint8> actual_ = (actual);                                               \
        std::vector<uint8> expected_ = (expected).Bytes;                                     \
        EXPECT_EQ(actual_, expected_) << "actual:   " << DumpCode(actual_) << "\nexpected: " \
                                      << DumpCode(expected_);                                \
    } while (0)

#endif /* TESTS_COMPILER_COMPILERTESTUTILS_H */
