// Cost of one headless frame (World::StepFixed) with many components and suspended
// timed routines, and a check that steady-state frames allocate nothing.
//
// The global allocator is replaced with a counting one, so every operator new in this
// program (engine, game and benchmark library alike) is seen.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "bench/CountingAllocator.h"
#include "tests/support/TestWorld.h"




// ---------------------------------------------------------------- scene

namespace {

// Moves its object a little every frame.
class Mover : public engine::Component {
public:
    void Update() override {
        engine::Transform& t = GetTransform();
        t.SetLocalPosition(t.LocalPosition() + engine::Vec3(engine::Time::DeltaTime(), 0, 0));
    }
};

// Per-frame work reduced to a counter, so the loop's own cost dominates.
class Ticker : public engine::Component {
public:
    void Update() override { ++ticks; }
    std::uint64_t ticks = 0;
};

class LateTicker : public engine::Component {
public:
    void Update() override { ++ticks; }
    void LateUpdate() override { ++ticks; }
    std::uint64_t ticks = 0;
};

// No per-frame hook: the frame loop should never visit it.
class Idle : public engine::Component {};

engine::Routine Sleeper(float seconds) {
    while (true) co_await engine::Wait::Seconds(seconds);
}

engine::Routine EveryFrame(std::uint64_t* wakes) {
    while (true) {
        ++*wakes;
        co_await engine::Wait::NextFrame();
    }
}

engine::Routine Periodic(float seconds, std::uint64_t* wakes) {
    while (true) {
        ++*wakes;
        co_await engine::Wait::Seconds(seconds);
    }
}

// Components per object, in this order; routines are spread over the objects and
// owned by each object's first component.
struct Mix {
    int objects = 1000;
    int movers = 0;
    int tickers = 0;
    int lateTickers = 0;
    int idle = 0;
    int routines = 0;
    bool profiled = false;  // the frame profiler on (battle --profile)
};

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 16;  // starts, first wakes and list capacities settle

void Build(testing_support::TestWorld& tw, const Mix& mix, std::uint64_t* wakes) {
    std::vector<engine::Component*> owners;
    for (int i = 0; i < mix.objects; ++i) {
        engine::SceneObject* o = tw.Create("Object");
        engine::Component* first = nullptr;
        auto note = [&first](engine::Component* c) { if (!first) first = c; };
        for (int k = 0; k < mix.movers; ++k) note(o->AddComponent<Mover>());
        for (int k = 0; k < mix.tickers; ++k) note(o->AddComponent<Ticker>());
        for (int k = 0; k < mix.lateTickers; ++k) note(o->AddComponent<LateTicker>());
        for (int k = 0; k < mix.idle; ++k) note(o->AddComponent<Idle>());
        if (first) owners.push_back(first);
    }
    // One in ten wakes every frame, one in ten every few frames, the rest sleep for
    // longer than any run lasts.
    for (int i = 0; i < mix.routines && !owners.empty(); ++i) {
        engine::Component* owner = owners[static_cast<std::size_t>(i) % owners.size()];
        switch (i % 10) {
            case 0: owner->StartRoutine(EveryFrame(wakes)); break;
            case 1: owner->StartRoutine(Periodic(2.5f * kFrameTime, wakes)); break;  // every 3rd frame
            default: owner->StartRoutine(Sleeper(1e6f)); break;
        }
    }
}

void BM_Frame(benchmark::State& state, Mix mix) {
    std::uint64_t wakes = 0;  // outlives the world, whose routines point at it
    testing_support::TestWorld tw({.frameTime = kFrameTime, .withContent = false});
    Build(tw, mix, &wakes);
    tw->Profiler().SetEnabled(mix.profiled);
    tw.Frames(kWarmUpFrames);

    const std::uint64_t wakesBefore = wakes;
    const std::uint64_t allocationsBefore = AllocationCount();
    for (auto _ : state) tw.Frame();
    const std::uint64_t allocations = AllocationCount() - allocationsBefore;

    using benchmark::Counter;
    state.counters["components"] = static_cast<double>(tw->ComponentCount());
    state.counters["routines"] = static_cast<double>(tw->GetScheduler().LiveCount());
    state.counters["allocs/frame"] = Counter(static_cast<double>(allocations), Counter::kAvgIterations);
    state.counters["wakes/frame"] = Counter(static_cast<double>(wakes - wakesBefore), Counter::kAvgIterations);
    if (allocations > 0) {
        const std::string why = "steady-state frames allocated: " + std::to_string(allocations) +
                                " times in " + std::to_string(state.iterations()) + " frames";
        state.SkipWithError(why.c_str());
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Frame, Full, Mix{.movers = 1, .tickers = 5, .lateTickers = 2, .idle = 2, .routines = 1000});
BENCHMARK_CAPTURE(BM_Frame, FullProfiled,
                  Mix{.movers = 1, .tickers = 5, .lateTickers = 2, .idle = 2, .routines = 1000, .profiled = true});
BENCHMARK_CAPTURE(BM_Frame, IdleComponents, Mix{.idle = 10});
BENCHMARK_CAPTURE(BM_Frame, RoutinesOnly, Mix{.idle = 1, .routines = 1000});
BENCHMARK_CAPTURE(BM_Frame, EmptyWorld, Mix{.objects = 0});

BENCHMARK_MAIN();
