/*
 * Each frame Update waits out loading, finds its screen again after a scene change, and lets a
 * dwell timer run before it presses a button. Press resets that timer and records the name that
 * TakePresses later hands over. The lobby branch starts the matches or finishes the run; the
 * results branch counts a match, then replays or goes home.
 */
#include "game/frontend/FlowPilot.h"

#include "engine/core/SceneLoad.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "game/core/GameManager.h"
#include "game/frontend/LoaderIdle.h"
#include "game/frontend/Lobby.h"
#include "game/frontend/LosePanel.h"
#include "game/frontend/SceneCoordinator.h"

namespace {
bool Shown(const engine::SceneObject* o) { return o && o->ActiveInHierarchy(); }
}  // namespace

std::vector<std::string> FlowPilot::TakePresses() {
    std::vector<std::string> out;
    out.swap(_presses);
    return out;
}

void FlowPilot::Press(const char* what) {
    _presses.emplace_back(what);
    _dwell = 0;
}

void FlowPilot::Update(float gameDeltaTime) {
    engine::World* world = engine::World::Current();
    if (!world || _done) return;
    // Nothing to press behind the loading screen or while a scene is on its way.
    const SceneCoordinator* flow = SceneCoordinator::Find();
    const LoaderIdle* loader = flow ? flow->Loader() : nullptr;
    if ((loader && loader->Shown()) || world->SceneLoadInFlight()) {
        _dwell = 0;
        return;
    }
    // _scene starts at the largest 64-bit value, so the first pass that gets here looks the
    // screens up too.
    if (_scene != world->SceneActivations()) {
        _scene = world->SceneActivations();
        _lobby = engine::Handle<Lobby>(world->FindObjectOfType<Lobby>());
        const GameManager* gm = GameManager::Find();
        _panel = gm ? gm->EndPanel : engine::Handle<LosePanel>();
        _panelCounted = false;
        _dwell = 0;
    }
    _dwell += gameDeltaTime;

    if (Lobby* lobby = _lobby.Get()) {
        if (lobby->MatchmakingShown()) return;  // it launches the battle by itself
        if (_played >= _matches) {
            _done = true;
            return;
        }
        if (_dwell < kDwell) return;
        if (engine::Button* play = lobby->PlayButton()) {
            // Recorded before the click, so the button's listeners run with the dwell already back
            // at 0.
            Press("Play");
            play->Click();
        }
        return;
    }
    LosePanel* panel = _panel.Get();
    if (!panel || !Shown(panel->Again.Get())) return;
    // Cleared only on a scene change, so a panel that stays up for many frames counts as one
    // match.
    if (!_panelCounted) {
        _panelCounted = true;
        ++_played;
        _dwell = 0;  // a person reads the results before pressing
    }
    if (_dwell < kDwell) return;
    // With two matches planned, the first panel makes _played 1 and presses replay; the second
    // makes it 2 and presses the way to the lobby, where 2 >= 2 ends the run.
    if (_played < _matches) {
        if (auto* again = panel->Again->GetComponent<engine::Button>()) {
            Press("replay");
            again->Click();
        }
    } else if (engine::SceneObject* home = panel->ToLobby.Get(); home && home->GetComponent<engine::Button>()) {
        Press("lobby");
        home->GetComponent<engine::Button>()->Click();
    }
}
