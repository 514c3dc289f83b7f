// INI documents of sections and properties, read, changed and written.

#include <Engine/TextFormats/INI/INI.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/FileStream.h>
#include <Engine/IO/SDLStream.h>
#include <Engine/Utilities/StringUtils.h>

#include <new>

// --- Properties ---------------------------------------------------------

static INIProperty* NewProperty(const char* key, size_t keyLength, const char* value, size_t valueLength) {
    INIProperty* property = new (std::nothrow) INIProperty;
    if (!property)
        return NULL;
    property->Key = StringUtils::Create((void*)key, keyLength);
    property->Value = StringUtils::Create((void*)value, valueLength);
    if (!property->Key || !property->Value) {
        property->Dispose();
        return NULL;
    }
    return property;
}

INIProperty* INIProperty::New(const char* key, const char* value) {
    if (!key)
        return NULL;
    if (!value)
        value = "";
    return NewProperty(key, strlen(key), value, strlen(value));
}

bool INIProperty::SetValue(const char* value) {
    char* copy = StringUtils::Duplicate(value ? value : "");
    if (!copy)
        return false;
    Memory::Free(Value);
    Value = copy;
    return true;
}

void INIProperty::Dispose() {
    Memory::Free(Key);
    Memory::Free(Value);
    delete this;
}

// --- Sections -----------------------------------------------------------

INISection* INISection::New(const char* name) {
    INISection* section = new (std::nothrow) INISection;
    if (!section)
        return NULL;
    if (name) {
        section->Name = StringUtils::Duplicate(name);
        if (!section->Name) {
            delete section;
            return NULL;
        }
    }
    return section;
}

INIProperty* INISection::FindProperty(const char* key) {
    if (!key)
        return NULL;
    for (INIProperty* property : Properties) {
        if (!strcmp(property->Key, key))
            return property;
    }
    return NULL;
}

INIProperty* INISection::AddProperty(const char* key, const char* value) {
    INIProperty* property = INIProperty::New(key, value);
    if (property)
        Properties.push_back(property);
    return property;
}

bool INISection::RemoveProperty(const char* key) {
    if (!key)
        return false;
    for (size_t i = 0; i < Properties.size(); i++) {
        if (!strcmp(Properties[i]->Key, key)) {
            Properties[i]->Dispose();
            Properties.erase(Properties.begin() + (ptrdiff_t)i);
            return true;
        }
    }
    return false;
}

void INISection::Dispose() {
    for (INIProperty* property : Properties)
        property->Dispose();
    Properties.clear();
    Memory::Free(Name);
    delete this;
}

// --- Documents ----------------------------------------------------------

INI* INI::New(const char* filename) {
    INI* ini = new (std::nothrow) INI;
    if (!ini)
        return NULL;
    INISection* top = INISection::New(NULL);
    if (!top) {
        delete ini;
        return NULL;
    }
    ini->Sections.push_back(top);
    if (filename && !ini->SetFilename(filename)) {
        ini->Dispose();
        return NULL;
    }
    return ini;
}

INI* INI::Load(const char* filename) {
    INI* ini = New(filename);
    if (!ini)
        return NULL;
    SDLStream* stream = SDLStream::New(filename, 0);
    if (!stream) {
        ini->Dispose();
        return NULL;
    }
    bool read = ini->Read(stream);
    stream->Close();
    if (!read) {
        ini->Dispose();
        return NULL;
    }
    return ini;
}

bool INI::Reload() {
    SDLStream* stream = SDLStream::New(Filename, 0);
    if (!stream)
        return false;
    bool read = Read(stream);
    stream->Close();
    return read;
}

bool INI::SetFilename(const char* filename) {
    char* copy = NULL;
    if (filename && !(copy = StringUtils::Duplicate(filename)))
        return false;
    Memory::Free(Filename);
    Filename = copy;
    return true;
}

void INI::Clear() {
    for (INISection* section : Sections)
        section->Dispose();
    Sections.clear();
}

void INI::Dispose() {
    Clear();
    Memory::Free(Filename);
    delete this;
}

// --- Reading ------------------------------------------------------------

// Bytes 1 to 32: space, tab, carriage return, line feed and the other
// control characters. Bytes from 0x80 up are text (UTF-8 stays whole).
static inline bool IsBlank(char c) {
    return (uint8)c >= 1 && (uint8)c <= 32;
}

// The line feed that ends the line holding p, or end.
static const char* LineEnd(const char* p, const char* end) {
    if (p >= end)
        return end;
    const void* feed = memchr(p, '\n', (size_t)(end - p));
    return feed ? (const char*)feed : end;
}

static void DisposeSections(std::vector<INISection*>& sections) {
    for (INISection* section : sections)
        section->Dispose();
    sections.clear();
}

// Builds the sections of text [p, end) into `sections`, whose first entry
// is the fresh top section. False when a copy cannot be made.
static bool ParseSections(const char* p, const char* end, std::vector<INISection*>& sections) {
    INISection* open = sections[0];
    for (;;) {
        while (p < end && IsBlank(*p))
            p++;
        if (p >= end)
            return true;

        if (*p == ';') {
            p = LineEnd(p, end);
            continue;
        }

        if (*p == '[') {
            const char* name = p + 1;
            const char* q = name;
            while (q < end && *q != ']' && *q != '\n')
                q++;
            if (q < end && *q == ']') {
                // Untrimmed, and "[]" names a section "".
                INISection* section = new (std::nothrow) INISection;
                if (!section)
                    return false;
                section->Name = StringUtils::Create((void*)name, (size_t)(q - name));
                if (!section->Name) {
                    delete section;
                    return false;
                }
                sections.push_back(section);
                open = section;
                // The rest of the line is read as further content.
                p = q + 1;
            }
            else {
                p = q;
            }
            continue;
        }

        // A key runs to the first "=" or space; tabs belong to it.
        const char* key = p;
        const char* q = p;
        while (q < end && *q != '=' && *q != ' ' && *q != '\n')
            q++;
        if (q >= end || *q == '\n' || q == key) {
            p = LineEnd(q, end);
            continue;
        }
        const char* keyEnd = q;
        while (q < end && *q == ' ')
            q++;
        if (q >= end || *q != '=') {
            // "a b = c": a is dropped and b read as the start of a line.
            p = q;
            continue;
        }
        q++;
        while (q < end && *q != '\n' && IsBlank(*q))
            q++;
        const char* value = q;
        const char* lineEnd = LineEnd(q, end);
        const char* valueEnd = lineEnd;
        while (valueEnd > value && IsBlank(valueEnd[-1]))
            valueEnd--;
        INIProperty* property =
            NewProperty(key, (size_t)(keyEnd - key), value, (size_t)(valueEnd - value));
        if (!property)
            return false;
        open->Properties.push_back(property);
        p = lineEnd;
    }
}

// Messages end with the document's file, when it has one.
bool INI::Read(Stream* stream) {
    if (!stream)
        return false;
    const char* file = Filename ? Filename : "";
    const char* nameOpen = Filename ? " (" : "";
    const char* nameClose = Filename ? ")" : "";
    uint64 position = stream->Position();
    uint64 length = stream->Length();
    uint64 remaining = position < length ? length - position : 0;
    char* text = remaining < SIZE_MAX ? (char*)Memory::Malloc((size_t)remaining + 1) : NULL;
    if (!text) {
        Log::Print(Log::LOG_ERROR, "Could not allocate memory for INI text of %llu bytes!%s%s%s",
            (unsigned long long)remaining, nameOpen, file, nameClose);
        return false;
    }
    size_t got = remaining ? stream->ReadBytes(text, (size_t)remaining) : 0;
    if (got != remaining) {
        // Part of the text would pass for all of it, and a later save
        // would write the loss back.
        Log::Print(Log::LOG_ERROR, "Could not read all of the INI text (%zu of %llu bytes)!%s%s%s", got,
            (unsigned long long)remaining, nameOpen, file, nameClose);
        Memory::Free(text);
        return false;
    }
    text[got] = '\0';
    // Keys and values are terminated texts, so a zero byte can end nothing
    // but the document.
    size_t textLength = strnlen(text, got);
    if (textLength < got) {
        Log::Print(Log::LOG_WARN, "INI text holds a zero byte at offset %zu; the rest of it is ignored.%s%s%s",
            textLength, nameOpen, file, nameClose);
    }

    // The new content is built aside, so a failure keeps the old one.
    std::vector<INISection*> sections;
    INISection* top = INISection::New(NULL);
    bool parsed = false;
    if (top) {
        sections.push_back(top);
        parsed = ParseSections(text, text + textLength, sections);
    }
    Memory::Free(text);
    if (!parsed) {
        DisposeSections(sections);
        Log::Print(Log::LOG_ERROR, "Could not allocate memory for INI sections!");
        return false;
    }
    Clear();
    Sections.swap(sections);
    return true;
}

// --- Writing ------------------------------------------------------------

// Sections separated by one blank line; the top section's keys first and
// without a header; an empty top section writes nothing, a named section
// without properties still writes its header.
bool INI::Write(Stream* stream) {
    if (!stream)
        return false;
    size_t total = 0;
    for (size_t i = 0; i < Sections.size(); i++) {
        INISection* section = Sections[i];
        if (!section->Name && section->Properties.empty())
            continue;
        if (section->Name)
            total += strlen(section->Name) + 3;
        for (INIProperty* property : section->Properties)
            total += strlen(property->Key) + 3 + strlen(property->Value) + 1;
        if (i + 1 < Sections.size())
            total++;
    }
    if (total == 0)
        return true;

    char* text = (char*)Memory::Malloc(total);
    if (!text) {
        Log::Print(Log::LOG_ERROR, "Could not allocate memory for INI text of %zu bytes!", total);
        return false;
    }
    char* out = text;
    auto put = [&out](const char* part) {
        size_t n = strlen(part);
        memcpy(out, part, n);
        out += n;
    };
    for (size_t i = 0; i < Sections.size(); i++) {
        INISection* section = Sections[i];
        if (!section->Name && section->Properties.empty())
            continue;
        if (section->Name) {
            put("[");
            put(section->Name);
            put("]\n");
        }
        for (INIProperty* property : section->Properties) {
            put(property->Key);
            put(" = ");
            put(property->Value);
            put("\n");
        }
        if (i + 1 < Sections.size())
            put("\n");
    }
    size_t written = stream->WriteBytes(text, total);
    Memory::Free(text);
    return written == total;
}

bool INI::Save(const char* filename) {
    // Written through the C library directly (as SDL does for writes on
    // every platform) so the flush can be checked: stdio holds the last
    // bytes back, and a full disk shows only when they go out.
    FileStream* stream = filename ? FileStream::New(filename, FileStream::WRITE_ACCESS) : NULL;
    if (!stream) {
        Log::Print(Log::LOG_ERROR, "Couldn't open file '%s'!", filename ? filename : "");
        return false;
    }
    bool written = Write(stream);
    if (fflush(stream->File) != 0 || ferror(stream->File))
        written = false;
    stream->Close();
    if (!written)
        Log::Print(Log::LOG_ERROR, "Couldn't write to file '%s'!", filename);
    return written;
}

bool INI::Save() {
    return Save(Filename);
}

// --- Sections and properties --------------------------------------------

INISection* INI::AddSection(const char* name) {
    if (!name)
        return NULL;
    INISection* section = INISection::New(name);
    if (section)
        Sections.push_back(section);
    return section;
}

INISection* INI::FindSection(const char* name) {
    if (!name)
        return Sections.empty() ? NULL : Sections[0];
    for (size_t i = 1; i < Sections.size(); i++) {
        if (Sections[i]->Name && !strcmp(Sections[i]->Name, name))
            return Sections[i];
    }
    return NULL;
}

bool INI::SectionExists(const char* name) {
    return FindSection(name) != NULL;
}

int INI::GetSectionCount() {
    return Sections.empty() ? 0 : (int)Sections.size() - 1;
}

const char* INI::GetProperty(const char* section, const char* key) {
    INISection* found = FindSection(section);
    INIProperty* property = found ? found->FindProperty(key) : NULL;
    return property ? property->Value : NULL;
}

bool INI::PropertyExists(const char* section, const char* key) {
    return GetProperty(section, key) != NULL;
}

int INI::GetPropertyCount(const char* section) {
    INISection* found = FindSection(section);
    return found ? (int)found->Properties.size() : 0;
}

bool INI::GetString(const char* section, const char* key, char* buffer, size_t size) {
    if (!buffer || !size)
        return false;
    const char* value = GetProperty(section, key);
    if (!value)
        return false;
    StringUtils::Copy(buffer, value, size);
    return true;
}

bool INI::GetInteger(const char* section, const char* key, int* out) {
    if (!out)
        return false;
    const char* value = GetProperty(section, key);
    return value && StringUtils::ToNumber(out, value);
}

bool INI::GetDecimal(const char* section, const char* key, double* out) {
    if (!out)
        return false;
    const char* value = GetProperty(section, key);
    return value && StringUtils::ToDecimal(out, value);
}

bool INI::GetBool(const char* section, const char* key, bool* out) {
    if (!out)
        return false;
    const char* value = GetProperty(section, key);
    if (!value)
        return false;
    *out = !strcmp(value, "true") || !strcmp(value, "1");
    return true;
}

bool INI::SetString(const char* section, const char* key, const char* value) {
    if (!key)
        return false;
    INISection* found = FindSection(section);
    if (!found && !(found = AddSection(section)))
        return false;
    INIProperty* property = found->FindProperty(key);
    if (property)
        return property->SetValue(value);
    return found->AddProperty(key, value) != NULL;
}

bool INI::SetInteger(const char* section, const char* key, int value) {
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return SetString(section, key, text);
}

bool INI::SetDecimal(const char* section, const char* key, double value) {
    // The longest "%lf" text, of -DBL_MAX, has 316 characters.
    char text[512];
    snprintf(text, sizeof text, "%lf", value);
    return SetString(section, key, text);
}

bool INI::SetBool(const char* section, const char* key, bool value) {
    return SetString(section, key, value ? "true" : "false");
}

bool INI::RemoveSection(const char* name) {
    if (!name) {
        if (Sections.empty())
            return false;
        for (INIProperty* property : Sections[0]->Properties)
            property->Dispose();
        Sections[0]->Properties.clear();
        return true;
    }
    for (size_t i = 1; i < Sections.size(); i++) {
        if (Sections[i]->Name && !strcmp(Sections[i]->Name, name)) {
            Sections[i]->Dispose();
            Sections.erase(Sections.begin() + (ptrdiff_t)i);
            return true;
        }
    }
    return false;
}

bool INI::RemoveProperty(const char* section, const char* key) {
    INISection* found = FindSection(section);
    return found && found->RemoveProperty(key);
}
