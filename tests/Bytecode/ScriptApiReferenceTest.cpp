// The script API reference, docs/script-api.md, is made from the
// registration index, the constant list and the notes on each class in
// docs/script-api-notes/; this test makes it again and fails when the file
// differs. To write it anew after a change:
//   ZAVEL_WRITE_DOCS=1 build/tests/engine_tests --gtest_filter=ScriptApiReference.*

#include "TestUtils.h"

#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>
#include <Engine/Bytecode/StandardLibrary/ScriptConstants.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One line per form of the native: "|" separates the forms.
std::vector<std::string> Forms(const NativeInfo& native, const std::string& qualified) {
    std::vector<std::string> forms;
    std::string parameters = native.Parameters;
    size_t start = 0;
    while (true) {
        size_t bar = parameters.find('|', start);
        std::string form = Trim(parameters.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        forms.push_back("`" + qualified + "(" + form + ")`");
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return forms;
}

std::string Anchor(const NativeClassInfo& klass) {
    std::string anchor = klass.Namespace ? std::string(klass.Namespace) + klass.Name : klass.Name;
    for (char& c : anchor)
        c = (char)tolower((unsigned char)c);
    return anchor;
}

// What docs/script-api-notes/<anchor>.md says of a class: the paragraph
// before its first entry, and per native its entry, a line "- Name: text"
// with any further lines of the entry indented by two blanks. A class
// without a file has no notes.
struct ClassNotes {
    std::string Paragraph;
    std::vector<std::pair<std::string, std::string>> Entries; // name, text
};

ClassNotes ReadNotes(const NativeClassInfo& klass, const std::string& anchor) {
    ClassNotes notes;
    std::istringstream lines(ReadTextFile(std::string(ZAVEL_SOURCE_DIR) + "/docs/script-api-notes/" + anchor + ".md"));
    std::string line;
    while (std::getline(lines, line)) {
        size_t colon = line.find(": ");
        if (line.rfind("- ", 0) == 0 && colon != std::string::npos)
            notes.Entries.push_back({line.substr(2, colon - 2), line.substr(colon + 2)});
        else if (line.rfind("  ", 0) == 0 && !notes.Entries.empty())
            notes.Entries.back().second += " " + Trim(line);
        else if (notes.Entries.empty() && !line.empty())
            notes.Paragraph += (notes.Paragraph.empty() ? "" : "\n") + line;
        else
            EXPECT_TRUE(line.empty()) << anchor << ".md: a line outside any entry: " << line;
    }
    for (const auto& entry : notes.Entries) {
        bool known = false;
        for (int32 id = klass.FirstNative; id < klass.FirstNative + klass.NativeCount; id++)
            known = known || entry.first == NativeIndex::Natives[id].Name;
        EXPECT_TRUE(known) << anchor << ".md notes a native its class does not have: " << entry.first;
    }
    return notes;
}

std::string NoteOf(const ClassNotes& notes, const char* name) {
    for (const auto& entry : notes.Entries) {
        if (entry.first == name)
            return entry.second;
    }
    return "";
}

std::string DecimalText(float value) {
    char text[32];
    snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string MakeReference() {
    std::ostringstream out;
    out << "# Script API reference\n\n"
           "<!-- Made from Engine/Bytecode/StandardLibrary/NativeIndex.def and ScriptConstants.def by\n"
           "     tests/Bytecode/ScriptApiReferenceTest.cpp; do not edit by hand. -->\n\n"
           "Every class, native, argument list, constant and linked global that game scripts see. A native\n"
           "is called as `Class.Name(arguments)`; in an argument list, `[...]` holds optional arguments,\n"
           "`...` stands for any number of further ones, and a native with several forms has one line\n"
           "per form; a remark after a native tells what would surprise in its answer or its name. The\n"
           "classes of the namespace `RSDK` are reached as `RSDK.Math` and `RSDK.Matrix`; after `using\n"
           "namespace RSDK;` in a script, their natives are also natives of the global `Math` and `Matrix`.\n\n"
           "A native checks its argument count first and its argument types as it reads them; a mismatch is\n"
           "a script error that names the argument, counted from 1, and the native then gives null.\n\n";

    int32 natives = 0, integers = 0, decimals = 0, links = 0;
    for (int32 i = 0; i < ScriptConstants::Count; i++) {
        ScriptConstantInfo::Kind type = ScriptConstants::Entries[i].Type;
        integers += type == ScriptConstantInfo::INTEGER;
        decimals += type == ScriptConstantInfo::DECIMAL;
        links += type == ScriptConstantInfo::LINKED_INTEGER || type == ScriptConstantInfo::LINKED_DECIMAL;
    }
    natives = NATIVE_COUNT;
    out << NATIVE_CLASS_COUNT << " classes, " << natives << " natives, " << integers << " integer and " << decimals
        << " decimal constants, " << links << " linked globals.\n\n";

    out << "## Classes\n\n";
    for (int32 c = 0; c < NATIVE_CLASS_COUNT; c++) {
        const NativeClassInfo& klass = NativeIndex::Classes[c];
        std::string name = klass.Namespace ? std::string(klass.Namespace) + "." + klass.Name : klass.Name;
        out << "- [" << name << "](#" << Anchor(klass) << "): " << klass.Summary << "\n";
    }
    out << "- [Constants](#constants)\n- [Linked globals](#linked-globals)\n";

    for (int32 c = 0; c < NATIVE_CLASS_COUNT; c++) {
        const NativeClassInfo& klass = NativeIndex::Classes[c];
        std::string name = klass.Namespace ? std::string(klass.Namespace) + "." + klass.Name : klass.Name;
        out << "\n## " << name << "\n\n" << klass.Summary << " " << klass.NativeCount
            << (klass.NativeCount == 1 ? " native.\n\n" : " natives.\n\n");
        ClassNotes notes = ReadNotes(klass, Anchor(klass));
        if (!notes.Paragraph.empty())
            out << notes.Paragraph << "\n\n";
        for (int32 id = klass.FirstNative; id < klass.FirstNative + klass.NativeCount; id++) {
            std::string note = NoteOf(notes, NativeIndex::Natives[id].Name);
            std::vector<std::string> forms = Forms(NativeIndex::Natives[id], NativeIndex::QualifiedName(id));
            for (size_t f = 0; f < forms.size(); f++)
                out << "- " << forms[f] << (note.empty() || f + 1 < forms.size() ? "" : ": " + note) << "\n";
        }
    }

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
