// Frame times of a windowed run, measured and printed for --bench-frames.
#pragma once

#include <cstdio>
#include <vector>

#include "engine/render/ThreadTimes.h"

struct FrameTimes {
    std::vector<double> ms;
    std::vector<int> drawCalls;
    engine::ThreadTimes firstCpu, lastCpu;  // at the ends of the first and last measured frames

    // Reads the thread times only at the ends: reading them costs a directory walk.
    void Add(double frameMs, int calls, bool last);
    // Count, mean, 95th percentile and the CPU a frame of the game's and the GL's threads.
    void Print(std::FILE* out) const;
};
