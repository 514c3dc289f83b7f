/*
 * Tests the bytecode file format from both ends: functions built by hand are written to a memory
 * stream, read back and compared, while hand-typed byte arrays pin the layout itself. The fixture
 * builds functions, captures the log text and keeps the name texts that reading hands over, so
 * that they can be freed. A function that has been read points into the file's bytes, so those
 * bytes must outlive it. The failure tests change one byte or cut the file short, then check both
 * the refusal and that no objects are left behind.
 */
#include "Bytecode/ScriptTestUtils.h"

#include <Engine/Bytecode/Bytecode.h>
#include <Engine/Bytecode/BytecodeVerifier.h>
#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/IO/MemoryStream.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Changes two global Log settings for the length of a test, so SetUp saves them and TearDown puts
// them back. It also owns the name texts gathered in NameTexts.
class BytecodeTest : public ScriptObjectTest {
protected:
    // Messages go to standard output only, where the tests read them.
    void SetUp() override {
        ScriptObjectTest::SetUp();
        SavedInitialized = Log::Initialized;
        SavedFile = Log::File;
        Log::Initialized = true;
        Log::File = NULL;
    }
    void TearDown() override {
        Log::Initialized = SavedInitialized;
        Log::File = SavedFile;
        // These are the texts TakeNames gathered. The test must free them itself, through
        // Memory::Free, because they are Memory allocations.
        for (auto& entry : NameTexts)
            Memory::Free(entry);
        ScriptObjectTest::TearDown();
    }
    bool SavedInitialized;
    FILE* SavedFile;

    // A function with the given code (each byte on line = its offset + 1,
    // column 3), constants and name.
    static ObjFunction* MakeFunction(const char* name, std::vector<uint8> code, std::vector<VMValue> constants,
        int arity = 0, int minArity = 0) {
        // The position packs the column into the bits from 16 up and the line into those below:
        // the byte at offset 4 gets (3 << 16) | 5, which is 0x30005. As no two bytes share a line,
        // a line table that is shifted or cut on reading shows up in the comparison.
        ObjFunction* function = NewFunction();
        function->Name = name ? CopyString(name) : NULL;
        function->Arity = arity;
        function->MinArity = minArity;
        for (size_t i = 0; i < code.size(); i++)
            function->Chunk.Write(code[i], (3 << 16) | (int)(i + 1));
        for (VMValue constant : constants)
            function->Chunk.AddConstant(constant);
        return function;
    }

    // Three functions: top-level code with every constant type, a method
    // with optional parameters, and an event.
    static std::vector<ObjFunction*> SampleFunctions() {
        // Constant indexes are four bytes with the lowest first, so OP_CONSTANT, 2, 0, 0, 0 loads
        // constant 2, "hello". The operand of OP_EVENT is 2, the position of OnHit in this list,
        // so the order of the functions matters. The values are awkward ones on purpose: a
        // negative integer, a negative zero and an empty string.
        return {
            MakeFunction("main",
                {OP_CONSTANT, 0, 0, 0, 0, OP_CONSTANT, 1, 0, 0, 0, OP_CONSTANT, 2, 0, 0, 0, OP_CONSTANT, 3, 0, 0, 0,
                    OP_EVENT, 2, OP_DEFINE_GLOBAL, 1, 2, 3, 4, OP_NULL, OP_RETURN},
                {INTEGER_VAL(-40000), DECIMAL_VAL(-0.0f), OBJECT_VAL(CopyString("hello")),
                    OBJECT_VAL(CopyString(""))}),
            MakeFunction("Update", {OP_GET_LOCAL, 1, OP_RETURN}, {}, 3, 1),
            MakeFunction("OnHit", {OP_NULL, OP_RETURN}, {DECIMAL_VAL(2.5f)}, 1, 1),
        };
    }

    // The identifier texts a compile would have left, keyed by hash.
    void AddToken(HashMap<Token>& tokens, const char* text) {
        // The token keeps the pointer to the text and makes no copy, so the text must live as long
        // as the map. The callers pass literals.
        Token token = {0, (char*)text, (int)strlen(text), 1, 1};
        tokens.Put(Murmur::EncryptString(text), token);
    }

    // Returns the bytes as a copy, taken before Close because the buffer belongs to the stream. A
    // failed write is reported but does not stop the test, so the bytes may then be incomplete.
    static std::vector<uint8> Write(Bytecode& bytecode, const char* source, HashMap<Token>* tokens) {
        MemoryStream* stream = MemoryStream::New((size_t)0);
        EXPECT_TRUE(bytecode.Write(stream, source, tokens));
        std::vector<uint8> bytes(stream->PointerStart, stream->PointerStart + stream->Size);
        stream->Close();
        return bytes;
    }

    // Reads from a heap block of exactly the file's size, so that any read
    // past the end is caught by the address sanitizer.
    struct ExactBlock {
        std::unique_ptr<uint8[]> Data;
        size_t Size;
        // A size below bytes.size() gives a file cut at that point. It must never be larger, or
        // the memcpy would read past the vector.
        explicit ExactBlock(const std::vector<uint8>& bytes, size_t size)
            : Data(new uint8[size ? size : 1]), Size(size) {
            memcpy(Data.get(), bytes.data(), size);
        }
        // Lends the block without giving it away: functions read from it keep pointing into Data,
        // so the block must stay alive while they are used.
        BytecodeContainer Container() { return {Data.get(), Size}; }
    };

    std::vector<char*> NameTexts;
    // Copies the pointers and leaves the map as it is. Call it once per map, since a second call
    // would list the same texts twice and free them twice.
    void TakeNames(HashMap<char*>& names) {
        names.WithAll([&](uint32, char* text) { NameTexts.push_back(text); });
    }

    // Returns what run prints to standard output. GoogleTest allows one such capture at a time, so
    // run must not start its own.
    static std::string Logged(std::function<void()> run) {
        testing::internal::CaptureStdout();
        run();
        return testing::internal::GetCapturedStdout();
    }
};

// Runs 3 versions x 2 debug settings x 2 source settings, 12 round trips in all. Each pass cleans
// up after itself at the end of the loop body.
TEST_F(BytecodeTest, WriteThenReadKeepsEveryFieldInEveryVersionAndMode) {
    for (int version = 0; version <= 2; version++) {
        for (int debug = 0; debug <= 1; debug++) {
            for (const char* source : {(const char*)NULL, "Scripts/Player.zsl"}) {
                SCOPED_TRACE("version " + std::to_string(version) + (debug ? " debug" : "") +
                             (source ? " source" : ""));
                std::vector<ObjFunction*> written = SampleFunctions();
                HashMap<Token> tokens(NULL, 8);
                AddToken(tokens, "Update");
                AddToken(tokens, "OnHit");
                AddToken(tokens, "speed");

                Bytecode writer;
                writer.Version = (uint8)version;
                writer.HasDebugInfo = debug;
                writer.Functions = written;
                std::vector<uint8> bytes = Write(writer, source, &tokens);
                ASSERT_EQ(bytes[4], version);
                // Bit 0 of the flags byte stands for debug tables and bit 1 for a source name, so
                // a file with both has 3 here.
                ASSERT_EQ(bytes[5], (debug ? 1 : 0) | (source ? 2 : 0));

                ExactBlock block(bytes, bytes.size());
                HashMap<char*> names(NULL, 64);
                Bytecode reader;
                ASSERT_TRUE(reader.Read(block.Container(), &names));
                TakeNames(names);

                EXPECT_EQ(reader.Version, version);
                EXPECT_EQ(reader.HasDebugInfo, (bool)debug);
                if (source)
                    EXPECT_STREQ(reader.SourceFilename, source);
                else
                    EXPECT_EQ(reader.SourceFilename, nullptr);

                ASSERT_EQ(reader.Functions.size(), written.size());
                for (size_t f = 0; f < written.size(); f++) {
                    ObjFunction* a = written[f];
                    ObjFunction* b = reader.Functions[f];
                    // Update, with arity 3 and minimum 1, is the sample that tells the two fields
                    // apart: version 0 gives back 3 and 3, the later versions 3 and 1.
                    EXPECT_EQ(b->Arity, a->Arity);
                    // Version 0 stores one arity for both.
                    EXPECT_EQ(b->MinArity, version == 0 ? a->Arity : a->MinArity);
                    // The hash is stored in every mode, so a function can still be identified when
                    // the file has no debug tables and Name is null.
                    EXPECT_EQ(b->NameHash, Murmur::EncryptData(a->Name->Chars, a->Name->Length));
                    ASSERT_EQ(b->Chunk.Count, a->Chunk.Count);
                    // The chunk only borrows its code. If it claimed to own it, freeing the
                    // function would free a pointer into the middle of the block.
                    EXPECT_FALSE(b->Chunk.OwnsMemory);
                    EXPECT_EQ(b->Chunk.Capacity, 0);
                    // Zero-copy: the code lies inside the file's bytes.
                    EXPECT_GE(b->Chunk.Code, block.Data.get());
                    EXPECT_LE(b->Chunk.Code + b->Chunk.Count, block.Data.get() + block.Size);
                    EXPECT_EQ(memcmp(b->Chunk.Code, a->Chunk.Code, (size_t)a->Chunk.Count), 0);
                    if (debug) {
                        ASSERT_NE(b->Chunk.Lines, nullptr);
                        for (int32 i = 0; i < a->Chunk.Count; i++)
                            EXPECT_EQ(b->Chunk.GetLine(i), a->Chunk.GetLine(i));
                        ASSERT_NE(b->Name, nullptr);
                        EXPECT_STREQ(b->Name->Chars, a->Name->Chars);
                    }
                    else {
                        EXPECT_EQ(b->Chunk.Lines, nullptr);
                        EXPECT_EQ(b->Name, nullptr);
                    }
                    ASSERT_EQ(b->Chunk.Constants->size(), a->Chunk.Constants->size());
                    for (size_t c = 0; c < a->Chunk.Constants->size(); c++) {
                        VMValue x = (*a->Chunk.Constants)[c];
                        VMValue y = (*b->Chunk.Constants)[c];
                        ASSERT_EQ(y.Type, x.Type);
                        // Strings are separate objects after reading, so their pointers differ and
                        // the text and hash are compared instead. Other values are compared bit by
                        // bit, because -0.0 == 0.0 would hide a lost sign.
                        if (IS_STRING(x)) {
                            EXPECT_STREQ(AS_CSTRING(y), AS_CSTRING(x));
                            EXPECT_EQ(AS_STRING(y)->Hash, AS_STRING(x)->Hash);
                        }
                        else
                            EXPECT_EQ(memcmp(&x.as, &y.as, sizeof x.as), 0); // -0.0 keeps its sign
                    }
                }
                // "main" was never added to tokens and "speed" names no function, so the list must
                // draw on both the functions and the tokens. "<anonymous-fn>" is in neither and
                // still has to be there.
                if (debug) {
                    for (const char* name : {"<anonymous-fn>", "main", "Update", "OnHit", "speed"}) {
                        char* text = NULL;
                        EXPECT_TRUE(names.GetIfExists(Murmur::EncryptString(name), &text)) << name;
                        if (text)
                            EXPECT_STREQ(text, name);
                    }
                }
                else
                    EXPECT_EQ(names.Count, 0);
                ASSERT_TRUE(BytecodeVerifier::Verify(reader.Functions));
                // Drops the written and the read functions together, while the block that the read
                // ones point into still exists.
                FreeAllObjectsForTest();
                for (char* text : NameTexts)
                    Memory::Free(text);
                // Without this, TearDown would free the same texts a second time.
                NameTexts.clear();
            }
        }
    }
}

// Compares the whole file byte by byte. The writer is given no version, so the 2 in the expected
// header also pins the default.
TEST_F(BytecodeTest, PlainFileHasNoDebugTablesAndReadsWithoutNames) {
    Bytecode writer;
    writer.HasDebugInfo = false;
    writer.Functions = {MakeFunction("main", {OP_CONSTANT, 0, 0, 0, 0, OP_RETURN}, {OBJECT_VAL(CopyString(""))})};
    std::vector<uint8> bytes = Write(writer, NULL, NULL);
    const uint8 expected[] = {
        'Z', 'L', 'V', 'M', 2, 0, 0, 0, // magic, version, flags, reserved
        1, 0, 0, 0,                   // one function
        6, 0, 0, 0, 0, 0,             // code length, arity, minimum arity
        0, 0, 0, 0,                   // name hash (filled below)
        OP_CONSTANT, 0, 0, 0, 0, OP_RETURN,
        1, 0, 0, 0, 3, 0, // one constant: the empty string is its type and a NUL
    };
    uint32 mainHash = Murmur::EncryptString("main");
    std::vector<uint8> want(expected, expected + sizeof expected);
    // The hash starts at offset 18, after 12 bytes of header and function count and 6 of code
    // length and arities. It is stored lowest byte first.
    for (int i = 0; i < 4; i++)
        want[18 + i] = (uint8)(mainHash >> (8 * i));
    EXPECT_EQ(bytes, want);

    HashMap<char*> names(NULL, 8);
    Bytecode reader;
    ASSERT_TRUE(reader.Read({bytes.data(), bytes.size()}, &names));
    EXPECT_EQ(reader.Functions[0]->Name, nullptr);
    EXPECT_EQ(names.Count, 0);
}

// In version 0 the arity is one four-byte number, where later versions have two single bytes. The
// 3 here must therefore reach both fields, and the four nines after it must be read as the name
// hash.
TEST_F(BytecodeTest, VersionZeroTakesItsWideArityForBoth) {
    std::vector<uint8> bytes = {'Z', 'L', 'V', 'M', 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 9, 9, 9, 9,
        OP_NULL, OP_RETURN, 0, 0, 0, 0};
    Bytecode reader;
    ASSERT_TRUE(reader.Read({bytes.data(), bytes.size()}, NULL));
    EXPECT_EQ(reader.Functions[0]->Arity, 3);
    EXPECT_EQ(reader.Functions[0]->MinArity, 3);
    EXPECT_EQ(reader.Functions[0]->NameHash, 0x09090909u);
}

// An unknown constant type takes up its type byte alone. Reading 9 as one byte leaves 1, 7, 0, 0,
// 0 to be read as the integer 7, and the last 0 as another unknown type. Three declared constants
// thus become one, and the integer, second in the file, lands at index 0.
TEST_F(BytecodeTest, ReservedBytesAreIgnoredAndUnknownConstantTypesAddNothing) {
    std::vector<uint8> bytes = {'Z', 'L', 'V', 'M', 1, 0x01, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        OP_NULL, OP_RETURN, 1, 0, 0, 0, 2, 0, 0, 0, // two line entries
        3, 0, 0, 0, 9, 1, 7, 0, 0, 0, 0,            // constants: unknown 9, integer 7, unknown 0
        0, 0, 0, 0};                                // empty name list
    Bytecode reader;
    ASSERT_TRUE(reader.Read({bytes.data(), bytes.size()}, NULL));
    EXPECT_TRUE(reader.HasDebugInfo);
    ASSERT_EQ(reader.Functions[0]->Chunk.Constants->size(), 1u);
    EXPECT_EQ(AS_INTEGER((*reader.Functions[0]->Chunk.Constants)[0]), 7);
    EXPECT_EQ(reader.Functions[0]->Chunk.GetLine(1), 2);
}

// The map is filled before reading, as if an earlier file had already brought the same hash. The
// text differs from "main" so that the test can tell which of the two was used.
TEST_F(BytecodeTest, ANameAlreadyKnownKeepsItsEarlierText) {
    HashMap<char*> names(NULL, 8);
    // Must come from Memory, since TakeNames later collects it along with the reader's own texts
    // and TearDown frees them all. Eight bytes hold the seven letters and the NUL.
    char* earlier = (char*)Memory::Malloc(8);
    strcpy(earlier, "earlier");
    names.Put(Murmur::EncryptString("main"), earlier);

    Bytecode writer;
    writer.HasDebugInfo = true;
    writer.Functions = {MakeFunction("main", {OP_NULL, OP_RETURN}, {})};
    std::vector<uint8> bytes = Write(writer, NULL, NULL);
    Bytecode reader;
    ASSERT_TRUE(reader.Read({bytes.data(), bytes.size()}, &names));
    TakeNames(names);
    EXPECT_EQ(names.Get(Murmur::EncryptString("main")), earlier);
    // The function's name is looked up by its hash in the map, so it shows the earlier text and
    // not the one in the file.
    EXPECT_STREQ(reader.Functions[0]->Name->Chars, "earlier");
    EXPECT_EQ(names.Count, 2); // "<anonymous-fn>" joined
}

TEST_F(BytecodeTest, HeaderFaultsAreReported) {
    std::vector<uint8> good = {'Z', 'L', 'V', 'M', 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        OP_NULL, OP_RETURN, 0, 0, 0, 0};
    // Each case overwrites one byte of good. The counts and lengths are stored lowest byte first,
    // so changing their last byte makes them huge: 0x7F at offset 11 turns 1 function into
    // 0x7F000001. OP_CONSTANT at offset 22 fails because its four operand bytes do not fit in the
    // one byte of code left. An empty message means that the file is refused without a word in the
    // log.
    struct {
        const char* what;
        size_t at;
        uint8 byte;
        const char* message;
    } cases[] = {
        {"magic", 0, 'X', "Incorrect magic!"},
        {"version", 4, 3, "Unsupported bytecode version 0x03!"},
        {"no functions", 8, 0, ""},
        {"a lying function count", 11, 0x7F, "runs past the end"},
        {"code longer than the file", 15, 0x10, "runs past the end"},
        {"more required than declared", 17, 1, "requires 1 of its 0 parameters"},
        {"a bad instruction", 22, OP_CONSTANT, "Invalid bytecode in function 0"},
        {"a lying constant count", 27, 0x40, "runs past the end"},
    };
    for (auto& c : cases) {
        std::vector<uint8> bytes = good;
        bytes[c.at] = c.byte;
        Bytecode reader;
        bool read = true;
        std::string log = Logged([&] { read = reader.Read({bytes.data(), bytes.size()}, NULL); });
        EXPECT_FALSE(read) << c.what;
        if (*c.message)
            EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
        else
            EXPECT_EQ(log, "") << c.what;
        // Functions created before the fault was found must be gone again. The count can be
        // compared with zero because good is typed by hand and no objects are made beforehand.
        EXPECT_EQ(CountObjectsForTest(), 0u) << c.what;
    }
    // The counterpart to the table: the unchanged bytes are accepted, so the refusals above come
    // from the changed byte alone. The same reader is used after a failed read and must still
    // work.
    Bytecode reader;
    EXPECT_FALSE(reader.Read({NULL, 10}, NULL));
    EXPECT_TRUE(reader.Read({good.data(), good.size()}, NULL));
}

TEST_F(BytecodeTest, AFileCutAtAnyByteIsRefusedWithoutTouchingAnything) {
    std::vector<ObjFunction*> functions = SampleFunctions();
    HashMap<Token> tokens(NULL, 8);
    AddToken(tokens, "speed");
    Bytecode writer;
    writer.HasDebugInfo = true;
    writer.Functions = functions;
    std::vector<uint8> bytes = Write(writer, "Player.zsl", &tokens);
    // The object counts in the loop are compared with zero, so the written functions have to go
    // first. From here on functions and writer.Functions hold dangling pointers and must not be
    // used.
    FreeAllObjectsForTest();

    // Tries every length from 0 to one byte short of the whole file, so cuts also fall inside
    // numbers, code, strings and the name list.
    for (size_t size = 0; size < bytes.size(); size++) {
        ExactBlock block(bytes, size);
        HashMap<char*> names(NULL, 8);
        Bytecode reader;
        testing::internal::CaptureStdout();
        bool read = reader.Read(block.Container(), &names);
        std::string log = testing::internal::GetCapturedStdout();
        ASSERT_FALSE(read) << "cut at " << size;
        EXPECT_NE(log.find("ERROR"), std::string::npos) << "cut at " << size;
        // The names map belongs to the caller, so a refused file must not leave a part of its
        // names in it.
        EXPECT_EQ(names.Count, 0);
        EXPECT_TRUE(reader.Functions.empty());
        EXPECT_EQ(CountObjectsForTest(), 0u) << "cut at " << size;
    }
    // The uncut file, in the same kind of block, must be accepted, which shows that the cuts
    // caused the refusals.
    ExactBlock whole(bytes, bytes.size());
    HashMap<char*> names(NULL, 8);
    Bytecode reader;
    EXPECT_TRUE(reader.Read(whole.Container(), &names));
    TakeNames(names);
}

// An array is an object like a string but has no form in the file. The writer must return false
// and name the constant, the function and the type. The stream remains the caller's to close, even
// after a failed write.
TEST_F(BytecodeTest, WriterRefusesConstantsTheFormatCannotHold) {
    Bytecode writer;
    writer.Functions = {MakeFunction("main", {OP_NULL, OP_RETURN}, {OBJECT_VAL(NewArray())})};
    MemoryStream* stream = MemoryStream::New((size_t)0);
    std::string log = Logged([&] { EXPECT_FALSE(writer.Write(stream, NULL, NULL)); });
    EXPECT_NE(log.find("constant 0 of function 0 is of type Array"), std::string::npos);
    stream->Close();
}

// Reads the starting files of the fuzzer from the source folder, so that a change of format which
// makes them unreadable is noticed here.
TEST_F(BytecodeTest, TheFuzzSeedsAreSoundModules) {
    for (const char* name : {"debug_source", "plain", "version0"}) {
        std::string bytes = ReadTextFile(std::string(ZAVEL_SOURCE_DIR) + "/fuzz/corpus/bytecode_read/" + name);
        // Has to stop the test, because &bytes[0] below needs at least one byte to point at.
        ASSERT_FALSE(bytes.empty()) << name;
        HashMap<char*> names(NULL, 8);
        Bytecode reader;
        EXPECT_TRUE(reader.Read({(uint8*)&bytes[0], bytes.size()}, &names)) << name;
        TakeNames(names);
        // Frees the functions at the end of each pass, before the string whose bytes they point
        // into goes away.
        FreeAllObjectsForTest();
    }
}

} // namespace
