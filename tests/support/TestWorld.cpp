#include "tests/support/TestWorld.h"

#include <cmath>

#include "engine/core/Camera.h"
#include "game/GameComponents.h"

#ifndef BATTLE_CONTENT_DIR
#error "BATTLE_CONTENT_DIR must name the content folder"
#endif

namespace testing_support {

namespace {
engine::WorldConfig MakeConfig(const TestWorldOptions& o) {
    RegisterGameComponents();
    engine::WorldConfig c;
    c.fixedDeltaTime = o.frameTime;
    c.seed = o.seed;
    c.contentDir = o.withContent ? ContentDir() : std::string();
    return c;
}
}  // namespace

std::string ContentDir() { return BATTLE_CONTENT_DIR; }

TestWorld::TestWorld(TestWorldOptions options)
    : _world(MakeConfig(options)), _frameTime(options.frameTime) {
    _world.AddSystem(&_tweens);
    _world.SetService(&_tweens);
    if (options.withPhysics) _physics.emplace(_world);
}

void TestWorld::Seconds(float seconds) {
    const int frames = static_cast<int>(std::ceil(seconds / _frameTime - 1e-4f));
    Frames(frames);
}

void TestWorld::AddTemplate(const std::string& text) {
    const auto j = nlohmann::json::parse(text);
    engine::ObjectRecipe r = engine::ParseObjectRecipe(j, "(test template)", "");
    std::string name = r.name;
    _world.Content()->AddTemplate(name, std::move(r), "(test template)");
}

void TestWorld::AddScene(const std::string& text) {
    const auto j = nlohmann::json::parse(text);
    _world.Content()->AddScene(engine::ParseSceneRecipe(j, "(test scene)"));
}

}  // namespace testing_support
