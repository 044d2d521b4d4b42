/*
 * Builds the test world by translating the test options into the engine's start options, then
 * steps it by whole frames and feeds it templates and scenes parsed from JSON text.
 */
#include "tests/support/TestWorld.h"

#include <cmath>

#include "engine/core/Camera.h"
#include "game/GameStartup.h"

#ifndef BATTLE_CONTENT_DIR
#error "BATTLE_CONTENT_DIR must name the content folder"
#endif

namespace testing_support {

namespace {
engine::StartOptions MakeOptions(const TestWorldOptions& o) {
    engine::StartOptions s;
    s.world.fixedDeltaTime = o.frameTime;
    s.world.seed = o.seed;
    s.world.contentDir = o.withContent ? ContentDir() : std::string();
    s.physics = o.withPhysics;
    s.navigationSettings.useCache = false;  // tests never write to the user's cache
    return s;
}
}  // namespace

std::string ContentDir() { return BATTLE_CONTENT_DIR; }

TestWorld::TestWorld(TestWorldOptions options)
    : _world(StartGameWorld(MakeOptions(options))), _frameTime(options.frameTime) {}

void TestWorld::Seconds(float seconds) {
    // Rounds up to whole frames: at 1/60 s, 0.51 s is 30.6 frames and runs 31. The small
    // subtraction absorbs float error, so 0.5 s stays at 30 frames even if the division lands just
    // above 30.
    const int frames = static_cast<int>(std::ceil(seconds / _frameTime - 1e-4f));
    Frames(frames);
}

void TestWorld::AddTemplate(const std::string& text) {
    // Through the library, as content files go: variants of its templates work too.
    _world->Content()->AddTemplateJson(nlohmann::json::parse(text), "(test template)");
}

void TestWorld::AddScene(const std::string& text) {
    engine::ContentLibrary& library = *_world->Content();
    library.AddScene(library.ParseScene(nlohmann::json::parse(text), "(test scene)"));
}

}  // namespace testing_support
