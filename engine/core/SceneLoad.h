// Scene loads in stages, and the work services do for a scene while it loads.
//
// A load started with World::LoadSceneAsync goes through, in order:
//   Parsing      the recipe is read on the World's loading thread;
//   Building     objects are made on the main thread at frame ends, a budget a frame
//                (WorldConfig::loadBuildPerFrame / loadBuildMsPerFrame). They are
//                inactive in the hierarchy and not woken: no hook but Read runs, no
//                look-up finds them, and the old scene stays live;
//   ServiceWork  jobs that services registered (SceneLoadWork) run on the loading
//                thread from copies taken on the main thread once the build is done;
//   Ready        all done; waits while allowSceneActivation is false;
// and ends Activated (at a frame end: the old content scene is torn down, the jobs'
// completions applied, then the new scene is switched in and woken), Failed (the old
// scene stays; the log says why) or Cancelled (replaced by a newer load, or the World
// went first). A stage with nothing to do is passed in the same frame end.
//
// With WorldConfig::deterministicLoads the frame a scene appears in never depends on
// timing: the main thread waits for the parse at the first frame end, builds a fixed
// number of objects a frame and waits for service jobs at the frame end after the one
// that started them. Otherwise nothing waits: stages move on when the thread is done,
// and the build is limited by time.
//
// Templates must not be replaced (ContentLibrary::AddTemplate) while a load builds:
// the fields still to be read point into them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace engine {

class SceneObject;

// What a service's job is given on the loading thread.
class SceneLoadJobContext {
public:
    SceneLoadJobContext(std::stop_token stop, std::atomic<float>& progress)
        : _stop(std::move(stop)), _progress(progress) {}
    // True once the load is cancelled or fails, its work is removed or the World is
    // going away: return soon; the result will not be applied. Check it between
    // bounded steps.
    bool StopRequested() const { return _stop.stop_requested(); }
    // How far this job is, 0..1 (clamped; it never goes back). Optional: a job that
    // never calls it counts as 0 until it returns.
    void SetProgress(float fraction);

private:
    std::stop_token _stop;
    std::atomic<float>& _progress;
};

// One service's work for one scene.
struct SceneLoadJob {
    // Loading thread. Reads only what it owns (what Prepare copied), never live
    // objects or the service. What it throws fails the load.
    std::function<void(SceneLoadJobContext&)> run;
    // Main thread, at the switch: after the old scene's objects are destroyed, before
    // the new scene's first hook. Runs only when the load activates (every job's run
    // returned normally); never for a failed or cancelled load.
    std::function<void()> apply;

    explicit operator bool() const { return run || apply; }
};

// A scene that is built but not woken, as SceneLoadWork::Prepare sees it. Main thread,
// for the duration of the call: copy what the job needs. Every object is inactive in
// the hierarchy until the switch, so look-ups must include inactive ones; ActiveSelf
// along the path says what will be active.
struct BuiltScene {
    const std::string& name;
    const std::vector<SceneObject*>& roots;  // recipe order
    // The scene file's seed and the hash of its expanded recipes (templates included):
    // together what a cache of work derived from the scene is keyed by.
    std::uint64_t seed = 0;
    std::uint64_t contentHash = 0;
};

// Registered on the World (World::AddSceneLoadWork) by a service that has work to do
// for every loaded scene, such as a navigation mesh built from its static geometry.
class SceneLoadWork {
public:
    virtual ~SceneLoadWork() = default;
    // Main thread, once the scene's objects exist and their fields are read. Returns an
    // empty job when there is nothing to do for this scene.
    virtual SceneLoadJob Prepare(const BuiltScene& scene) = 0;
    // What its job costs next to parsing and building a scene together (1: as long as
    // both; a city's navigation mesh takes some hundred times that): its share of the
    // progress bar, read as a load starts [Limit: >= 0].
    virtual float Weight() const { return 1; }
};

// A scene load in flight, shared by the World and whoever asked for it; it may outlive
// the World (it then reads as cancelled). Main thread only.
class SceneLoad {
public:
    enum class Stage : std::uint8_t { Parsing, Building, ServiceWork, Ready, Activated, Failed, Cancelled };

    const std::string& Name() const { return _name; }
    Stage CurrentStage() const { return _stage; }
    // 0..1, never going back. The stages before the switch fill 1 - kActivateShare of
    // it by their expected cost: parsing and building together count 1 (kParseShare of
    // that is the parse), each work registered as the load started its Weight(). Within
    // a stage: objects made and fields read, the jobs' own progress. A work with nothing
    // to do for the scene counts as done. Ready reads 1 - kActivateShare; any end 1.
    float Progress() const;
    // Activated, failed or cancelled: nothing more will happen to this load.
    bool Done() const { return _stage >= Stage::Activated; }
    bool Failed() const { return _stage == Stage::Failed; }
    bool Cancelled() const { return _stage == Stage::Cancelled; }
    // While false the load waits at Ready before replacing the scene.
    bool allowSceneActivation = true;

    // The parse's part of parsing and building (the city: 0.4 ms to parse, 0.5 to 0.7 ms
    // to build), and the switch's part of the bar (tearing down and waking).
    static constexpr float kParseShare = 0.4f;
    static constexpr float kActivateShare = 0.1f;

private:
    friend class World;
    struct JobProgress {
        float weight;
        std::shared_ptr<const std::atomic<float>> fraction;  // written by the job
    };

    std::string _name;
    Stage _stage = Stage::Parsing;
    float _serviceWeight = 0;  // the works' weights as the load started
    float _buildFraction = 0;  // of the build stage, set at frame ends
    std::vector<JobProgress> _jobs;
    mutable float _shown = 0;  // what Progress last returned
};

}  // namespace engine
