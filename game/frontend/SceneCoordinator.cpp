// Placeholder so the front-end screens link until the coordinator itself lands; it
// only starts the loads, with no loading screen and no pauses.
#include "game/frontend/SceneCoordinator.h"

#include "engine/core/World.h"
#include "game/frontend/LoaderIdle.h"

void SceneCoordinator::Read(engine::FieldReader& r) {
    r.Field("Loader", _loader);
    r.Field("LobbyScene", _lobbyScene);
    r.Field("BattleScene", _battleScene);
    r.Field("TutScene", _tutScene);
}

void SceneCoordinator::Awake() {}
void SceneCoordinator::TurnOnLobby() { _load = GetWorld().LoadSceneAsync(_lobbyScene); }
void SceneCoordinator::TurnOnBattle() { _load = GetWorld().LoadSceneAsync(_battleScene); }
void SceneCoordinator::TurnOnTutorial() { _load = GetWorld().LoadSceneAsync(_tutScene); }
void SceneCoordinator::OnLoaded() {}
engine::Routine SceneCoordinator::LoadRoutine(std::string, float) { co_return; }
