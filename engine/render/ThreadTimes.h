// CPU time this process's threads have run, split into the calling thread and all the
// others (with a software GL, its rasterisers). Frame benchmarks divide the change over
// a run by its frames: on a machine shared with other work, wall time swings with the
// neighbours' load, while CPU time says what a frame costs. Linux only (/proc); zeros
// elsewhere.
#pragma once

namespace engine {

struct ThreadTimes {
    double callingThreadMs = 0;
    double otherThreadsMs = 0;  // threads that ended meanwhile drop out of the sum
    bool valid = false;         // false where the figures cannot be read

    static ThreadTimes Now();
};

}  // namespace engine
