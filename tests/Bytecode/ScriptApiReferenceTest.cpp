// The script API reference, docs/script-api.md, is made from the
// registration index, the constant list, the entity tables (the linked
// fields, events and methods of script entities) and the notes in
// docs/script-api-notes/; this test makes it again and fails when the file
// differs, or when a native or an entity name lacks its typed entry. To
// write it anew after a change:
//   ZAVEL_WRITE_DOCS=1 build/tests/engine_tests --gtest_filter=ScriptApiReference.*

#include "Bytecode/ScriptApiNotes.h"
#include "TestUtils.h"

#include <Engine/Bytecode/EntityNatives.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>
#include <Engine/Bytecode/StandardLibrary/ScriptConstants.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ScriptApiNotes::Entry;
using ScriptApiNotes::Trim;

std::string NotesPath(const std::string& name) {
    return std::string(ZAVEL_SOURCE_DIR) + "/docs/script-api-notes/" + name + ".md";
}

std::string Anchor(const NativeClassInfo& klass) {
    std::string anchor = klass.Namespace ? std::string(klass.Namespace) + klass.Name : klass.Name;
    for (char& c : anchor)
        c = (char)tolower((unsigned char)c);
    return anchor;
}

// A notes file read with its problems reported as test failures.
ScriptApiNotes::File ReadNotes(const std::string& name) {
    ScriptApiNotes::File file = ScriptApiNotes::Read(NotesPath(name));
    for (const std::string& problem : file.Problems)
        ADD_FAILURE() << name << ".md: " << problem;
    return file;
}

// "- `Class.Name(typed form)` → Type: text", one line per form, the text
// after the last.
void WriteEntry(std::ostringstream& out, const std::string& qualified, const Entry& entry) {
    std::vector<std::string> forms;
    std::string signature = entry.Signature;
    size_t start = 0;
    while (true) {
        size_t bar = signature.find('|', start);
        forms.push_back(Trim(signature.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    for (size_t f = 0; f < forms.size(); f++) {
        out << "- `" << qualified << "(" << forms[f] << ")` → " << entry.Returns;
        out << (f + 1 < forms.size() ? "\n" : ": " + entry.Text + "\n");
    }
}

// The entry of a native: its typed signature must be the index's parameter
// text once the types are taken out.
void CheckNativeEntry(const Entry* entry, const NativeInfo& native, const std::string& qualified) {
    if (!entry) {
        ADD_FAILURE() << qualified << " has no entry in its class's notes";
        return;
    }
    std::string problem = ScriptApiNotes::TypeProblem(*entry);
    EXPECT_EQ(problem, "") << qualified;
    EXPECT_EQ(ScriptApiNotes::Untyped(entry->Signature), native.Parameters)
        << qualified << ": the notes' signature names other parameters than the index";
    EXPECT_FALSE(Trim(entry->Text).empty()) << qualified << " says nothing of what it does";
}

std::string DecimalText(float value) {
    char text[32];
    snprintf(text, sizeof text, "%.9g", value);
    return text;
}

void WriteClasses(std::ostringstream& out) {
    for (int32 c = 0; c < NATIVE_CLASS_COUNT; c++) {
        const NativeClassInfo& klass = NativeIndex::Classes[c];
        std::string name = klass.Namespace ? std::string(klass.Namespace) + "." + klass.Name : klass.Name;
        out << "\n## " << name << "\n\n" << klass.Summary << " " << klass.NativeCount
            << (klass.NativeCount == 1 ? " native.\n\n" : " natives.\n\n");
        ScriptApiNotes::File notes = ReadNotes(Anchor(klass));
        EXPECT_FALSE(notes.Examples.empty()) << name << " has no example";
        for (const Entry& entry : notes.Entries)
            EXPECT_GE(NativeIndex::Find(c, entry.Name.c_str()), 0)
                << Anchor(klass) << ".md notes a native its class does not have: " << entry.Name;
        if (!notes.Paragraph.empty())
            out << notes.Paragraph << "\n\n";
        for (int32 id = klass.FirstNative; id < klass.FirstNative + klass.NativeCount; id++) {
            const NativeInfo& native = NativeIndex::Natives[id];
            const Entry* entry = notes.Find(native.Name);
            CheckNativeEntry(entry, native, NativeIndex::QualifiedName(id));
            if (entry)
                WriteEntry(out, NativeIndex::QualifiedName(id), *entry);
        }
    }
}

// Field notes read "- Name (unit; written by ...): meaning".
struct FieldNote {
    std::string Unit, WrittenBy, Meaning;
};

bool ReadFieldNote(const Entry& entry, std::string* name, FieldNote* note) {
    size_t open = entry.Name.find(" (");
    if (open == std::string::npos || entry.Name.back() != ')')
        return false;
    std::string inside = entry.Name.substr(open + 2, entry.Name.size() - open - 3);
    size_t semicolon = inside.find("; written by ");
    if (semicolon == std::string::npos)
        return false;
    *name = entry.Name.substr(0, open);
    note->Unit = Trim(inside.substr(0, semicolon));
    note->WrittenBy = Trim(inside.substr(semicolon + 13));
    note->Meaning = entry.Text;
    return true;
}

// The fields, events and methods of entities, each under a heading of the
// given level; with the notes' paragraphs (the reference) or without them
// (the chapter on entities, which says the same in its own words).
void WriteEntities(std::ostringstream& out, const std::string& heading, bool paragraphs) {
    auto intro = [&](const ScriptApiNotes::File& notes) {
        if (paragraphs)
            out << notes.Paragraph << "\n\n";
    };

    ScriptApiNotes::File fields = ReadNotes("entity-fields");
    std::vector<std::pair<std::string, FieldNote>> notes;
    for (const Entry& entry : fields.Entries) {
        std::string name;
        FieldNote note;
        EXPECT_TRUE(ReadFieldNote(entry, &name, &note))
            << "entity-fields.md: \"" << entry.Name << "\" is not \"Name (unit; written by ...)\"";
        notes.push_back({name, note});
    }
    auto noteOf = [&](const std::string& name) -> const FieldNote* {
        for (const auto& note : notes) {
            if (note.first == name)
                return &note.second;
        }
        return nullptr;
    };
    std::vector<std::string> names;
    for (int i = 0; i < ScriptEntity::LinkedNameCount(); i++)
        names.push_back(ScriptEntity::LinkedName(i));
    for (const char* edge : ScriptEntity::HitboxEdgeNames)
        names.push_back(edge);
    for (const auto& note : notes)
        EXPECT_NE(std::find(names.begin(), names.end(), note.first), names.end())
            << "entity-fields.md notes a field entities do not have: " << note.first;

    out << "\n" << heading << " Fields\n\n";
    intro(fields);
    out << "| Field | Type | Unit | Written by | Meaning |\n|---|---|---|---|---|\n";
    for (size_t i = 0; i < names.size(); i++) {
        const FieldNote* note = noteOf(names[i]);
        EXPECT_TRUE(note) << "entity-fields.md has no entry for the field " << names[i];
        if (!note)
            continue;
        bool computed = (int)i >= ScriptEntity::LinkedNameCount();
        std::string type = computed ? "Decimal (computed)"
                                    : ScriptEntity::LinkedNameIsDecimal((int)i) ? "Decimal" : "Integer";
        out << "| `" << names[i] << "` | " << type << " | " << note->Unit << " | " << note->WrittenBy << " | "
            << note->Meaning << " |\n";
    }

    ScriptApiNotes::File events = ReadNotes("entity-events");
    std::vector<std::string> eventNames = {"Create"};
    for (int e = 0; e < ScriptEntity::EVENT_COUNT; e++)
        eventNames.push_back(ScriptEntity::EventName((ScriptEntity::Event)e));
    out << "\n" << heading << " Events\n\n";
    intro(events);
    for (const std::string& name : eventNames) {
        const Entry* entry = events.Find(name);
        EXPECT_TRUE(entry) << "entity-events.md has no entry for the event " << name;
        if (entry)
            out << "- `" << name << "`: " << entry->Text << "\n";
    }
    for (const Entry& entry : events.Entries)
        EXPECT_NE(std::find(eventNames.begin(), eventNames.end(), entry.Name), eventNames.end())
            << "entity-events.md notes an event the engine does not run: " << entry.Name;

    ScriptApiNotes::File methods = ReadNotes("entity-methods");
    out << "\n" << heading << " Methods\n\n";
    intro(methods);
    for (int m = 0; m < EntityNatives::Count; m++) {
        const char* name = EntityNatives::Table[m].Name;
        const Entry* entry = methods.Find(name);
        EXPECT_TRUE(entry) << "entity-methods.md has no entry for the method " << name;
        if (!entry)
            continue;
        EXPECT_EQ(ScriptApiNotes::TypeProblem(*entry), "") << name;
        WriteEntry(out, std::string("this.") + name, *entry);
    }
    for (const Entry& entry : methods.Entries) {
        bool known = false;
        for (int m = 0; m < EntityNatives::Count; m++)
            known = known || entry.Name == EntityNatives::Table[m].Name;
        EXPECT_TRUE(known) << "entity-methods.md notes a method entities do not have: " << entry.Name;
    }
}

std::string MakeReference() {
    std::ostringstream out;
    out << "# Script API reference\n\n"
           "<!-- Made from Engine/Bytecode/StandardLibrary/NativeIndex.def, ScriptConstants.def, the entity\n"
           "     tables of Engine/Bytecode/ScriptEntity.cpp and EntityNatives.cpp and docs/script-api-notes/\n"
           "     by tests/Bytecode/ScriptApiReferenceTest.cpp; do not edit by hand. -->\n\n"
           "Every class, native, argument list, entity field, event and method, constant and linked global\n"
           "that game scripts see. A native is called as `Class.Name(arguments)`; in an argument list,\n"
           "`[...]` holds optional arguments, `...` stands for any number of further ones, and a native with\n"
           "several forms has one line per form. After each argument stands its type, and after the arrow\n"
           "what the native gives: `Integer` and `Decimal` are 32-bit numbers (a `Decimal` argument also takes\n"
           "an integer, an `Integer` argument refuses a decimal), `Number` is either, `any` any value, and\n"
           "`null` nothing. Sprites, images, sounds, music, models, animators and the like are named by\n"
           "integer handles, the numbers the `Resources` loads and the `Create` natives give; flags are\n"
           "integers, 0 for off. The text after the entry says what the native does and what it gives when\n"
           "it cannot. The classes of the namespace `RSDK` are reached as `RSDK.Math` and `RSDK.Matrix`;\n"
           "after `using namespace RSDK;` in a script, their natives are also natives of the global `Math`\n"
           "and `Matrix`. Each class has an example, which the tests run.\n\n"
           "A native checks its argument count first and its argument types as it reads them; a mismatch is\n"
           "a script error that names the argument, counted from 1, and the native then gives null. What\n"
           "such an error does to the script is in [the language chapter](language.md#runtime-errors).\n\n";

    int32 integers = 0, decimals = 0, links = 0;
    for (int32 i = 0; i < ScriptConstants::Count; i++) {
        ScriptConstantInfo::Kind type = ScriptConstants::Entries[i].Type;
        integers += type == ScriptConstantInfo::INTEGER;
        decimals += type == ScriptConstantInfo::DECIMAL;
        links += type == ScriptConstantInfo::LINKED_INTEGER || type == ScriptConstantInfo::LINKED_DECIMAL;
    }
    out << NATIVE_CLASS_COUNT << " classes, " << NATIVE_COUNT << " natives, " << ScriptEntity::LinkedNameCount()
        << " linked entity fields, " << EntityNatives::Count << " entity methods, " << integers << " integer and "
        << decimals << " decimal constants, " << links << " linked globals.\n\n";

    out << "## Classes\n\n";
    for (int32 c = 0; c < NATIVE_CLASS_COUNT; c++) {
        const NativeClassInfo& klass = NativeIndex::Classes[c];
        std::string name = klass.Namespace ? std::string(klass.Namespace) + "." + klass.Name : klass.Name;
        out << "- [" << name << "](#" << Anchor(klass) << "): " << klass.Summary << "\n";
    }
    out << "- [Entities](#entities): the fields, events and methods of script entities.\n"
           "- [Constants](#constants)\n- [Linked globals](#linked-globals)\n";

    WriteClasses(out);
    out << "\n## Entities\n";
    WriteEntities(out, "###", true);

    out << "\n## Constants\n\nGlobal to every script; a script cannot assign them.\n";
    bool inTable = false;
    for (int32 i = 0; i < ScriptConstants::Count; i++) {
        const ScriptConstantInfo& entry = ScriptConstants::Entries[i];
        switch (entry.Type) {
        case ScriptConstantInfo::FAMILY:
            out << "\n### " << entry.Name << "\n\n" << entry.Summary << "\n\n| Name | Value |\n|---|---|\n";
            inTable = true;
            break;
        case ScriptConstantInfo::INTEGER:
            EXPECT_TRUE(inTable) << entry.Name << " stands under no family";
            out << "| `" << entry.Name << "` | " << entry.Integer << " |\n";
            break;
        case ScriptConstantInfo::DECIMAL:
            EXPECT_TRUE(inTable) << entry.Name << " stands under no family";
            out << "| `" << entry.Name << "` | " << DecimalText(entry.Decimal) << " |\n";
            break;
        default:
            break;
        }
    }

    out << "\n## Linked globals\n\nEngine variables that scripts read and write as globals. A read gives the\n"
           "variable's value at that moment; an assignment stores the value, converted to the variable's type\n"
           "(a decimal given to an integer is cut toward zero).\n\n| Name | Type | Meaning |\n|---|---|---|\n";
    for (int32 i = 0; i < ScriptConstants::Count; i++) {
        const ScriptConstantInfo& entry = ScriptConstants::Entries[i];
        if (entry.Type == ScriptConstantInfo::LINKED_INTEGER || entry.Type == ScriptConstantInfo::LINKED_DECIMAL)
            out << "| `" << entry.Name << "` | "
                << (entry.Type == ScriptConstantInfo::LINKED_INTEGER ? "Integer" : "Decimal") << " | "
                << entry.Summary << " |\n";
    }
    return out.str();
}

TEST(ScriptApiReference, MatchesTheRegistrationTables) {
    std::string path = std::string(ZAVEL_SOURCE_DIR) + "/docs/script-api.md";
    std::string made = MakeReference();
    if (getenv("ZAVEL_WRITE_DOCS"))
        WriteTextFile(path, made);
    EXPECT_TRUE(ReadTextFile(path) == made)
        << "docs/script-api.md is out of date; write it anew with ZAVEL_WRITE_DOCS=1 (see this test's file)";
}

// The chapter on entities ends with the same tables, made alike, between
// two marker lines.
const char* const EntityTablesStart =
    "<!-- The tables below are made from the engine's entity tables and docs/script-api-notes/ by\n"
    "     tests/Bytecode/ScriptApiReferenceTest.cpp; do not edit them by hand. -->\n";
const char* const EntityTablesEnd = "<!-- End of the made tables. -->\n";

TEST(ScriptApiReference, TheEntitiesChapterEndsWithTheEntityTables) {
    std::string path = std::string(ZAVEL_SOURCE_DIR) + "/docs/entities.md";
    std::string chapter = ReadTextFile(path);
    size_t start = chapter.find(EntityTablesStart);
    size_t end = chapter.find(EntityTablesEnd);
    ASSERT_NE(start, std::string::npos) << "docs/entities.md has no line " << EntityTablesStart;
    ASSERT_NE(end, std::string::npos) << "docs/entities.md has no line " << EntityTablesEnd;
    ASSERT_LT(start, end);
    std::ostringstream tables;
    WriteEntities(tables, "###", false);
    std::string made = chapter.substr(0, start) + EntityTablesStart + tables.str() + "\n" + chapter.substr(end);
    if (getenv("ZAVEL_WRITE_DOCS"))
        WriteTextFile(path, made);
    EXPECT_TRUE(ReadTextFile(path) == made)
        << "the tables of docs/entities.md are out of date; write them anew with ZAVEL_WRITE_DOCS=1";
}

// Every name of the API is in it: what a game maker looks for is there.
TEST(ScriptApiReference, ListsEveryNativeAndConstant) {
    std::string made = MakeReference();
    for (int32 id = 0; id < NATIVE_COUNT; id++)
        EXPECT_NE(made.find("`" + NativeIndex::QualifiedName(id) + "("), std::string::npos)
            << NativeIndex::QualifiedName(id);
    for (int32 i = 0; i < ScriptConstants::Count; i++) {
        const ScriptConstantInfo& entry = ScriptConstants::Entries[i];
        if (entry.Type != ScriptConstantInfo::AFTER && entry.Type != ScriptConstantInfo::FAMILY)
            EXPECT_NE(made.find("| `" + std::string(entry.Name) + "` |"), std::string::npos) << entry.Name;
    }
}

} // namespace
