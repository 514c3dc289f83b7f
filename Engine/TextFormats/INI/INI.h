#ifndef ENGINE_TEXTFORMATS_INI_INI_H
#define ENGINE_TEXTFORMATS_INI_INI_H

#include <Engine/Includes/Standard.h>

#include <vector>

class Stream;

// An in-memory INI document: an ordered list of sections, each an ordered
// list of key/value properties, all kept as text. The user settings
// ("config.ini") are one such document, and the script settings natives
// work on it through the operations below.
//
// The first section is always the unnamed top section, holding the keys
// that come before any header. Names compare exactly (case matters).
// Duplicates are kept: two sections of one name, or two properties of one
// key, both stay, and every lookup takes the first.
//
// Wherever a section is looked up by name, null means the top section.
// Texts handed out by lookups belong to the document and stay valid until
// the property is changed or removed or the document is disposed.
//
// Every text the document holds is an engine allocator copy. Operations
// that must copy a text return false when no memory is left, and the
// document is then as it was.

class INIProperty {
public:
    char* Key = NULL;
    char* Value = NULL;

    // Copies of both texts; null when they cannot be made.
    static INIProperty* New(const char* key, const char* value);
    // Replaces the value with a copy; false (value kept) without memory.
    bool SetValue(const char* value);
    void Dispose();
};

class INISection {
public:
    char* Name = NULL; // null only for the top section
    std::vector<INIProperty*> Properties;

    // A copy of the name (null stays null); null without memory.
    static INISection* New(const char* name);
    // First property of that key, or null.
    INIProperty* FindProperty(const char* key);
    // Appends a new property with copies of both texts; null without memory.
    INIProperty* AddProperty(const char* key, const char* value);
    // Deletes the first property of that key; false when there is none.
    bool RemoveProperty(const char* key);
    void Dispose();
};

class INI {
public:
    char* Filename = NULL;
    std::vector<INISection*> Sections; // Sections[0] is the top section

    // A document with a copy of the file name and an empty top section;
    // null without memory.
    static INI* New(const char* filename);
    // New, then reads the file; null, without a message, when it does not
    // open.
    static INI* Load(const char* filename);

    // Replaces the whole content with what the stream holds from its
    // position to its end. Reading never fails on content: lines that fit
    // no rule are skipped. False, with the content kept, only when the text
    // cannot be held in memory.
    bool Read(Stream* stream);
    // Reads the document's own file again; false when it does not open.
    bool Reload();
    // Writes the document's text; false when the stream takes fewer bytes
    // than the text holds.
    bool Write(Stream* stream);
    // Writes the document to the file, created or truncated. Logs and
    // returns false when the file does not open or not every byte reaches
    // it.
    bool Save(const char* filename);
    // Save to the document's own file name.
    bool Save();
    bool SetFilename(const char* filename);

    // Appends a new empty named section, even when one of that name exists.
    INISection* AddSection(const char* name);
    INISection* FindSection(const char* name);
    bool SectionExists(const char* name);
    // Sections besides the top section.
    int GetSectionCount();

    // The value text, or null when the section or key is missing.
    const char* GetProperty(const char* section, const char* key);
    bool PropertyExists(const char* section, const char* key);
    // 0 for a missing section.
    int GetPropertyCount(const char* section);

    // The getters return false, with the output untouched, when the output
    // is missing or the section or key is. GetString cuts the value to
    // size - 1 characters; GetInteger needs the whole value to be a base-10
    // 32-bit integer and GetDecimal a whole decimal number (the output is
    // written only when it converts); GetBool stores true for exactly
    // "true" or "1" and false for any other value.
    bool GetString(const char* section, const char* key, char* buffer, size_t size);
    bool GetInteger(const char* section, const char* key, int* out);
    bool GetDecimal(const char* section, const char* key, double* out);
    bool GetBool(const char* section, const char* key, bool* out);

    // Replaces the first property of that key, or appends one (appending the
    // section first when it is missing).
    bool SetString(const char* section, const char* key, const char* value);
    bool SetInteger(const char* section, const char* key, int value);     // "%d"
    bool SetDecimal(const char* section, const char* key, double value);  // "%lf"
    bool SetBool(const char* section, const char* key, bool value);       // "true" / "false"

    // Null empties the top section (which is never removed); a name removes
    // the first named section of that name, false when there is none.
    bool RemoveSection(const char* name);
    // Deletes the first property of that key; false when the section or the
    // key is missing.
    bool RemoveProperty(const char* section, const char* key);

    // Frees the file name, every section and the document itself.
    void Dispose();

private:
    void Clear();
};

#endif /* ENGINE_TEXTFORMATS_INI_INI_H */
