#ifndef ENGINE_PLATFORMS_STOPSIGNALS_H
#define ENGINE_PLATFORMS_STOPSIGNALS_H

// SIGINT and SIGTERM. The first asks the program to end: it is noted (which
// signal), the program's own reaction runs (Install's `onStop`: the script
// runtime's stop request), and a descriptor becomes readable, so that every
// wait that watches it (a child process's answer, a message box, a sleep)
// ends at once. A second one ends the process there and then, by the
// signal's default action, for a shutdown that itself hangs.

#include <Engine/Includes/Standard.h>

class StopSignals {
public:
    // Installs the handlers. A signal that this process was started with
    // ignored (a shell's background job has SIGINT ignored) stays ignored.
    // `onStop` runs inside the first signal's handler, with the signal's
    // name: it must be async-signal-safe. Installing again only replaces it.
    static void Install(void (*onStop)(const char* name));
    // Puts back what Install found, and forgets any signal (tests).
    static void Uninstall();

    // The signal that asked the program to end, or 0.
    static int Received();
    // "SIGINT", "SIGTERM", or "another signal" (static texts).
    static const char* Name(int signal);

    // A descriptor that is readable from the first signal on, for good;
    // -1 before Install. Poll it beside what a wait waits for; never read
    // it.
    static int WakeDescriptor();
    // One poll for `events` on the descriptor, as poll answers, with the
    // wake descriptor watched beside it: -1 with errno ECANCELED once a
    // signal came (at once when one came already).
    static int Poll(int descriptor, short events, int milliseconds);
    // Sleeps for `milliseconds`, less when a signal comes first (at once
    // when one came already). False when a signal ended it.
    static bool Sleep(uint32 milliseconds);
};

#endif /* ENGINE_PLATFORMS_STOPSIGNALS_H */
