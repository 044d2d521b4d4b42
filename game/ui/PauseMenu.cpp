/*
 * Freezes and restores the world's time scale around a small panel. Keys, buttons and application
 * events all end in Pause, Resume or Quit, and _paused makes repeated calls harmless.
 */
#include "game/ui/PauseMenu.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/frontend/SceneCoordinator.h"

void PauseMenu::Read(engine::FieldReader& r) {
    r.Field("Panel", Panel);
    r.Field("ResumeButton", ResumeButton);
    r.Field("QuitButton", QuitButton);
    r.Field("PauseButton", PauseButton);
}

PauseMenu* PauseMenu::Current() {
    engine::World* w = engine::World::Current();
    return w ? w->FindObjectOfType<PauseMenu>() : nullptr;
}

void PauseMenu::Start() {
    if (engine::SceneObject* p = Panel.Get()) p->SetActive(false);
    if (engine::Button* b = ResumeButton.Get()) b->AddListener(*this, [this] { Resume(); });
    if (engine::Button* b = QuitButton.Get()) b->AddListener(*this, [this] { Quit(); });
    // PauseButton is held as an object because Pause hides the whole of it, so its Button is
    // looked up here.
    if (engine::SceneObject* o = PauseButton.Get())
        if (auto* b = o->GetComponent<engine::Button>()) b->AddListener(*this, [this] { Pause(); });
}

void PauseMenu::Update() {
    // Resuming by key relies on this still running while the time scale is 0.
    const engine::Input* input = GetWorld().GetService<engine::Input>();
    if (!input) return;
    if (input->WasPressed(engine::Key::Escape) || input->WasPressed(engine::GamepadButton::Start)) {
        if (_paused)
            Resume();
        else
            Pause();
    }
}

void PauseMenu::OnApplicationPause(bool paused) {
    if (paused) Pause();
}

void PauseMenu::OnApplicationFocus(bool focused) {
    if (!focused) Pause();
}

void PauseMenu::Pause() {
    // Losing focus while already paused comes through here too. Without this check the second call
    // would save a time scale of 0, and Resume would give back a frozen game.
    if (_paused) return;
    _paused = true;
    engine::World& w = GetWorld();
    // Must be read before the scale is set to 0, since Resume restores this value.
    _timeScale = w.GetClock().timeScale;
    w.SetTimeScale(0);
    if (engine::Input* input = w.GetService<engine::Input>()) {
        input->ReleaseAll();
        input->SetAxis("Horizontal", 0);
        input->SetAxis("Vertical", 0);
    }
    if (engine::SceneObject* p = Panel.Get()) p->SetActive(true);
    if (engine::SceneObject* b = PauseButton.Get()) b->SetActive(false);
}

void PauseMenu::Resume() {
    if (!_paused) return;
    _paused = false;
    GetWorld().SetTimeScale(_timeScale);
    if (engine::SceneObject* p = Panel.Get()) p->SetActive(false);
    if (engine::SceneObject* b = PauseButton.Get()) b->SetActive(true);
}

void PauseMenu::Quit() {
    // In the game's flow the match is left for the lobby; started on a scene directly
    // (development runs) there is nowhere to go back to, and the game closes.
    if (SceneCoordinator* flow = SceneCoordinator::Find()) {
        if (_paused) {
            _paused = false;
            // Lifts the freeze before the lobby is turned on. The scale goes to 1, not to the
            // saved value, and a match that was not paused keeps its own.
            GetWorld().SetTimeScale(1);
        }
        flow->TurnOnLobby();
        return;
    }
    // Only raises the flag that QuitRequested reports; nothing here lowers it again, and a paused
    // game stays frozen.
    _quit = true;
}
