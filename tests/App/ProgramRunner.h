#ifndef TESTS_APP_PROGRAMRUNNER_H
#define TESTS_APP_PROGRAMRUNNER_H

#include "TestUtils.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

// Starts a program in a folder with extra environment variables, its
// standard output and error going to "stdout.txt" there, and waits for it.
// The waits have generous limits that only stop a hung program; no test
// measures how long anything takes.
class ProgramRunner {
public:
    ProgramRunner(const std::string& folder, const std::vector<std::string>& program,
        const std::vector<std::string>& environment)
        : Folder(folder) {
        std::vector<std::string> env;
        for (char** e = environ; *e; e++) {
            std::string entry = *e;
            bool replaced = false;
            for (const std::string& extra : environment)
                replaced |= entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
            if (!replaced)
                env.push_back(entry);
        }
        for (const std::string& extra : environment)
            env.push_back(extra);

        std::vector<char*> argv, envp;
        for (const std::string& arg : program)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(NULL);
        for (const std::string& entry : env)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(NULL);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

        // The program must hear SIGINT and SIGTERM even when this test
        // runs with them ignored or blocked.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults, none;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        if (posix_spawn(&Pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
            Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~ProgramRunner() {
        if (Pid > 0 && !Exited) {
            kill(Pid, SIGKILL);
            waitpid(Pid, NULL, 0);
        }
    }

    bool Started() const { return Pid > 0; }
    std::string Output() const { return ReadTextFile(Folder + "/stdout.txt"); }

    // Waits until the program has printed `text`; false when it exits or
    // the limit passes first.
    bool WaitForOutput(const std::string& text, int limitSeconds = 120) {
        for (int i = 0; i < limitSeconds * 20; i++) {
            if (Output().find(text) != std::string::npos)
                return true;
            if (HasExited())
                return Output().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void Signal(int signal) {
        if (Pid > 0 && !Exited)
            kill(Pid, signal);
    }
    // The exit status, or -1000 when it did not exit normally within the
    // limit (it is then killed).
    int WaitForExit(int limitSeconds = 120) {
        for (int i = 0; i < limitSeconds * 20 && !HasExited(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!Exited) {
            kill(Pid, SIGKILL);
            waitpid(Pid, &Status, 0);
            Exited = true;
            return -1000;
        }
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1000 - WTERMSIG(Status);
    }

private:
    bool HasExited() {
        if (Exited)
            return true;
        if (Pid > 0 && waitpid(Pid, &Status, WNOHANG) == Pid)
            Exited = true;
        return Exited;
    }

    std::string Folder;
    pid_t Pid = -1;
    int Status = 0;
    bool Exited = false;
};

// The environment of a headless run that checks for leaks: no window, no
// sound device, and in the sanitizer build a leak report ends the run with
// status 23.
static inline std::vector<std::string> LeakCheckedHeadlessEnvironment() {
    return {
        "SDL_VIDEODRIVER=dummy",
        "SDL_AUDIODRIVER=dummy",
        "SDL_RENDER_DRIVER=software",
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=23",
        std::string("LSAN_OPTIONS=suppressions=") + ZAVEL_SOURCE_DIR + "/scripts/lsan.supp:print_suppressions=0",
    };
}

#endif /* TESTS_APP_PROGRAMRUNNER_H */
