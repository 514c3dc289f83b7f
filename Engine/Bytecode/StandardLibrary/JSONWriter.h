#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_JSONWRITER_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_JSONWRITER_H

// Script values as JSON text, for JSON.ToString: the value printer's layout
// (arrays and maps as it writes them, maps in the slot order of their
// tables, pretty mode one element a line, four blanks a level) made strict
// JSON. Strings and keys are escaped (the quote, the backslash and control
// bytes; everything else, UTF-8 included, as it is); integers are written
// with "%d"; decimals as Values::ExactDecimalText writes them, so that they
// read back as the same floats, and a non-finite one as null; a key without
// text as the string of its hash ("0x%08X"); any other object as the string
// of its printed description ("<class Player> instance"). A container that
// is already open further out (one that holds itself) is written as null
// there, and so is one nested more than Values::MaxDepth deep, so the text
// is bounded by the value graph's size.
//
// The caller holds the script lock, or runs alone.

#include <Engine/Bytecode/Types.h>

class JSONWriter {
public:
    // Texts longer than this are not made.
    static constexpr size_t MaxLength = INT32_MAX;

    // A new string of the value's text, or null (logged) when the text
    // would be longer than MaxLength.
    static ObjString* Write(VMValue value, bool prettyPrint);
};

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_JSONWRITER_H */
