// SIGINT and SIGTERM over sigaction, with a pipe that the first signal
// makes readable (POSIX).

#include <Engine/Platforms/StopSignals.h>

#include <Engine/Diagnostics/Clock.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

const int Handled[] = {SIGINT, SIGTERM};
const int HandledCount = (int)(sizeof Handled / sizeof Handled[0]);

std::atomic<int> ReceivedSignal(0);
std::atomic<void (*)(const char*)> OnStop(nullptr);
// [0] is polled by waits, [1] written once by the first signal. Both stay
// open for the whole run: a handler may write at any moment.
int WakePipe[2] = {-1, -1};
// The process that made the pipe: a child forked from it that installs the
// handlers makes one of its own, or its signal would wake its parent.
pid_t WakePipeOwner = -1;
struct sigaction Previous[HandledCount];
bool Installed[HandledCount];

// The default action, now, from inside the handler: the signal is blocked
// while its handler runs, so it is let through first.
void EndByDefaultAction(int signal) {
    static const char note[] = "A second signal: ending at once.\n";
    ssize_t ignored = write(STDERR_FILENO, note, sizeof note - 1);
    (void)ignored;
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    sigaction(signal, &defaults, NULL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, NULL);
    raise(signal);
    _exit(128 + signal); // a default action that did not end the process
}

void OnSignal(int signal) {
    int none = 0;
    if (!ReceivedSignal.compare_exchange_strong(none, signal))
        EndByDefaultAction(signal);
    int savedErrno = errno;
    void (*onStop)(const char*) = OnStop.load();
    if (onStop)
        onStop(StopSignals::Name(signal));
    if (WakePipe[1] >= 0) {
        const char byte = 1;
        ssize_t ignored = write(WakePipe[1], &byte, 1);
        (void)ignored;
    }
    errno = savedErrno;
}

bool MakeWakePipe() {
    if (WakePipe[0] >= 0 && WakePipeOwner == getpid())
        return true;
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    if (WakePipe[0] >= 0) {
        // In place of the inherited ones, under their numbers, so that a
        // handler running meanwhile writes to one pipe or the other and to
        // nothing else.
        dup3(fds[0], WakePipe[0], O_CLOEXEC);
        dup3(fds[1], WakePipe[1], O_CLOEXEC);
        close(fds[0]);
        close(fds[1]);
    }
    else {
        WakePipe[0] = fds[0];
        WakePipe[1] = fds[1];
    }
    WakePipeOwner = getpid();
    return true;
}

} // namespace

void StopSignals::Install(void (*onStop)(const char* name)) {
    OnStop.store(onStop);
    MakeWakePipe();
    for (int i = 0; i < HandledCount; i++) {
        if (Installed[i])
            continue;
        struct sigaction found;
        if (sigaction(Handled[i], NULL, &found) != 0 || found.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // Calls cut short by the signal go on; waits that must end early
        // watch the pipe instead.
        action.sa_flags = SA_RESTART;
        if (sigaction(Handled[i], &action, NULL) == 0) {
            Previous[i] = found;
            Installed[i] = true;
        }
    }
}

void StopSignals::Uninstall() {
    for (int i = 0; i < HandledCount; i++) {
        if (Installed[i])
            sigaction(Handled[i], &Previous[i], NULL);
        Installed[i] = false;
    }
    OnStop.store(nullptr);
    ReceivedSignal.store(0);
    char drain[64];
    while (WakePipe[0] >= 0 && read(WakePipe[0], drain, sizeof drain) > 0) {
    }
}

int StopSignals::Received() {
    return ReceivedSignal.load();
}

const char* StopSignals::Name(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "another signal";
    }
}

int StopSignals::WakeDescriptor() {
    return WakePipe[0];
}

int StopSignals::Poll(int descriptor, short events, int milliseconds) {
    // A negative descriptor (before Install) is skipped by poll.
    struct pollfd waits[2] = {{descriptor, events, 0}, {WakePipe[0], POLLIN, 0}};
    int ready = poll(waits, 2, milliseconds);
    if (waits[1].revents & POLLIN) {
        errno = ECANCELED;
        return -1;
    }
    return ready;
}

bool StopSignals::Sleep(uint32 milliseconds) {
    double deadline = Clock::GetTicks() + milliseconds;
    for (;;) {
        if (Received())
            return false;
        double left = deadline - Clock::GetTicks();
        if (left <= 0)
            return true;
        struct pollfd wait = {WakePipe[0], POLLIN, 0};
        // A negative descriptor is skipped: without Install this only sleeps.
        // A wait past poll's int of milliseconds is taken in pieces.
        poll(&wait, 1, left >= (double)INT_MAX ? INT_MAX : (int)left + 1);
    }
}
