#ifndef ENGINE_PLATFORMS_CHILDPROCESS_H
#define ENGINE_PLATFORMS_CHILDPROCESS_H

#include <Engine/Includes/Standard.h>

// Work that may crash or hang on outside data, run in a child process of
// its own that talks with this one over a socket. Whatever the child does
// (a crash, an abort, a loop, running out of memory) ends at most the
// child: the caller reads what it sends, with a deadline, and learns how it
// ended.
//
// The child is a copy of this process made at Start, with one thread, in a
// process group of its own (which Finish ends with it). It
// must not log, touch the log file or any resource shared with this
// process (streams, windows, devices); it talks only through its socket,
// and ends through its work function's return without running exit
// handlers. Its address space is capped a few GiB above this process's
// (except under AddressSanitizer, which reserves its shadow up front).
class ChildProcess {
public:
    // The child's work: reads and writes through socket; the return value
    // is its exit status.
    typedef int (*Work)(int socket, void* data);

    // Null when the process cannot be made.
    static ChildProcess* Start(Work work, void* data);
    ~ChildProcess();

    // Exactly n bytes from the child; false when it closed its end, died,
    // the deadline (Clock::GetTicks milliseconds) passed first, or a stop
    // signal came (StopSignals).
    bool Read(void* buffer, size_t n, double deadline);
    // All n bytes to the child; false when it is gone.
    bool Write(const void* buffer, size_t n);
    // Ends the child (killing it, with every process it started, first
    // when kill is set, or when it does not end by itself) and returns its
    // exit status, or minus the signal that ended it.
    int Finish(bool kill);

    // For the child's side: exactly n bytes, false at the end or an error.
    static bool ReadFrom(int socket, void* buffer, size_t n);
    static bool WriteTo(int socket, const void* buffer, size_t n);

    bool TimedOut = false; // a Read gave up at its deadline
    bool Stopped = false;  // a Read gave up because the program is told to stop (StopSignals)

private:
    ChildProcess() = default;
    int Socket = -1;
    int Pid = -1;
    bool Finished = false;
    int Status = 0;
};

#endif /* ENGINE_PLATFORMS_CHILDPROCESS_H */
