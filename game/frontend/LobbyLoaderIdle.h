// The matchmaking screen of the lobby: "Waiting players" dots, the icon animation and a
// count of players that climbs from a random start to a full match, then "Launching"
// and the battle.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "game/frontend/IdleAnimation.h"

class LobbyLoaderIdle : public IdleAnimation {
public:
    COMPONENT_TYPE("LobbyLoaderIdle")
    void Read(engine::FieldReader& r) override;
    // Whenever it becomes active: the dots and the count-up start over.
    void OnEnable() override;

    void Show();
    void Hide();

    // What the end of the count-up asks for. Unset: the scene coordinator's
    // TurnOnBattle. Tests and tools put their own here.
    void SetLaunch(std::function<void()> launch) { _launch = std::move(launch); }

private:
    // The count starts at a whole number drawn in [24, 42) and climbs by one after a
    // wait drawn in [0.1, 0.7] s of game time; reaching a full match it reads
    // "Launching" instead, and 1 s later the battle is asked for. The count is only a
    // show: its draws come from the cosmetic stream, so the match after it is the one
    // its seed gives.
    engine::Routine CountUp();
    void SetCount(int n);
    void Launch();

    engine::Handle<engine::Text> _countLabel;
    std::function<void()> _launch;
};
