// The frame profiler: what it counts (each frame system hook, each component type's
// per-frame and after-updates hooks, the routines the loop resumes), under which
// name, and that it counts nothing while off.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine_tests {
namespace {

using engine::FrameProfiler;

class Quick : public engine::Component {
public:
    void Update() override {}
};

class Both : public engine::Component {
public:
    COMPONENT_TYPE("Test.Both")
    void Update() override {}
    void LateUpdate() override {}
};

// Long enough to lead any table of trivial hooks, however loaded the machine.
class Slow : public engine::Component {
public:
    void Update() override { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
};

engine::Routine EveryFrame() {
    while (true) co_await engine::Wait::NextFrame();
}
engine::Routine AtEachEnd() {
    while (true) co_await engine::Wait::EndOfFrame();
}

class Owner : public engine::Component {};

class Probe : public engine::FrameSystem {
public:
    void Update(float) override {}
};

// Calls per entry name after `frames` frames of a small scene.
std::map<std::string, std::uint64_t> Calls(bool enabled, int frames) {
    engine::World w;
    Probe probe;
    w.AddSystem(&probe);
    for (int i = 0; i < 3; ++i) w.CreateObject("Q")->AddComponent<Quick>();
    for (int i = 0; i < 2; ++i) w.CreateObject("B")->AddComponent<Both>();
    w.CreateObject("Disabled")->AddComponent<Quick>()->SetEnabled(false);
    Owner* owner = w.CreateObject("Owner")->AddComponent<Owner>();
    owner->StartRoutine(EveryFrame());
    owner->StartRoutine(AtEachEnd());
    w.StepFixed();  // starts
    w.Profiler().SetEnabled(enabled);
    for (int f = 0; f < frames; ++f) w.StepFixed();
    std::map<std::string, std::uint64_t> calls;
    for (const FrameProfiler::Entry& e : w.Profiler().Top(100)) calls[e.name] = e.calls;
    EXPECT_EQ(w.Profiler().Frames(), enabled ? static_cast<std::uint64_t>(frames) : 0u);
    w.RemoveSystem(&probe);
    return calls;
}

TEST(FrameProfiler, CountsEachHookByTypeAndEachSystemByHook) {
    const auto calls = Calls(true, 4);
    const std::string quick = "Update engine_tests::(anonymous namespace)::Quick";
    EXPECT_EQ(calls.at(quick), 12u) << "three enabled, each frame; the disabled one not at all";
    // A declared content name wins over the C++ name.
    EXPECT_EQ(calls.at("Update Test.Both"), 8u);
    EXPECT_EQ(calls.at("LateUpdate Test.Both"), 8u);
    // Both routines, the next-frame one and the end-of-frame one, by their owner.
    EXPECT_EQ(calls.at("Routine engine_tests::(anonymous namespace)::Owner"), 8u);
    EXPECT_EQ(calls.at("System engine_tests::(anonymous namespace)::Probe.Update"), 4u);
    EXPECT_EQ(calls.at("System engine_tests::(anonymous namespace)::Probe.Physics"), 4u);
    EXPECT_EQ(calls.count("Update engine_tests::(anonymous namespace)::Owner"), 0u) << "it has no Update";
}

TEST(FrameProfiler, CountsNothingWhileOff) { EXPECT_TRUE(Calls(false, 4).empty()); }

TEST(FrameProfiler, TopPutsTheCostliestFirstAndFormatsEachEntry) {
    engine::World w;
    w.CreateObject("Q")->AddComponent<Quick>();
    w.CreateObject("S")->AddComponent<Slow>();
    w.Profiler().SetEnabled(true);
    for (int f = 0; f < 3; ++f) w.StepFixed();
    const auto top = w.Profiler().Top(1);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].name, "Update engine_tests::(anonymous namespace)::Slow");
    EXPECT_EQ(top[0].calls, 3u);
    EXPECT_GE(top[0].totalMs, 6.0);
    EXPECT_NEAR(top[0].MeanUs(), top[0].totalMs * 1000 / 3, 1e-9);

    // Header, then one line per entry, ending in its name.
    const std::string text = w.Profiler().Format(2);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_NE(text.find("mean us"), std::string::npos);
    EXPECT_NE(text.find("Slow\n"), std::string::npos);

    w.Profiler().Reset();
    EXPECT_TRUE(w.Profiler().Top(10).empty());
    EXPECT_EQ(w.Profiler().Frames(), 0u);
}

}  // namespace
}  // namespace engine_tests
