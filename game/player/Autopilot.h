// A player that plays by itself, for headless matches, tests, soak runs and the
// balancer: it feeds the same axes ("Horizontal", "Vertical") that the on-screen
// joystick feeds and presses the HUD's pick-weapon and open-box buttons, so the
// player's real code path runs. It never moves the character itself.
//
// What it does, in this order each re-plan (every 0.25 s of game time):
//   - nothing until the character has landed, or once it is dead or the match won;
//   - outside the red zone or at its very edge: towards its centre, whatever else goes on;
//   - an enemy in sight range: it stands (axes at rest) so the aim fires, for as long
//     as the aim holds a target; when nothing is aimed after a short look, that enemy
//     is passed over for a while;
//   - close to the zone's edge: towards the centre, until well inside (a small zone:
//     its inner half);
//   - holding the default weapon: the nearest weapon lying on the ground; else the
//     nearest closed loot box; hurt: the nearest closed healing box;
//   - otherwise the nearest living enemy, to fight it.
// Goals are walked to along the navigation mesh's paths; a goal it makes no progress
// towards is dropped for a while. Buttons are pressed at the end of the update step,
// where the UI system presses them for a person.
//
// Its owner creates it after the input service and registers it:
//     Autopilot pilot;
//     world.AddSystem(&pilot);   // after the Input system: its InputStep runs later
// It draws no random numbers: the match's streams are the same with or without it.
#pragma once

#include <cstdint>
#include <memory>

#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

class CharacterController3d;
class CharacterParameters;
class TutorialManager;
class TutorialPilot;

class Autopilot final : public engine::FrameSystem {
public:
    Autopilot();
    ~Autopilot() override;
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    static constexpr float kSightRange = 16;      // metres: an enemy this close is worth a look
    static constexpr float kLookTime = 0.6f;      // seconds standing before giving up on a look
    static constexpr float kZoneMargin = 6;       // metres inside the zone's edge it keeps to
    static constexpr float kHurt = 0.5f;          // health share below which it looks for healing

    // FrameSystem, step 2 after Input's own step: this frame's axes.
    void InputStep() override;
    // FrameSystem, end of step 5: the buttons.
    void Update(float gameDeltaTime) override;

    enum class Goal { None, Fight, Zone, Weapon, LootBox, Healing, Hunt };
    Goal CurrentGoal() const { return _goal; }
    static const char* GoalName(Goal goal);
    engine::Vec2 Axes() const { return _axes; }
    int Presses() const { return _presses; }

private:
    struct Skip {
        engine::ObjectRef what;
        double until;
    };
    struct ZoneCall {
        bool outside = false;  // beyond the zone's edge, or within half the margin of it
        bool needed = false;   // past the point where it heads in
        engine::Vec3 centre{0};
    };
    ZoneCall ZoneNeed(const engine::Vec3& pos) const;
    void Plan(engine::World& world, CharacterParameters& self, CharacterController3d& pc);
    void Steer(engine::World& world, const engine::Transform& body);
    bool Skipped(const engine::ObjectRef& o, double now) const;
    void SetGoal(Goal goal, engine::ObjectRef target, const engine::Vec3& at, double now);
    void Feed(engine::World& world, engine::Vec2 axes);

    Goal _goal = Goal::None;
    engine::ObjectRef _target;
    engine::Vec3 _goalAt{0};
    std::vector<engine::Vec3> _path;
    std::size_t _corner = 0;
    double _nextPlan = 0, _nextPath = 0;
    double _lookStarted = -1;
    engine::Vec3 _progressFrom{0};
    double _progressSince = 0;
    std::vector<Skip> _skips;
    engine::Vec2 _axes{0};
    int _presses = 0;
    // In a scene with a tutorial, the tutorial's own pilot plays instead.
    TutorialManager* Tutorial(engine::World& world);
    std::unique_ptr<TutorialPilot> _tutorialPilot;
    engine::Handle<TutorialManager> _tutorial;
    std::uint64_t _scene = ~std::uint64_t{0};
};
