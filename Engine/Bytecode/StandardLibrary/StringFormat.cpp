// String.Format's formatter: the conversion grammar is parsed here, integers
// are converted here, decimals by the C library, and the output gathers in
// a buffer that doubles as it fills.

#include <Engine/Bytecode/StandardLibrary/StringFormat.h>

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>

#include <cmath>

namespace {

// ---------------------------------------------------------------- output

// Starts with 512 bytes and doubles whenever a byte would take the last
// one, so one spare byte always remains. Growth stops for good at the
// first failure: the output is then lost, and later writes do nothing.
class FormatOutput {
public:
    ~FormatOutput() {
        if (Data != Local)
            Memory::Free(Data);
    }

    bool Broken() const { return Failed; }

    void Put(char c) {
        if (Length + 1 < Size || Reserve(1))
            Data[Length++] = c;
    }
    void Write(const char* bytes, size_t count) {
        if (!count || !Reserve((int64)count))
            return;
        memcpy(Data + Length, bytes, count);
        Length += (int64)count;
    }
    void Fill(char c, int64 count) {
        if (count <= 0 || !Reserve(count))
            return;
        memset(Data + Length, c, (size_t)count);
        Length += count;
    }

    ObjString* MakeString() const {
        ObjString* string = AllocString((size_t)Length);
        if (Length)
            memcpy(string->Chars, Data, (size_t)Length);
        return string;
    }

private:
    bool Reserve(int64 extra) {
        if (Failed)
            return false;
        int64 needed = Length + extra; // must stay below the size
        if (needed < Size)
            return true;
        int64 size = Size;
        while (needed >= size)
            size *= 2; // needed < 2^63 / 2 here: extra is at most about 2^33
        if (size > INT32_MAX) {
            Log::Print(Log::LOG_ERROR, "Could not reallocate print buffer of size %lld!", (long long)size);
            Failed = true;
            return false;
        }
        char* block = Data == Local ? (char*)Memory::Malloc((size_t)size)
                                    : (char*)Memory::Realloc(Data, (size_t)size);
        if (!block) {
            Log::Print(Log::LOG_ERROR, "Could not reallocate print buffer of size %d!", (int)size);
            Failed = true;
            return false;
        }
        if (Data == Local)
            memcpy(block, Local, (size_t)Length);
        Data = block;
        Size = size;
        return true;
    }

    // The first 512 bytes live here, so that a short result costs no heap
    // block of its own.
    char Local[512];
    char* Data = Local;
    int64 Size = sizeof Local;
    int64 Length = 0;
    bool Failed = false;
};

// ---------------------------------------------------------------- specifications

enum SpecOption { OPT_NONE, OPT_LITERAL, OPT_STAR };

struct FormatSpec {
    bool LeftJustify = false;
    bool ZeroPad = false;
    bool AltForm = false;
    char Prepend = 0; // '+', ' ' or none
    SpecOption WidthOption = OPT_NONE;
    SpecOption PrecisionOption = OPT_NONE;
    int64 Width = 0;
    int64 Precision = 0;
    char Conversion = 0; // the letter in lower case
    bool UpperCase = false;
};

// Widths and precisions past INT32_MAX mean the same as INT32_MAX: an
// output too long for any string.
static const char* ReadCount(const char* cursor, int64* out) {
    int64 value = 0;
    while (*cursor >= '0' && *cursor <= '9') {
        value = value * 10 + (*cursor++ - '0');
        if (value > INT32_MAX)
            value = INT32_MAX;
    }
    *out = value;
    return cursor;
}

// The specification that starts after a "%"; the bytes it spans (the
// letter included), or 0 when there is none.
static size_t ParseSpec(const char* start, FormatSpec* spec) {
    const char* cursor = start;
    for (;; cursor++) {
        char c = *cursor;
        if (c == '-') {
            spec->LeftJustify = true;
            spec->ZeroPad = false;
        }
        else if (c == '0')
            spec->ZeroPad = !spec->LeftJustify;
        else if (c == '+')
            spec->Prepend = '+';
        else if (c == ' ') {
            if (!spec->Prepend)
                spec->Prepend = ' ';
        }
        else if (c == '#')
            spec->AltForm = true;
        else
            break;
    }

    if (*cursor == '*') {
        spec->WidthOption = OPT_STAR;
        cursor++;
    }
    else if (*cursor >= '0' && *cursor <= '9') {
        spec->WidthOption = OPT_LITERAL;
        cursor = ReadCount(cursor, &spec->Width);
    }

    if (*cursor == '.') {
        cursor++;
        if (*cursor == '*') {
            spec->PrecisionOption = OPT_STAR;
            cursor++;
        }
        else {
            // ".-5" is no precision at all; "." alone is a precision of 0.
            if (*cursor == '-')
                cursor++;
            else
                spec->PrecisionOption = OPT_LITERAL;
            int64 ignored;
            cursor = ReadCount(cursor, spec->PrecisionOption == OPT_LITERAL ? &spec->Precision : &ignored);
        }
    }

    char letter = *cursor;
    switch (letter) {
    case '%':
    case 'c':
    case 's':
    case 'd':
    case 'o':
    case 'x':
    case 'b':
    case 'f':
        break;
    case 'X':
    case 'B':
    case 'F':
        spec->UpperCase = true;
        letter = (char)(letter - 'A' + 'a');
        break;
    default:
        return 0;
    }
    spec->Conversion = letter;
    return (size_t)(cursor + 1 - start);
}

// ---------------------------------------------------------------- fields

// What one conversion writes inside its padding.
struct Field {
    char Sign = 0;              // '-', '+', ' ' or none
    const char* Prefix = "";    // "0x", "0B" ...
    int64 LeadingZeros = 0;     // of the precision (or octal's "#")
    const char* Body = "";
    size_t BodyLength = 0;
    int64 TrailingZeros = 0;    // decimal places past what the C library wrote
};

// The field padded to the width: blanks before it (right-justified), zeros
// between its prefix and its digits (zero-padded), or blanks after it
// (left-justified).
static void WriteField(FormatOutput* out, const FormatSpec& spec, bool zeroPad, const Field& field) {
    size_t prefixLength = strlen(field.Prefix);
    int64 length = (field.Sign ? 1 : 0) + (int64)prefixLength + field.LeadingZeros + (int64)field.BodyLength
        + field.TrailingZeros;
    int64 pad = spec.Width > length ? spec.Width - length : 0;
    if (!spec.LeftJustify && !zeroPad)
        out->Fill(' ', pad);
    if (field.Sign)
        out->Put(field.Sign);
    out->Write(field.Prefix, prefixLength);
    if (!spec.LeftJustify && zeroPad)
        out->Fill('0', pad);
    out->Fill('0', field.LeadingZeros);
    out->Write(field.Body, field.BodyLength);
    out->Fill('0', field.TrailingZeros);
    if (spec.LeftJustify)
        out->Fill(' ', pad);
}

// A byte alone ("%c", "%%"): blanks pad it, but with the zero flag it
// gets no padding at all.
static void WriteByteField(FormatOutput* out, const FormatSpec& spec, char byte) {
    if (spec.ZeroPad) {
        out->Put(byte);
        return;
    }
    Field field;
    field.Body = &byte;
    field.BodyLength = 1;
    WriteField(out, spec, false, field);
}

static void WriteInteger(FormatOutput* out, const FormatSpec& spec, int32 value) {
    bool negative = spec.Conversion == 'd' && value < 0;
    uint32 magnitude = negative ? 0u - (uint32)value : (uint32)value;
    uint32 base = 10;
    if (spec.Conversion == 'o')
        base = 8;
    else if (spec.Conversion == 'x')
        base = 16;
    else if (spec.Conversion == 'b')
        base = 2;
    const char* digitSet = spec.UpperCase ? "0123456789ABCDEF" : "0123456789abcdef";

    // Digits from the end of the block backwards.
    char digits[32];
    char* first = digits + sizeof digits;
    bool hasPrecision = spec.PrecisionOption != OPT_NONE;
    if (magnitude != 0 || !hasPrecision || spec.Precision != 0) { // 0 with precision 0 has none
        do {
            *--first = digitSet[magnitude % base];
            magnitude /= base;
        } while (magnitude);
    }
    Field field;
    field.Body = first;
    field.BodyLength = (size_t)(digits + sizeof digits - first);
    if (hasPrecision && spec.Precision > (int64)field.BodyLength)
        field.LeadingZeros = spec.Precision - (int64)field.BodyLength;

    if (spec.AltForm) {
        if (base == 8 && field.LeadingZeros == 0 && (field.BodyLength == 0 || *first != '0'))
            field.LeadingZeros = 1; // octal's "0" in front, also of a 0 that has no digits
        else if (base == 16 && value != 0)
            field.Prefix = spec.UpperCase ? "0X" : "0x";
        else if (base == 2 && value != 0)
            field.Prefix = spec.UpperCase ? "0B" : "0b";
    }
    if (spec.Conversion == 'd')
        field.Sign = negative ? '-' : spec.Prepend;
    bool zeroPad = spec.ZeroPad && !(hasPrecision && spec.Precision == 0 && value == 0);
    WriteField(out, spec, zeroPad, field);
}

// Every digit of a float lies within 150 places after the point; further
// places are zeros, written here rather than by the C library.
static const int64 FloatPlacesMax = 160;

static void WriteDecimal(FormatOutput* out, const FormatSpec& spec, float value) {
    int64 precision = spec.PrecisionOption == OPT_NONE ? 6 : spec.Precision;
    int64 places = precision < FloatPlacesMax ? precision : FloatPlacesMax;
    bool finite = std::isfinite(value);

    const char* format = spec.AltForm ? (spec.UpperCase ? "%#.*F" : "%#.*f") : (spec.UpperCase ? "%.*F" : "%.*f");
    char body[64 + FloatPlacesMax];
    int length = snprintf(body, sizeof body, format, (int)places, fabs((double)value));
    Field field;
    field.Body = body;
    field.BodyLength = length < 0 ? 0 : length >= (int)sizeof body ? sizeof body - 1 : (size_t)length;
    field.TrailingZeros = finite ? precision - places : 0;
    // A NaN's sign bit means nothing; minus zero keeps its sign.
    field.Sign = (std::signbit(value) && !std::isnan(value)) ? '-' : spec.Prepend;
    WriteField(out, spec, spec.ZeroPad && finite, field);
}

static void WriteString(FormatOutput* out, const FormatSpec& spec, ObjString* string) {
    Field field;
    field.Body = string->Chars;
    field.BodyLength = string->Length;
    if (spec.PrecisionOption != OPT_NONE && (uint64)spec.Precision < (uint64)field.BodyLength)
        field.BodyLength = (size_t)spec.Precision;
    WriteField(out, spec, false, field);
}

} // namespace

ObjString* npf_vpprintf(const char* format, int32 valueCount, VMValue* values, uint32 threadID) {
    FormatArgumentContext context = {values, valueCount, 0, threadID};
    FormatOutput out;
    const char* cursor = format;
    while (*cursor && !out.Broken()) {
        if (*cursor != '%') {
            const char* run = cursor;
            while (*cursor && *cursor != '%')
                cursor++;
            out.Write(run, (size_t)(cursor - run));
            continue;
        }

        FormatSpec spec;
        size_t spanned = ParseSpec(cursor + 1, &spec);
        if (!spanned) {
            out.Put('%');
            cursor++;
            continue;
        }
        cursor += 1 + spanned;

        // The values of "*" come before the conversion's own.
        if (spec.WidthOption == OPT_STAR) {
            int64 width = npf_getarg_int(&context);
            if (width < 0) {
                spec.LeftJustify = true;
                spec.ZeroPad = false;
                width = -width;
            }
            spec.Width = width;
        }
        if (spec.PrecisionOption == OPT_STAR) {
            int64 precision = npf_getarg_int(&context);
            spec.Precision = precision < 0 ? 0 : precision;
            spec.PrecisionOption = precision < 0 ? OPT_NONE : OPT_LITERAL;
        }

        switch (spec.Conversion) {
        case '%':
            WriteByteField(&out, spec, '%');
            break;
        case 'c':
            WriteByteField(&out, spec, (char)(uint8)npf_getarg_int(&context));
            break;
        case 's': {
            ObjString* string = npf_getarg_str(&context);
            if (string)
                WriteString(&out, spec, string);
            break;
        }
        case 'f':
            WriteDecimal(&out, spec, npf_getarg_float(&context));
            break;
        default:
            WriteInteger(&out, spec, npf_getarg_int(&context));
            break;
        }
    }
    return out.Broken() ? NULL : out.MakeString();
}
