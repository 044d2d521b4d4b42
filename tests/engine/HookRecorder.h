// Test components and a frame-system probe that write every hook they receive to one
// shared log, so tests can compare the exact order of a frame's calls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

namespace engine_tests {

// "<object>.<hook>" lines, in call order.
inline std::vector<std::string>& HookLog() {
    static std::vector<std::string> log;
    return log;
}
inline void Note(const std::string& line) { HookLog().push_back(line); }

// The log lines that start with `prefix` (one object's hooks, say).
inline std::vector<std::string> LinesOf(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : HookLog())
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}
inline bool Logged(const std::string& line) {
    const auto& l = HookLog();
    return std::find(l.begin(), l.end(), line) != l.end();
}

// Records every hook under its object's name; per-frame hooks may run extra code.
class Recorder : public engine::Component {
public:
    std::function<void()> onAwake, onStart, onUpdate, onLateUpdate, onDisable, onDestroy;
    std::function<void(bool)> onPause;

    void Awake() override { Hook("Awake", onAwake); }
    void OnEnable() override { Note(Name() + ".OnEnable"); }
    void OnDisable() override { Hook("OnDisable", onDisable); }
    void Start() override { Hook("Start", onStart); }
    void Update() override { Hook("Update", onUpdate); }
    void LateUpdate() override { Hook("LateUpdate", onLateUpdate); }
    void OnDestroy() override { Hook("OnDestroy", onDestroy); }
    void OnApplicationPause(bool paused) override {
        Note(Name() + (paused ? ".Pause" : ".Resume"));
        if (onPause) onPause(paused);
    }
    void OnApplicationFocus(bool focused) override { Note(Name() + (focused ? ".Focus" : ".Blur")); }

private:
    void Hook(const char* hook, const std::function<void()>& extra) {
        Note(Name() + "." + hook);
        if (extra) extra();
    }
};

// Stands in for physics and rendering.
class FrameProbe : public engine::FrameSystem {
public:
    std::function<void()> onPhysics;
    float lastPhysicsDelta = -1;
    void Physics(float dt) override {
        lastPhysicsDelta = dt;
        Note("physics");
        if (onPhysics) onPhysics();
    }
    void Update(float) override { Note("systems.update"); }
    void Render() override { Note("render"); }
};

// A world without the project's content and an empty hook log.
class WorldTest : public ::testing::Test {
protected:
    explicit WorldTest(float frameTime = 1.0f / 60.0f) : tw(Options(frameTime)) { HookLog().clear(); }
    ~WorldTest() override { HookLog().clear(); }

    static testing_support::TestWorldOptions Options(float frameTime = 1.0f / 60.0f) {
        testing_support::TestWorldOptions o;
        o.frameTime = frameTime;
        o.withContent = false;
        return o;
    }

    // A new root object carrying a Recorder.
    Recorder* Recorded(const std::string& name, engine::Transform* parent = nullptr) {
        return tw.Create(name, parent)->AddComponent<Recorder>();
    }

    testing_support::TestWorld tw;
};

}  // namespace engine_tests
