#ifndef ENGINE_DIAGNOSTICS_CLOCK_H
#define ENGINE_DIAGNOSTICS_CLOCK_H

#include <Engine/Includes/Standard.h>

// The engine's time source over the platform's steady clock. All readings
// are milliseconds as doubles.
class Clock {
public:
    static void Init();
    static double GetTicks();
    static void Start();
    static double End();
    static void Delay(double milliseconds);
};

#endif /* ENGINE_DIAGNOSTICS_CLOCK_H */
