// Reading and writing compiled script files ("ZLVM").

#include <Engine/Bytecode/Bytecode.h>
#include <Engine/Bytecode/BytecodeVerifier.h>
#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/IO/Stream.h>

std::vector<const char*> Bytecode::FunctionNames = {"<anonymous-fn>", "main"};

Bytecode::Bytecode() {
    Version = LatestVersion;
    HasDebugInfo = false;
    SourceFilename = NULL;
}

// Only the file name is released here. The objects in Functions are left alone, since they have
// other owners by the time this runs.
Bytecode::~Bytecode() {
    Memory::Free(SourceFilename);
}

namespace {

// Write sets these bits from its own state and Read tests them one by one, so a bit beyond the two
// is ignored when a file is read.
enum {
    FLAG_DEBUG_INFO = 1 << 0,
    FLAG_SOURCE_NAME = 1 << 1,
};

enum {
    CONSTANT_INTEGER = 1,
    CONSTANT_DECIMAL = 2,
    CONSTANT_STRING = 3,
};

struct ConstantRecord {
    uint8 Type;
    uint32 Bits;      // integer or float bits
    const char* Text; // string: into the file
    size_t Length;
};

// The constants of all functions lie in one flat list, and each record marks its slice. With 3
// constants in the first function and 2 in the second, FirstConstant is 0 and then 3. It is an
// index and not a pointer because the list may move while it grows.
struct FunctionRecord {
    int32 Arity;
    int32 MinArity;
    uint32 NameHash;
    int32 CodeLength;
    const uint8* Code;
    const uint8* Lines; // null without debug information
    size_t FirstConstant; // into the constant list
    int32 ConstantCount;  // constants that the function keeps
};

struct TextRecord {
    const char* Text;
    size_t Length;
};

// Names what ran past the end (a bare cut short read takes it as its
// reason) and reports it.
bool Truncated(ByteCursor& cursor, const char* what) {
    cursor.Fail(what);
    return cursor.Report();
}

// A NUL-terminated text, viewed in the file.
bool ReadText(ByteCursor& cursor, const char** text, size_t* length) {
    std::string_view view = cursor.Text();
    *text = view.data();
    *length = view.size();
    // The outputs are set even when the read failed, so callers must test the result before they
    // use them.
    return !cursor.Failed();
}

// Makes a block that its receiver owns, either the names map or SourceFilename. The extra byte
// holds the NUL, so an empty text still gets a block of one byte.
char* CopyText(const char* text, size_t length) {
    char* copy = (char*)Memory::Malloc(length + 1);
    if (!copy)
        Memory::OutOfMemory("Out of memory reading bytecode!");
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

} // namespace

bool Bytecode::Read(BytecodeContainer bytecode, HashMap<char*>* names, const char* name) {
    // Cleared before the first test, so a refused file leaves the list empty, while Version,
    // HasDebugInfo and SourceFilename keep their former values until the whole file is accepted.
    // Only the pointers are dropped; the function objects are not freed here.
    Functions.clear();
    if (!bytecode.Data)
        return false;

    // First every count, length and text is checked against the bytes and
    // every function's code is verified; only a sound file makes objects, so
    // a refused file leaves nothing behind.
    ByteCursor cursor(bytecode.Data, bytecode.Size, name);
    if (!cursor.Match(Magic, 4)) {
        Log::Print(Log::LOG_ERROR, "Incorrect magic!");
        return false;
    }

    uint8 version = cursor.U8();
    // Tested before the version is judged, so that a file ending right after the magic is reported
    // as cut short.
    if (cursor.Failed())
        return Truncated(cursor, "the version runs past the end");
    if (version > LatestVersion) {
        Log::Print(Log::LOG_ERROR, "Unsupported bytecode version 0x%02X!", version);
        return false;
    }
    // The flags, the reserved bytes and the function count share the one failure test that follows
    // them, which relies on the cursor remembering a failure.
    uint8 flags = cursor.U8();
    cursor.Skip(2); // reserved
    bool hasDebugInfo = (flags & FLAG_DEBUG_INFO) != 0;

    uint32 functionCount = cursor.U32();
    if (cursor.Failed())
        return Truncated(cursor, "the header runs past the end");
    if (functionCount == 0)
        return false;
    // A record is at least 14 bytes, so a count beyond that is a lie that
    // must not size any allocation.
    if (!cursor.Need(functionCount, 14))
        return Truncated(cursor, "the function list runs past the end");

    std::vector<FunctionRecord> records;
    std::vector<ConstantRecord> constants;
    // The 14 bytes are a code length (4), two arity bytes, a name hash (4) and a constant count
    // (4). If 1400 bytes remain, at most 100 records are reserved. Version 0 records take 16, so
    // the bound holds for them too.
    records.reserve(functionCount);
    for (uint32 f = 0; f < functionCount; f++) {
        FunctionRecord record;
        uint32 codeLength = cursor.U32();
        if (version == 0) {
            uint32 arity = cursor.U32();
            if (cursor.Failed())
                return Truncated(cursor, "an arity runs past the end");
            // Later versions store the arity in a byte; this keeps the wider field of version 0
            // within the same range.
            if (arity > 255) {
                Log::Print(Log::LOG_ERROR, "Could not read bytecode: function %u has %u parameters!", f, arity);
                return false;
            }
            // Version 0 stores no minimum, so every parameter counts as required.
            record.Arity = record.MinArity = (int32)arity;
        }
        else {
            uint8 arity = cursor.U8(), minArity = cursor.U8();
            if (cursor.Failed())
                return Truncated(cursor, "an arity runs past the end");
            record.Arity = arity;
            record.MinArity = minArity;
            if (minArity > arity) {
                Log::Print(Log::LOG_ERROR,
                    "Could not read bytecode: function %u requires %d of its %d parameters!", f, minArity, arity);
                return false;
            }
        }
        record.NameHash = cursor.U32();
        if (cursor.Failed())
            return Truncated(cursor, "a function header runs past the end");
        // The limit is tested before any byte is taken, because the length is kept as an int32 and
        // a larger one would turn negative. A length of 0 is left to VerifyCode, which refuses it.
        if (codeLength > (uint32)INT32_MAX || !(record.Code = cursor.Take(codeLength)))
            return Truncated(cursor, "the code of a function runs past the end");
        record.CodeLength = (int32)codeLength;
        record.Lines = NULL;
        // The table has one 4-byte entry for each code byte, not for each instruction. The product
        // is made in 64 bits: a length of 0x40000000 times 4 would wrap to 0 in 32 bits and pass
        // as an empty table.
        if (hasDebugInfo && (!cursor.Need(codeLength, 4) || !(record.Lines = cursor.Take((uint64)codeLength * 4))))
            return Truncated(cursor, "the line table of a function runs past the end");

        uint32 constantCount = cursor.U32();
        // Each constant takes a byte at least.
        if (!cursor.Need(constantCount, 1))
            return Truncated(cursor, "the constant list of a function runs past the end");
        record.FirstConstant = constants.size();
        for (uint32 c = 0; c < constantCount; c++) {
            ConstantRecord constant = {0, 0, NULL, 0};
            constant.Type = cursor.U8();
            switch (constant.Type) {
            case CONSTANT_INTEGER:
            case CONSTANT_DECIMAL:
                // Integers and decimals are both held as raw bits here; the type decides how they
                // are understood once the objects are made.
                constant.Bits = cursor.U32();
                if (cursor.Failed())
                    return Truncated(cursor, "a constant runs past the end");
                break;
            case CONSTANT_STRING:
                if (!ReadText(cursor, &constant.Text, &constant.Length))
                    return Truncated(cursor, "a string constant runs past the end");
                break;
            default:
                continue; // no payload, and no constant
            }
            // Only the three known types get here: their break leaves the switch, while the
            // continue above goes on to the next turn of the loop.
            constants.push_back(constant);
        }
        // Counts what was kept, not what the file announced. Types 1, 9, 3 announce three
        // constants but keep two, so the string has index 1, and the operands in the code are
        // checked against that numbering.
        record.ConstantCount = (int32)(constants.size() - record.FirstConstant);
        records.push_back(record);
    }

    std::vector<TextRecord> nameList;
    if (hasDebugInfo) {
        uint32 nameCount = cursor.U32();
        if (!cursor.Need(nameCount, 1))
            return Truncated(cursor, "the name list runs past the end");
        // An empty name still takes its NUL, so the test for one byte per name also bounds this
        // reservation by the size of the file.
        nameList.reserve(nameCount);
        for (uint32 i = 0; i < nameCount; i++) {
            TextRecord entry;
            if (!ReadText(cursor, &entry.Text, &entry.Length))
                return Truncated(cursor, "a name runs past the end");
            nameList.push_back(entry);
        }
    }

    TextRecord sourceName = {NULL, 0};
    if ((flags & FLAG_SOURCE_NAME) && !ReadText(cursor, &sourceName.Text, &sourceName.Length))
        return Truncated(cursor, "the source file name runs past the end");

    // One flag per constant, 1 for a string, refilled for each function. The verifier needs only
    // this and the count, so it can run before any constant exists as a value.
    std::vector<uint8> strings;
    for (uint32 f = 0; f < functionCount; f++) {
        const FunctionRecord& record = records[f];
        strings.clear();
        for (int32 c = 0; c < record.ConstantCount; c++)
            strings.push_back(constants[record.FirstConstant + c].Type == CONSTANT_STRING);
        if (!BytecodeVerifier::VerifyCode(record.Code, record.CodeLength, strings.data(), record.ConstantCount,
                (int32)functionCount, (int32)f))
            return false;
    }

    // Sound: make the objects.
    Version = version;
    HasDebugInfo = hasDebugInfo;
    for (const FunctionRecord& record : records) {
        ObjFunction* function = NewFunction();
        function->Arity = record.Arity;
        function->MinArity = record.MinArity;
        function->NameHash = record.NameHash;
        Chunk& chunk = function->Chunk;
        chunk.Count = record.CodeLength;
        // The chunk borrows its code and lines from the container, so it has no capacity and must
        // not free them. The casts drop const only to fit the fields.
        chunk.Capacity = 0;
        chunk.Code = (uint8*)record.Code;
        chunk.Lines = (int32*)record.Lines; // any alignment: read through Chunk::GetLine
        chunk.OwnsMemory = false;
        chunk.Constants->reserve((size_t)record.ConstantCount);
        for (int32 c = 0; c < record.ConstantCount; c++) {
            const ConstantRecord& constant = constants[record.FirstConstant + c];
            switch (constant.Type) {
            case CONSTANT_INTEGER:
                // The cast restores the sign: bits 0xFFFFFFFF become -1.
                chunk.AddConstant(INTEGER_VAL((int32)constant.Bits));
                break;
            case CONSTANT_DECIMAL: {
                float32 decimal;
                // Copies the bits instead of converting the number: 0x3F800000 becomes 1.0, where
                // a cast would give 1065353216.
                memcpy(&decimal, &constant.Bits, sizeof decimal);
                chunk.AddConstant(DECIMAL_VAL(decimal));
                break;
            }
            default:
                chunk.AddConstant(OBJECT_VAL(CopyString(constant.Text, constant.Length)));
                break;
            }
        }
        // File order is kept, so index 0 stays the top-level code and function indices mean what
        // they meant during verification.
        Functions.push_back(function);
    }

    if (names) {
        for (const TextRecord& entry : nameList) {
            // This is the same hash that Write stores for a named function, which is what lets the
            // lookup below match names to functions. The copy is made only for a hash not yet
            // present, so no block is left without an owner.
            uint32 hash = Murmur::EncryptData(entry.Text, entry.Length);
            if (!names->Exists(hash))
                names->Put(hash, CopyText(entry.Text, entry.Length));
        }
        if (hasDebugInfo) {
            // Runs after the whole list is merged, so the order of names in the file does not
            // matter, and a name the map held before this read can serve as well. Without debug
            // information functions stay unnamed, even if the map knows their hash.
            for (ObjFunction* function : Functions) {
                char* text;
                if (names->GetIfExists(function->NameHash, &text) && text)
                    function->Name = CopyString(text);
            }
        }
    }

    // An earlier Read may have left a name here. The new one is a view into the container, not
    // into this block, so freeing first does it no harm.
    Memory::Free(SourceFilename);
    SourceFilename = sourceName.Text ? CopyText(sourceName.Text, sourceName.Length) : NULL;
    return true;
}

namespace {

// Collects the whole file in memory. Write touches the stream only at its end, so a constant it
// has to refuse leaves no partial file there.
struct Writer {
    std::vector<uint8> Bytes;

    void U8(uint8 value) { Bytes.push_back(value); }
    // Shifting fixes the byte order whatever the machine: 0x01020304 is written as 04 03 02 01.
    void U32(uint32 value) {
        for (int i = 0; i < 4; i++)
            Bytes.push_back((uint8)(value >> (8 * i)));
    }
    void Raw(const void* data, size_t size) {
        const uint8* bytes = (const uint8*)data;
        Bytes.insert(Bytes.end(), bytes, bytes + size);
    }
    void Text(const char* text, size_t length) {
        // An empty text may come with a null pointer, as a token without a start does, so nothing
        // is copied; the NUL is still written and keeps the entry in place.
        if (length)
            Raw(text, length);
        U8(0);
    }
};

} // namespace

bool Bytecode::Write(Stream* stream, const char* sourceName, HashMap<Token>* tokens) {
    if (!stream)
        return false;

    Writer out;
    out.Raw(Magic, 4);
    out.U8(Version);
    // The second bit follows the sourceName argument, not the SourceFilename member, and must
    // agree with the test that writes the name at the end.
    out.U8((HasDebugInfo ? FLAG_DEBUG_INFO : 0) | (sourceName ? FLAG_SOURCE_NAME : 0));
    out.U8(0);
    out.U8(0);
    out.U32((uint32)Functions.size());

    for (size_t f = 0; f < Functions.size(); f++) {
        ObjFunction* function = Functions[f];
        const Chunk& chunk = function->Chunk;
        // Without code, or with a negative count, the length is 0, and the copy of the code and
        // the loop over the lines then have nothing to read.
        int32 count = chunk.Count > 0 && chunk.Code ? chunk.Count : 0;
        out.U32((uint32)count);
        // Version 0 has room for one arity only: a function that requires 1 of 3 parameters reads
        // back as requiring all 3.
        if (Version == 0)
            out.U32((uint32)function->Arity);
        else {
            out.U8((uint8)function->Arity);
            out.U8((uint8)function->MinArity);
        }
        // A function without a Name, such as one read without debug information, keeps the hash it
        // came with, so writing it again does not lose its identity.
        uint32 nameHash = function->Name ? Murmur::EncryptData(function->Name->Chars, function->Name->Length)
                                         : function->NameHash;
        out.U32(nameHash);
        out.Raw(chunk.Code, (size_t)count);
        if (HasDebugInfo) {
            for (int32 i = 0; i < count; i++)
                out.U32((uint32)chunk.GetLine(i));
        }

        size_t constantCount = chunk.Constants ? chunk.Constants->size() : 0;
        out.U32((uint32)constantCount);
        for (size_t c = 0; c < constantCount; c++) {
            VMValue constant = (*chunk.Constants)[c];
            if (IS_INTEGER(constant)) {
                out.U8(CONSTANT_INTEGER);
                out.U32((uint32)AS_INTEGER(constant));
            }
            else if (IS_DECIMAL(constant)) {
                uint32 bits;
                float32 decimal = AS_DECIMAL(constant);
                // Storing the bits keeps the exact value, with no rounding through text or
                // integers.
                memcpy(&bits, &decimal, sizeof bits);
                out.U8(CONSTANT_DECIMAL);
                out.U32(bits);
            }
            else if (IS_STRING(constant)) {
                ObjString* string = AS_STRING(constant);
                out.U8(CONSTANT_STRING);
                // The format ends texts at the first NUL.
                out.Text(string->Chars, strnlen(string->Chars, string->Length));
            }
            else {
                // Only numbers and strings can be stored; this one would shift
                // every later constant index, so refuse the file.
                Log::Print(Log::LOG_ERROR, "Could not write bytecode: constant %zu of function %zu is of type %s!",
                    c, f, GetValueTypeString(constant));
                return false;
            }
        }
    }

    if (HasDebugInfo) {
        uint32 tokenCount = tokens ? (uint32)tokens->Count : 0;
        // The count goes out before the names, so it must equal the entries written below: the two
        // fixed names and 5 tokens give 7.
        out.U32(tokenCount + (uint32)FunctionNames.size());
        for (const char* name : FunctionNames)
            out.Text(name, strlen(name));
        if (tokens) {
            tokens->WithAll([&](uint32, Token token) {
                // A token without text becomes an empty name instead of being left out, which
                // would make the count wrong.
                out.Text(token.Start, token.Start && token.Length > 0 ? (size_t)token.Length : 0);
            });
        }
    }

    if (sourceName)
        out.Text(sourceName, strlen(sourceName));

    return stream->WriteBytes(out.Bytes.data(), out.Bytes.size()) == out.Bytes.size();
}
