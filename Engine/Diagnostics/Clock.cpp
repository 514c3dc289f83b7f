// The engine's clock over the platform's steady clock, in milliseconds.

#include <Engine/Diagnostics/Clock.h>

#include <chrono>
#include <stack>
#include <thread>

typedef std::chrono::steady_clock SteadyClock;

static SteadyClock::time_point GameStartTime;
// Open Clock::Start intervals, innermost on top; used from the main thread.
static std::stack<SteadyClock::time_point> ClockStack;

static double MillisecondsSince(SteadyClock::time_point start) {
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - start);
    return (double)elapsed.count() / 1000000.0;
}

void Clock::Init() {
    GameStartTime = SteadyClock::now();
}

double Clock::GetTicks() {
    return MillisecondsSince(GameStartTime);
}

void Clock::Start() {
    ClockStack.push(SteadyClock::now());
}

double Clock::End() {
    // An End without its Start measures nothing.
    if (ClockStack.empty())
        return 0.0;
    SteadyClock::time_point start = ClockStack.top();
    ClockStack.pop();
    return MillisecondsSince(start);
}

void Clock::Delay(double milliseconds) {
    int64 nanoseconds = SaturateCast<int64>(milliseconds * 1000000.0);
    if (nanoseconds <= 0)
        return;
    std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
}
