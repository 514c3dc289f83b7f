#ifndef TESTS_TOOLS_TOOLTESTUTILS_H
#define TESTS_TOOLS_TOOLTESTUTILS_H

// The game maker's tools (tools/*.py) run as a game maker runs them, on
// Debian's python3, so that their tests can read what they write through the
// engine's own readers.

#include "App/ProgramRunner.h"

#include <string>
#include <sys/stat.h>
#include <vector>

struct ToolRun {
    int Status;
    std::string Output; // standard output and error
};

// Runs tools/<tool> with the arguments in a folder and waits for it.
inline ToolRun RunTool(const std::string& folder, const std::string& tool, const std::vector<std::string>& args) {
    std::vector<std::string> program = {ZAVEL_PYTHON, std::string(ZAVEL_SOURCE_DIR) + "/tools/" + tool};
    program.insert(program.end(), args.begin(), args.end());
    ProgramRunner run(folder, program, {"SDL_VIDEODRIVER=dummy"});
    if (!run.Started())
        return {-1, "could not start " + program[0]};
    int status = run.WaitForExit();
    return {status, run.Output()};
}

inline bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

#endif /* TESTS_TOOLS_TOOLTESTUTILS_H */
