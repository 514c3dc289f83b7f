// SIGINT and SIGTERM as the program hears them: the first is noted, runs
// the program's reaction and wakes every wait that watches for it (a child
// process's answer among them, whose whole process group then ends); a
// second ends the process by the signal itself; a signal the process was
// started with ignored stays ignored.

#include <gtest/gtest.h>

#include <Engine/Platforms/ChildProcess.h>
#include <Engine/Platforms/StopSignals.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<const char*> Heard(nullptr);
void NoteStop(const char* name) {
    Heard.store(name);
}

bool Readable(int fd, int milliseconds) {
    struct pollfd wait = {fd, POLLIN, 0};
    return poll(&wait, 1, milliseconds) == 1;
}

// What a process that installed the handlers reports after it raised its
// first signal.
struct FirstSignalReport {
    int Received;
    char Heard[16];
    bool WakeReadable;
    bool SleepCutShort;
};

TEST(StopSignals, TheFirstSignalIsNotedAndASecondEndsTheProcess) {
    struct {
        int Ignored; // the process starts with this one ignored (0: none)
        int First, Second;
        int Received;          // what the process notes of the first
        const char* Heard;     // what its reaction is told
        int EndedBy;           // the signal that ends it, 0 when it goes on
    } cases[] = {
        {0, SIGTERM, SIGINT, SIGTERM, "SIGTERM", SIGINT},
        {0, SIGINT, SIGINT, SIGINT, "SIGINT", SIGINT},
        {0, SIGINT, SIGTERM, SIGINT, "SIGINT", SIGTERM},
        // A shell's background job: SIGINT stays ignored, SIGTERM still works.
        {SIGINT, SIGINT, SIGTERM, 0, "", 0},
    };
    for (const auto& c : cases) {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(report[0]);
            if (c.Ignored)
                signal(c.Ignored, SIG_IGN);
            StopSignals::Install(NoteStop);
            raise(c.First);
            FirstSignalReport r = {};
            r.Received = StopSignals::Received();
            const char* heard = Heard.load();
            strncpy(r.Heard, heard ? heard : "", sizeof r.Heard - 1);
            r.WakeReadable = StopSignals::WakeDescriptor() >= 0 && Readable(StopSignals::WakeDescriptor(), 0);
            // Without a signal noted this is a nap of a millisecond.
            r.SleepCutShort = !StopSignals::Sleep(r.Received ? 60000 : 1);
            ssize_t written = write(report[1], &r, sizeof r);
            (void)written;
            if (c.EndedBy)
                raise(c.Second);
            _exit(0);
        }
        close(report[1]);
        FirstSignalReport r = {};
        bool reported = Readable(report[0], 60000) && read(report[0], &r, sizeof r) == (ssize_t)sizeof r;
        close(report[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(reported) << c.First;
        EXPECT_EQ(r.Received, c.Received) << c.First;
        EXPECT_STREQ(r.Heard, c.Heard) << c.First;
        EXPECT_EQ(r.WakeReadable, c.Received != 0) << c.First;
        EXPECT_EQ(r.SleepCutShort, c.Received != 0) << c.First;
        if (c.EndedBy) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.EndedBy) << c.First << " then " << c.Second;
        }
        else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.First;
        }
    }
}

// The child starts a process of its own, and both hold the write end of a
// pipe until they end; neither ever answers.
int SpawnAndWait(int socket, void* data) {
    int* pipeEnds = (int*)data;
    close(pipeEnds[0]);
    if (fork() == 0) {
        for (;;)
            pause();
    }
    char byte;
    ChildProcess::ReadFrom(socket, &byte, 1);
    for (;;)
        pause();
}

TEST(StopSignals, AChildsAnswerIsNoLongerAwaitedAndItsGroupEnds) {
    int held[2];
    ASSERT_EQ(pipe(held), 0);
    StopSignals::Install(NoteStop);
    ChildProcess* child = ChildProcess::Start(SpawnAndWait, held);
    ASSERT_NE(child, nullptr);
    close(held[1]);

    raise(SIGTERM);
    char answer;
    EXPECT_FALSE(child->Read(&answer, 1, 1e300));
    EXPECT_TRUE(child->Stopped);
    EXPECT_FALSE(child->TimedOut);
    EXPECT_EQ(child->Finish(true), -SIGKILL);
    delete child;
    // The pipe ends once its last writer is gone: the child's own process too.
    char byte;
    EXPECT_TRUE(Readable(held[0], 60000));
    EXPECT_EQ(read(held[0], &byte, 1), 0);
    close(held[0]);
    StopSignals::Uninstall();
    EXPECT_EQ(StopSignals::Received(), 0);
    EXPECT_FALSE(Readable(StopSignals::WakeDescriptor(), 0));
}

} // namespace
