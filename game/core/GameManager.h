// The match scene's controller: starts the match clock, ends the match in a win or a
// loss, hides the in-match interface and opens the results panel 3 s later.
#pragma once

#include <vector>

#include "engine/core/Camera.h"
#include "engine/core/Content.h"
#include "game/core/Singleton.h"

class LosePanel;

class GameManager : public Singleton<GameManager> {
public:
    COMPONENT_TYPE("GameManager")
    void Read(engine::FieldReader& r) override;

    static constexpr int PLAYERS_COUNT = 60;  // the player and 59 bots

    engine::Handle<LosePanel> EndPanel;           // opened at the end, win or loss
    std::vector<engine::ObjectRef> OnHideObjects; // deactivated when the match ends
    engine::Handle<engine::PostProcessVolume> Vol; // switched off at match start
    int Money = 0;                                // picked up during this match

    void Awake() override;
    void Start() override;  // match start

    // The scene's main camera, looked up again when the cached one is gone.
    engine::Camera* GetCamera();
    // Called by the roster when only the player is left.
    void Win();
    // Called by the player's vitals when the player dies.
    void Lose();
    // Hides the interface, waits 3 s of game time, opens the results panel.
    engine::Routine WaitForPanel(float time, int kills, int top);

    float StartTime() const { return _startTime; }

private:
    float _startTime = 0;
    engine::Handle<engine::Camera> _main;
};
