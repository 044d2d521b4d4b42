/*
 * Runs the matchmaking count-up and then asks for the battle. Show only activates the object;
 * OnEnable then starts the dots and the CountUp routine, which ends in Launch.
 */
#include "game/frontend/LobbyLoaderIdle.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "game/core/GameManager.h"
#include "game/frontend/LoaderIdle.h"  // SceneCoordinator.h needs it whole
#include "game/frontend/SceneCoordinator.h"

void LobbyLoaderIdle::Read(engine::FieldReader& r) {
    // This override replaces the base Read, so the base fields must be read from here.
    IdleAnimation::Read(r);
    r.Field("CountLabel", _countLabel);
}

void LobbyLoaderIdle::OnEnable() {
    StartDots("Waiting players");
    StartRoutine(CountUp());
}

void LobbyLoaderIdle::Show() { Object().SetActive(true); }

void LobbyLoaderIdle::Hide() { Object().SetActive(false); }

engine::Routine LobbyLoaderIdle::CountUp() {
    engine::Random& random = GetWorld().GetCosmeticRandom();
    int n = random.Range(24, 42);
    SetCount(n);
    // The wait comes before the step: from two below PLAYERS_COUNT, one wait shows the count one
    // below, and a second shows "Launching".
    while (n < GameManager::PLAYERS_COUNT) {
        co_await engine::Wait::Seconds(random.Range(0.1f, 0.7f));
        ++n;
        if (n < GameManager::PLAYERS_COUNT)
            SetCount(n);
        else if (engine::Text* label = _countLabel.Get())
            label->text = "Launching";  // a full match is never shown as a count
    }
    co_await engine::Wait::Seconds(1);
    Launch();
}

void LobbyLoaderIdle::SetCount(int n) {
    if (engine::Text* label = _countLabel.Get())
        label->text = std::to_string(n) + "/" + std::to_string(GameManager::PLAYERS_COUNT);
    else
        engine::Log::Warning(engine::Str("No count label on ", Name()));
}

void LobbyLoaderIdle::Launch() {
    // A function set through SetLaunch takes the place of the coordinator, which is then not
    // asked.
    if (_launch) {
        _launch();
        return;
    }
    if (SceneCoordinator* coordinator = SceneCoordinator::Instance()) coordinator->TurnOnBattle();
}
