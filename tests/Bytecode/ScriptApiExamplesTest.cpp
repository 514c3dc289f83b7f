// Every example of the script API reference (the ```zsl blocks of
// docs/script-api-notes/) runs in build/zavel as the init script of a small
// game (ExampleGame.h) and prints what the notes say it prints, in order,
// without a runtime error.
#include "Bytecode/ExampleGame.h"
#include "Bytecode/ScriptApiNotes.h"

namespace {

using namespace ExampleGame;

std::string NotesFolder() {
    return std::string(ZAVEL_SOURCE_DIR) + "/docs/script-api-notes";
}

std::vector<std::string> NotesFiles() {
    return FileNamesEndingIn(NotesFolder(), ".md");
}

class ScriptApiExamples : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptApiExamples, RunAndPrintWhatTheNotesSay) {
    ScriptApiNotes::File notes = ScriptApiNotes::Read(NotesFolder() + "/" + GetParam() + ".md");
    for (size_t e = 0; e < notes.Examples.size(); e++) {
        const ScriptApiNotes::Example& example = notes.Examples[e];
        SCOPED_TRACE(GetParam() + ".md, example " + std::to_string(e + 1) + ":\n" + example.Code);
        RunAndCheck(example.Code, example.Prints);
    }
}

INSTANTIATE_TEST_SUITE_P(Notes, ScriptApiExamples, ::testing::ValuesIn(NotesFiles()),
    [](const ::testing::TestParamInfo<std::string>& info) {
        std::string name;
        for (char c : info.param)
            name += isalnum((unsigned char)c) ? c : '_';
        return name;
    });

} // namespace
