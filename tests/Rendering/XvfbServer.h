#ifndef TESTS_RENDERING_XVFBSERVER_H
#define TESTS_RENDERING_XVFBSERVER_H

// A private X server for the tests that draw in a real window. Xvfb picks
// a free display number itself and reports it (-displayfd), so tests that
// run side by side, or other programs on the machine that start servers of
// their own, never take the same display, as xvfb-run -a can.

#include "App/ProgramRunner.h"

#include <chrono>
#include <memory>
#include <thread>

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

#endif /* TESTS_RENDERING_XVFBSERVER_H */
