#ifndef TESTS_RENDERING_XVFBSERVER_H
#define TESTS_RENDERING_XVFBSERVER_H

// A private X server for the tests that draw in a real window. Xvfb picks
// a free display number itself and reports it (-displayfd), so tests that
// run side by side, or other programs on the machine that start servers of
// their own, never take the same display, as xvfb-run -a can.

#include "App/ProgramRunner.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class XvfbServer {
public:
    // Empty Display when Xvfb is not installed or did not start.
    explicit XvfbServer(const std::string& screen = "640x480x24") {
        std::string xvfb = FindOnPath("Xvfb");
        if (xvfb.empty())
            return;
        std::string displayFile = Dir.File("display.txt");
        Server.reset(new ProgramRunner(Dir.Path,
            {"/bin/sh", "-c", "exec \"$0\" -displayfd 3 -screen 0 " + screen + " -nolisten tcp 3>\"$1\"", xvfb,
                displayFile},
            {}));
        // The number arrives once the server takes connections.
        for (int i = 0; i < 200 && Server->Started(); i++) {
            std::string number = ReadTextFile(displayFile);
            if (!number.empty() && number.back() == '\n') {
                Display = ":" + number.substr(0, number.size() - 1);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~XvfbServer() {
        if (Server) {
            Server->Signal(SIGTERM);
            Server->WaitForExit(10);
        }
    }
    static bool Installed() { return !FindOnPath("Xvfb").empty(); }
    // What the server printed, for a test that could not use it.
    std::string Output() const { return Server ? Server->Output() : ""; }

    std::string Display; // ":N"

private:
    TempDir Dir;
    std::unique_ptr<ProgramRunner> Server;
};

// Runs this test program again, with the gtest filter and the further
// environment, on a private X server; the drivers' leaks are not checked
// there (the X and OpenGL libraries keep blocks to the end that the leak
// checker of a sanitizer build cannot name; the engine's own leaks are
// found by the headless run). The caller checks the status and output.
struct WindowRun {
    bool Started = false;
    int Status = -1;
    std::string Output;
};

static inline WindowRun RunSelfOnXvfb(const std::string& filter, std::vector<std::string> environment,
    int limitSeconds = 240) {
    WindowRun result;
    XvfbServer server;
    if (server.Display.empty()) {
        result.Output = "Xvfb did not start:\n" + server.Output();
        return result;
    }
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return result;
    self[length] = '\0';
    const char* asan = getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    environment.push_back("DISPLAY=" + server.Display);
    TempDir dir;
    ProgramRunner run(dir.Path, {self, "--gtest_filter=" + filter}, environment);
    result.Started = run.Started();
    if (!result.Started)
        return result;
    result.Status = run.WaitForExit(limitSeconds);
    result.Output = run.Output();
    return result;
}

#endif /* TESTS_RENDERING_XVFBSERVER_H */
