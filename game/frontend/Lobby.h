// The lobby screen: the player's nickname, level, level bar and money from the saved
// record, and the Play button, which leads a player who has not passed the tutorial to
// it and everyone else to the matchmaking screen.
#pragma once

#include <functional>

#include "engine/core/Content.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace DataModule {
class DataManager;
}
class LobbyLoaderIdle;

class Lobby : public engine::Component {
public:
    COMPONENT_TYPE("Lobby")
    void Read(engine::FieldReader& r) override;
    // Finds the record manager (it lives with the start-up scene's objects), listens
    // for its record, and binds the Play button.
    void Awake() override;
    // Whenever it becomes active: the info from the record as it is now.
    void OnEnable() override;

    void PlayClicked();
    void OnDataLoaded();

    // The Play button, for whatever presses it besides a finger (an autopilot).
    engine::Button* PlayButton() const { return _playButton.Get(); }
    bool DataReady() const { return _dataReady; }
    // The matchmaking screen is up (it launches the battle by itself).
    bool MatchmakingShown() const;

    // What Play asks for when the tutorial is not passed. Unset: the scene
    // coordinator's TurnOnTutorial. Tests and tools put their own here.
    void SetTutorialLaunch(std::function<void()> launch) { _tutorialLaunch = std::move(launch); }

private:
    void FillInfo();

    engine::Handle<engine::Text> _levelNum;
    engine::Handle<engine::Text> _nicknameVal;
    engine::Handle<engine::Text> _levelLabel;  // static; nothing writes it
    engine::Handle<engine::Text> _coinVal;
    engine::Handle<engine::Image> _levelProgress;  // its fill: the way to the next level
    engine::Handle<LobbyLoaderIdle> _lobbyPanel;
    engine::Handle<engine::Button> _playButton;
    engine::Handle<DataModule::DataManager> _dm;
    bool _dataReady = false;
    std::function<void()> _tutorialLaunch;
};
