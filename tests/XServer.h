#ifndef TESTS_XSERVER_H
#define TESTS_XSERVER_H

// A private X server for tests that need a real window: Xvfb started with
// -displayfd, so the server picks a free display number itself and tells
// it through a pipe. Tests running at once never share a server, which
// "xvfb-run -a" cannot promise: two of them starting together can be handed
// one display, and then a window or a synthetic key lands on the other
// test's server.

#include "App/ProgramRunner.h"
#include "TestUtils.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class PrivateXServer {
public:
    // Starts the server with one screen of the given size; Started() tells
    // whether it came up within the limit.
    explicit PrivateXServer(const std::string& screen = "640x480x24") {
        std::string xvfb = FindOnPath("Xvfb");
        int fds[2];
        if (xvfb.empty() || pipe(fds) != 0)
            return;
        std::string fd = std::to_string(fds[1]);
        // -noreset: an X server resets itself when its last client leaves
        // and refuses connections meanwhile, which a test that opens and
        // closes SDL's video in turn would run into.
        const char* argv[] = {xvfb.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
            "tcp", "-noreset", NULL};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&Pid, xvfb.c_str(), &actions, NULL, (char**)argv, environ) != 0)
            Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The server writes the display number and a newline once it takes
        // connections.
        std::string number;
        struct pollfd wait = {fds[0], POLLIN, 0};
        while (Pid > 0 && number.find('\n') == std::string::npos && poll(&wait, 1, 20000) > 0) {
            char chunk[16];
            ssize_t got = read(fds[0], chunk, sizeof chunk);
            if (got <= 0)
                break;
            number.append(chunk, (size_t)got);
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos)
            Name = ":" + number.substr(0, number.find('\n'));
    }
    ~PrivateXServer() {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, NULL, 0);
        }
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Xvfb is installed (Debian package xvfb).
    static bool Available() { return !FindOnPath("Xvfb").empty(); }
    bool Started() const { return !Name.empty(); }
    // ":N", for DISPLAY.
    const std::string& Display() const { return Name; }

private:
    pid_t Pid = -1;
    std::string Name;
};

// Runs this test program again, with the gtest filter and the further
// environment, on a private X server. The drivers' leaks are not checked
// there: the X and OpenGL libraries keep blocks to the end that the leak
// checker of a sanitizer build cannot name; the engine's own leaks are
// found by the headless run. The caller checks the status and output.
struct WindowRun {
    bool Started = false;
    int Status = -1;
    std::string Output;
};

static inline WindowRun RunSelfOnXvfb(const std::string& filter, std::vector<std::string> environment,
    int limitSeconds = 240) {
    WindowRun result;
    PrivateXServer server;
    if (!server.Started()) {
        result.Output = "Xvfb did not start";
        return result;
    }
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return result;
    self[length] = '\0';
    const char* asan = getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    environment.push_back("DISPLAY=" + server.Display());
    TempDir dir;
    ProgramRunner run(dir.Path, {self, "--gtest_filter=" + filter}, environment);
    result.Started = run.Started();
    if (!result.Started)
        return result;
    result.Status = run.WaitForExit(limitSeconds);
    result.Output = run.Output();
    return result;
}

// Runs the tests of the filter in an OpenGL window drawn by Mesa's
// software rasteriser, with ZAVEL_GL_WINDOW set for them.
static inline WindowRun RunGLTestsOnXvfb(const std::string& filter) {
    return RunSelfOnXvfb(filter, {"ZAVEL_GL_WINDOW=1", "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=",
                                     "SDL_AUDIODRIVER=dummy", "LIBGL_ALWAYS_SOFTWARE=1", "GALLIUM_DRIVER=llvmpipe"});
}

#endif /* TESTS_XSERVER_H */
