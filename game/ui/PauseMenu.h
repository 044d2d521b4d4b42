// The match's pause: Esc, a gamepad's Start, the on-screen pause button, losing the
// window's focus or the application going to the background freezes game time and
// shows a small panel with Resume and Quit. Focus coming back does not resume by
// itself: the player does, with the panel's button, Esc or Start. Held keys, fingers
// and the joystick let go on pausing, so nobody walks on after the resume.
//
// Quit leaves the match for the lobby. A match started without the game's flow (a
// scene given on the command line) has no lobby: Quit then asks the application to
// close through QuitRequested().
#pragma once

#include "engine/core/Content.h"
#include "engine/ui/Button.h"

class PauseMenu : public engine::Component {
public:
    COMPONENT_TYPE("PauseMenu")
    void Read(engine::FieldReader& r) override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;

    engine::ObjectRef Panel;                  // shown while paused
    engine::Handle<engine::Button> ResumeButton;
    engine::Handle<engine::Button> QuitButton;
    engine::ObjectRef PauseButton;            // the on-screen pause button, hidden while paused

    void Pause();
    void Resume();
    void Quit();
    bool Paused() const { return _paused; }
    bool QuitRequested() const { return _quit; }

    // The match's pause menu, or null outside a match.
    static PauseMenu* Current();

private:
    bool _paused = false;
    bool _quit = false;
    float _timeScale = 1;  // what the pause froze, given back on resume
};
