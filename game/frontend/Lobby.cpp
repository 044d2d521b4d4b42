/*
 * Fills the lobby's labels from the player record and decides where Play leads. Awake finds the
 * data manager and registers for its loaded event. OnEnable and OnDataLoaded both go through
 * FillInfo, so the labels are refreshed at either moment. PlayClicked reads the record when the
 * button is pressed, not a copy taken earlier.
 */
#include "game/frontend/Lobby.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "game/frontend/DataManager.h"
#include "game/frontend/LobbyLoaderIdle.h"
#include "game/frontend/SceneCoordinator.h"

void Lobby::Read(engine::FieldReader& r) {
    r.Field("LevelNum", _levelNum);
    r.Field("NicknameVal", _nicknameVal);
    r.Field("LevelLabel", _levelLabel);
    r.Field("CoinVal", _coinVal);
    r.Field("LevelProgress", _levelProgress);
    r.Field("LobbyPanel", _lobbyPanel);
    r.Field("PlayButton", _playButton);
}

void Lobby::Awake() {
    _dm = engine::Handle<DataModule::DataManager>(GetWorld().FindObjectOfType<DataModule::DataManager>());
    if (DataModule::DataManager* dm = _dm.Get()) {
        // The manager outlives this scene: the listener holds the lobby by handle and
        // does nothing once the lobby is gone.
        dm->AddOnLoadedListener([lobby = engine::Handle<Lobby>(this)] {
            if (Lobby* l = lobby.Get()) l->OnDataLoaded();
        });
    } else {
        engine::Log::Warning("The lobby found no DataManager: nothing to show");
    }
    if (engine::Button* play = _playButton.Get())
        play->AddListener(*this, [this] { PlayClicked(); });
    else
        engine::Log::Warning("The lobby has no Play button");
}

// Harmless before the manager is found: FillInfo returns early and the labels keep their text.
void Lobby::OnEnable() { FillInfo(); }

void Lobby::OnDataLoaded() {
    // Tells that the loaded event reached this lobby. FillInfo does not test it and shows whatever
    // the record holds.
    _dataReady = true;
    FillInfo();
}

void Lobby::FillInfo() {
    const DataModule::DataManager* dm = _dm.Get();
    if (!dm) return;
    const DataModule::DataModel& data = dm->Data;
    if (engine::Text* t = _levelNum.Get()) t->text = std::to_string(data.UserLevel);
    if (engine::Text* t = _coinVal.Get()) t->text = std::to_string(data.Money);
    if (engine::Image* bar = _levelProgress.Get()) {
        const int perLevel = dm->Balance.ExperiencePerLevel;
        // The casts keep the fraction: 150 of 200 fills 0.75, where integer division would give 0.
        // A zero or negative setting leaves the bar empty instead of dividing by it.
        bar->SetFillAmount(perLevel > 0 ? static_cast<float>(data.LevelExperience) / static_cast<float>(perLevel) : 0.0f);
    }
    if (engine::Text* t = _nicknameVal.Get()) t->text = data.NickName;
}

void Lobby::PlayClicked() {
    const DataModule::DataManager* dm = _dm.Get();
    // A build without its tutorial scene must not lock a new player out of every match:
    // once the tutorial failed to load, Play goes on to matchmaking for this run.
    const SceneCoordinator* flow = SceneCoordinator::Find();
    // Without a manager the tutorial counts as not passed.
    if ((dm && dm->Data.PassedTutorial) || (flow && flow->TutorialMissing())) {
        if (LobbyLoaderIdle* panel = _lobbyPanel.Get())
            panel->Show();
        else
            engine::Log::Warning("The lobby has no matchmaking screen");
        return;
    }
    if (_tutorialLaunch) {
        // A launch set from outside replaces the coordinator; the return keeps both from starting.
        _tutorialLaunch();
        return;
    }
    if (SceneCoordinator* coordinator = SceneCoordinator::Instance()) coordinator->TurnOnTutorial();
}

bool Lobby::MatchmakingShown() const {
    const LobbyLoaderIdle* panel = _lobbyPanel.Get();
    // An active panel under an inactive parent does not count as shown.
    return panel && panel->Object().ActiveInHierarchy();
}
