// The natives of the Date class: the fields of the wall clock in UTC, and
// the engine's steady clock.

#include <Engine/Bytecode/StandardLibrary/DateNatives.h>
#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Diagnostics/Clock.h>

#include <ctime>

static int64 SystemWallClock() {
    return (int64)time(NULL);
}

int64 (*Date_WallClock)() = SystemWallClock;

// The fields are worked out on the 64-bit count, so they stay right after
// 2038, when the count no longer fits a script integer; division rounds
// down, so instants before 1970 work too.
static int64 FloorDivide(int64 a, int64 b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}
static int32 FloorModulo(int64 a, int64 b) {
    return (int32)(a - FloorDivide(a, b) * b);
}

// Seconds since 1970 in 32 bits, as scripts hold them (they wrap in 2038).
VMValue Date_GetEpoch(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL((int32)(uint32)(uint64)Date_WallClock());
}

// 0 for Sunday, as the Weekday_ constants count: 1970-01-01 was a Thursday.
VMValue Date_GetWeekday(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(FloorModulo(FloorDivide(Date_WallClock(), 86400) + 4, 7));
}

VMValue Date_GetSecond(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(FloorModulo(Date_WallClock(), 60));
}

VMValue Date_GetMinute(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(FloorModulo(FloorDivide(Date_WallClock(), 60), 60));
}

// The hour in UTC; the local time zone plays no part.
VMValue Date_GetHour(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(FloorModulo(FloorDivide(Date_WallClock(), 3600), 24));
}

// The TimeOfDay_ constants.
enum { TIME_MORNING, TIME_MIDDAY, TIME_EVENING, TIME_NIGHT };

VMValue Date_GetTimeOfDay(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    int32 hour = FloorModulo(FloorDivide(Date_WallClock(), 3600), 24);
    if (hour >= 5 && hour <= 11)
        return INTEGER_VAL(TIME_MORNING);
    if (hour >= 12 && hour <= 16)
        return INTEGER_VAL(TIME_MIDDAY);
    if (hour >= 17 && hour <= 20)
        return INTEGER_VAL(TIME_EVENING);
    return INTEGER_VAL(TIME_NIGHT);
}

// Whole milliseconds of the engine's steady clock, as an integer: a 32-bit
// decimal holds every millisecond only for the first 4.6 hours (2^24 ms),
// and after that a difference of two readings loses milliseconds. An
// integer is exact for 24.8 days and then wraps, which differences of
// readings survive.
VMValue Date_GetTicks(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    double ticks = Clock::GetTicks();
    uint64 whole = ticks > 0 ? (uint64)ticks : 0;
    return INTEGER_VAL((int32)(uint32)whole);
}
