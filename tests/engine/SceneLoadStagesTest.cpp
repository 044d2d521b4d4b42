// Scene loads in stages: a build spread over frames within its budget and invisible
// until the switch, services' jobs on the loading thread, honest progress, and loads
// that end (cancelled) when replaced or when the World goes first. Both the
// deterministic path and the windowed one, which waits for nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoad.h"
#include "tests/engine/HookRecorder.h"

namespace engine_tests {
namespace {

using engine::SceneObject;
using Stage = engine::SceneLoad::Stage;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// A box of static geometry, as a navigation mesh would read it.
class Box : public engine::Component {
public:
    COMPONENT_TYPE("Stages.Box")
    engine::Vec3 size{1};
    void Read(engine::FieldReader& r) override { r.Field("size", size); }
};

// What a test lets the footprint job do; shared with the job, never the service.
struct JobControls {
    std::atomic<bool> gateOpen{true};  // closed: the job waits half-way
    std::atomic<int> sleepMs{0};       // extra time the job takes at its end
    std::atomic<int> lingerMs{0};      // time it takes to wind up once told to stop
    std::atomic<bool> fail{false};
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
};

// Stands in for a navigation service: the boxes' footprints, copied on the main
// thread, are rasterised on a ground grid row by row on the loading thread; the
// covered cell count is installed at the switch.
class Footprint : public engine::SceneLoadWork {
public:
    static constexpr float kCell = 0.25f;
    static constexpr int kCells = 400;  // a 100 m square around the origin

    std::shared_ptr<JobControls> controls = std::make_shared<JobControls>();
    int installed = -1;
    std::string installedFor;
    std::uint64_t seenSeed = 0, seenHash = 0;  // what a cache of the work would be keyed by

    float Weight() const override { return 3; }  // three times the parse and the build

    engine::SceneLoadJob Prepare(const engine::BuiltScene& scene) override {
        struct Rect {
            float x0, z0, x1, z1;
        };
        std::vector<Rect> rects;
        for (SceneObject* root : scene.roots)
            for (Box* b : root->GetComponentsInChildren<Box>(true)) {
                const engine::Vec3 p = b->GetTransform().Position();
                const engine::Vec3 half = b->size * b->GetTransform().LossyScale() * 0.5f;
                rects.push_back({p.x - half.x, p.z - half.z, p.x + half.x, p.z + half.z});
            }
        Note(engine::Str("work.prepare ", scene.name, " ", rects.size()));
        seenSeed = scene.seed;
        seenHash = scene.contentHash;
        if (rects.empty()) return {};
        auto covered = std::make_shared<int>(0);
        engine::SceneLoadJob job;
        job.run = [rects, covered, c = controls](engine::SceneLoadJobContext& context) {
            c->started = true;
            auto stop = [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(c->lingerMs.load()));
                c->ended = true;
            };
            int count = 0;
            for (int row = 0; row < kCells; ++row) {
                if (row == kCells / 2)
                    while (!c->gateOpen && !context.StopRequested()) std::this_thread::sleep_for(1ms);
                if (context.StopRequested()) return stop();
                const float z = (static_cast<float>(row) + 0.5f) * kCell - kCells * kCell / 2;
                for (int col = 0; col < kCells; ++col) {
                    const float x = (static_cast<float>(col) + 0.5f) * kCell - kCells * kCell / 2;
                    for (const Rect& r : rects)
                        if (x > r.x0 && x < r.x1 && z > r.z0 && z < r.z1) {
                            ++count;
                            break;
                        }
                }
                context.SetProgress(static_cast<float>(row + 1) / kCells);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(c->sleepMs.load()));
            *covered = count;
            c->ended = true;
            if (c->fail) throw std::runtime_error("the grid caught fire");
        };
        job.apply = [this, covered, name = scene.name] {
            installed = *covered;
            installedFor = name;
            Note("work.apply");
        };
        return job;
    }
};

Footprint* g_footprint = nullptr;

// Notes what the footprint service holds when it wakes.
class Reader : public engine::Component {
public:
    COMPONENT_TYPE("Stages.Reader")
    void Awake() override {
        Note(engine::Str(Name(), ".Awake sees ", g_footprint ? g_footprint->installed : -1));
    }
};

// Asks to survive loads as soon as its fields are read, before its scene is in.
class EagerKeeper : public engine::Component {
public:
    COMPONENT_TYPE("Stages.EagerKeeper")
    void Read(engine::FieldReader&) override { GetWorld().MarkSurviveLoads(&Object()); }
};

// Two 2 x 2 m footprints, one through a scaled parent: 128 cells of a quarter metre.
constexpr int kYardCells = 2 * static_cast<int>(2 * 2 / (Footprint::kCell * Footprint::kCell));
const char* const kYard = R"({"scene": "Yard", "seed": 77, "objects": [
    {"name": "Wall", "position": [10, 0, 10], "components": [{"type": "Stages.Box", "size": [2, 1, 2]}]},
    {"name": "Yard", "position": [-20, 0, 0], "scale": [2, 1, 2], "children": [
        {"name": "Crate", "position": [0, 0, 2], "components": [{"type": "Stages.Box"}]}]},
    {"name": "Gate", "components": [{"type": "Stages.Reader"}]}]})";
const char* const kQuiet = R"({"scene": "Quiet", "objects": [
    {"name": "Hush", "components": [{"type": "Stages.Reader"}]}]})";

// Ten roots R0..R9, each with a child and a Recorder: 30 units of build work.
constexpr int kRows = 10;
constexpr int kRowUnits = 3 * kRows;
std::string RowsScene() {
    std::string s = R"({"scene": "Rows", "objects": [)";
    for (int i = 0; i < kRows; ++i)
        s += engine::Str(i ? "," : "", R"({"name": "R)", i,
                         R"(", "components": [{"type": "Stages.Recorder"}], "children": [{"name": "Leaf"}]})");
    return s + "]}";
}

class Stages : public ::testing::Test {
protected:
    Stages() {
        engine::ComponentRegistry::Register<Box>("Stages.Box");
        engine::ComponentRegistry::Register<Reader>("Stages.Reader");
        engine::ComponentRegistry::Register<Recorder>("Stages.Recorder");
        engine::ComponentRegistry::Register<EagerKeeper>("Stages.EagerKeeper");
        HookLog().clear();
        g_footprint = &footprint;
    }
    ~Stages() override {
        world.reset();
        g_footprint = nullptr;
        HookLog().clear();
    }

    // A world with the test scenes and, unless told otherwise, the footprint work.
    engine::World& Start(bool deterministic, bool withWork = true, std::size_t perFrame = 64, double ms = 4.0) {
        engine::WorldConfig config;
        config.deterministicLoads = deterministic;
        config.loadBuildPerFrame = perFrame;
        config.loadBuildMsPerFrame = ms;
        world.emplace(config);
        for (const std::string& text : {std::string(kYard), std::string(kQuiet), RowsScene()})
            world->Content()->AddScene(engine::ParseSceneRecipe(nlohmann::json::parse(text), "(test scene)"));
        if (withWork) world->AddSceneLoadWork(&footprint);
        old = world->CreateObject("Old")->AddComponent<Recorder>();
        world->Step(1.0f / 60.0f);  // the old scene is under way
        HookLog().clear();
        return *world;
    }

    // Frames of a sixtieth of a second until `done`, for at most five seconds of wall
    // time (the windowed path waits for the thread in real time).
    template <class Pred>
    bool StepUntil(Pred done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world->Step(1.0f / 60.0f);
        }
        return true;
    }

    Footprint footprint;
    std::optional<engine::World> world;
    Recorder* old = nullptr;
};

// ---------------------------------------------------------------- the build

struct BudgetCase {
    std::size_t perFrame;
    int frames;  // frame whose end switches the scene in
};

class BuildBudget : public Stages, public ::testing::WithParamInterface<BudgetCase> {};

// Roots are made whole and first, then fields are read; a unit is an object made or a
// component read, and the first unit of a frame always goes.
TEST_P(BuildBudget, SpreadsTheBuildOverFramesAndNothingWakesEarly) {
    const BudgetCase& c = GetParam();
    Start(true, false, c.perFrame);
    auto load = world->LoadSceneAsync("Rows");
    std::size_t objects = world->ObjectCount();
    float progress = load->Progress();
    EXPECT_EQ(progress, 0.0f);
    for (int frame = 1; frame < c.frames; ++frame) {
        HookLog().clear();
        world->Step(1.0f / 60.0f);
        SCOPED_TRACE(frame);
        ASSERT_EQ(load->CurrentStage(), Stage::Building);
        EXPECT_GT(load->Progress(), progress) << "each frame does some of the build";
        EXPECT_LT(load->Progress(), 1.0f - engine::SceneLoad::kActivateShare);
        progress = load->Progress();
        EXPECT_GE(world->ObjectCount(), objects);
        objects = world->ObjectCount();
        EXPECT_EQ(HookLog(), (Lines{"Old.Update", "Old.LateUpdate"})) << "the old scene runs; the new one is silent";
        EXPECT_EQ(world->Find("R0"), nullptr);
        EXPECT_EQ(world->FindObjectsOfType<Recorder>(true), std::vector<Recorder*>{old})
            << "look-ups never reach a scene being built";
    }
    if (c.frames > 1) {
        EXPECT_GT(world->ObjectCount(), 2u) << "objects are made before the switch";
    }

    HookLog().clear();
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(load->CurrentStage(), Stage::Activated);
    EXPECT_EQ(load->Progress(), 1.0f);
    EXPECT_EQ(world->ContentScene().Name(), "Rows");
    EXPECT_EQ(world->ContentScene().Roots().size(), static_cast<std::size_t>(kRows));
    EXPECT_NE(world->Find("R9/Leaf"), nullptr);
    const Lines woken = LinesOf("R");
    ASSERT_EQ(woken.size(), 2u * kRows);
    EXPECT_EQ(woken.front(), "R0.Awake");
    EXPECT_EQ(woken.back(), "R9.OnEnable");
    EXPECT_EQ(LinesOf("Old.").back(), "Old.OnDestroy");
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(world->ObjectCount(), 2u * kRows) << "the holder of the build is gone";
}

INSTANTIATE_TEST_SUITE_P(Budgets, BuildBudget,
                         ::testing::Values(BudgetCase{64, 1},                  // all at once
                                           BudgetCase{6, kRowUnits / 6},       // three roots a frame, then reads
                                           BudgetCase{7, 4},                   // a root goes over the budget
                                           BudgetCase{1, kRows + kRows}),      // a root a frame, a read a frame
                         [](const auto& info) { return "PerFrame" + std::to_string(info.param.perFrame); });

// Survivors are marked once their scene is in (Awake, Start); the holder of a scene
// being built must never become one.
TEST_F(Stages, MarkingASurvivorBeforeTheSwitchIsRefused) {
    Start(true, false);
    world->Content()->AddScene(engine::ParseSceneRecipe(nlohmann::json::parse(R"({"scene": "Eager", "objects": [
        {"name": "Keeper", "components": [{"type": "Stages.EagerKeeper"}]}]})"), "(test scene)"));
    engine::LogCapture log;
    auto load = world->LoadSceneAsync("Eager");
    world->Step(1.0f / 60.0f);
    EXPECT_TRUE(log.Contains("before its scene is switched in", engine::LogLevel::Error));
    EXPECT_EQ(load->CurrentStage(), Stage::Activated);
    ASSERT_NE(world->Find("Keeper"), nullptr);
    EXPECT_EQ(world->Find("Keeper")->GetScene(), &world->ContentScene());
    EXPECT_TRUE(world->PersistentScene().Roots().empty());
}

// ---------------------------------------------------------------- service work

class SlowJob : public Stages, public ::testing::WithParamInterface<int> {};

// The build ends at the first frame end, the job is waited for at the next.
TEST_P(SlowJob, FrameCountDoesNotDependOnHowLongTheThreadTakes) {
    Start(true);
    footprint.controls->sleepMs = GetParam();
    auto load = world->LoadSceneAsync("Yard");
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(load->CurrentStage(), Stage::ServiceWork);
    EXPECT_EQ(world->Find("Gate"), nullptr);
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(load->CurrentStage(), Stage::Activated);
    EXPECT_NE(world->Find("Gate"), nullptr);
    EXPECT_EQ(footprint.installed, kYardCells);
}

INSTANTIATE_TEST_SUITE_P(Milliseconds, SlowJob, ::testing::Values(0, 40));

TEST_F(Stages, ServiceWorkLandsBetweenTheOldSceneGoingAndTheNewOneWaking) {
    Start(true);
    auto load = world->LoadSceneAsync("Yard");
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(HookLog(), (Lines{"Old.Update", "Old.LateUpdate", "work.prepare Yard 2"}))
        << "the job is made from the built scene, with world positions and read fields";
    HookLog().clear();
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(HookLog(), (Lines{"Old.Update", "Old.LateUpdate", "Old.OnDisable", "Old.OnDestroy", "work.apply",
                                engine::Str("Gate.Awake sees ", kYardCells)}));
    EXPECT_EQ(footprint.installedFor, "Yard");
}

TEST_F(Stages, LoadingAtOnceRunsServiceWorkBeforeWaking) {
    Start(true);
    ASSERT_TRUE(world->LoadSceneNow("Yard"));
    EXPECT_EQ(HookLog(), (Lines{"work.prepare Yard 2", "Old.OnDisable", "Old.OnDestroy", "work.apply",
                                engine::Str("Gate.Awake sees ", kYardCells)}));
}

TEST_F(Stages, AServiceIsToldTheScenesSeedAndContentHashToKeyItsCache) {
    Start(true);
    ASSERT_TRUE(world->LoadSceneNow("Yard"));
    const auto recipe = world->Content()->LoadScene("Yard");
    EXPECT_EQ(footprint.seenSeed, 77u);
    EXPECT_NE(recipe->contentHash, 0u);
    EXPECT_EQ(footprint.seenHash, recipe->contentHash);
}

TEST_F(Stages, ASceneWithNothingForAServiceSkipsTheStage) {
    Start(true);
    auto load = world->LoadSceneAsync("Quiet");
    load->allowSceneActivation = false;
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(load->CurrentStage(), Stage::Ready) << "in the frame the build ended";
    EXPECT_FLOAT_EQ(load->Progress(), 1.0f - engine::SceneLoad::kActivateShare) << "the work's share counts as done";
    load->allowSceneActivation = true;
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(load->CurrentStage(), Stage::Activated);
    EXPECT_EQ(footprint.installed, -1);
    EXPECT_TRUE(Logged("Hush.Awake sees -1"));
}

class FailingJob : public Stages, public ::testing::WithParamInterface<bool> {};

TEST_P(FailingJob, FailsTheLoadAndKeepsTheOldScene) {
    const bool async = GetParam();
    Start(true);
    footprint.controls->fail = true;
    engine::LogCapture log;
    const std::size_t objects = world->ObjectCount();
    if (async) {
        auto load = world->LoadSceneAsync("Yard");
        world->Step(1.0f / 60.0f);
        world->Step(1.0f / 60.0f);
        EXPECT_TRUE(load->Failed());
        EXPECT_TRUE(load->Done());
    } else {
        EXPECT_FALSE(world->LoadSceneNow("Yard"));
    }
    EXPECT_TRUE(log.Contains("the grid caught fire", engine::LogLevel::Error));
    EXPECT_FALSE(Logged("work.apply"));
    EXPECT_FALSE(Logged("Old.OnDestroy"));
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(world->ObjectCount(), objects) << "the built objects went";
    EXPECT_EQ(world->Find("Gate"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(AsyncOrNow, FailingJob, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Async" : "Now"; });

// ---------------------------------------------------------------- the windowed path

TEST_F(Stages, TheWindowedPathBuildsWithinATimeBudget) {
    // No time at all: a unit a frame, so the build takes a frame for each.
    Start(false, true, 64, 0.0);
    auto load = world->LoadSceneAsync("Rows");
    int frames = 0;
    ASSERT_TRUE(StepUntil([&] { return ++frames, load->Done(); }));
    EXPECT_EQ(load->CurrentStage(), Stage::Activated);
    EXPECT_GE(frames, 2 * kRows);
    EXPECT_NE(world->Find("R9/Leaf"), nullptr);

    load = world->LoadSceneAsync("Yard");
    ASSERT_TRUE(StepUntil([&] { return load->Done(); }));
    EXPECT_EQ(load->CurrentStage(), Stage::Activated);
    EXPECT_EQ(footprint.installed, kYardCells);
    EXPECT_TRUE(Logged(engine::Str("Gate.Awake sees ", kYardCells)));
}

TEST_F(Stages, ProgressMovesForwardThroughEveryStage) {
    Start(false, true, 64, 0.0);
    footprint.controls->gateOpen = false;
    auto load = world->LoadSceneAsync("Yard");
    load->allowSceneActivation = false;
    EXPECT_EQ(load->Progress(), 0.0f);

    using engine::SceneLoad;
    const float ready = 1.0f - SceneLoad::kActivateShare;
    const float units = 1 + footprint.Weight();  // parse and build count 1
    const float parsed = ready * SceneLoad::kParseShare / units;
    const float buildEnd = ready / units;
    std::vector<Stage> stages{load->CurrentStage()};
    float last = 0;
    bool monotonic = true;
    auto watch = [&] {
        const float p = load->Progress();
        monotonic = monotonic && p >= last;
        last = p;
        if (load->CurrentStage() != stages.back()) stages.push_back(load->CurrentStage());
        switch (load->CurrentStage()) {
            case Stage::Building:
                EXPECT_GE(p, parsed - 1e-5f);
                EXPECT_LE(p, buildEnd + 1e-5f);
                break;
            case Stage::ServiceWork:
                EXPECT_GE(p, buildEnd - 1e-5f);
                EXPECT_LE(p, ready + 1e-5f);
                break;
            default: break;
        }
    };
    // The job waits half-way through its rows: half of the service share.
    const float halfWay = ready * (1 + footprint.Weight() / 2) / units;
    ASSERT_TRUE(StepUntil([&] { return watch(), load->Progress() >= halfWay - 1e-3f; }));
    EXPECT_EQ(load->CurrentStage(), Stage::ServiceWork);
    for (int i = 0; i < 10; ++i) world->Step(1.0f / 60.0f);
    EXPECT_NEAR(load->Progress(), halfWay, 1e-3f) << "a waiting job holds the bar; frames go on";
    EXPECT_TRUE(Logged("Old.Update"));

    footprint.controls->gateOpen = true;
    ASSERT_TRUE(StepUntil([&] { return watch(), load->CurrentStage() == Stage::Ready; }));
    for (int i = 0; i < 3; ++i) world->Step(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(load->Progress(), ready) << "held at ready";
    EXPECT_EQ(world->Find("Gate"), nullptr);

    load->allowSceneActivation = true;
    world->Step(1.0f / 60.0f);
    watch();
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(load->Progress(), 1.0f);
    EXPECT_EQ(stages, (std::vector<Stage>{Stage::Parsing, Stage::Building, Stage::ServiceWork, Stage::Ready,
                                          Stage::Activated}));
}

// ---------------------------------------------------------------- loads that end early

// Windowed, a unit of build a frame and the job held half-way: every stage lasts.
class Interrupted : public Stages {
protected:
    std::shared_ptr<engine::SceneLoad> Reach(Stage stage) {
        Start(false, true, 64, 0.0);
        footprint.controls->gateOpen = false;
        footprint.controls->lingerMs = 30;
        auto load = world->LoadSceneAsync("Yard");
        load->allowSceneActivation = false;
        if (stage == Stage::Ready) footprint.controls->gateOpen = true;
        EXPECT_TRUE(StepUntil([&] { return load->CurrentStage() >= stage; }));
        // A job under way, not one still queued: it must be stopped, not just skipped.
        if (stage == Stage::ServiceWork) {
            EXPECT_TRUE(StepUntil([&] { return footprint.controls->started.load(); }));
        }
        EXPECT_EQ(load->CurrentStage(), stage);
        return load;
    }
};

class InterruptedAt : public Interrupted, public ::testing::WithParamInterface<Stage> {};

std::string StageName(Stage stage) {
    switch (stage) {
        case Stage::Parsing: return "Parsing";
        case Stage::Building: return "Building";
        case Stage::ServiceWork: return "ServiceWork";
        case Stage::Ready: return "Ready";
        default: return "Ended";
    }
}

TEST_P(InterruptedAt, AReplacedLoadEndsCancelledAndLeavesNothing) {
    auto load = Reach(GetParam());
    auto next = world->LoadSceneAsync("Quiet");
    EXPECT_TRUE(load->Cancelled());
    EXPECT_TRUE(load->Done());
    EXPECT_EQ(load->Progress(), 1.0f);
    ASSERT_TRUE(StepUntil([&] { return next->Done(); }));
    EXPECT_EQ(next->CurrentStage(), Stage::Activated);
    EXPECT_TRUE(load->Cancelled()) << "it stays cancelled";
    EXPECT_FALSE(Logged("work.apply"));
    EXPECT_FALSE(Logged(engine::Str("Gate.Awake sees ", kYardCells)));
    EXPECT_EQ(footprint.installed, -1);
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(world->ObjectCount(), 1u) << "only the new scene's object is left";
    EXPECT_NE(world->Find("Hush"), nullptr);
    if (footprint.controls->started) {
        EXPECT_TRUE(StepUntil([&] { return footprint.controls->ended.load(); })) << "the job saw the stop";
    }
}

TEST_P(InterruptedAt, TheWorldGoingFirstCancelsAndWaitsForTheThread) {
    auto load = Reach(GetParam());
    world.reset();
    EXPECT_TRUE(load->Cancelled()) << "the caller still holds it";
    EXPECT_TRUE(load->Done());
    EXPECT_EQ(load->Progress(), 1.0f);
    EXPECT_EQ(footprint.controls->started.load(), footprint.controls->ended.load())
        << "a job that began has finished: the thread was joined before the World went";
}

INSTANTIATE_TEST_SUITE_P(Stage, InterruptedAt,
                         ::testing::Values(Stage::Parsing, Stage::Building, Stage::ServiceWork, Stage::Ready),
                         [](const auto& info) { return StageName(info.param); });

// The thread is still busy with a replaced load's job when the newest one is queued
// behind it: the World goes with a parse that never ran.
TEST_F(Interrupted, TheWorldGoingWithAParseStillQueued) {
    auto first = Reach(Stage::ServiceWork);
    auto second = world->LoadSceneAsync("Rows");
    world.reset();
    EXPECT_TRUE(first->Cancelled());
    EXPECT_TRUE(second->Cancelled());
    EXPECT_TRUE(footprint.controls->ended);
}

TEST_F(Interrupted, RemovingAWorkStopsItsJobAndDropsItsResult) {
    auto load = Reach(Stage::ServiceWork);
    world->RemoveSceneLoadWork(&footprint);
    EXPECT_TRUE(footprint.controls->ended) << "removal waits for the job";
    load->allowSceneActivation = true;
    ASSERT_TRUE(StepUntil([&] { return load->Done(); }));
    EXPECT_EQ(load->CurrentStage(), Stage::Activated) << "the load goes on without it";
    EXPECT_FALSE(Logged("work.apply"));
    EXPECT_TRUE(Logged("Gate.Awake sees -1"));
}

}  // namespace
}  // namespace engine_tests
