// The text form of script values, for print, concatenation, casts, error dumps and
// the disassembler.

#include <Engine/Bytecode/Values.h>
#include <Engine/Rendering/Material.h>

#include <charconv>

// Containers open on this thread's current print path, innermost first.
// Each node lives in the frame of the PrintObject call that printed its
// container's opening bracket.
struct OpenContainer {
    const Obj* Container;
    const OpenContainer* Outer;
};
static thread_local const OpenContainer* OpenContainers = NULL;
static thread_local int OpenDepth = 0;

static bool IsOpen(const Obj* container) {
    for (const OpenContainer* open = OpenContainers; open; open = open->Outer) {
        if (open->Container == container)
            return true;
    }
    return false;
}

static const char* TextOrNull(const char* text) {
    return text ? text : "(null)";
}

static const char* NameOf(const ObjString* string) {
    return string ? TextOrNull(string->Chars) : "(null)";
}

static const char* NameOf(const ObjFunction* function) {
    return function ? NameOf(function->Name) : "(null)";
}

// Fixed pieces go in without the formatter, which measures and formats
// every piece twice: printing a large array or map is mostly these.
static int PrintText(PrintBuffer* buffer, const char* text) {
    return buffer_write(buffer, text, strlen(text));
}

static int PrintIndent(PrintBuffer* buffer, int levels) {
    int result = 0;
    for (int i = 0; i < levels; i++)
        result = buffer_write(buffer, "    ", 4);
    return result;
}

// "<prefix name suffix>"-style descriptions.
static int PrintDescription(PrintBuffer* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
static int PrintDescription(PrintBuffer* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = buffer_vprintf(buffer, format, args);
    va_end(args);
    return result;
}

static int PrintArray(PrintBuffer* buffer, ObjArray* array, int indent, bool prettyPrint) {
    PrintText(buffer, prettyPrint ? "[\n" : "[");
    std::vector<VMValue>& values = *array->Values;
    for (size_t i = 0; i < values.size(); i++) {
        if (i > 0)
            PrintText(buffer, prettyPrint ? ",\n" : ",");
        if (prettyPrint)
            PrintIndent(buffer, indent + 1);
        Values::PrintValue(buffer, values[i], indent + 1, prettyPrint);
    }
    if (prettyPrint) {
        PrintText(buffer, "\n");
        PrintIndent(buffer, indent);
    }
    return PrintText(buffer, "]");
}

static int PrintMap(PrintBuffer* buffer, ObjMap* map, int indent, bool prettyPrint) {
    PrintText(buffer, prettyPrint ? "{\n" : "{");
    bool first = true;
    // Slot order, not insertion order: this is the text that stored JSON
    // and printed output have always had.
    map->Values->WithAll([&](uint32 key, VMValue value) {
        if (!first)
            PrintText(buffer, prettyPrint ? ",\n" : ",");
        first = false;
        if (prettyPrint)
            PrintIndent(buffer, indent + 1);
        ObjString* text = NULL;
        if (map->Keys->GetIfExists(key, &text) && text)
            buffer_printf(buffer, "\"%s\": ", text->Chars);
        else
            buffer_printf(buffer, "0x%08X: ", key);
        Values::PrintValue(buffer, value, indent + 1, prettyPrint);
    });
    if (prettyPrint) {
        PrintText(buffer, "\n");
        PrintIndent(buffer, indent);
    }
    return PrintText(buffer, "}");
}

// "%d" without the formatter: digits from the end of a local buffer.
static int IntegerText(int32 number, char* out) {
    char digits[12];
    char* at = digits + sizeof digits;
    // Through uint32, so the most negative number needs no special case.
    uint32 magnitude = number < 0 ? 0u - (uint32)number : (uint32)number;
    do {
        *--at = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (number < 0)
        *--at = '-';
    int length = (int)(digits + sizeof digits - at);
    memcpy(out, at, (size_t)length);
    out[length] = '\0';
    return length;
}

int Values::NumberText(VMValue value, char* out) {
    switch (value.Type) {
    case VAL_INTEGER:
    case VAL_LINKED_INTEGER:
        return IntegerText(AS_ANY_INTEGER(value), out);
    case VAL_DECIMAL:
    case VAL_LINKED_DECIMAL: {
        int length = snprintf(out, NumberTextMax, "%f", (double)AS_ANY_DECIMAL(value));
        return length >= 0 && (size_t)length < NumberTextMax ? length : -1;
    }
    default:
        return -1;
    }
}

// Reads a decimal text back as the JSON reader does (strtod, kept as a
// 32-bit float); from_chars rounds the same, correctly, without a locale.
static bool ReadsBackAs(const char* text, const char* end, float value) {
    double read = 0;
    return std::from_chars(text, end, read).ec == std::errc() && (float)read == value;
}

int Values::ExactDecimalText(float value, char* out) {
    // "%f" as everywhere else where it reads back exactly (to_chars with
    // six places writes the same digits, faster); it keeps six places, so
    // small numbers lose digits (0.0000001 prints as 0.000000), and those
    // get the shortest plain digits that do read back (an exponent would
    // not read back as a decimal at all).
    char* limit = out + NumberTextMax - 3; // room for ".0" and the terminator
    if (!std::isfinite(value))
        return snprintf(out, NumberTextMax, "%f", (double)value);
    char* end = std::to_chars(out, limit, value, std::chars_format::fixed, 6).ptr;
    if (!ReadsBackAs(out, end, value)) {
        end = std::to_chars(out, limit, value, std::chars_format::fixed).ptr;
        // Should the shortest digits round differently through a double,
        // nine significant digits always identify a float.
        if (!ReadsBackAs(out, end, value)) {
            int magnitude = value != 0 ? (int)std::floor(std::log10(std::fabs((double)value))) + 1 : 1;
            end = std::to_chars(out, limit, value, std::chars_format::fixed, magnitude < 9 ? 9 - magnitude : 0).ptr;
        }
        if (!memchr(out, '.', (size_t)(end - out))) {
            *end++ = '.';
            *end++ = '0';
        }
    }
    *end = '\0';
    return (int)(end - out);
}

int Values::PrintValue(VMValue value) {
    return PrintValue(NULL, value, 0, false);
}

int Values::PrintValue(PrintBuffer* buffer, VMValue value) {
    return PrintValue(buffer, value, 0, false);
}

int Values::PrintValue(PrintBuffer* buffer, VMValue value, bool prettyPrint) {
    return PrintValue(buffer, value, 0, prettyPrint);
}

int Values::PrintValue(PrintBuffer* buffer, VMValue value, int indent, bool prettyPrint) {
    switch (value.Type) {
    case VAL_NULL:
        return PrintText(buffer, "null");
    case VAL_INTEGER:
    case VAL_LINKED_INTEGER: {
        char text[NumberTextMax];
        return buffer_write(buffer, text, (size_t)IntegerText(AS_ANY_INTEGER(value), text));
    }
    case VAL_DECIMAL:
    case VAL_LINKED_DECIMAL:
        return buffer_printf(buffer, "%f", (double)AS_ANY_DECIMAL(value));
    case VAL_OBJECT:
        return PrintObject(buffer, value, indent, prettyPrint);
    }
    return PrintDescription(buffer, "<unknown value type 0x%02X>", value.Type);
}

int Values::PrintObject(PrintBuffer* buffer, VMValue value, int indent, bool prettyPrint) {
    Obj* object = AS_OBJECT(value);
    switch (object->Type) {
    case OBJ_BOUND_METHOD:
        return PrintDescription(buffer, "<bound method %s>", NameOf(((ObjBoundMethod*)object)->Method));
    case OBJ_CLASS:
        return PrintDescription(buffer, "<class %s>", NameOf(((ObjClass*)object)->Name));
    case OBJ_CLOSURE:
        return PrintDescription(buffer, "<closure %s>", NameOf(((ObjClosure*)object)->Function));
    case OBJ_FUNCTION:
        return PrintDescription(buffer, "<fn %s>", NameOf(((ObjFunction*)object)->Name));
    case OBJ_INSTANCE: {
        ObjClass* klass = object->Class;
        return PrintDescription(buffer, "<class %s> instance", klass ? NameOf(klass->Name) : "(null)");
    }
    case OBJ_NATIVE:
        return PrintDescription(buffer, "<native fn>");
    case OBJ_STRING: {
        ObjString* string = (ObjString*)object;
        return buffer_printf(buffer, "\"%s\"", TextOrNull(string->Chars));
    }
    case OBJ_UPVALUE:
        return PrintDescription(buffer, "<upvalue>");
    case OBJ_ARRAY:
    case OBJ_MAP: {
        bool isArray = object->Type == OBJ_ARRAY;
        if (OpenDepth >= MaxDepth || IsOpen(object))
            return buffer_printf(buffer, isArray ? "[...]" : "{...}");
        OpenContainer open = {object, OpenContainers};
        OpenContainers = &open;
        OpenDepth++;
        int result = isArray ? PrintArray(buffer, (ObjArray*)object, indent, prettyPrint)
                             : PrintMap(buffer, (ObjMap*)object, indent, prettyPrint);
        OpenDepth--;
        OpenContainers = open.Outer;
        return result;
    }
    case OBJ_STREAM:
        return PrintDescription(buffer, "<stream>");
    case OBJ_NAMESPACE:
        return PrintDescription(buffer, "<namespace %s>", NameOf(((ObjNamespace*)object)->Name));
    case OBJ_MODULE:
        return PrintDescription(buffer, "<module %s>", NameOf(((ObjModule*)object)->SourceFilename));
    case OBJ_MATERIAL: {
        Material* material = ((ObjMaterial*)object)->EngineMaterial;
        return PrintDescription(buffer, "<material %s>", material ? TextOrNull(material->Name) : "(null)");
    }
    default:
        break;
    }
    return PrintDescription(buffer, "<unknown object type 0x%02X>", object->Type);
}
