// Scene loads in stages: the recipe parsed on the loading thread, objects built at
// frame ends within a budget, services' jobs on the thread, then the switch.
#include "engine/core/SceneLoad.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/internal/SceneLoading.h"

namespace engine {

namespace {
using SteadyClock = std::chrono::steady_clock;

template <class Future>
bool IsReady(const Future& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
}  // namespace

// ---------------------------------------------------------------- the load's face

void SceneLoadJobContext::SetProgress(float fraction) {
    // Only the job's own thread writes until it ends; NaN fails the test and is dropped.
    fraction = std::min(fraction, 1.0f);
    if (fraction > _progress.load(std::memory_order_relaxed)) _progress.store(fraction, std::memory_order_relaxed);
}

float SceneLoad::Progress() const {
    if (Done()) return _shown = 1.0f;
    float done = 0;  // in units of parse-and-build
    switch (_stage) {
        case Stage::Parsing: break;
        case Stage::Building: done = kParseShare + (1.0f - kParseShare) * _buildFraction; break;
        case Stage::ServiceWork: {
            float given = 0, finished = 0;
            for (const JobProgress& j : _jobs) {
                given += j.weight;
                finished += j.weight * j.fraction->load(std::memory_order_relaxed);
            }
            // Works that had nothing to do for this scene count as done.
            done = 1.0f + std::min(_serviceWeight, finished + std::max(0.0f, _serviceWeight - given));
            break;
        }
        case Stage::Ready: done = 1.0f + _serviceWeight; break;
        default: break;
    }
    _shown = std::max(_shown, (1.0f - kActivateShare) * done / (1.0f + _serviceWeight));
    return _shown;
}

// ---------------------------------------------------------------- starting and ending

std::shared_ptr<SceneLoad> World::LoadSceneAsync(std::string name) {
    CancelSceneLoad(name);
    auto s = std::make_unique<LoadState>();
    s->load = std::make_shared<SceneLoad>();
    s->load->_name = name;
    for (const SceneLoadWork* work : _loading->works) s->load->_serviceWeight += std::max(work->Weight(), 0.0f);
    const ContentLibrary* lib = _content.get();
    s->parse = _loading->worker.Submit(
        [lib, name, stop = s->stop.get_token()]() -> std::shared_ptr<const SceneRecipe> {
            if (stop.stop_requested()) return nullptr;  // replaced before its turn came
            return lib->LoadScene(name);
        });
    std::shared_ptr<SceneLoad> load = s->load;
    _loading->current = std::move(s);
    return load;
}

bool World::LoadSceneNow(const std::string& name) {
    if (_inFrame) {
        Log::Error(Str("LoadSceneNow('", name, "') inside a frame; use LoadSceneAsync"));
        return false;
    }
    CancelSceneLoad(name);
    auto s = std::make_unique<LoadState>();
    s->load = std::make_shared<SceneLoad>();
    s->load->_name = name;
    try {
        s->recipe = _content->LoadScene(name);
    } catch (const ContentError& e) {
        Log::Error(e.what());
        return false;
    }
    StartBuild(*s);
    if (!BuildStep(*s, true) || !StartServiceWork(*s, true)) return false;
    ActivateScene(std::move(s));
    return true;
}

std::shared_ptr<const SceneLoad> World::SceneLoadInFlight() const {
    if (!_loading->current) return nullptr;
    return _loading->current->load;
}

void World::CancelSceneLoad(const std::string& replacedBy) {
    std::unique_ptr<LoadState> s = std::move(_loading->current);
    if (!s) return;
    Log::Warning(Str("Scene load '", s->load->_name, "' replaced by '", replacedBy, "'"));
    s->stop.request_stop();
    for (LoadState::Job& j : s->jobs) j.stop.request_stop();
    // Inside a frame its objects go at the frame's end, with every other destruction.
    DiscardStaged(*s, !_inFrame);
    s->load->_stage = SceneLoad::Stage::Cancelled;
}

void World::FailLoad(LoadState& s, const std::string& why) {
    Log::Error(why);
    s.stop.request_stop();
    for (LoadState::Job& j : s.jobs) j.stop.request_stop();
    DiscardStaged(s, true);
    s.load->_stage = SceneLoad::Stage::Failed;
}

void World::DiscardStaged(LoadState& s, bool now) {
    SceneObject* holder = s.holder.Get();
    s.holder = {};
    s.roots.clear();
    s.rootList.clear();
    s.reads.clear();
    if (!holder) return;
    // Never woken, so no hook runs: the objects just go.
    if (now)
        DestroyNow(*holder);
    else
        Destroy(holder);
}

void World::StopSceneLoads() {
    if (!_loading) return;
    if (std::unique_ptr<LoadState> s = std::move(_loading->current)) {
        s->stop.request_stop();
        DiscardStaged(*s, true);
        s->load->_stage = SceneLoad::Stage::Cancelled;
    }
    for (Loading::Running& r : _loading->running) r.stop.request_stop();
    _loading->worker.Stop();
    _loading->running.clear();
}

void World::AddSceneLoadWork(SceneLoadWork* work) {
    auto& works = _loading->works;
    if (!work || std::find(works.begin(), works.end(), work) != works.end()) {
        Log::Warning("AddSceneLoadWork: no work, or one already added; ignored");
        return;
    }
    works.push_back(work);
}

void World::RemoveSceneLoadWork(SceneLoadWork* work) {
    std::erase(_loading->works, work);
    // Its job may still run and may point into it: stop it, wait, and never apply it.
    for (Loading::Running& r : _loading->running)
        if (r.work == work) {
            r.stop.request_stop();
            r.done.wait();
        }
    std::erase_if(_loading->running, [work](const Loading::Running& r) { return r.work == work; });
    for (LoadState* s : {_loading->current.get(), _loading->activating})
        if (s)
            for (LoadState::Job& j : s->jobs)
                if (j.work == work) {
                    j.work = nullptr;
                    j.apply = nullptr;
                }
}

// ---------------------------------------------------------------- the stages

void World::AdvanceSceneLoad() {
    std::erase_if(_loading->running, [](const Loading::Running& r) { return IsReady(r.done); });
    LoadState* s = _loading->current.get();
    if (!s) return;
    using Stage = SceneLoad::Stage;
    SceneLoad& load = *s->load;
    const bool wait = _config.deterministicLoads;

    if (load._stage == Stage::Parsing && (wait || IsReady(s->parse))) {
        try {
            s->recipe = s->parse.get();
            StartBuild(*s);
        } catch (const ContentError& e) {
            FailLoad(*s, e.what());
        } catch (const std::exception& e) {
            FailLoad(*s, Str("Scene '", load._name, "' failed to load: ", e.what()));
        }
    }
    if (load._stage == Stage::Building) {
        if (BuildStep(*s, false)) {
            StartServiceWork(*s, false);
            // Jobs handed over now are waited for at the next frame end, never this one,
            // so the frame count does not depend on how fast the thread is.
            if (load._stage == Stage::ServiceWork) return;
        }
    } else if (load._stage == Stage::ServiceWork) {
        FinishServiceWork(*s, wait);
    }
    if (load._stage == Stage::Failed) {
        _loading->current.reset();
        return;
    }
    if (load._stage == Stage::Ready && load.allowSceneActivation) ActivateScene(std::move(_loading->current));
}

void World::StartBuild(LoadState& s) {
    SceneObject* holder = CreateObject(Str("Loading ", s.recipe->name));
    _contentScene->RemoveRoot(holder);
    _loadingScene.AddRoot(holder);
    holder->_scene = &_loadingScene;
    holder->SetActive(false);
    s.holder = holder->Ref();
    s.unitsTotal = 0;
    for (const ObjectRecipe& r : s.recipe->objects) s.unitsTotal += CountBuildUnits(r);
    s.load->_stage = SceneLoad::Stage::Building;
}

bool World::BuildStep(LoadState& s, bool unlimited) {
    SceneObject* holder = s.holder.Get();
    if (!holder) {
        FailLoad(s, Str("Scene '", s.load->_name, "': its objects were destroyed while it was built"));
        return false;
    }
    const auto start = SteadyClock::now();
    std::size_t spent = 0;
    // Asked before each root and each read; the first always goes, so every frame
    // makes headway whatever the budget.
    auto more = [&] {
        if (unlimited || spent == 0) return true;
        if (_config.deterministicLoads) return spent < _config.loadBuildPerFrame;
        return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count() <
               _config.loadBuildMsPerFrame;
    };
    auto report = [&](bool complete) {
        s.load->_buildFraction =
            complete ? 1.0f
                     : std::min(1.0f, static_cast<float>(s.unitsDone) / static_cast<float>(std::max<std::size_t>(s.unitsTotal, 1)));
        return complete;
    };

    const SceneRecipe& recipe = *s.recipe;
    while (s.nextRoot < recipe.objects.size()) {
        if (!more()) return report(false);
        const std::size_t before = _objects.size();
        if (SceneObject* o = BuildSceneRoot(recipe, recipe.objects[s.nextRoot], &holder->GetTransform(), s.reads))
            s.roots.push_back(o->Ref());
        ++s.nextRoot;
        const std::size_t made = _objects.size() - before;
        s.unitsDone += made;
        spent += std::max<std::size_t>(made, 1);
    }
    // Fields are read once every object exists: scene-level paths reach any root.
    RefreshRootList(s);
    while (s.nextRead < s.reads.size()) {
        if (!more()) return report(false);
        RunRead(s.reads[s.nextRead++], &s.rootList);
        ++s.unitsDone;
        ++spent;
    }
    return report(true);
}

bool World::StartServiceWork(LoadState& s, bool onThisThread) {
    RefreshRootList(s);
    const BuiltScene scene{s.recipe->name, s.rootList, s.recipe->seed, s.recipe->contentHash};
    // Prepare may add or remove works: walk a copy and skip those removed meanwhile.
    const std::vector<SceneLoadWork*> works = _loading->works;
    for (SceneLoadWork* work : works) {
        if (std::find(_loading->works.begin(), _loading->works.end(), work) == _loading->works.end()) continue;
        SceneLoadJob job = work->Prepare(scene);
        if (!job) continue;
        auto progress = std::make_shared<std::atomic<float>>(0.0f);
        s.load->_jobs.push_back({std::max(work->Weight(), 0.0f), progress});
        s.jobs.push_back({work, std::move(job.apply), {}, {}});
        LoadState::Job& slot = s.jobs.back();
        if (!job.run) {
            progress->store(1.0f);
        } else if (onThisThread) {
            try {
                SceneLoadJobContext context(slot.stop.get_token(), *progress);
                job.run(context);
                progress->store(1.0f);
            } catch (const std::exception& e) {
                FailLoad(s, Str("Scene '", s.load->_name, "': service work failed: ", e.what()));
                return false;
            }
        } else {
            slot.done = _loading->worker
                            .Submit([run = std::move(job.run), stop = slot.stop.get_token(), progress]() mutable {
                                if (stop.stop_requested()) return;
                                {
                                    // Released before the future is ready: what it holds
                                    // may belong to its service.
                                    auto fn = std::move(run);
                                    SceneLoadJobContext context(stop, *progress);
                                    fn(context);
                                }
                                progress->store(1.0f);
                            })
                            .share();
            _loading->running.push_back({work, slot.stop, slot.done});
        }
    }
    s.load->_stage = s.jobs.empty() ? SceneLoad::Stage::Ready : SceneLoad::Stage::ServiceWork;
    return true;
}

bool World::FinishServiceWork(LoadState& s, bool wait) {
    if (!wait)
        for (const LoadState::Job& j : s.jobs)
            if (j.done.valid() && !IsReady(j.done)) return false;
    for (const LoadState::Job& j : s.jobs) {
        if (!j.done.valid()) continue;
        try {
            j.done.get();
        } catch (const std::exception& e) {
            FailLoad(s, Str("Scene '", s.load->_name, "': service work failed: ", e.what()));
            return false;
        }
    }
    s.load->_stage = SceneLoad::Stage::Ready;
    return true;
}

void World::ActivateScene(std::unique_ptr<LoadState> s) {
    // `s` is out of _loading->current: a load that hooks below start is a new one.
    _loading->activating = s.get();
    ClearContentScene();
    // The cleared scene is reused, so no object can be left pointing at a freed one.
    _contentScene->_name = s->recipe->name;
    // Walk by index: a completion may remove another work, which clears its entry.
    for (std::size_t i = 0; i < s->jobs.size(); ++i)
        if (s->jobs[i].work && s->jobs[i].apply) s->jobs[i].apply();
    RefreshRootList(*s);
    for (SceneObject* o : s->rootList) {
        o->GetTransform().SetParent(nullptr, false);  // still asleep: built objects wait for Wake
        _loadingScene.RemoveRoot(o);
        _contentScene->AddRoot(o);
        o->SetSceneRecursive(_contentScene.get());
    }
    if (SceneObject* holder = s->holder.Get()) DestroyNow(*holder);
    s->load->_stage = SceneLoad::Stage::Activated;
    ++_sceneActivations;
    _loading->activating = nullptr;
    // Handles, not the list: hooks run between these calls.
    for (ObjectRef& r : s->roots)
        if (SceneObject* o = r.Get()) Wake(*o);
}

void World::RefreshRootList(LoadState& s) {
    s.rootList.clear();
    for (ObjectRef& r : s.roots)
        if (SceneObject* o = r.Get()) s.rootList.push_back(o);
}

}  // namespace engine
