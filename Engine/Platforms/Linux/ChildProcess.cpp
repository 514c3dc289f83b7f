// Child processes over fork and a socket pair (POSIX).

#include <Engine/Diagnostics/Clock.h>
#include <Engine/Platforms/ChildProcess.h>
#include <Engine/Platforms/StopSignals.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define CHILD_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHILD_UNDER_ASAN 1
#endif
#endif

static void LimitChild() {
    // A crash is a quiet death: no handler of this process (nor a
    // sanitizer's report) runs for it in the child.
    const int fatal[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
    for (int signal : fatal)
        ::signal(signal, SIG_DFL);
    ::signal(SIGPIPE, SIG_IGN);
    // Ctrl+C reaches the child too (one process group): it just ends,
    // without this process's stop handler.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
#ifndef CHILD_UNDER_ASAN
    // Room the child may take beyond what this process maps already.
    const uint64 extra = (uint64)4 << 30;
    // A file that makes the work allocate without bound fails its
    // allocations in the child instead of bringing the machine's memory
    // (and this process) down.
    FILE* statm = fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm) {
        if (fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        fclose(statm);
    }
    uint64 mapped = (uint64)pages * (uint64)sysconf(_SC_PAGESIZE);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = (rlim_t)(mapped + extra);
    setrlimit(RLIMIT_AS, &limit);
#endif
}

// One recv of at most n bytes, retried when a signal cut it short; what
// came, 0 at the end of the stream, or -1.
static ssize_t ReceiveSome(int socket, void* at, size_t n) {
    ssize_t got;
    while ((got = recv(socket, at, n, 0)) < 0 && errno == EINTR) {}
    return got;
}

ChildProcess* ChildProcess::Start(Work work, void* data) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return NULL;
    // Whatever this process has buffered is written now, so that the
    // child's copy of the buffers holds nothing that could be written twice.
    fflush(NULL);
    pid_t pid = fork();
    if (pid < 0) {
        close(sockets[0]);
        close(sockets[1]);
        return NULL;
    }
    if (pid == 0) {
        close(sockets[0]);
        // A group of its own, so that ending the child ends whatever it
        // started (a message box that SDL shows from a fork of its own).
        setpgid(0, 0);
        LimitChild();
        int status = work(sockets[1], data);
        _exit(status);
    }
    // Here too, so that the group exists before Finish may end it.
    setpgid(pid, pid);
    close(sockets[1]);
    ChildProcess* child = new ChildProcess();
    child->Socket = sockets[0];
    child->Pid = pid;
    return child;
}

ChildProcess::~ChildProcess() {
    Finish(true);
}

bool ChildProcess::Read(void* buffer, size_t n, double deadline) {
    uint8* at = (uint8*)buffer;
    while (n) {
        double left = deadline - Clock::GetTicks();
        if (left <= 0) {
            TimedOut = true;
            return false;
        }
        // The program being told to stop ends the wait.
        int ready = StopSignals::Poll(Socket, POLLIN, left > 1e9 ? 1000000000 : (int)left + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            Stopped = errno == ECANCELED;
            return false;
        }
        if (ready == 0)
            continue; // the deadline is checked above
        ssize_t got = ReceiveSome(Socket, at, n);
        if (got <= 0)
            return false;
        at += got;
        n -= (size_t)got;
    }
    return true;
}

bool ChildProcess::Write(const void* buffer, size_t n) {
    return WriteTo(Socket, buffer, n);
}

bool ChildProcess::ReadFrom(int socket, void* buffer, size_t n) {
    uint8* at = (uint8*)buffer;
    while (n) {
        ssize_t got = ReceiveSome(socket, at, n);
        if (got <= 0)
            return false;
        at += got;
        n -= (size_t)got;
    }
    return true;
}

bool ChildProcess::WriteTo(int socket, const void* buffer, size_t n) {
    const uint8* at = (const uint8*)buffer;
    while (n) {
        // MSG_NOSIGNAL: a peer that is gone is an error here, not a SIGPIPE
        // that would end this process.
        ssize_t sent = send(socket, at, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        at += sent;
        n -= (size_t)sent;
    }
    return true;
}

// The child's pid once it has ended within `ms` milliseconds (its status
// taken), else 0. A child tearing down a large copy of this process takes
// a few milliseconds to end: woken by the kernel when it does, through a
// process descriptor, or else by naps that start short.
static pid_t WaitForEnd(pid_t pid, int* status, int ms) {
    double deadline = Clock::GetTicks() + ms;
#ifdef SYS_pidfd_open
    int descriptor = (int)syscall(SYS_pidfd_open, pid, 0);
    if (descriptor >= 0) {
        for (;;) {
            double left = deadline - Clock::GetTicks();
            struct pollfd wait = {descriptor, POLLIN, 0};
            if (left <= 0 || poll(&wait, 1, (int)left + 1) >= 0 || errno != EINTR)
                break;
        }
        close(descriptor);
        return waitpid(pid, status, WNOHANG);
    }
#endif
    pid_t done;
    useconds_t nap = 100;
    while ((done = waitpid(pid, status, WNOHANG)) == 0 && Clock::GetTicks() < deadline) {
        usleep(nap);
        if (nap < 10000)
            nap *= 2;
    }
    return done;
}

int ChildProcess::Finish(bool kill) {
    if (Finished)
        return Status;
    if (Socket >= 0) {
        close(Socket);
        Socket = -1;
    }
    int status = 0;
    pid_t done = 0;
    if (!kill) {
        // A child that has said all it will ends at once; one that does not
        // within a second is ended.
        done = WaitForEnd(Pid, &status, 1000);
    }
    if (done != Pid) {
        if (::kill(-Pid, SIGKILL) != 0)
            ::kill(Pid, SIGKILL);
        while ((done = waitpid(Pid, &status, 0)) < 0 && errno == EINTR) {}
    }
    Finished = true;
    if (done != Pid)
        Status = -SIGKILL;
    else if (WIFEXITED(status))
        Status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        Status = -WTERMSIG(status);
    else
        Status = -SIGKILL;
    return Status;
}
