#include "game/frontend/SceneCoordinator.h"

#include <algorithm>

#include "engine/core/ContentLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoad.h"
#include "engine/core/World.h"
#include "game/frontend/DataManager.h"
#include "game/frontend/LoaderIdle.h"

using engine::Log;
using engine::Str;

void SceneCoordinator::Read(engine::FieldReader& r) {
    r.Field("Loader", _loader);
    r.Field("Data", _data);
    r.Field("LobbyScene", _lobbyScene);
    r.Field("BattleScene", _battleScene);
    r.Field("TutScene", _tutScene);
}

void SceneCoordinator::Awake() {
    if (LoaderIdle* loader = _loader.Get()) loader->Show();
    DataModule::DataManager* data = _data.Get();
    if (!data) {
        Log::Error("Attention! There is no data manager attached to :" + Name());
        return;
    }
    // The record is loaded when its manager is created; a listener added after that
    // would never hear of it and the lobby would never come. The start-up scene makes
    // the coordinator first, but a wrong order must not leave the game on the loader.
    if (data->Loaded()) {
        Log::Warning("The player record was loaded before the scene coordinator; going on to the lobby");
        OnLoaded();
        return;
    }
    engine::Handle<SceneCoordinator> self(this);
    data->AddOnLoadedListener([self] {
        if (SceneCoordinator* c = self.Get()) c->OnLoaded();
    });
}

void SceneCoordinator::OnLoaded() { TurnOnLobby(); }
void SceneCoordinator::TurnOnLobby() {
    // A match left from its pause menu has its clock stopped; the lobby's screens
    // count in game time.
    GetWorld().SetTimeScale(1);
    StartRoutine(LoadRoutine(_lobbyScene, 0.5f));
}
void SceneCoordinator::TurnOnBattle() { StartRoutine(LoadRoutine(_battleScene, 1.0f)); }
void SceneCoordinator::TurnOnTutorial() { StartRoutine(LoadRoutine(_tutScene, 1.0f)); }

std::string SceneCoordinator::ProblemText(const std::string& scene) const {
    const auto names = GetWorld().Content()->SceneNames();
    const bool known = std::find(names.begin(), names.end(), scene) != names.end();
    if (scene == _tutScene)
        return known ? "The tutorial could not be loaded" : "The tutorial is not in this version of the game";
    return known ? "The game could not load " + scene : "This version of the game has no " + scene;
}

engine::Routine SceneCoordinator::LoadRoutine(std::string scene, float finalPause) {
    LoaderIdle* loader = _loader.Get();
    if (loader) loader->Show();
    std::shared_ptr<engine::SceneLoad> load = GetWorld().LoadSceneAsync(scene);
    _load = load;
    while (!load->Done()) {
        if ((loader = _loader.Get())) loader->SetProgress(load->Progress());
        co_await engine::Wait::NextFrame();
    }
    if (load->Cancelled()) {
        // Replaced by a newer request of ours, its routine owns the screen now; by a load
        // from elsewhere (the results' replay), nothing will hide it but us.
        if (_load == load)
            if ((loader = _loader.Get())) loader->Hide();
        co_return;
    }
    if (load->Failed()) {
        // The current scene stays; the player reads why and is left where they were.
        Log::Error(Str("The scene '", scene, "' could not be loaded; staying in '",
                       GetWorld().ContentScene().Name(), "'"));
        if (scene == _tutScene) _tutorialMissing = true;
        if ((loader = _loader.Get())) loader->ShowProblem(ProblemText(scene));
        co_await engine::Wait::RealSeconds(kProblemSeconds);
        if (_load == load)
            if ((loader = _loader.Get())) loader->Hide();
        co_return;
    }
    if ((loader = _loader.Get())) loader->SetProgress(1);
    co_await engine::Wait::Seconds(finalPause);
    if ((loader = _loader.Get()) && _load == load) loader->Hide();
}
