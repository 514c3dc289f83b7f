#ifndef TESTS_APP_FAKEFRAMECLOCK_H
#define TESTS_APP_FAKEFRAMECLOCK_H

#include <Engine/Application.h>

// A made-up clock for the frame loop: time moves only when it is read (by
// Step, plus Growth more after every read) and when the loop sleeps. Every
// reading is thus known in advance, and no test waits on real time.
struct FakeFrameClock {
    static double Time;   // milliseconds
    static double Step;   // added after each reading
    static double Growth; // added to Step after each reading
    static long Reads;

    static double GetTicks() {
        double now = Time;
        Time += Step;
        Step += Growth;
        Reads++;
        return now;
    }
    static void Delay(double milliseconds) {
        if (milliseconds > 0.0)
            Time += milliseconds;
    }
    static void Install(double start, double step, double growth = 0.0) {
        Time = start;
        Step = step;
        Growth = growth;
        Reads = 0;
        Application::PacingClock = {GetTicks, Delay};
    }
};

inline double FakeFrameClock::Time = 0.0;
inline double FakeFrameClock::Step = 0.0;
inline double FakeFrameClock::Growth = 0.0;
inline long FakeFrameClock::Reads = 0;

#endif /* TESTS_APP_FAKEFRAMECLOCK_H */
