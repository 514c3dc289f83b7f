/*
 * Compiles and runs the feature scripts and compares what they print with stored output. The
 * script names come from the folder listing and become the parameters of FeatureScripts, so a new
 * script is tested without a change here; a separate test checks the list itself.
 */
#include "ScriptRunner.h"

#include <algorithm>

namespace {

// The feature scripts under tests/scripts: <feature>.zsl with the output it
// must print in <feature>.expected.
std::vector<std::string> ScriptNames() {
    return ScriptNamesIn("tests/scripts");
}

std::string ScriptPath(const std::string& name, const char* extension) {
    return std::string(ZAVEL_SOURCE_DIR) + "/tests/scripts/" + name + extension;
}

class FeatureScripts : public ScriptRunTest, public ::testing::WithParamInterface<std::string> {};

// Every feature script compiles, folded and not, into a module that loads.
TEST_P(FeatureScripts, Compile) {
    std::string source = ReadTextFile(ScriptPath(GetParam(), ".zsl"));
    ASSERT_FALSE(source.empty());
    // Rules out a pass in Run by an empty output matching an empty expected file.
    ASSERT_FALSE(ReadTextFile(ScriptPath(GetParam(), ".expected")).empty());
    for (bool fold : {false, true}) {
        SetOption("compiler/optimizations", fold);
        ExpectCompiles(source);
    }
}

// Each prints what its expected file holds, folded or not.
TEST_P(FeatureScripts, Run) {
    std::string source = ReadTextFile(ScriptPath(GetParam(), ".zsl"));
    std::string expected = ReadTextFile(ScriptPath(GetParam(), ".expected"));
    for (bool fold : {true, false})
        EXPECT_EQ(Run(source, fold), expected) << (fold ? "folded" : "not folded");
}

// The script name becomes the test name, so it has to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, FeatureScripts, ::testing::ValuesIn(ScriptNames()),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A script that is deleted or renamed just drops out of the parameters; this list notices it.
TEST(FeatureScriptList, HoldsEveryFeature) {
    std::vector<std::string> names = ScriptNames();
    for (const char* feature : {"operators", "printing", "classes", "loops", "switch", "foreach", "repeat",
             "foreach_builtins", "enumerations", "modulelocals", "optional", "runtime_errors", "stackbalance",
             "script_api", "api_string", "api_array", "api_number_random", "api_math", "api_rsdk_math", "api_ease",
             "api_matrix", "api_geometry", "streams", "files", "settings", "json", "xml", "application"})
        EXPECT_NE(std::find(names.begin(), names.end(), feature), names.end()) << feature;
}

} // namespace
