// Script values as JSON text, written straight into one growing block, with
// the containers open on the way kept in a small table for the test of a
// container that holds itself.

#include <Engine/Bytecode/StandardLibrary/JSONWriter.h>

#include <Engine/Bytecode/PrintBuffer.h>
#include <Engine/Bytecode/StandardLibrary/JSONBytes.h>
#include <Engine/Bytecode/Values.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>

#include <cmath>

namespace {

// The escape of each byte in a JSON string: 0 for a byte written as it is,
// the letter after the backslash otherwise ('u' for "\u00XX").
struct EscapeTable {
    char Kind[256];
    constexpr EscapeTable() : Kind() {
        for (int c = 0; c < 0x20; c++)
            Kind[c] = 'u';
        for (size_t i = 0; i < JSONBytes::WrittenEscapes; i++)
            Kind[(unsigned char)JSONBytes::Escapes[i].Byte] = JSONBytes::Escapes[i].Letter;
    }
};
constexpr EscapeTable Escapes;

// Whether any of the eight bytes at `at` needs an escape.
inline bool NeedsEscape(const char* at) {
    uint64 word = JSONBytes::Load(at);
    return (JSONBytes::Equal(word, '"') | JSONBytes::Equal(word, '\\') | JSONBytes::Below(word, 0x20)) != 0;
}

class Writer {
public:
    explicit Writer(bool prettyPrint) : Pretty(prettyPrint) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    JSONBytes::Buffer Out{4096};
    // Set once the text would pass MaxLength; nothing more is written.
    bool TooLong = false;

    void Value(VMValue value, int indent) {
        switch (value.Type) {
        case VAL_NULL:
            Raw("null", 4);
            return;
        case VAL_INTEGER:
        case VAL_LINKED_INTEGER: {
            char text[Values::NumberTextMax];
            Raw(text, (size_t)Values::NumberText(value, text));
            return;
        }
        case VAL_DECIMAL:
        case VAL_LINKED_DECIMAL: {
            float decimal = AS_ANY_DECIMAL(value);
            if (!std::isfinite(decimal)) {
                Raw("null", 4);
                return;
            }
            char text[Values::NumberTextMax];
            Raw(text, (size_t)Values::ExactDecimalText(decimal, text));
            return;
        }
        case VAL_OBJECT:
            break;
        default:
            Description(value);
            return;
        }
        Obj* object = AS_OBJECT(value);
        switch (object->Type) {
        case OBJ_STRING: {
            ObjString* string = (ObjString*)object;
            String(string->Chars ? string->Chars : "", string->Chars ? string->Length : 0);
            return;
        }
        case OBJ_ARRAY:
        case OBJ_MAP:
            if (Depth >= Values::MaxDepth || IsOpen(object)) {
                Raw("null", 4);
                return;
            }
            Open(object);
            if (object->Type == OBJ_ARRAY)
                Array((ObjArray*)object, indent);
            else
                Map((ObjMap*)object, indent);
            Close(object);
            return;
        default:
            Description(value);
            return;
        }
    }

private:
    bool Pretty;

    // The containers open on the way to the value being written: their
    // count, and a table of them by address. At most MaxDepth are open, so
    // the table stays at most a quarter full; they close in the reverse
    // order of opening, so emptying a slot never cuts the probe of a
    // container still open (any that probed past it opened later).
    static constexpr uint32 TableBits = 10;
    static_assert((1u << TableBits) >= 4 * Values::MaxDepth, "the table of open containers has room");
    int Depth = 0;
    const Obj* Table[1u << TableBits] = {};

    static uint32 Home(const Obj* object) {
        return (uint32)(((uintptr_t)object >> 4) * 0x9E3779B97F4A7C15ull >> (64 - TableBits));
    }
    bool IsOpen(const Obj* object) const {
        for (uint32 slot = Home(object);; slot = (slot + 1) & ((1u << TableBits) - 1)) {
            if (Table[slot] == object)
                return true;
            if (!Table[slot])
                return false;
        }
    }
    void Open(const Obj* object) {
        uint32 slot = Home(object);
        while (Table[slot])
            slot = (slot + 1) & ((1u << TableBits) - 1);
        Table[slot] = object;
        Depth++;
    }
    void Close(const Obj* object) {
        uint32 slot = Home(object);
        while (Table[slot] != object)
            slot = (slot + 1) & ((1u << TableBits) - 1);
        Table[slot] = NULL;
        Depth--;
    }

    // Whether `count` more bytes keep the text within MaxLength; once they
    // would not, TooLong, and nothing more is written.
    bool Fits(size_t count) {
        if (TooLong)
            return false;
        if (count > JSONWriter::MaxLength - Out.Length) {
            TooLong = true;
            return false;
        }
        return true;
    }

    void Raw(const char* text, size_t length) {
        if (!Fits(length))
            return;
        memcpy(Out.Room(length), text, length);
        Out.Length += length;
    }

    void Indent(int levels) {
        if (levels <= 0 || !Fits((size_t)levels * 4))
            return;
        memset(Out.Room((size_t)levels * 4), ' ', (size_t)levels * 4);
        Out.Length += (size_t)levels * 4;
    }

    void String(const char* text, size_t length) {
        Raw("\"", 1);
        const char* end = text + length;
        const char* at = text;
        while (at < end) {
            const char* run = at;
            while (end - at >= 8 && !NeedsEscape(at))
                at += 8;
            while (at < end && !Escapes.Kind[(unsigned char)*at])
                at++;
            Raw(run, (size_t)(at - run));
            if (at == end)
                break;
            unsigned char c = (unsigned char)*at++;
            char kind = Escapes.Kind[c];
            if (kind != 'u') {
                char escape[2] = {'\\', kind};
                Raw(escape, 2);
            }
            else {
                static const char hex[] = "0123456789ABCDEF";
                char escape[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                Raw(escape, 6);
            }
        }
        Raw("\"", 1);
    }

    // An object that JSON has no form for, as the string of the printer's
    // description of it.
    void Description(VMValue value) {
        size_t capacity = 64;
        char* text = (char*)malloc(capacity);
        if (!text)
            Memory::OutOfMemory("Out of memory for JSON text!");
        text[0] = '\0';
        PrintBuffer buffer = {&text, 0, (int32)capacity};
        if (value.Type == VAL_OBJECT)
            Values::PrintObject(&buffer, value, 0, false);
        else
            Values::PrintValue(&buffer, value, 0, false);
        String(text, (size_t)buffer.WriteIndex);
        free(text);
    }

    void Array(ObjArray* array, int indent) {
        Raw(Pretty ? "[\n" : "[", Pretty ? 2 : 1);
        const ArrayValues& values = *array->Values;
        for (size_t i = 0; i < values.size() && !TooLong; i++) {
            if (i > 0)
                Raw(Pretty ? ",\n" : ",", Pretty ? 2 : 1);
            if (Pretty)
                Indent(indent + 1);
            Value(values[i], indent + 1);
        }
        if (Pretty) {
            Raw("\n", 1);
            Indent(indent);
        }
        Raw("]", 1);
    }

    void Map(ObjMap* map, int indent) {
        const HashMap<VMValue>& values = *map->Values;
        const HashMap<ObjString*>& keys = *map->Keys;
        // The key table is read at once beside the values: fetch it while
        // the value table is walked.
        __builtin_prefetch(keys.Data);
        Raw(Pretty ? "{\n" : "{", Pretty ? 2 : 1);
        bool first = true;
        // Slot order, as the printer writes maps.
        for (int32 i = 0; i < values.Capacity && !TooLong; i++) {
            const HashMapElement<VMValue>& entry = values.Data[i];
            if (!entry.Used)
                continue;
            if (!first)
                Raw(Pretty ? ",\n" : ",", Pretty ? 2 : 1);
            first = false;
            if (Pretty)
                Indent(indent + 1);
            // The two tables of a map take the same keys in the same order,
            // so a key's text is mostly in the same slot as its value.
            ObjString* text = NULL;
            if (i < keys.Capacity && keys.Data[i].Used && keys.Data[i].Key == entry.Key)
                text = keys.Data[i].Data;
            else
                keys.GetIfExists(entry.Key, &text);
            if (text) {
                String(text->Chars, text->Length);
                Raw(": ", 2);
            }
            else {
                char hash[16];
                Raw(hash, (size_t)snprintf(hash, sizeof hash, "\"0x%08X\": ", entry.Key));
            }
            Value(entry.Data, indent + 1);
        }
        if (Pretty) {
            Raw("\n", 1);
            Indent(indent);
        }
        Raw("}", 1);
    }
};

} // namespace

ObjString* JSONWriter::Write(VMValue value, bool prettyPrint) {
    Writer writer(prettyPrint);
    writer.Value(value, 0);
    if (writer.TooLong) {
        Log::Print(Log::LOG_ERROR, "The JSON text of the value would be longer than %zu bytes!", MaxLength);
        return NULL;
    }
    ObjString* text = AllocString(writer.Out.Length);
    if (writer.Out.Length)
        memcpy(text->Chars, writer.Out.Data, writer.Out.Length);
    return text;
}
