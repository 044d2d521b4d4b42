// Cost of stepping many running tweens (single, sequenced, shakes, value tweens) in a
// headless frame, and a check that steady-state frames allocate nothing.
//
// The global allocator is replaced with a counting one, so every operator new in this
// program is seen.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"
#include "bench/CountingAllocator.h"
#include "tests/support/TestWorld.h"




// ---------------------------------------------------------------- scene

namespace {

using engine::Ease;
using engine::Vec3;

constexpr float kFrameTime = 1.0f / 60.0f;
// Frames stepped before counting starts, so that allocations made only in the first frames are not
// charged to the steady state.
constexpr int kWarmUpFrames = 16;

enum class Kind { Moves, Sequences, Shakes, Values };

// Endless tweens, so the set running never changes while measured.
void Build(testing_support::TestWorld& tw, Kind kind, int count, std::vector<float>& values) {
    engine::TweenManager& m = *tw->GetService<engine::TweenManager>();
    // Sized once, before any element's address is taken: a later resize could move the floats that
    // the value tweens point at.
    values.assign(static_cast<std::size_t>(count), 0.0f);
    for (int i = 0; i < count; ++i) {
        engine::Transform& t = tw.Create("Tweened")->GetTransform();
        // Spreads targets and durations over 17 steps so the tweens do not all loop together. For
        // i = 20, f is 3/17, about 0.18, and a move lasts about 0.68 s.
        const float f = static_cast<float>(i % 17) / 17.0f;
        switch (kind) {
            case Kind::Moves:
                m.Move(t, {f, 1, 0}, 0.5f + f).SetLoops(-1);
                break;
            case Kind::Sequences:
                m.Sequence()
                    .Append(m.MoveLocal(t, {0, 1, 0}, 0.3f))
                    .Join(m.Scale(t, 1.2f, 0.15f))
                    .AppendInterval(0.1f)
                    .Append(m.RotateLocal(t, Vec3{0, 90, 0}, 0.3f).SetEase(Ease::InOutSine))
                    .AppendCallback([] {})
                    .SetLoops(-1);
                break;
            case Kind::Shakes:
                m.ShakeRotation(t, 0.4f + f, 20).SetLoops(-1);
                break;
            case Kind::Values: {
                // Getter and setter each copy this pointer, so both work on the same element for
                // as long as the tween runs.
                float* v = &values[static_cast<std::size_t>(i)];
                m.To([v] { return *v; }, [v](float x) { *v = x; }, 10, 0.5f + f).SetLoops(-1);
                break;
            }
        }
    }
}

void BM_Tweens(benchmark::State& state, Kind kind) {
    const int count = static_cast<int>(state.range(0));
    std::vector<float> values;  // outlives the world, whose value tweens point at it
    testing_support::TestWorld tw({.frameTime = kFrameTime, .withContent = false});
    Build(tw, kind, count, values);
    tw.Frames(kWarmUpFrames);

    const std::uint64_t allocationsBefore = AllocationCount();
    for (auto _ : state) tw.Frame();
    // Read right after the loop, before the counters and the message below make allocations of
    // their own.
    const std::uint64_t allocations = AllocationCount() - allocationsBefore;

    using benchmark::Counter;
    state.counters["tweens"] = static_cast<double>(tw->GetService<engine::TweenManager>()->ActiveCount());
    // kAvgIterations divides by the iteration count: 50 allocations in 1000 frames show as 0.05.
    state.counters["allocs/frame"] = Counter(static_cast<double>(allocations), Counter::kAvgIterations);
    // One allocation in the whole run is enough to report the benchmark as an error, even where
    // the average would round to nothing.
    if (allocations > 0) {
        const std::string why = "steady-state frames allocated: " + std::to_string(allocations) +
                                " times in " + std::to_string(state.iterations()) + " frames";
        state.SkipWithError(why.c_str());
    }
}

}  // namespace

// Each Arg becomes state.range(0), the number of objects to build, so every kind runs as two
// benchmarks, such as BM_Tweens/Moves/100 and BM_Tweens/Moves/2000.
BENCHMARK_CAPTURE(BM_Tweens, Moves, Kind::Moves)->Arg(100)->Arg(2000);
BENCHMARK_CAPTURE(BM_Tweens, Sequences, Kind::Sequences)->Arg(100)->Arg(2000);
BENCHMARK_CAPTURE(BM_Tweens, Shakes, Kind::Shakes)->Arg(100)->Arg(2000);
BENCHMARK_CAPTURE(BM_Tweens, Values, Kind::Values)->Arg(100)->Arg(2000);

BENCHMARK_MAIN();
