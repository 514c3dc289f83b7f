// The natives of the String class. Script strings are bytes: positions and
// lengths count bytes, and the texts end at their first NUL for every native
// but Format's "%s".

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/StandardLibrary/StringFormat.h>

// A new script string of the bytes, made under the script lock.
static VMValue ReturnBytes(const char* bytes, size_t length) {
    if (!ScriptManager::Lock())
        return NULL_VAL;
    // The copy has exactly the length asked for, so NUL bytes inside the range are carried over; a
    // length of 0 skips the copy and gives an empty string.
    ObjString* string = AllocString(length);
    if (length)
        memcpy(string->Chars, bytes, length);
    ScriptManager::Unlock();
    return OBJECT_VAL(string);
}

// The text with the ASCII letters of one case turned into the other's;
// every other byte stays.
static VMValue ReturnWithCase(const char* text, char from, char to) {
    size_t length = strlen(text);
    if (!ScriptManager::Lock())
        return NULL_VAL;
    ObjString* string = AllocString(length);
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        // The range is 26 letters long, so from 'a' to 'A' the byte 'c' (99) becomes 99 - 97 + 65
        // = 67, 'C'. Bytes of multi-byte characters fall outside the range and stay, which keeps
        // the length unchanged.
        string->Chars[i] = c >= from && c <= from + 25 ? (char)(c - from + to) : c;
    }
    ScriptManager::Unlock();
    return OBJECT_VAL(string);
}

VMValue String_Format(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    char* format = LOCAL::GetString(args, 0, threadID);
    // The lock comes last in the test, so a missing format returns without holding it.
    if (!format || !ScriptManager::Lock())
        return NULL_VAL;
    // The format alone is no format at all: "%d" stays "%d".
    ObjString* result = argCount == 1 ? CopyString(format) : npf_vpprintf(format, argCount - 1, args + 1, threadID);
    // Released before the result is looked at, so a formatter that gave null leaves no lock
    // behind.
    ScriptManager::Unlock();
    return result ? OBJECT_VAL(result) : NULL_VAL;
}

VMValue String_Split(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    char* text = LOCAL::GetString(args, 0, threadID);
    char* delimiters = LOCAL::GetString(args, 1, threadID);
    if (!text || !delimiters || !ScriptManager::Lock())
        return NULL_VAL;
    ObjArray* pieces = NewArray();
    const char* cursor = text;
    // Each byte of the delimiters separates on its own and runs of them count as one, so no piece
    // is ever empty: ",a,,b," split at "," gives "a" and "b". Empty delimiters give the whole text
    // as one piece, and an empty text gives an empty array.
    while (*cursor) {
        cursor += strspn(cursor, delimiters);
        size_t length = strcspn(cursor, delimiters);
        // The length is 0 only when trailing delimiters led to the end of the text; the loop then
        // stops.
        if (length)
            pieces->Values->push_back(OBJECT_VAL(CopyString(cursor, length)));
        cursor += length;
    }
    ScriptManager::Unlock();
    return OBJECT_VAL(pieces);
}

VMValue String_CharAt(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ObjString* text = LOCAL::GetVMString(args, 0, threadID);
    int32 index = LOCAL::GetInteger(args, 1, threadID);
    if (!text)
        return NULL_VAL;
    // The length itself names the terminating NUL, which reads as 0.
    size_t length = StringTextLength(text);
    if (!LOCAL::CheckRange("Character index", index, 0, SaturateCast<int32>((double)length), threadID))
        return NULL_VAL;
    // The cast through uint8 keeps bytes from 128 up positive: 0xE9 reads as 233, not -23.
    return INTEGER_VAL((int32)(uint8)text->Chars[index]);
}

VMValue String_Length(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ObjString* text = LOCAL::GetVMString(args, 0, threadID);
    if (!text)
        return NULL_VAL;
    return INTEGER_VAL(SaturateCast<int32>((double)StringTextLength(text)));
}

VMValue String_Compare(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    char* a = LOCAL::GetString(args, 0, threadID);
    char* b = LOCAL::GetString(args, 1, threadID);
    if (!a || !b)
        return NULL_VAL;
    // Only the sign of the result has a meaning: negative, 0 or positive as the first text sorts
    // before, with or after the second, byte by byte and with case counting.
    return INTEGER_VAL(strcmp(a, b));
}

VMValue String_IndexOf(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    char* text = LOCAL::GetString(args, 0, threadID);
    char* part = LOCAL::GetString(args, 1, threadID);
    if (!text || !part)
        return NULL_VAL;
    const char* found = strstr(text, part);
    // An empty part is found at 0.
    return INTEGER_VAL(found ? SaturateCast<int32>((double)(found - text)) : -1);
}

VMValue String_Contains(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    char* text = LOCAL::GetString(args, 0, threadID);
    char* part = LOCAL::GetString(args, 1, threadID);
    if (!text || !part)
        return NULL_VAL;
    return INTEGER_VAL(strstr(text, part) != NULL);
}

VMValue String_Substring(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    ObjString* text = LOCAL::GetVMString(args, 0, threadID);
    int32 start = LOCAL::GetInteger(args, 1, threadID);
    int32 length = LOCAL::GetInteger(args, 2, threadID);
    if (!text)
        return NULL_VAL;
    size_t textLength = StringTextLength(text);
    // A start equal to the length passes and gives an empty string. The check must precede the
    // subtraction below, which would wrap for a start past the end.
    if (!LOCAL::CheckRange("Start index", start, 0, SaturateCast<int32>((double)textLength), threadID))
        return NULL_VAL;
    // As an unsigned count a negative length is larger than any rest.
    uint64 rest = (uint64)(textLength - (size_t)start);
    uint64 count = (uint64)(int64)length;
    // For "hello" from 2 the rest is 3: a length of 2 gives "ll", while 10 or -1 gives "llo".
    return ReturnBytes(text->Chars + start, (size_t)(count > rest ? rest : count));
}

VMValue String_ToUpperCase(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* text = LOCAL::GetString(args, 0, threadID);
    if (!text)
        return NULL_VAL;
    return ReturnWithCase(text, 'a', 'A');
}

VMValue String_ToLowerCase(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* text = LOCAL::GetString(args, 0, threadID);
    if (!text)
        return NULL_VAL;
    return ReturnWithCase(text, 'A', 'a');
}

VMValue String_LastIndexOf(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    char* text = LOCAL::GetString(args, 0, threadID);
    char* part = LOCAL::GetString(args, 1, threadID);
    if (!text || !part)
        return NULL_VAL;
    size_t textLength = strlen(text);
    size_t partLength = strlen(part);
    // Without this test the unsigned subtraction below would wrap.
    if (partLength > textLength)
        return INTEGER_VAL(-1);
    // The test runs before the decrement, so the body sees the last possible offset first and 0
    // last: "ab" in "abab" is tried at 2 and found there. An empty part matches at once, at the
    // text's length.
    for (size_t offset = textLength - partLength + 1; offset-- > 0;) {
        if (memcmp(text + offset, part, partLength) == 0)
            return INTEGER_VAL(SaturateCast<int32>((double)offset));
    }
    return INTEGER_VAL(-1);
}

VMValue String_ParseInteger(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    char* text = LOCAL::GetString(args, 0, threadID);
    int32 radix = argCount >= 2 ? LOCAL::GetInteger(args, 1, threadID) : 10;
    if (!text)
        return NULL_VAL;
    // Radix 0 lets strtol choose by prefix: "0x1F" gives 31, "010" gives 8 and "10" gives 10.
    if (radix < 0 || radix > 36) {
        THROW_ERROR("Invalid radix of %d. (0 - 36)", radix);
        return NULL_VAL;
    }
    // Beyond the range of a long strtol gives its limit; the low 32 bits
    // of what it gives are the result.
    long value = strtol(text, NULL, radix);
    // Parsing stops at the first byte that is no digit, so "12px" gives 12 and a text without a
    // number gives 0, with no report. Where long has 64 bits, "FFFFFFFF" in radix 16 becomes -1.
    return INTEGER_VAL((int32)(uint32)(unsigned long)value);
}

VMValue String_ParseDecimal(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* text = LOCAL::GetString(args, 0, threadID);
    if (!text)
        return NULL_VAL;
    // Trailing text is ignored and a text without a number gives 0.0; the double read is then
    // rounded to float precision.
    return DECIMAL_VAL((float)strtod(text, NULL));
}
