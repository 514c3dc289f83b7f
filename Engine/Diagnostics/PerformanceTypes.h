#ifndef ENGINE_DIAGNOSTICS_PERFORMANCETYPES_H
#define ENGINE_DIAGNOSTICS_PERFORMANCETYPES_H

#include <Engine/Includes/Standard.h>

// Running mean of one kind of work of an object list, over at most the
// first 3600 samples after the last Clear.
struct ObjectListPerformanceStats {
    double AverageTime = 0.0; // milliseconds per sample
    double SampleCount = 0.0;

    void DoAverage(double time) {
        if (SampleCount >= 3600.0)
            return;
        SampleCount += 1.0;
        if (SampleCount == 1.0)
            AverageTime = time;
        else
            AverageTime += (time - AverageTime) / SampleCount;
    }
    // `count` samples of `time` each at once, as as many DoAverage calls
    // would take them (past 3600 none), the mean moved in one step.
    void DoAverage(double time, int count) {
        double room = 3600.0 - SampleCount;
        double taken = count < room ? (double)count : room;
        if (taken <= 0.0)
            return;
        SampleCount += taken;
        if (SampleCount == taken)
            AverageTime = time;
        else
            AverageTime += (time - AverageTime) * (taken / SampleCount);
    }
    void Clear() {
        AverageTime = 0.0;
        SampleCount = 0.0;
    }
    // Microseconds per sample.
    double GetAverageTime() const { return AverageTime * 1000.0; }
    // Microseconds over all recorded samples.
    double GetTotalAverageTime() const { return GetAverageTime() * SampleCount; }
};

struct ObjectListPerformance {
    ObjectListPerformanceStats EarlyUpdate;
    ObjectListPerformanceStats Update;
    ObjectListPerformanceStats LateUpdate;
    ObjectListPerformanceStats Render;

    void Clear() {
        EarlyUpdate.Clear();
        Update.Clear();
        LateUpdate.Clear();
        Render.Clear();
    }
};

#endif /* ENGINE_DIAGNOSTICS_PERFORMANCETYPES_H */
