#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_JSONREADER_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_JSONREADER_H

// JSON text to script values (maps, arrays, strings, integers, decimals and
// null), as JSON.Parse gives them.
//
// A document is read in one of two ways, which give the same values for
// every document both read:
// - ReadWellFormed reads the plain grammar in one pass, making each value as
//   its text goes by: objects with string keys, arrays, strings, true,
//   false, null, and numbers without an exponent ("-" and digits with at
//   most one "." between digits), with blanks, tabs and line breaks between
//   them and nothing after the value. It declines everything else,
//   without a report.
// - ReadLenient reads what jsmn's lenient tokenizer accepts: unquoted words
//   are strings (also as keys), a missing comma or colon is passed over,
//   text after the first value is tokenized but not read, and so on. What it
//   refuses gives an empty map, with the reason logged.
// Read tries the first and falls back to the second, so the lenient reading
// decides every document outside the plain grammar.
//
// Both: a number with a "." is a decimal (strtod's value kept as a 32-bit
// float), any other an integer (strtol's value kept to its low 32 bits);
// "\u" escapes become UTF-8, a surrogate pair the one character it names and
// a lone surrogate U+FFFD; a key is cut at a NUL byte; a repeated key keeps
// its first place and takes the last value. A document nesting more than
// MaxNesting containers deep, or whose text holds bytes that are not UTF-8,
// is refused: the time and stack of a reading stay bounded by its length,
// and every string that comes out is UTF-8 wherever the document's was.
//
// The caller holds the script lock: values are made throughout.

#include <Engine/Bytecode/Types.h>
#include <Engine/Bytecode/Values.h>

class JSONReader {
public:
    // As deep as the value printer writes, so whatever is read can be
    // written back.
    static constexpr int MaxNesting = Values::MaxDepth;

    // The value of the document; an empty map for text that is not JSON;
    // null when the lenient reading's tokens cannot grow.
    static VMValue Read(const char* text, size_t length);
    // True with the value when the document is in the plain grammar.
    static bool ReadWellFormed(const char* text, size_t length, VMValue* value);
    static VMValue ReadLenient(const char* text, size_t length);
};

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_JSONREADER_H */
