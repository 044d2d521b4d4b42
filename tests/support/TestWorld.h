// A headless world for tests and benchmarks: fixed frame time, seeded generator,
// the project's content, and helpers to step frames and build objects.
#pragma once

#include <string>

#include "engine/core/Content.h"
#include "engine/core/World.h"

namespace testing_support {

struct TestWorldOptions {
    float frameTime = 1.0f / 60.0f;
    std::uint64_t seed = 1;
    bool withContent = true;  // load the project's content/ templates
};

class TestWorld {
public:
    explicit TestWorld(TestWorldOptions options = {});

    engine::World& world() { return _world; }
    engine::World* operator->() { return &_world; }

    // One frame of the fixed frame time.
    void Frame() { _world.StepFixed(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) _world.StepFixed();
    }
    // Frames until at least `seconds` of real (frame) time have passed.
    void Seconds(float seconds);

    engine::SceneObject* Create(const std::string& name, engine::Transform* parent = nullptr) {
        return _world.CreateObject(name, parent);
    }
    // Adds a template from JSON text (one object recipe) under `name`.
    void AddTemplate(const std::string& json);
    // Adds a scene from JSON text ({"scene": ..., "objects": [...]}).
    void AddScene(const std::string& json);
    engine::SceneObject* Instantiate(const std::string& templateName) {
        return _world.Instantiate(templateName);
    }

private:
    engine::World _world;
    float _frameTime;
};

// The project's content folder (set by the build).
std::string ContentDir();

}  // namespace testing_support
