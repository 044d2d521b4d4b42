/*
 * Drives the player's character through the movement axes and the HUD's buttons. InputStep runs
 * Plan at intervals to choose one goal, and Steer on each step of normal play to turn that goal
 * into axes, so a goal outlives the plan that set it. Update works beside them and presses the
 * buttons the HUD shows. When the scene has a tutorial, both hand over to the TutorialPilot
 * instead. Targets given up on go into _skips with an expiry, which keeps Plan from choosing them
 * again at once.
 */
#include "game/player/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/nav/NavigationService.h"
#include "engine/ui/Button.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/core/RedZoneController.h"
#include "game/core/UIManager.h"
#include "game/items/BoxController.h"
#include "game/items/DropManager.h"
#include "game/items/HealthBoxController.h"
#include "game/items/WeaponItem.h"
#include "game/player/CharacterController3d.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialPilot.h"
#include "game/ui/HUD.h"
#include "game/weapons/WeaponController.h"

namespace {
constexpr double kPlanEvery = 0.25;     // seconds between re-plans
constexpr double kSkipFor = 10;         // seconds a goal given up on is passed over
constexpr double kSkipEnemyFor = 3;     // the same for an enemy looked at in vain
constexpr double kProgressWindow = 3;   // seconds in which a walk must make headway
constexpr float kProgressNeeded = 1;    // metres of it
constexpr float kCornerReached = 0.6f;  // metres
constexpr float kGoalReached = 0.45f;
constexpr float kFullTurnAt = 30;       // degrees off the heading that turn at full deflection
constexpr float kWalkAt = 50;           // degrees off: slower beyond, to turn on the spot

// Squared and without height, so callers compare it with a squared limit: (0, 5, 0) and (3, 0, 4)
// give 25, which is within a range of 6 (36).
float Flat2(const engine::Vec3& a, const engine::Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The best distance starts at the range itself, so one strict comparison does both jobs: an object
// exactly at the range is left out, and of two equally near the earlier in the list wins. The
// predicate is reached only by objects that exist and are active. The result is none when nothing
// fits.
template <class Open>
engine::ObjectRef Nearest(const std::vector<engine::ObjectRef>& list, const engine::Vec3& from, float range,
                          Open usable) {
    engine::ObjectRef best;
    float bestD2 = range * range;
    for (const engine::ObjectRef& ref : list) {
        engine::SceneObject* o = ref.Get();
        if (!o || !o->ActiveInHierarchy() || !usable(*o)) continue;
        const float d2 = Flat2(o->GetTransform().Position(), from);
        if (d2 < bestD2) bestD2 = d2, best = ref;
    }
    return best;
}
}  // namespace

Autopilot::Autopilot() = default;

Autopilot::~Autopilot() {
    if (engine::World* w = engine::World::Current()) w->RemoveSystem(this);
}

TutorialManager* Autopilot::Tutorial(engine::World& world) {
    // Looked for once per scene: a scan of every object each frame would cost a battle.
    if (_scene != world.SceneActivations()) {
        _scene = world.SceneActivations();
        _tutorial = engine::Handle<TutorialManager>(world.FindObjectOfType<TutorialManager>());
        _tutorialPilot = _tutorial.Get() ? std::make_unique<TutorialPilot>() : nullptr;
    }
    // Read through the handle on each call: once the manager has gone this gives null and normal
    // play takes over.
    return _tutorialPilot ? _tutorial.Get() : nullptr;
}

const char* Autopilot::GoalName(Goal goal) {
    switch (goal) {
        case Goal::None: return "none";
        case Goal::Fight: return "fight";
        case Goal::Zone: return "zone";
        case Goal::Weapon: return "weapon";
        case Goal::LootBox: return "loot box";
        case Goal::Healing: return "healing";
        case Goal::Hunt: return "hunt";
    }
    return "?";
}

bool Autopilot::Skipped(const engine::ObjectRef& o, double now) const {
    return std::any_of(_skips.begin(), _skips.end(), [&](const Skip& s) { return s.what == o && s.until > now; });
}

void Autopilot::SetGoal(Goal goal, engine::ObjectRef target, const engine::Vec3& at, double now) {
    // Plan repeats an unchanged goal about every 0.25 s. Only the place is refreshed then;
    // resetting the rest would restart the 3 s headway window each time, and it would never run
    // out.
    const bool same = goal == _goal && target == _target;
    _goal = goal;
    _target = target;
    _goalAt = at;
    if (same) return;
    _path.clear();
    _corner = 0;
    _nextPath = 0;
    _progressSince = now;
    _lookStarted = goal == Goal::Fight ? now : -1;
}

void Autopilot::Feed(engine::World& world, engine::Vec2 axes) {
    _axes = axes;
    if (engine::Input* input = world.GetService<engine::Input>()) {
        input->SetAxis("Horizontal", axes.x);
        input->SetAxis("Vertical", axes.y);
    }
}

void Autopilot::InputStep() {
    engine::World* world = engine::World::Current();
    if (!world) return;
    if (TutorialManager* tutorial = Tutorial(*world)) {
        _goal = Goal::None;
        Feed(*world, _tutorialPilot->Axes(*world, *tutorial));
        return;
    }
    CharactersManager* roster = CharactersManager::Find();
    CharacterParameters* self = roster ? roster->Player.Get() : nullptr;
    CharacterController3d* pc = self ? self->Object().GetComponent<CharacterController3d>() : nullptr;
    if (!pc || self->death || pc->EndGameBlocked() || !pc->Landed()) {
        _goal = Goal::None;
        Feed(*world, engine::Vec2(0));
        return;
    }
    const double now = world->GetClock().gameTime;
    // The aim holding a target keeps it standing whatever the plan says.
    if (pc->AimedTarget() && _goal != Goal::Fight) _nextPlan = 0;
    if (now >= _nextPlan) {
        Plan(*world, *self, *pc);
        // Planned at 10.0, the next plan is due at 10.25; Steer goes on with the goal in between.
        // Setting _nextPlan to 0 brings it forward.
        _nextPlan = now + kPlanEvery;
    }
    Steer(*world, self->GetTransform());
}

Autopilot::ZoneCall Autopilot::ZoneNeed(const engine::Vec3& pos) const {
    ZoneCall call;
    const RedZoneController* zone = RedZoneController::Find();
    if (!zone) return call;
    const float r = zone->CurrentRadius;
    const engine::Vec3 c = zone->Center();
    const float d = std::sqrt(Flat2(pos, c));
    call.centre = {c.x, pos.y, c.z};
    // Within half the margin of the edge counts as out: a shrinking zone would catch a
    // fighter standing right on it.
    call.outside = d > r - 0.5f * kZoneMargin;
    // Heads in from the margin; once running in, it goes on well inside, so it does
    // not dither at the edge. A small zone is kept to its inner half.
    const float enter = r > 2 * kZoneMargin ? r - kZoneMargin : 0.5f * r;
    // keep is smaller than enter for every positive radius, which gives the run inward its
    // hysteresis. With a radius of 10 margins it starts beyond 9 margins from the centre and ends
    // within 8; with a radius of 2 margins the limits are 1 and 0.5.
    const float keep = r > 4 * kZoneMargin ? r - 2 * kZoneMargin : 0.25f * r;
    call.needed = d > (_goal == Goal::Zone ? keep : enter);
    return call;
}

// The order of the blocks is the priority, and the first that applies sets the goal and returns:
// out of the zone, a fight under way, an enemy in sight, the zone's margin, a weapon, healing,
// loot, then a more distant enemy. Moving a block changes what the character gives up for what.
void Autopilot::Plan(engine::World& world, CharacterParameters& self, CharacterController3d& pc) {
    const double now = world.GetClock().gameTime;
    const engine::Vec3 pos = self.GetTransform().Position();
    _skips.erase(std::remove_if(_skips.begin(), _skips.end(), [now](const Skip& s) { return s.until <= now; }),
                 _skips.end());

    // Outside the zone (or at its very edge) nothing else counts, a fight included: the
    // zone hurts every 0.2 s. Near its edge it heads in too, unless there is a fight to
    // stand for.
    const ZoneCall zoneCall = ZoneNeed(pos);
    if (zoneCall.outside) {
        SetGoal(Goal::Zone, {}, zoneCall.centre, now);
        return;
    }

    // Fighting: stand while the aim holds a target; a look that finds none gives up.
    if (pc.AimedTarget() || pc.Firing()) {
        // Keeping the old target makes this the same goal to SetGoal. A fight the aim began by
        // itself has no target, so nobody is skipped when it ends.
        SetGoal(Goal::Fight, _goal == Goal::Fight ? _target : engine::ObjectRef(), pos, now);
        _lookStarted = now;
        return;
    }
    if (_goal == Goal::Fight) {
        if (now - _lookStarted < kLookTime) return;
        // Without this the search below could pick the same enemy again at once, and the character
        // would stand on.
        if (_target) _skips.push_back({_target, now + kSkipEnemyFor});
        _goal = Goal::None;
    }
    // Not tested for null: InputStep calls Plan only after finding the player through the roster.
    CharactersManager* roster = CharactersManager::Find();
    auto nearestEnemy = [&](float range) {
        CharacterParameters* best = nullptr;
        float bestD2 = range * range;
        for (const auto& ref : roster->Characters) {
            CharacterParameters* c = ref.Get();
            if (!c || c == &self || c->death || Skipped(c->Object().Ref(), now)) continue;
            const float d2 = Flat2(c->GetTransform().Position(), pos);
            if (d2 < bestD2) bestD2 = d2, best = c;
        }
        return best;
    };
    if (CharacterParameters* enemy = nearestEnemy(kSightRange)) {
        SetGoal(Goal::Fight, enemy->Object().Ref(), pos, now);
        return;
    }

    if (zoneCall.needed) {
        SetGoal(Goal::Zone, {}, zoneCall.centre, now);
        return;
    }

    const DropManager* drops = DropManager::Find();
    const bool bareHanded = !pc.CurrentWeapon.Get() || pc.CurrentWeapon == pc.DefaultWeapon;
    if (drops) {
        auto notSkipped = [&](engine::SceneObject& o) { return !Skipped(o.Ref(), now); };
        if (bareHanded) {
            engine::ObjectRef gun = Nearest(drops->Guns, pos, 80, [&](engine::SceneObject& o) {
                const WeaponItem* item = o.GetComponent<WeaponItem>();
                return item && item->Enabled() && !item->Picked && notSkipped(o);
            });
            if (engine::SceneObject* g = gun.Get()) {
                SetGoal(Goal::Weapon, gun, g->GetTransform().Position(), now);
                return;
            }
        }
        if (self.CurrentHealth < kHurt * static_cast<float>(self.BaseHealth)) {
            engine::ObjectRef box = Nearest(drops->HealingBoxes, pos, 60, [&](engine::SceneObject& o) {
                const HealthBoxController* h = o.GetComponent<HealthBoxController>();
                return h && !h->Opened && notSkipped(o);
            });
            if (engine::SceneObject* b = box.Get()) {
                SetGoal(Goal::Healing, box, b->GetTransform().Position(), now);
                return;
            }
        }
        // Without a weapon a box is worth a walk of up to 60, with one only a detour of 25. The
        // list keeps opened boxes, hence the test of Opened.
        engine::ObjectRef box = Nearest(drops->DropBoxes, pos, bareHanded ? 60.0f : 25.0f, [&](engine::SceneObject& o) {
            const BoxController* b = o.GetComponent<BoxController>();
            return b && !b->Opened && notSkipped(o);
        });
        if (engine::SceneObject* b = box.Get()) {
            SetGoal(Goal::LootBox, box, b->GetTransform().Position(), now);
            return;
        }
    }
    // Skipped enemies stay out here too, so after a failed hunt this finds another enemy or falls
    // through to None.
    if (CharacterParameters* enemy = nearestEnemy(1e4f)) {
        SetGoal(Goal::Hunt, enemy->Object().Ref(), enemy->GetTransform().Position(), now);
        return;
    }
    SetGoal(Goal::None, {}, pos, now);
}

void Autopilot::Steer(engine::World& world, const engine::Transform& body) {
    if (_goal == Goal::None || _goal == Goal::Fight) {
        Feed(world, engine::Vec2(0));
        return;
    }
    const double now = world.GetClock().gameTime;
    const engine::Vec3 pos = body.Position();
    // Follows a target that moves between plans; if it has gone, the last known place is kept. A
    // zone goal has no target and keeps the centre Plan gave it.
    if (const engine::SceneObject* t = _target.Get()) _goalAt = t->GetTransform().Position();

    // Headway: a goal it cannot get nearer to is dropped for a while.
    if (now - _progressSince >= kProgressWindow) {
        // Compares positions, not distance to the goal: 0.8 m covered gives 0.64, below 1, and
        // counts as stuck, while 1.2 m gives 1.44. Waiting at a reached goal counts too, so a
        // pickup that stays untaken is passed over in time.
        const bool stuck = Flat2(pos, _progressFrom) < kProgressNeeded * kProgressNeeded;
        _progressFrom = pos;
        _progressSince = now;
        if (stuck) {
            if (_target) _skips.push_back({_target, now + kSkipFor});
            _goal = Goal::None;
            _nextPlan = 0;
            Feed(world, engine::Vec2(0));
            return;
        }
    }

    if (_path.empty() || now >= _nextPath) {
        _path.clear();
        _corner = 0;
        const auto* nav = world.GetService<engine::NavigationService>();
        // No service, no path or an empty one: walk straight at the goal. This also keeps _path
        // from being empty, which the indexing below relies on.
        if (!nav || nav->FindPath(pos, _goalAt, _path) == engine::NavPathStatus::None || _path.empty())
            _path = {_goalAt};
        _nextPath = now + (_goal == Goal::Hunt ? 1.0 : 2.0);
    }
    while (_corner + 1 < _path.size() && Flat2(pos, _path[_corner]) < kCornerReached * kCornerReached) ++_corner;
    const engine::Vec3 next = _path[_corner];
    if (_corner + 1 == _path.size() && Flat2(pos, next) < kGoalReached * kGoalReached) {
        // There: stand, and let the pickup's trigger show its button.
        Feed(world, engine::Vec2(0));
        return;
    }
    const engine::Vec3 f = body.Forward();
    const float want = std::atan2(next.x - pos.x, next.z - pos.z);
    // The difference of two headings can pass half a turn: wanted -170 and facing 170 give -340,
    // which the loops below turn into 20, the short way round.
    float off = (want - std::atan2(f.x, f.z)) * 57.29578f;
    while (off > 180) off -= 360;
    while (off < -180) off += 360;
    // 20 degrees off gives 0.67 with full walking; 120 gives the full 1 with 0.35, so the body
    // turns without swinging wide.
    const float h = std::clamp(off / kFullTurnAt, -1.0f, 1.0f);
    const float v = std::fabs(off) < kWalkAt ? 1.0f : 0.35f;
    Feed(world, {h, v});
}

// Does not look at _goal: a pickup offered on the way is taken like one it walked to.
void Autopilot::Update(float /*gameDeltaTime*/) {
    if (engine::World* world = engine::World::Current())
        if (TutorialManager* tutorial = Tutorial(*world)) {
            _presses += _tutorialPilot->Press(*world, *tutorial);
            return;
        }
    HUD* hud = UI::UIManager::CurrentHud();
    CharactersManager* roster = CharactersManager::Find();
    CharacterParameters* self = roster ? roster->Player.Get() : nullptr;
    auto* pc = self ? self->Object().GetComponent<CharacterController3d>() : nullptr;
    if (!hud || !pc || self->death || pc->EndGameBlocked()) return;
    // The buttons themselves, as a finger presses them: Click runs their listeners
    // only while they are shown and interactable.
    auto press = [this](const engine::ObjectRef& button) {
        engine::SceneObject* o = button.Get();
        engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
        if (b && b->Click()) ++_presses;
    };
    const bool bareHanded = !pc->CurrentWeapon.Get() || pc->CurrentWeapon == pc->DefaultWeapon;
    if (hud->PickWeaponShown() && bareHanded)
        if (const WeaponItem* item = hud->CachedWeapon(); item && item->Enabled() && hud->PickWeaponScale() > 0)
            press(hud->PickWeaponButton);
    // Opened is tested so that a box already opened is not pressed again while the button is still
    // shown.
    if (hud->OpenBoxShown())
        if (const BoxController* box = hud->CachedBox(); box && !box->Opened) press(hud->OpenBoxButton);
}
