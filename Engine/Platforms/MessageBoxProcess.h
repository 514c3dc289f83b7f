#ifndef ENGINE_PLATFORMS_MESSAGEBOXPROCESS_H
#define ENGINE_PLATFORMS_MESSAGEBOXPROCESS_H

// Message boxes shown by a helper process: this program started again with
// the environment variable ZAVEL_MESSAGE_BOX_SOCKET, which is told the box
// through a socket, shows it, and answers with the button chosen. SDL's box
// runs an event loop of its own that nothing in this process could end; in
// a helper, a stop signal ends the wait at once (StopSignals): the helper
// is killed, and its window goes with it.

#include <Engine/Includes/Standard.h>

#include <SDL2/SDL_messagebox.h>

class MessageBoxProcess {
public:
    enum Outcome {
        SHOWN,     // the box was shown and closed; the button's id is stored
        FAILED,    // the helper could not show it (SDL_GetError says why)
        STOPPED,   // a stop signal came while it waited; the box is gone
        NO_HELPER, // no helper could be started: show the box here
    };

    // First thing in main: when this process is a helper, it shows its box,
    // answers and ends here; otherwise returns at once.
    static void ServeIfHelper();
    // Lets Show start helpers. Only the program's own main calls it: a
    // helper is a new start of the same executable, which in a test binary
    // would run its tests again.
    static void Enable();
    // The box in a helper; the caller's thread waits for its answer.
    static Outcome Show(const SDL_MessageBoxData& data, int* buttonID);
};

#endif /* ENGINE_PLATFORMS_MESSAGEBOXPROCESS_H */
