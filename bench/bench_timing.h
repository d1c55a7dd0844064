#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

// Timing helpers shared by the benchmarks: wall-clock milliseconds of one
// run, and the median of several (robust against a busy machine).

template <typename Run> double time_ms(const Run &run)
{
    QElapsedTimer clock;
    clock.start();
    run();
    return double(clock.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
