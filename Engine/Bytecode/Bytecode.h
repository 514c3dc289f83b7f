#ifndef ENGINE_BYTECODE_BYTECODE_H
#define ENGINE_BYTECODE_BYTECODE_H

// One compiled script file ("ZLVM") in memory: every function of one source
// file, index 0 being the top-level code.
//
// Layout, little-endian, unpadded:
//   "ZLVM", u8 version (0..2), u8 flags (bit 0 debug information, bit 1
//   source name), 2 reserved bytes, u32 function count (at least 1);
//   per function: u32 code length N, arity (u8; u32 in version 0), minimum
//   arity (u8; absent in version 0), u32 name hash, N code bytes, with debug
//   information N u32 line entries, u32 constant count, constants as {u8
//   type, payload}: 1 int32, 2 float32, 3 NUL-terminated text, any other
//   type no payload and no constant;
//   with debug information: u32 name count and NUL-terminated names, the
//   first two "<anonymous-fn>" and "main";
//   with a source name: the name and a NUL.
//
// Reading is zero-copy: each function's Code and Lines point into the
// container's bytes, which must outlive the functions. The bytes are outside
// data (mod packs carry them), so the reader checks every count and text
// against the bytes that remain, and the verifier (BytecodeVerifier.h)
// checks every function's code before any object is made; a file that fails
// either is refused whole, with a logged error.

#include <Engine/Bytecode/Types.h>
#include <Engine/Includes/Token.h>
#include <Engine/Utilities/HashMap.h>

#include <vector>

class Stream;

class Bytecode {
public:
    std::vector<ObjFunction*> Functions;
    uint8 Version;
    bool HasDebugInfo;
    char* SourceFilename; // owned; null when the file names no source

    static constexpr uint8 Magic[4] = {'Z', 'L', 'V', 'M'};
    static constexpr uint8 LatestVersion = 2;
    // Head every written name list.
    static std::vector<const char*> FunctionNames;

    Bytecode();
    // Frees SourceFilename; the functions belong to whoever took them (a
    // module after a read, the compiler for a write).
    ~Bytecode();
    Bytecode(const Bytecode&) = delete;
    Bytecode& operator=(const Bytecode&) = delete;

    // Fills Functions, Version, HasDebugInfo and SourceFilename. `names`,
    // when given, receives every name of the debug list under its Murmur
    // hash (a name already there keeps its text; the map owns what it is
    // given), and functions whose name hash it then holds get their Name.
    // False when the file is unreadable or fails verification; then no
    // object has been made and `names` is untouched. `name` is the file's,
    // for messages.
    bool Read(BytecodeContainer bytecode, HashMap<char*>* names, const char* name = NULL);

    // Writes Functions in Version's layout. `sourceName` may be null;
    // `tokens` supplies the identifier texts of the debug name list. True
    // when every byte reached the stream.
    bool Write(Stream* stream, const char* sourceName, HashMap<Token>* tokens);
};

#endif /* ENGINE_BYTECODE_BYTECODE_H */
