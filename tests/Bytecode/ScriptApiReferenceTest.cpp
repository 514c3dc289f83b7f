// The script API reference, docs/script-api.md, is made from the
// registration index and the constant list; this test makes it again and
// fails when the file differs. To write it anew after a change:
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

std::string DecimalText(float value) {
    char text[32];
    snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// What a game maker must know of a class beyond its natives: what each
// renderer draws of it.
std::string ClassNotes(const std::string& name) {
    if (name == "Draw")
        return "Neither hardware renderer applies the tint (`Draw.UseTinting`, `Draw.SetTintColor`,\n"
               "`Draw.SetTintMode`), the stencil, or the scale and rotation arguments of `Draw.Sprite`,\n"
               "`Draw.SpritePart` and `Draw.Animator`: rotate and scale through the transform stack instead\n"
               "(`Draw.Save`, `Draw.Rotate`, `Draw.Scale`, `Draw.Restore`). `opengl` draws shapes and lines but\n"
               "not the thickness of `Draw.CircleStroke` (its outlines use the line width); `sdl2` draws no\n"
               "shapes or lines at all.\n\n";
    if (name == "Draw3D")
        return "Under `opengl` faces are drawn in their vertex and material colours, textured, culled, depth\n"
               "tested and fogged as their draw mode says, but not lit: normals and the scene's lights are not\n"
               "used. `sdl2` draws no 3D.\n\n";
    if (name == "Shader")
        return "Neither hardware renderer takes a script's shader: `Shader.Set` is accepted and changes nothing\n"
               "that they draw.\n\n";
    return "";
}

std::string MakeReference() {
    std::ostringstream out;
    out << "# Script API reference\n\n"
           "<!-- Made from Engine/Bytecode/StandardLibrary/NativeIndex.def and ScriptConstants.def by\n"
           "     tests/Bytecode/ScriptApiReferenceTest.cpp; do not edit by hand. -->\n\n"
           "Every class, native, argument list, constant and linked global that game scripts see. A native\n"
           "is called as `Class.Name(arguments)`; in an argument list, `[...]` holds optional arguments,\n"
           "`...` stands for any number of further ones, and a native with several forms has one line\n"
           "per form. The classes of the namespace `RSDK` are reached as `RSDK.Math` and `RSDK.Matrix`; after\n"
           "`using namespace RSDK;` in a script, their natives are also natives of the global `Math` and\n"
           "`Matrix`.\n\n"
           "A native checks its argument count first and its argument types as it reads them; a mismatch is\n"
           "a script error that names the argument, counted from 1, and the native then gives null. A native\n"
           "that this build does not implement yet is still there, so every script links: calling it reports\n"
           "\"Class.Name is not implemented yet.\" and gives null.\n\n";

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
            << (klass.NativeCount == 1 ? " native.\n\n" : " natives.\n\n") << ClassNotes(name);
        for (int32 id = klass.FirstNative; id < klass.FirstNative + klass.NativeCount; id++) {
            for (const std::string& form : Forms(NativeIndex::Natives[id], NativeIndex::QualifiedName(id)))
                out << "- " << form << "\n";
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
