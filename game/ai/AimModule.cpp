#include "game/ai/AimModule.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"

namespace AIModule {

using engine::Log;
using engine::Str;
using engine::Vec3;

namespace {

constexpr engine::Color kWhite{1, 1, 1, 1};
constexpr float kMinTurnDegrees = 0.1f;  // closer to the heading than this, the body stays

// A layer mask given in content as a list of layer numbers; the reference shows the
// default the same way.
void ReadLayers(engine::FieldReader& r, const char* field, std::uint32_t& mask) {
    std::vector<int> layers;
    for (int l = 0; l < 32; ++l)
        if (mask & (1u << l)) layers.push_back(l);
    if (!r.Field(field, layers)) return;
    std::uint32_t read = 0;
    for (int l : layers) {
        if (l < 0 || l > 31) {
            r.Error(field, "layer " + std::to_string(l) + " is out of range 0..31");
            continue;
        }
        read |= 1u << l;
    }
    mask = read;
}

// Degrees between two unit rotations, 0..180; exactly 0 for equal ones. atan2 keeps
// the small angles the 0.1 degree rule compares that acos of a dot product loses.
float AngleBetween(const engine::Quat& a, const engine::Quat& b) {
    const engine::Quat r = glm::conjugate(a) * b;
    return glm::degrees(2.0f * std::atan2(glm::length(Vec3(r.x, r.y, r.z)), std::abs(r.w)));
}

void Trace(const char* step) {
    if (AimModule::DEBUG_MODE2) Log::Message(step);
}

}  // namespace

void AimModule::Read(engine::FieldReader& r) {
    r.Field("SeeTargetAngle", SeeTargetAngle);
    r.Field("SeeTargetLogic", SeeTargetLogic);
    r.Field("MaxAimingDistance", MaxAimingDistance);
    r.Field("FindTargetDelay", FindTargetDelay);
    r.Field("Target", Target);
    r.Field("WaitForTargetAgain", WaitForTargetAgain);
    r.Field("MaxAimSpeed", MaxAimSpeed);
    r.Field("Char", Char);
    r.Field("FiringSocket", FiringSocket);
    r.Field("DistanceForwardFixer", DistanceForwardFixer);
    r.Field("RaycastSocket", RaycastSocket);
    ReadLayers(r, "VisMask", VisMask);
    r.Field("BulletSpeed", BulletSpeed);
}

CharacterParameters* AimModule::GetTarget() const { return Target.Get(); }

float AimModule::FrameTime() const { return GetWorld().GetClock().deltaTime; }

const engine::Transform& AimModule::Eye() const {
    const engine::SceneObject* eye = RaycastSocket.Get();
    return eye ? eye->GetTransform() : GetTransform();
}

engine::Transform& AimModule::Body() const {
    engine::SceneObject* body = Char.Get();
    return body ? body->GetTransform() : GetTransform();
}

bool AimModule::TickFindTarget() {
    if (!Enabled()) return false;
    Trace("1");
    if (CharacterParameters* target = Target.Get()) {
        Trace("2");
        if (CheckForTarget(*target)) {
            _currentWaitForTarget = WaitForTargetAgain;
            RotateToTarget();
            return true;
        }
        Trace("3");
        _currentWaitForTarget -= FrameTime();
        if (_currentWaitForTarget <= 0) {
            Target = nullptr;
            _currentWaitForTarget = WaitForTargetAgain;
            if (DEBUG_MODE) Log::Message("Lose target!");
        }
        return false;
    }
    Trace("4");
    _findTargetTime -= FrameTime();
    if (_findTargetTime < 0) {
        Trace("Finding target!");
        FindTarget();
        _findTargetTime = FindTargetDelay;
    }
    // A target just found is tested and turned to on the next call.
    return false;
}

void AimModule::FindTarget() {
    Trace("Trying to find target");
    Target = nullptr;
    CharactersManager* roster = CharactersManager::Instance();
    if (!roster) return;
    const Vec3 here = GetTransform().Position();
    CharacterParameters* best = nullptr;
    float bestDistance = 0;
    auto consider = [&](CharacterParameters& c) {
        Trace("Raycasting and seecteing");
        const bool seen = CheckForTarget(c);
        Trace("Wrong target going next");
        if (!seen) return;
        Trace("Selected target");
        const Vec3 d = c.GetTransform().Position() - here;
        const float d2 = glm::dot(d, d);
        // Strictly nearer: on equal distances the earlier one in roster order stays.
        if (!best || d2 < bestDistance) {
            best = &c;
            bestDistance = d2;
        }
    };
    if (SeeTargetLogic) {
        // Only characters in range can pass the view test: ask the roster's grid for
        // them (living ones, in roster order) instead of testing everybody.
        std::vector<CharacterParameters*> near;
        roster->Near({.center = here, .radius = MaxAimingDistance, .horizontal = false, .includeEdge = true},
                     near);
        for (CharacterParameters* c : near) {
            if (&c->GetTransform() == &GetTransform()) continue;
            consider(*c);
        }
    } else {
        for (const CharactersManager::CharacterRef& ref : roster->Characters) {
            CharacterParameters* c = ref.Get();
            if (!c || c->CurrentHealth <= 0 || &c->GetTransform() == &GetTransform()) {
                Trace("Wrong target going next");
                continue;
            }
            consider(*c);
        }
    }
    Target = engine::Handle<CharacterParameters>(best);
}

bool AimModule::CheckForTarget(const CharacterParameters& target) {
    if (!FiringSocket.Get()) return false;  // unarmed: sees nobody, and says nothing
    // A character switched off (a tutorial target not yet shown) is not there to see.
    if (!target.Object().ActiveInHierarchy()) return false;
    if (target.CurrentHealth <= 0) {
        if (DEBUG_MODE) Log::Message("Bad health");
        return false;
    }
    if (PerformSeeTarget(target.GetTransform()) && RaycastToTarget(target)) {
        if (DEBUG_MODE) Log::Message("All is ok!");
        return true;
    }
    return false;
}

bool AimModule::PerformSeeTarget(const engine::Transform& target) {
    if (!SeeTargetLogic) return true;
    const Vec3 at = target.Position();
    const Vec3 fromHere = at - GetTransform().Position();
    if (glm::dot(fromHere, fromHere) > MaxAimingDistance * MaxAimingDistance) return false;
    const engine::Transform& eye = Eye();
    const Vec3 from = eye.Position();
    const Vec3 d(at.x - from.x, 0, at.z - from.z);
    const Vec3 forward = eye.Forward();  // not flattened: a bowed head sees less level ground
    const float angle = engine::Angle(d, forward);
    if (DEBUG_MODE) {
        engine::DebugDraw::DrawLine(from, from + engine::NormalizedOrZero(d) * 5.0f, kWhite, 0.3f);
        engine::DebugDraw::DrawLine(from, from + forward * 5.0f, kWhite, 0.3f);
        Log::Message(Str("Cur angle:", static_cast<int>(angle)));
    }
    if (angle < SeeTargetAngle) return true;
    if (DEBUG_MODE) Log::Message("Bad angle!");
    return false;
}

bool AimModule::RaycastToTarget(const CharacterParameters& target) {
    const engine::SceneObject* muzzle = FiringSocket.Get();
    if (muzzle) {
        const Vec3 from = muzzle->GetTransform().Position();
        auto* physics = GetWorld().GetService<engine::PhysicsWorld>();
        for (const engine::ObjectRef& ref : target.CheckVisibilitySockets) {
            const engine::SceneObject* socket = ref.Get();
            if (!socket) continue;  // a socket that is gone shows nothing
            // Without a physics service nothing stands in the way.
            auto hit = physics ? physics->Linecast(from, socket->GetTransform().Position(), VisMask)
                               : std::optional<engine::RaycastHit>();
            if (!hit) return true;
            if (DEBUG_MODE) Log::Message("ray just hit the gameobject: " + hit->collider->Object().Name());
        }
    }
    if (DEBUG_MODE) Log::Message("Bad raycast!");
    return false;
}

void AimModule::RotateToTarget() {
    const CharacterParameters* target = Target.Get();
    if (!target) return;
    const Vec3 at = target->GetTransform().Position();
    const Vec3 d = at - GetTransform().Position();
    const float frames = (100.0f / BulletSpeed) * DistanceForwardFixer.Evaluate(glm::dot(d, d));
    const float speed = target->LastSpeed();  // metres per frame
    // A motionless target is aimed at where it stands, whatever the lead says.
    _targetPosition = speed > 0 && std::isfinite(frames) ? at + target->_lastDirection * (speed * frames) : at;

    engine::Transform& body = Body();
    Vec3 flat = _targetPosition - body.Position();
    flat.y = 0;
    if (glm::dot(flat, flat) < 1e-12f) return;  // straight above or below: no heading to take
    const engine::Quat have = body.Rotation();
    const engine::Quat want = engine::LookRotation(flat);
    const float a = AngleBetween(have, want);
    if (std::abs(a) <= kMinTurnDegrees) return;
    const float f = std::clamp(MaxAimSpeed * FrameTime() / a, 0.0f, 1.0f);
    // At MaxAimSpeed degrees a second, landing on the heading rather than past it.
    body.SetRotation(f >= 1 ? want : glm::slerp(have, want, f));
}

}  // namespace AIModule
