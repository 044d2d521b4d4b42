// The World's services: look-up by the interface asked for, ownership and the order of
// teardown, and the one start-up path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/startup/Startup.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/UiSystem.h"

namespace engine_tests {
namespace {

std::vector<std::string> g_events;

// An interface, its real implementation and a test double.
class IStore : public engine::Service {
public:
    virtual std::string Read() const = 0;
};
class FileStore : public IStore {
public:
    explicit FileStore(std::string name = "file") : _name(std::move(name)) {}
    ~FileStore() override { g_events.push_back(_name + " gone"); }
    std::string Read() const override { return _name; }

private:
    std::string _name;
};
class StoreDouble final : public FileStore {
public:
    StoreDouble() : FileStore("double") {}
};
class Unrelated : public engine::Service {};

TEST(Services, FoundByTheTypeAskedForOrAnyBaseOfIt) {
    engine::World world;
    EXPECT_EQ(world.GetService<IStore>(), nullptr);

    FileStore file;
    world.SetService<FileStore>(&file);
    ASSERT_EQ(world.GetService<IStore>(), &file) << "an interface finds its implementation";
    EXPECT_EQ(world.GetService<FileStore>(), &file);
    EXPECT_EQ(world.GetService<Unrelated>(), nullptr);

    // A double registered later stands in for the interface; each concrete type still
    // finds the one registered under it.
    StoreDouble fake;
    world.SetService<StoreDouble>(&fake);
    EXPECT_EQ(world.GetService<IStore>(), &fake);
    EXPECT_EQ(world.GetService<FileStore>(), &file) << "a registration under the type itself comes first";
    EXPECT_EQ(world.GetService<StoreDouble>(), &fake);

    // Removing it is seen by look-ups answered before (they are cached).
    world.SetService<StoreDouble>(nullptr);
    EXPECT_EQ(world.GetService<IStore>(), &file);
    world.SetService<FileStore>(nullptr);
    EXPECT_EQ(world.GetService<IStore>(), nullptr);
    EXPECT_EQ(world.GetService<FileStore>(), nullptr);
}

// Reads a service from its destroy hook, as game code tearing down with the world does.
class ReadsStoreOnDestroy : public engine::Component {
public:
    void OnDestroy() override {
        const IStore* s = GetWorld().GetService<IStore>();
        g_events.push_back("object gone, store " + (s ? s->Read() : std::string("missing")));
    }
};

// A service that uses an older one while it goes.
class UsesStore : public engine::Service {
public:
    explicit UsesStore(engine::World& w) : _world(w) {}
    ~UsesStore() override {
        const IStore* s = _world.GetService<IStore>();
        g_events.push_back("user gone, store " + (s ? s->Read() : std::string("missing")));
    }

private:
    engine::World& _world;
};

TEST(Services, OwnedServicesGoAfterEveryObjectNewestFirst) {
    g_events.clear();
    {
        engine::World world;
        world.EmplaceService<FileStore>();
        world.EmplaceService<UsesStore>(world);
        world.CreateObject("Holder")->AddComponent<ReadsStoreOnDestroy>();
        world.StepFixed();
    }
    EXPECT_EQ(g_events, (std::vector<std::string>{"object gone, store file", "user gone, store file", "file gone"}));
}

// Records the frame's systems in the order they run.
struct Order : engine::FrameSystem {
    explicit Order(std::vector<std::string>& log) : _log(log) {}
    void Update(float) override { _log.push_back("probe"); }
    std::vector<std::string>& _log;
};

TEST(Services, StartWorldMakesTheAskedServicesOnceEachAndTheWorldOwnsThem) {
    engine::StartOptions options;
    options.world.contentDir = "";
    std::unique_ptr<engine::World> headless = engine::StartWorld(options);
    EXPECT_NE(headless->GetService<engine::TweenManager>(), nullptr);
    EXPECT_NE(headless->GetService<engine::PhysicsWorld>(), nullptr);
    EXPECT_EQ(headless->GetService<engine::Input>(), nullptr);
    EXPECT_EQ(headless->GetService<engine::UiSystem>(), nullptr);
    // The services of the frame are these and nothing else: one probe added last runs
    // once, after them.
    std::vector<std::string> log;
    Order probe(log);
    headless->AddSystem(&probe);
    headless->StepFixed();
    EXPECT_EQ(log, std::vector<std::string>{"probe"});
    headless->RemoveSystem(&probe);
    headless.reset();

    options.input = options.ui = true;
    options.physics = false;
    std::unique_ptr<engine::World> windowed = engine::StartWorld(options);
    EXPECT_NE(windowed->GetService<engine::Input>(), nullptr);
    EXPECT_NE(windowed->GetService<engine::UiSystem>(), nullptr);
    EXPECT_EQ(windowed->GetService<engine::PhysicsWorld>(), nullptr);
    // A service the frame finds as a system: pressing a key reaches the input state.
    engine::Input& input = *windowed->GetService<engine::Input>();
    input.KeyDown(engine::Key::K);
    windowed->StepFixed();
    EXPECT_TRUE(input.WasPressed(engine::Key::K));
}

}  // namespace
}  // namespace engine_tests
