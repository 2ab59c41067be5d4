#pragma once
// The benchmarks' clock: seconds from the performance counter.
#include <windows.h>

inline double BenchNow()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / frequency;
}

// Whether a measured ratio meets its target: a time ratio must stay at or below its bound,
// a throughput ratio at or above it. Printed beside every figure that has a target.
enum class BenchBound { AtMost, AtLeast };

inline const char* BenchVerdict(double ratio, BenchBound bound, double target)
{
    const bool within = bound == BenchBound::AtMost ? ratio <= target : ratio >= target;
    return within ? "within target" : "OUTSIDE target";
}
