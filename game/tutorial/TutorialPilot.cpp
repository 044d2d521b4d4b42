/*
 * Plays the tutorial in the player's place: Axes works out the stick (x turns, y walks) and Press
 * clicks buttons, both chosen by the manager's current step. Neither sets the step itself; the
 * manager moves on through the clicks and the results of the movement. Both are meant to be called
 * again and again, since they keep state between calls: the walking direction, the time spent
 * blocked and the moment a panel's button came up. The blocked time and the dwell start afresh
 * when the step number changes.
 */
#include "game/tutorial/TutorialPilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "game/core/CharacterParameters.h"
#include "game/core/UIManager.h"
#include "game/items/BoxController.h"
#include "game/items/WeaponItem.h"
#include "game/player/CharacterController3d.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialWatchers.h"
#include "game/ui/HUD.h"
#include "game/weapons/WeaponController.h"

namespace {
constexpr float kFullTurnAt = 30;  // degrees off the heading that turn at full deflection
constexpr float kFacing = 6;       // degrees off that count as facing
constexpr float kReached = 0.45f;  // metres

float OffDegrees(const engine::Transform& body, const engine::Vec3& at) {
    const engine::Vec3 pos = body.Position();
    const engine::Vec3 f = body.Forward();
    // Headings are measured from +z toward +x, so a positive result means the point lies to that
    // side. The raw difference can reach 360 either way, and the loops bring it within 180: a
    // point at -170 seen from heading 170 gives -340, which becomes 20.
    float off = (std::atan2(at.x - pos.x, at.z - pos.z) - std::atan2(f.x, f.z)) * 57.29578f;
    while (off > 180) off -= 360;
    while (off < -180) off += 360;
    return off;
}

// Distance on the ground; height is left out, so an item lying lower than the body's origin can
// still count as reached.
float Flat(const engine::Vec3& a, const engine::Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The first watcher of type W among the objects the current step switched on.
template <class W>
W* Watcher(const TutorialManager& tutorial) {
    const TutorialStepStruct* s = tutorial.Current();
    if (!s) return nullptr;
    // Only objects that are shown at this moment are searched, in list order, so a watcher under a
    // hidden object is not found.
    for (const engine::ObjectRef& ref : s->OnShow)
        if (engine::SceneObject* o = ref.Get(); o && o->ActiveInHierarchy())
            if (W* w = o->GetComponentInChildren<W>()) return w;
    return nullptr;
}

// The nearest weapon of `kind` lying on the ground and shown.
const WeaponItem* LyingWeapon(engine::World& world, WeaponName kind, const engine::Vec3& from) {
    const WeaponItem* best = nullptr;
    float bestD = 0;
    for (WeaponItem* item : world.FindObjectsOfType<WeaponItem>()) {
        if (!item->Enabled() || item->Picked || item->Weap != kind || !item->Object().ActiveInHierarchy()) continue;
        const float d = Flat(item->GetTransform().Position(), from);
        // The first fitting item is taken whatever its distance, so the starting 0 in bestD is
        // never compared.
        if (!best || d < bestD) best = item, bestD = d;
    }
    return best;
}

bool Click(engine::SceneObject* o) {
    engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
    // False when there is no object, no button, or the button's own Click reports false, so Press
    // counts only clicks that took.
    return b && b->Click();
}
}  // namespace

engine::Vec2 TutorialPilot::Face(const engine::Transform& body, const engine::Vec3& at) const {
    const float off = OffDegrees(body, at);
    // Inside this band the stick rests; without it the pilot would keep correcting tiny angles and
    // never stand still to shoot.
    if (std::fabs(off) <= kFacing) return engine::Vec2(0);
    // At least past the standing dead zone, or the turn would read as standing still.
    const float h = std::clamp(off / kFullTurnAt, -1.0f, 1.0f);
    // 45 degrees off gives 1, 15 gives 0.5, and 7 gives 0.23, which is raised to 0.3; copysign
    // puts the side back after the size was worked on.
    return {std::copysign(std::max(std::fabs(h), 0.3f), h), 0};
}

engine::Vec2 TutorialPilot::WalkTo(const engine::Transform& body, const engine::Vec3& to, float stopAt) const {
    if (Flat(body.Position(), to) <= stopAt) return engine::Vec2(0);
    const float off = OffDegrees(body, to);
    const float h = std::clamp(off / kFullTurnAt, -1.0f, 1.0f);
    // Walks at full stick when roughly on course and slowly during a sharp turn, which keeps the
    // curve tight: 15 degrees off gives {0.5, 1}, 90 gives {1, 0.35}.
    return {h, std::fabs(off) < 50 ? 1.0f : 0.35f};
}

engine::Vec2 TutorialPilot::Axes(engine::World& world, TutorialManager& tutorial) {
    CharacterController3d* pc = tutorial.Char.Get();
    if (!pc || !pc->Landed() || tutorial.Finished()) return engine::Vec2(0);
    const engine::Transform& body = pc->GetTransform();
    switch (tutorial.Step) {
        case TutorialSteps::Rotate: return {1, 0};
        case TutorialSteps::MoveForward: {
            // Walk to and fro in front of the first target: either way counts, and it
            // stays in the yard.
            const KillEnemyPanel* next = nullptr;
            // Watcher cannot serve here, as it looks only at the current step's record; the target
            // belongs to the StayFire step still to come.
            for (const TutorialStepStruct& s : tutorial.Structs)
                if (s.Step == TutorialSteps::StayFire)
                    for (const engine::ObjectRef& ref : s.OnShow)
                        if (engine::SceneObject* o = ref.Get(); o && !next) next = o->GetComponentInChildren<KillEnemyPanel>(true);
            const CharacterParameters* target = next ? next->Enemy.Get() : nullptr;
            if (!target) return {0, 1};
            const float d = Flat(body.Position(), target->GetTransform().Position());
            // Between the two limits _approach keeps its value, so the pilot walks a band eight
            // metres deep instead of jerking back and forth at one distance.
            if (d < kFightRange - 4) _approach = false;
            if (d > kFightRange + 4) _approach = true;
            // A stop distance of 0 keeps it moving, as this step is about walking and not about
            // arriving.
            engine::Vec2 a = WalkTo(body, target->GetTransform().Position(), 0);
            if (!_approach) a.y = -1;  // backwards, still facing it
            return a;
        }
        case TutorialSteps::StayFire:
        case TutorialSteps::StayFireAuto:
        case TutorialSteps::StayFireEpic: {
            const KillEnemyPanel* w = Watcher<KillEnemyPanel>(tutorial);
            const CharacterParameters* target = w ? w->Enemy.Get() : nullptr;
            if (!target) return engine::Vec2(0);
            const engine::Vec3 at = target->GetTransform().Position();
            // Blocked time gathered against one target must not count against the next one.
            if (_blockedStep != tutorial.StepNumber()) {
                _blockedStep = tutorial.StepNumber();
                _blockedFor = 0;
            }
            // Facing it without seeing it: something stands in the way, so walk on up.
            if (_blockedFor >= kBlockedAfter) return WalkTo(body, at, kCloseRange);
            if (Flat(body.Position(), at) > kFightRange) return WalkTo(body, at, kFightRange - 1);
            const engine::Vec2 turn = Face(body, at);
            // Time is added only while the pilot faces the target within fighting range and the
            // character has no aimed target; frames spent turning or walking do not count.
            if (turn == engine::Vec2(0) && !pc->AimedTarget()) _blockedFor += world.GetClock().deltaTime;
            return turn;
        }
        case TutorialSteps::PickWeapon:
        case TutorialSteps::PickWeaponEpic: {
            const FindWeapon* w = Watcher<FindWeapon>(tutorial);
            // Searched afresh on each call from where the body now stands, so a weapon that is
            // picked or hidden drops out at once.
            const WeaponItem* item = w ? LyingWeapon(world, w->TargetWeapon, body.Position()) : nullptr;
            if (!item) return engine::Vec2(0);
            // Goes close and then stands; taking the weapon is left to Press, once the HUD offers
            // it.
            return WalkTo(body, item->GetTransform().Position(), kReached);
        }
        case TutorialSteps::OpenBox: {
            const OpenBox* w = Watcher<OpenBox>(tutorial);
            const BoxController* box = w ? w->Box.Get() : nullptr;
            if (!box || box->Opened) return engine::Vec2(0);
            return WalkTo(body, box->GetTransform().Position(), 0.8f);
        }
        default: return engine::Vec2(0);
    }
}

int TutorialPilot::Press(engine::World& world, TutorialManager& tutorial) {
    if (tutorial.Finished()) return 0;
    const double now = world.GetClock().gameTime;
    if (_dwellStep != tutorial.StepNumber()) {
        _dwellStep = tutorial.StepNumber();
        _dwellFrom = now;
    }
    // A panel is read from when its button shows: it may come up a while after its step.
    auto shownButton = [&](engine::Button* b) {
        // While the button is missing or hidden the start keeps moving up to now, so the full
        // kDwell runs only from its appearance.
        if (!b || !b->IsActiveAndEnabled()) _dwellFrom = now;
        return b;
    };
    int presses = 0;
    switch (tutorial.Step) {
        case TutorialSteps::IntroPanel: {
            engine::Button* b = shownButton(tutorial.IntroButton.Get());
            // If Click reports false the dwell is not restarted, so the next call tries again at
            // once.
            if (now - _dwellFrom >= kDwell && b && b->Click()) ++presses;
            break;
        }
        case TutorialSteps::End: {
            engine::Button* b = shownButton(tutorial.EndButton.Get());
            if (now - _dwellFrom >= kDwell && b && b->Click()) ++presses;
            break;
        }
        case TutorialSteps::PickWeapon:
        case TutorialSteps::PickWeaponEpic: {
            HUD* hud = UI::UIManager::CurrentHud();
            const FindWeapon* w = Watcher<FindWeapon>(tutorial);
            const WeaponItem* item = hud ? hud->CachedWeapon() : nullptr;
            // The weapon the HUD offers must be of the kind the step asks for, so another weapon
            // lying nearby is never picked by mistake.
            if (hud && w && hud->PickWeaponShown() && item && item->Enabled() && item->Weap == w->TargetWeapon &&
                hud->PickWeaponScale() > 0 && Click(hud->PickWeaponButton.Get()))
                ++presses;
            break;
        }
        case TutorialSteps::OpenBox: {
            HUD* hud = UI::UIManager::CurrentHud();
            const BoxController* box = hud ? hud->CachedBox() : nullptr;
            // The box is checked again at the press, as it may have been opened since the HUD
            // stored it.
            if (hud && hud->OpenBoxShown() && box && !box->Opened && Click(hud->OpenBoxButton.Get())) ++presses;
            break;
        }
        // The remaining steps need only the stick from Axes, so nothing is pressed.
        default: break;
    }
    return presses;
}
