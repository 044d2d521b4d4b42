// Loads the content scenes behind the loading screen: the lobby once the player record
// is ready, then the battle or the tutorial on request. Lives for the whole run.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Content.h"
#include "engine/core/Routine.h"
#include "game/core/Singleton.h"
#include "game/frontend/LoaderIdle.h"

namespace engine {
class SceneLoad;
}
namespace DataModule {
class DataManager;
}

class SceneCoordinator : public Singleton<SceneCoordinator> {
public:
    COMPONENT_TYPE("SceneCoordinator")
    void Read(engine::FieldReader& r) override;

    // Replaces the base hook: shows the loading screen and waits for the record.
    void Awake() override;

    void TurnOnLobby();
    void TurnOnBattle();
    void TurnOnTutorial();

    LoaderIdle* Loader() const { return _loader.Get(); }
    // The tutorial scene failed to load in this run: Play goes on to matchmaking, so a
    // new player is not locked out of every match. Not saved: the record still says the
    // tutorial was never passed.
    bool TutorialMissing() const { return _tutorialMissing; }

    // How long a failed load's message stays on the loading screen, real seconds.
    static constexpr float kProblemSeconds = 3;

private:
    void OnLoaded();
    engine::Routine LoadRoutine(std::string scene, float finalPause);
    std::string ProblemText(const std::string& scene) const;

    engine::Handle<LoaderIdle> _loader;
    engine::Handle<DataModule::DataManager> _data;
    std::string _lobbyScene = "Lobby";
    std::string _battleScene = "VuzoruVaredoRozo";
    std::string _tutScene = "TutorialScene";
    std::shared_ptr<engine::SceneLoad> _load;
    bool _tutorialMissing = false;
};
