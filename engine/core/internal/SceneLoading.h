// The World's scene-loading state, shared by World.cpp, Builder.cpp and SceneLoad.cpp.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/LoadWorker.h"
#include "engine/core/World.h"

namespace engine {

// A component whose fields are read once every object of its copy (or scene) exists.
struct World::PendingRead {
    Handle<Component> component;
    const nlohmann::json* fields;
    Transform* lookupRoot;  // null: scene-level paths
    std::string where;
};

// The load the World is working on.
struct World::LoadState {
    struct Job {
        SceneLoadWork* work;  // null once the work was removed: `apply` is dropped
        std::function<void()> apply;
        std::stop_source stop;
        std::shared_future<void> done;  // invalid: nothing runs on the thread
    };

    std::shared_ptr<SceneLoad> load;
    std::stop_source stop;
    std::future<std::shared_ptr<const SceneRecipe>> parse;
    std::shared_ptr<const SceneRecipe> recipe;

    // Staged roots live under `holder`, an inactive root of the World's loading scene,
    // until the switch moves them into the content scene.
    ObjectRef holder;
    std::vector<ObjectRef> roots;        // recipe order
    std::vector<SceneObject*> rootList;  // `roots` re-read before each use
    std::vector<PendingRead> reads;
    std::size_t nextRoot = 0;
    std::size_t nextRead = 0;
    std::size_t unitsTotal = 1;  // objects plus components, counted from the recipe
    std::size_t unitsDone = 0;

    std::vector<Job> jobs;
};

// What outlives single loads: the thread, the registered works, and every job handed
// to the thread that has not been seen to end (cancelled loads' jobs included).
struct World::Loading {
    struct Running {
        SceneLoadWork* work;
        std::stop_source stop;
        std::shared_future<void> done;
    };
    LoadWorker worker;
    std::vector<SceneLoadWork*> works;
    std::vector<Running> running;
    std::unique_ptr<LoadState> current;
    LoadState* activating = nullptr;  // during the switch, whose hooks may remove works
};

}  // namespace engine
