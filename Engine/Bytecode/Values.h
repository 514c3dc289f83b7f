#ifndef ENGINE_BYTECODE_VALUES_H
#define ENGINE_BYTECODE_VALUES_H

// The text form of script values, used by print, string concatenation and
// casts, error stack dumps and the disassembler.
//
// Numbers, null, strings, arrays and maps print in a JSON-like form (strings
// in double quotes, unescaped; arrays in brackets; maps in braces with
// quoted keys, in the slot order of the map's table); every other object
// prints as a short description in angle brackets. Pretty mode puts each
// element on its own line, indented four spaces per level. No trailing
// newline is ever written.
//
// The JSON natives write the same layout as strict JSON themselves
// (JSONWriter), with decimals that read back exactly (ExactDecimalText).
//
// A container that is already being printed further out (an array or map
// that contains itself, directly or deeply) prints as the marker "[...]" or
// "{...}" instead of again, and so does any container nested more than
// MaxDepth levels deep, so the text is always bounded.
//
// With a null buffer the text goes to standard output. Each function
// returns what buffer_printf returned for the last piece (0, or -1 when the
// buffer could not grow); the printer goes on after a failed piece.
//
// The printer reads the value graph without locking; callers that run beside
// other VM threads hold the script lock.

#include <Engine/Bytecode/PrintBuffer.h>
#include <Engine/Bytecode/Types.h>

class Values {
public:
    static constexpr int MaxDepth = 256;
    // Room NumberText needs: "%f" of the largest float is 47 bytes.
    static constexpr size_t NumberTextMax = 64;

    // The text PrintValue writes for a number (integer or decimal, linked
    // or not) into `out`, of NumberTextMax bytes, terminated; the length,
    // or -1 when the value is no number. String concatenation builds its
    // result from this without a print buffer.
    static int NumberText(VMValue value, char* out);
    // A plain decimal text (digits and one ".", no exponent) that strtod
    // reads back as exactly this float: the "%f" text where that does
    // (1.5 is "1.500000"), else the shortest that does (1e-7 is
    // "0.0000001", where "%f" gives "0.000000"). Non-finite values give
    // their "%f" text. Into `out`, of NumberTextMax bytes, terminated; the
    // length.
    static int ExactDecimalText(float value, char* out);

    static int PrintValue(VMValue value);
    static int PrintValue(PrintBuffer* buffer, VMValue value);
    static int PrintValue(PrintBuffer* buffer, VMValue value, bool prettyPrint);
    // `indent` is the nesting level of the value: it sets the indentation of
    // its elements and of the line that closes it.
    static int PrintValue(PrintBuffer* buffer, VMValue value, int indent, bool prettyPrint);
    static int PrintObject(PrintBuffer* buffer, VMValue value, int indent, bool prettyPrint);
};

#endif /* ENGINE_BYTECODE_VALUES_H */
