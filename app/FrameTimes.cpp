/*
 * Collects a duration and a draw call count for each frame, and sums them up as wall time and CPU
 * time. Add must be called in frame order, with last set on the final frame, since the CPU figures
 * come from the difference between the readings taken at the first and last calls.
 */
#include "app/FrameTimes.h"

#include <algorithm>

void FrameTimes::Add(double frameMs, int calls, bool last) {
    ms.push_back(frameMs);
    drawCalls.push_back(calls);
    if (ms.size() == 1) firstCpu = engine::ThreadTimes::Now();
    if (last) lastCpu = engine::ThreadTimes::Now();
}

void FrameTimes::Print(std::FILE* out) const {
    if (ms.empty()) return;
    // Sorting a copy leaves the frames in the order they were measured.
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double m : ms) sum += m;
    double calls = 0;
    for (int c : drawCalls) calls += c;
    // For 50 frames, 50 * 0.95 = 47.5 gives index 47; the minimum keeps the index inside the list.
    const std::size_t p95 = std::min(sorted.size() - 1, static_cast<std::size_t>(sorted.size() * 0.95));
    std::fprintf(out, "Frames: %zu, mean %.2f ms, 95th percentile %.2f ms, worst %.2f ms, draw calls %.1f a frame\n",
                 ms.size(), sum / static_cast<double>(ms.size()), sorted[p95], sorted.back(),
                 calls / static_cast<double>(drawCalls.size()));
    // What a frame costs whatever else the machine runs: the game's thread, and the
    // GL's own threads (a software rasteriser's).
    if (firstCpu.valid && lastCpu.valid && ms.size() > 1) {
        // The first reading is taken after the first frame, so 101 frames span 100 frames of CPU
        // work.
        const double frames = static_cast<double>(ms.size() - 1);
        std::fprintf(out, "CPU a frame: main thread %.2f ms, other threads %.2f ms\n",
                     (lastCpu.callingThreadMs - firstCpu.callingThreadMs) / frames,
                     (lastCpu.otherThreadsMs - firstCpu.otherThreadsMs) / frames);
    }
}
