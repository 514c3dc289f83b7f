// Reading and writing compiled script files ("ZLVM").

#include <Engine/Bytecode/Bytecode.h>
#include <Engine/Bytecode/BytecodeVerifier.h>
#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/IO/Stream.h>

std::vector<const char*> Bytecode::FunctionNames = {"<anonymous-fn>", "main"};

Bytecode::Bytecode() {
    Version = LatestVersion;
    HasDebugInfo = false;
    SourceFilename = NULL;
}

Bytecode::~Bytecode() {
    Memory::Free(SourceFilename);
}

namespace {

enum {
    FLAG_DEBUG_INFO = 1 << 0,
    FLAG_SOURCE_NAME = 1 << 1,
};

enum {
    CONSTANT_INTEGER = 1,
    CONSTANT_DECIMAL = 2,
    CONSTANT_STRING = 3,
};

// A bounded cursor over the file. Every read says whether the bytes were
// there; nothing is read or pointed at past the end.
struct Cursor {
    const uint8* Data;
    size_t Size;
    size_t Offset;

    size_t Remaining() const { return Size - Offset; }

    bool U8(uint8* out) {
        if (Remaining() < 1)
            return false;
        *out = Data[Offset++];
        return true;
    }
    bool U32(uint32* out) {
        if (Remaining() < 4)
            return false;
        *out = CodeReadUInt32(Data + Offset);
        Offset += 4;
        return true;
    }
    // `count` blocks of `unit` bytes; hands out where they start.
    bool Span(uint64 count, size_t unit, const uint8** start) {
        if (count > Remaining() / unit)
            return false;
        *start = Data + Offset;
        Offset += (size_t)count * unit;
        return true;
    }
    // A NUL-terminated text; `length` excludes the NUL.
    bool Text(const char** text, size_t* length) {
        const void* nul = memchr(Data + Offset, 0, Remaining());
        if (!nul)
            return false;
        *text = (const char*)(Data + Offset);
        *length = (size_t)((const uint8*)nul - (Data + Offset));
        Offset += *length + 1;
        return true;
    }
};

struct ConstantRecord {
    uint8 Type;
    uint32 Bits;      // integer or float bits
    const char* Text; // string: into the file
    size_t Length;
};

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

bool Truncated(const char* what, const Cursor& cursor) {
    Log::Print(Log::LOG_ERROR, "Could not read bytecode: %s runs past the end of the data (offset %zu of %zu)!",
        what, cursor.Offset, cursor.Size);
    return false;
}

char* CopyText(const char* text, size_t length) {
    char* copy = (char*)Memory::Malloc(length + 1);
    if (!copy)
        Memory::OutOfMemory("Out of memory reading bytecode!");
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

} // namespace

bool Bytecode::Read(BytecodeContainer bytecode, HashMap<char*>* names) {
    Functions.clear();
    if (!bytecode.Data)
        return false;

    // First every count, length and text is checked against the bytes and
    // every function's code is verified; only a sound file makes objects, so
    // a refused file leaves nothing behind.
    Cursor cursor = {bytecode.Data, bytecode.Size, 0};
    if (cursor.Size < 4 || memcmp(cursor.Data, Magic, 4) != 0) {
        Log::Print(Log::LOG_ERROR, "Incorrect magic!");
        return false;
    }
    cursor.Offset = 4;

    uint8 version, flags, reserved;
    if (!cursor.U8(&version))
        return Truncated("the version", cursor);
    if (version > LatestVersion) {
        Log::Print(Log::LOG_ERROR, "Unsupported bytecode version 0x%02X!", version);
        return false;
    }
    if (!cursor.U8(&flags) || !cursor.U8(&reserved) || !cursor.U8(&reserved))
        return Truncated("the header", cursor);
    bool hasDebugInfo = (flags & FLAG_DEBUG_INFO) != 0;

    uint32 functionCount;
    if (!cursor.U32(&functionCount))
        return Truncated("the function count", cursor);
    if (functionCount == 0)
        return false;
    // A record is at least 14 bytes, so a count beyond that is a lie that
    // must not size any allocation.
    if (functionCount > cursor.Remaining() / 14)
        return Truncated("the function list", cursor);

    std::vector<FunctionRecord> records;
    std::vector<ConstantRecord> constants;
    records.reserve(functionCount);
    for (uint32 f = 0; f < functionCount; f++) {
        FunctionRecord record;
        uint32 codeLength;
        if (!cursor.U32(&codeLength))
            return Truncated("a code length", cursor);
        if (version == 0) {
            uint32 arity;
            if (!cursor.U32(&arity))
                return Truncated("an arity", cursor);
            if (arity > 255) {
                Log::Print(Log::LOG_ERROR, "Could not read bytecode: function %u has %u parameters!", f, arity);
                return false;
            }
            record.Arity = record.MinArity = (int32)arity;
        }
        else {
            uint8 arity, minArity;
            if (!cursor.U8(&arity) || !cursor.U8(&minArity))
                return Truncated("an arity", cursor);
            record.Arity = arity;
            record.MinArity = minArity;
            if (minArity > arity) {
                Log::Print(Log::LOG_ERROR,
                    "Could not read bytecode: function %u requires %d of its %d parameters!", f, minArity, arity);
                return false;
            }
        }
        if (!cursor.U32(&record.NameHash))
            return Truncated("a function name hash", cursor);
        if (codeLength > (uint32)INT32_MAX || !cursor.Span(codeLength, 1, &record.Code))
            return Truncated("the code of a function", cursor);
        record.CodeLength = (int32)codeLength;
        record.Lines = NULL;
        if (hasDebugInfo && !cursor.Span(codeLength, 4, &record.Lines))
            return Truncated("the line table of a function", cursor);

        uint32 constantCount;
        if (!cursor.U32(&constantCount))
            return Truncated("a constant count", cursor);
        if (constantCount > cursor.Remaining())
            return Truncated("the constants of a function", cursor); // each takes a byte at least
        record.FirstConstant = constants.size();
        for (uint32 c = 0; c < constantCount; c++) {
            ConstantRecord constant = {0, 0, NULL, 0};
            if (!cursor.U8(&constant.Type))
                return Truncated("a constant", cursor);
            switch (constant.Type) {
            case CONSTANT_INTEGER:
            case CONSTANT_DECIMAL:
                if (!cursor.U32(&constant.Bits))
                    return Truncated("a constant", cursor);
                break;
            case CONSTANT_STRING:
                if (!cursor.Text(&constant.Text, &constant.Length))
                    return Truncated("a string constant", cursor);
                break;
            default:
                continue; // no payload, and no constant
            }
            constants.push_back(constant);
        }
        record.ConstantCount = (int32)(constants.size() - record.FirstConstant);
        records.push_back(record);
    }

    std::vector<TextRecord> nameList;
    if (hasDebugInfo) {
        uint32 nameCount;
        if (!cursor.U32(&nameCount))
            return Truncated("the name count", cursor);
        if (nameCount > cursor.Remaining())
            return Truncated("the name list", cursor);
        nameList.reserve(nameCount);
        for (uint32 i = 0; i < nameCount; i++) {
            TextRecord name;
            if (!cursor.Text(&name.Text, &name.Length))
                return Truncated("a name", cursor);
            nameList.push_back(name);
        }
    }

    TextRecord sourceName = {NULL, 0};
    if ((flags & FLAG_SOURCE_NAME) && !cursor.Text(&sourceName.Text, &sourceName.Length))
        return Truncated("the source file name", cursor);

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
        chunk.Capacity = 0;
        chunk.Code = (uint8*)record.Code;
        chunk.Lines = (int32*)record.Lines; // any alignment: read through Chunk::GetLine
        chunk.OwnsMemory = false;
        chunk.Constants->reserve((size_t)record.ConstantCount);
        for (int32 c = 0; c < record.ConstantCount; c++) {
            const ConstantRecord& constant = constants[record.FirstConstant + c];
            switch (constant.Type) {
            case CONSTANT_INTEGER:
                chunk.AddConstant(INTEGER_VAL((int32)constant.Bits));
                break;
            case CONSTANT_DECIMAL: {
                float32 decimal;
                memcpy(&decimal, &constant.Bits, sizeof decimal);
                chunk.AddConstant(DECIMAL_VAL(decimal));
                break;
            }
            default:
                chunk.AddConstant(OBJECT_VAL(CopyString(constant.Text, constant.Length)));
                break;
            }
        }
        Functions.push_back(function);
    }

    if (names) {
        for (const TextRecord& name : nameList) {
            uint32 hash = Murmur::EncryptData(name.Text, name.Length);
            if (!names->Exists(hash))
                names->Put(hash, CopyText(name.Text, name.Length));
        }
        if (hasDebugInfo) {
            for (ObjFunction* function : Functions) {
                char* text;
                if (names->GetIfExists(function->NameHash, &text) && text)
                    function->Name = CopyString(text);
            }
        }
    }

    Memory::Free(SourceFilename);
    SourceFilename = sourceName.Text ? CopyText(sourceName.Text, sourceName.Length) : NULL;
    return true;
}

namespace {

struct Writer {
    std::vector<uint8> Bytes;

    void U8(uint8 value) { Bytes.push_back(value); }
    void U32(uint32 value) {
        for (int i = 0; i < 4; i++)
            Bytes.push_back((uint8)(value >> (8 * i)));
    }
    void Raw(const void* data, size_t size) {
        const uint8* bytes = (const uint8*)data;
        Bytes.insert(Bytes.end(), bytes, bytes + size);
    }
    void Text(const char* text, size_t length) {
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
    out.U8((HasDebugInfo ? FLAG_DEBUG_INFO : 0) | (sourceName ? FLAG_SOURCE_NAME : 0));
    out.U8(0);
    out.U8(0);
    out.U32((uint32)Functions.size());

    for (size_t f = 0; f < Functions.size(); f++) {
        ObjFunction* function = Functions[f];
        const Chunk& chunk = function->Chunk;
        int32 count = chunk.Count > 0 && chunk.Code ? chunk.Count : 0;
        out.U32((uint32)count);
        if (Version == 0)
            out.U32((uint32)function->Arity);
        else {
            out.U8((uint8)function->Arity);
            out.U8((uint8)function->MinArity);
        }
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
        out.U32(tokenCount + (uint32)FunctionNames.size());
        for (const char* name : FunctionNames)
            out.Text(name, strlen(name));
        if (tokens) {
            tokens->WithAll([&](uint32, Token token) {
                out.Text(token.Start, token.Start && token.Length > 0 ? (size_t)token.Length : 0);
            });
        }
    }

    if (sourceName)
        out.Text(sourceName, strlen(sourceName));

    return stream->WriteBytes(out.Bytes.data(), out.Bytes.size()) == out.Bytes.size();
}
