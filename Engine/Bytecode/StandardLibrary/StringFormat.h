#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_STRINGFORMAT_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_STRINGFORMAT_H

// The formatter behind String.Format.
//
// A conversion is "%" [flags] [width] ["." precision] letter:
//   flags      "-" left-justify (clears "0"), "0" zero-pad (ignored after
//              "-"), "+" plus sign, " " blank sign (unless "+"), "#"
//              alternative form, in any order and number;
//   width      digits, or "*" for the next value (negative: left-justify);
//   precision  digits, "*" for the next value (negative: none), or "-"
//              and digits for none;
//   letter     % c s d o x X b B f F.
// Anything else after a "%" (another letter, a length modifier such as
// "l", the end of the format) is no conversion: the "%" is copied and the
// bytes after it follow as plain text, taking no value.
//
// Values are taken in order, one per "*" and per converting letter, with
// the integer, decimal and string getters; a missing value is reported
// ("Too few arguments for format string!") and counts as 0, 0.0 or an
// empty string, a wrongly typed one is reported by its getter.

#include <Engine/Bytecode/Types.h>

// A new script string of the format's output (embedded NUL bytes
// included), made under the script lock that the caller holds; null after
// "Could not reallocate print buffer of size %d!" when the output cannot
// grow any more.
ObjString* npf_vpprintf(const char* format, int32 valueCount, VMValue* values, uint32 threadID);

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_STRINGFORMAT_H */
