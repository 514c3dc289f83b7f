#ifndef ENGINE_UTILITIES_STRINGUTILS_H
#define ENGINE_UTILITIES_STRINGUTILS_H

#include <Engine/Includes/Standard.h>
#include <Engine/Includes/Token.h>

#include <string>

// Functions for terminated byte strings and paths. New strings come from
// the engine allocator and the caller releases them with Memory::Free;
// functions that return a pointer into their argument make no new block.
// Every function that makes a block returns null when it cannot.
class StringUtils {
public:
    // n bytes, then a zero.
    static char* Create(void* data, size_t n);
    static char* Create(std::string text);
    // The token's Length characters from Start, then a zero.
    static char* Create(Token token);
    static char* Duplicate(const char* text);
    // The first min(length, max) characters, then a zero.
    static char* Duplicate(const char* text, size_t max);
    // Resizes the block to length + 1 bytes: a longer text is cut by a zero
    // at length, a shorter one is zero-filled through position length.
    // Returns the possibly moved block; on failure null, and the old block
    // stays valid and the caller's.
    static char* Resize(char* text, size_t length);

    static bool StartsWith(const char* text, const char* prefix);
    // First place of needle in haystack, comparing bytes lower-cased;
    // haystack itself for an empty needle, null when there is none.
    static char* StrCaseStr(const char* haystack, const char* needle);
    // "*" any run of characters, "?" exactly one, anything else itself,
    // case-sensitive. A pattern that still holds "*" and more after the text
    // has ended never matches (so "ab" does not match "ab**").
    static bool WildcardMatch(const char* text, const char* pattern);

    // Bounded copies with the rules of BSD strlcpy and strlcat: the result
    // is the length of the string they tried to make, so a result of size
    // or more means it was cut.
    static size_t Copy(char* dest, const char* src, size_t size);
    static size_t Concat(char* dest, const char* src, size_t size);

    // Base-10 integer in the signed 32-bit range; the whole text must be
    // used (leading whitespace and one sign allowed). An empty text gives
    // 0. *out is set only on success.
    static bool ToNumber(int* out, const char* text);
    static bool ToNumber(int* out, std::string text);
    // A double as the C library reads it (hexadecimal, exponents, infinity
    // and not-a-number included); the whole text must be used and it may
    // not overflow to an infinity. An empty text gives 0.
    static bool ToDecimal(double* out, const char* text);
    static bool ToDecimal(double* out, std::string text);

    // New block of the part before the last "/" (or, without one, the last
    // backslash); null when there is no separator.
    static char* GetPath(const char* path);
    // Just after the last "/" (or the last backslash); path itself when it
    // has no separator.
    static const char* GetFilename(const char* path);
    static char* GetFilename(char* path);
    // Just after the last "." anywhere in path; null when there is none.
    static const char* GetExtension(const char* path);
    static char* GetExtension(char* path);
    // a, "/" unless a ends with a separator, then b.
    static char* ConcatPaths(const char* a, const char* b);
    static char* ReplacePathSeparators(const char* path);
    static char* ReplacePathSeparatorsInPlace(char* path);
    // The lexical normal form with "/" as the only separator: runs of "/"
    // merged, "." elements dropped, "name/.." pairs resolved, ".." after the
    // root dropped, "." for a path that becomes empty; the file system is
    // not consulted and case is kept. Backslashes become "/" only after
    // that, so "." and ".." between backslashes stay.
    static char* NormalizePath(const char* path);
};

#endif /* ENGINE_UTILITIES_STRINGUTILS_H */
