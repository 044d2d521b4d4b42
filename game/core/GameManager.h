// The match scene's controller: starts the match clock, ends the match in a win or a
// loss, hides the in-match interface and opens the results panel 3 s later.
//
// A match ends once. One blast can kill the last bot and the player in the same frame,
// and the deaths then arrive one after another (the last bot's first gives Win, the
// player's then Lose). The first result stands and later calls are logged and
// ignored: by the time the second call comes the first has already danced, framed the
// camera, frozen the zone and sent its progression event, none of which can be taken
// back, and the player is owed one panel and one payment. Which death comes first is
// the blast's own order, the same every run of a seed.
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
    // Called by the roster when only the player is left. Nothing once the match ended.
    void Win();
    // Called by the player's vitals when the player dies. Nothing once the match ended.
    void Lose();
    // Hides the interface, waits 3 s of game time, opens the results panel.
    engine::Routine WaitForPanel(float time, int kills, int top);

    float StartTime() const { return _startTime; }
    enum class Result { None, Won, Lost };
    // The match's result: None while it runs.
    Result MatchResult() const { return _result; }
    bool Ended() const { return _result != Result::None; }

private:
    // Marks the end; false (logged) when the match had already ended.
    bool End(Result result);

    float _startTime = 0;
    Result _result = Result::None;
    engine::Handle<engine::Camera> _main;
};
