// A headless world for tests and benchmarks, started the way the game starts one
// (StartGameWorld): fixed frame time, seeded generator, the project's content, the
// tween service (and physics when asked), and helpers to step frames and build objects.
#pragma once

#include <string>

#include <memory>

#include "engine/core/Content.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/tween/TweenManager.h"

namespace testing_support {

struct TestWorldOptions {
    float frameTime = 1.0f / 60.0f;
    std::uint64_t seed = 1;
    bool withContent = true;   // load the project's content/ templates
    bool withPhysics = false;  // register a physics service on the world
};

class TestWorld {
public:
    explicit TestWorld(TestWorldOptions options = {});

    engine::World& world() { return *_world; }
    engine::World* operator->() { return _world.get(); }
    // Null unless the options asked for physics.
    engine::PhysicsWorld* physics() { return _world->GetService<engine::PhysicsWorld>(); }

    // One frame of the fixed frame time.
    void Frame() { _world->StepFixed(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) _world->StepFixed();
    }
    // Frames until at least `seconds` of real (frame) time have passed.
    void Seconds(float seconds);

    engine::SceneObject* Create(const std::string& name, engine::Transform* parent = nullptr) {
        return _world->CreateObject(name, parent);
    }
    // Adds a template from JSON text (one object recipe) under `name`.
    void AddTemplate(const std::string& json);
    // Adds a scene from JSON text ({"scene": ..., "objects": [...]}).
    void AddScene(const std::string& json);
    engine::SceneObject* Instantiate(const std::string& templateName) {
        return _world->Instantiate(templateName);
    }

private:
    std::unique_ptr<engine::World> _world;
    float _frameTime;
};

// The project's content folder (set by the build).
std::string ContentDir();

}  // namespace testing_support
