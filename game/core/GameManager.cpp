/*
 * Runs a match from its start time to the results panel. Start resets the time scale and notes the
 * clock; later Win or Lose claims the result through End, which accepts only the first. The
 * accepted one reports to analytics and starts WaitForPanel with the figures of that moment.
 */
#include "game/core/GameManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/analytics/AnalyticsManager.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/core/RedZoneController.h"
#include "game/frontend/DataManager.h"
#include "game/frontend/LosePanel.h"
#include "game/player/CameraController.h"
#include "game/player/CharacterController3d.h"

using engine::Log;
using engine::Str;

void GameManager::Read(engine::FieldReader& r) {
    r.Field("EndPanel", EndPanel);
    r.Field("OnHideObjects", OnHideObjects);
    r.Field("Vol", Vol);
}

void GameManager::Awake() {
    // This override replaces the base version, so the singleton's own Awake has to be called by
    // hand.
    Singleton::Awake();
    _main = engine::Handle<engine::Camera>(engine::Camera::Main());
}

engine::Camera* GameManager::GetCamera() {
    // Looks the main camera up again when the handle taken in Awake is empty.
    if (!_main) _main = engine::Handle<engine::Camera>(engine::Camera::Main());
    return _main.Get();
}

void GameManager::Start() {
    if (engine::PostProcessVolume* vol = Vol.Get()) vol->SetEnabled(false);
    if (auto* data = DataModule::DataManager::Instance()) ++data->Data.GameStreak;
    // Win and Lose subtract this from the game clock to get the match length.
    _startTime = engine::Time::GameTime();
    engine::Time::SetTimeScale(1);
    if (auto* analytics = AnalyticsManager::Instance()) analytics->LogProgressionStartEvent();
}

// Returns true only to the first caller. If the last bot's death has won the match, a later Lose
// gets false and leaves without touching the panel or analytics.
bool GameManager::End(Result result) {
    if (_result != Result::None) {
        Log::Message(Str("The match has ended in a ", _result == Result::Won ? "win" : "loss", "; the later ",
                         result == Result::Won ? "win" : "loss", " is ignored"));
        return false;
    }
    _result = result;
    return true;
}

void GameManager::Win() {
    if (!End(Result::Won)) return;
    Log::Message("Showing win!");
    CharactersManager* roster = CharactersManager::Instance();
    CharacterParameters* player = roster ? roster->Player.Get() : nullptr;
    if (player) {
        player->ShowWinDance();
        if (auto* cam = player->Object().GetComponentInChildren<CameraController>(true))
            cam->StopEndGame();
        else
            Log::Warning(Str("Attention! There is no camera controller on :", player->Name()));
        if (auto* controller = player->Object().GetComponent<CharacterController3d>())
            controller->BlockAfterEndGame();
        else
            Log::Warning(Str("Attention! There is no player controller on :", player->Name()));
    } else {
        Log::Warning("Attention! The match was won without a player");
    }
    if (auto* zone = RedZoneController::Instance()) zone->EndGameStop();
    if (auto* analytics = AnalyticsManager::Instance()) {
        analytics->LogDesignEventTop(1);
        analytics->LogProgressionWinEvent();
    }
    const int kills = player ? player->Kills : 0;
    // When CharacterDie calls this, only the player is left on the roster, so the place is 1.
    const int top = roster ? static_cast<int>(roster->Characters.size()) : 1;
    StartRoutine(WaitForPanel(engine::Time::GameTime() - _startTime, kills, top));
}

void GameManager::Lose() {
    if (!End(Result::Lost)) return;
    CharactersManager* roster = CharactersManager::Instance();
    CharacterParameters* player = roster ? roster->Player.Get() : nullptr;
    const int kills = player ? player->Kills : 0;
    // The player has already left the roster, so the living count plus one is the place.
    const int top = (roster ? static_cast<int>(roster->Characters.size()) : 0) + 1;
    StartRoutine(WaitForPanel(engine::Time::GameTime() - _startTime, kills, top));
    if (auto* analytics = AnalyticsManager::Instance()) {
        analytics->LogDesignEventTop(top);
        analytics->LogProgressionLoseEvent();
    }
}

// The figures are passed by value and fixed before the wait, so neither the 3 seconds nor a later
// kill alters what the panel shows. The listed objects are hidden before the wait.
engine::Routine GameManager::WaitForPanel(float time, int kills, int top) {
    for (const engine::ObjectRef& o : OnHideObjects)
        if (engine::SceneObject* obj = o.Get()) obj->SetActive(false);
    co_await engine::Wait::Seconds(3);
    if (LosePanel* panel = EndPanel.Get())
        panel->ShowEnd(time, kills, top);
    else
        Log::Error("Attention! There is no results panel attached to :" + Name());
}
