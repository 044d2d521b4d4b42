#include "engine/anim/HumanoidPose.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Content.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg = kPi / 180.0f;

constexpr float kFireSeconds = 0.18f;
constexpr float kReloadSeconds = 0.9f;
constexpr float kPickSeconds = 0.7f;
constexpr float kDancePeriod = 0.9f;
constexpr float kBlendRate = 10;  // 1/s: how fast the pose weights follow the animator

const Vec3 kDown{0, -1, 0};

// Shortest rotation taking unit vector `from` to the direction of `to`.
Quat FromTo(const Vec3& from, const Vec3& to) {
    const Vec3 b = NormalizedOrZero(to);
    if (b == Vec3(0)) return IdentityQuat();
    const float d = glm::dot(from, b);
    if (d < -0.9999f) return glm::angleAxis(kPi, std::abs(from.x) < 0.9f ? kRight : kForward);
    return glm::normalize(Quat(1 + d, glm::cross(from, b)));
}

Quat Pitch(float degrees) { return glm::angleAxis(degrees * kDeg, kRight); }
Quat Yaw(float degrees) { return glm::angleAxis(degrees * kDeg, kUp); }
Quat Roll(float degrees) { return glm::angleAxis(degrees * kDeg, kForward); }

// 0 -> 1 -> 0 over an action's life; 0 when idle.
float Bump(float age, float duration) { return age < 0 ? 0 : std::sin(kPi * std::min(age / duration, 1.0f)); }
// A kick that starts at 1 and fades out.
float Kick(float age, float duration) {
    if (age < 0) return 0;
    const float f = 1 - std::min(age / duration, 1.0f);
    return f * f;
}

float Follow(float value, float target, float dt) {
    value += (target - value) * (1 - std::exp(-kBlendRate * dt));
    // Snap when close, so a settled pose stops changing and stops being written.
    return std::abs(target - value) < 1e-3f ? target : value;
}

// Half the length of a limb along its own y axis: from its visible mesh when it has one.
float HalfLength(const Transform& limb, float fallback) {
    const Transform* mesh = limb.Find("Mesh");
    return mesh ? 0.5f * std::abs(mesh->LocalScale().y) : fallback;
}

// Where a limb turns, relative to its centre along its own y axis (+ top end).
struct JointRule {
    float endSign;   // +1 top end, -1 bottom end, 0 the centre
    float fallback;  // half length when the limb has no mesh child
};
constexpr JointRule kJoints[HumanoidPose::kLimbCount] = {
    {0, 0.1f},     // Pelvis: about its centre
    {-1, 0.25f},   // Torso: about the waist
    {-1, 0.14f},   // Head: about the neck
    {1, 0.3f},     // ArmL: shoulder
    {1, 0.3f},     // ArmR
    {1, 0.42f},    // LegL: hip
    {1, 0.42f},    // LegR
};
}  // namespace

const char* HumanoidPose::LimbName(Limb limb) {
    static constexpr const char* kNames[kLimbCount] = {"Pelvis", "Torso", "Head", "ArmL", "ArmR", "LegL", "LegR"};
    return limb >= 0 && limb < kLimbCount ? kNames[limb] : "?";
}

void HumanoidPose::Read(FieldReader& r) {
    r.Field("Anim", Anim);
    r.Field("FullStrideSpeed", fullStrideSpeed);
    r.Field("SpeedScale", speedScale);
    if (fullStrideSpeed <= 0) {
        r.Error("FullStrideSpeed", "must be positive");
        fullStrideSpeed = 5;
    }
    if (speedScale < 0) {
        r.Error("SpeedScale", "must not be negative");
        speedScale = 1;
    }
}

Transform* HumanoidPose::LimbTransform(Limb limb) const {
    if (limb < 0 || limb >= kLimbCount) return nullptr;
    SceneObject* o = _limbs[limb].object.Get();
    return o ? &o->GetTransform() : nullptr;
}

void HumanoidPose::Awake() {
    Transform& root = GetTransform();
    for (int i = 0; i < kLimbCount; ++i) {
        LimbState& s = _limbs[static_cast<std::size_t>(i)];
        Transform* t = root.Find(LimbName(static_cast<Limb>(i)));
        if (!t) continue;
        s.object = ObjectRef(&t->Object());
        s.restPosition = s.lastPosition = t->LocalPosition();
        s.restRotation = s.lastRotation = t->LocalRotation();
        const JointRule& rule = kJoints[i];
        s.joint = s.restPosition + s.restRotation * Vec3(0, rule.endSign * HalfLength(*t, rule.fallback), 0);
    }
    if (Transform* g = root.Find("Parachute/LeftSocket")) _gripLeft = ObjectRef(&g->Object());
    if (Transform* g = root.Find("Parachute/RightSocket")) _gripRight = ObjectRef(&g->Object());
}

void HumanoidPose::Advance(Animator& anim, float dt) {
    _clock += dt;
    const float speed = std::abs(anim.GetFloat("speed")) * speedScale;
    const std::string& controller = anim.Controller();
    const bool hanging = anim.GetBool("falling") || controller == "parachute";
    const bool armed = !controller.empty() && controller != "empty" && controller != "parachute";

    // Triggers start their motion when their count moves; the animator may be set
    // several times between two frames, which still plays once. What starts is played:
    // the trigger is consumed (a trigger is only ever set with its count moving).
    bool acted = false;
    auto start = [&anim, &acted](Action& a, const char* trigger, bool isAction) {
        const int count = anim.TriggerCount(trigger);
        if (count == a.seenCount) return;
        a.seenCount = count;
        a.age = 0;
        anim.ConsumeTrigger(trigger);
        if (isAction) acted = true;
    };
    start(_fire, "fire", true);
    start(_reload, "reload", true);
    start(_pick, "pick", true);
    start(_danceTrigger, "dance", false);
    if (_danceTrigger.age == 0) _dancing = true;
    if (acted || hanging || speed > 0.5f) _dancing = false;

    auto age = [dt](Action& a, float duration) {
        if (a.age < 0) return;
        a.age += dt;
        if (a.age > duration) a.age = -1;
    };
    age(_fire, kFireSeconds);
    age(_reload, kReloadSeconds);
    age(_pick, kPickSeconds);
    _danceTrigger.age = -1;

    const float strideTarget = hanging ? 0 : std::clamp(speed / fullStrideSpeed, 0.0f, 1.25f);
    _stride = Follow(_stride, strideTarget, dt);
    _armed = Follow(_armed, armed ? 1.0f : 0.0f, dt);
    _hanging = Follow(_hanging, hanging ? 1.0f : 0.0f, dt);
    _dance = Follow(_dance, _dancing ? 1.0f : 0.0f, dt);

    if (_stride > 0) {
        const float cadence = std::clamp(0.9f + 0.25f * speed, 0.9f, 2.6f);  // steps pairs a second
        _walkPhase = std::fmod(_walkPhase + 2 * kPi * cadence * dt, 2 * kPi);
    }
}

HumanoidPose::Reach HumanoidPose::GoalInCharacterSpace(const ObjectRef& goal) const {
    SceneObject* g = goal.Get();
    if (!g) return {};
    return {GetTransform().InverseTransformPoint(g->GetTransform().Position()), true};
}

Quat HumanoidPose::ArmBase(Limb arm) const {
    const bool left = arm == ArmL;
    const float side = left ? -1.0f : 1.0f;
    const Vec3& shoulder = _limbs[arm].joint;
    const Reach& goal = _goal[left ? 0 : 1];
    const Reach& grip = _grip[left ? 0 : 1];

    // Holding a gun in front of the chest: the right hand at the grip, the left under the barrel.
    const Vec3 armedDir =
        goal.found ? goal.point - shoulder : (left ? Vec3(0.6f, -0.35f, 0.72f) : Vec3(-0.2f, -0.45f, 0.87f));

    Vec3 hangDir{side * 0.45f, 0.89f, 0};
    if (goal.found) hangDir = goal.point - shoulder;
    else if (grip.found) hangDir = grip.point - shoulder;

    const float wave = std::sin(2 * kPi * _clock / kDancePeriod);
    const Vec3 danceDir{side * 0.6f, 0.3f + side * 0.6f * wave, 0.3f};

    // A blend at weight 0 is skipped, not merely weightless: it costs nothing and
    // leaves the rotation exactly as it was.
    Quat q = IdentityQuat();
    if (_armed > 0) q = glm::slerp(q, FromTo(kDown, armedDir), _armed);
    if (_hanging > 0) q = glm::slerp(q, FromTo(kDown, hangDir), _hanging);
    if (_dance > 0) q = glm::slerp(q, FromTo(kDown, danceDir), _dance);
    return q;
}

void HumanoidPose::Write(Limb limb, const Rigid& pose) {
    LimbState& s = _limbs[limb];
    SceneObject* o = s.object.Get();
    if (!o) return;
    Transform& t = o->GetTransform();
    const Vec3 position = pose.q * s.restPosition + pose.t;
    const Quat rotation = glm::normalize(pose.q * s.restRotation);
    // Unchanged limbs are not written: a write dirties the limb and everything below it.
    if (position == s.lastPosition && rotation == s.lastRotation && t.LocalPosition() == position &&
        t.LocalRotation() == rotation)
        return;
    t.SetLocalPosition(position);
    t.SetLocalRotation(rotation);
    s.lastPosition = t.LocalPosition();
    s.lastRotation = t.LocalRotation();
}

void HumanoidPose::LateUpdate() {
    Animator* anim = Anim.Get();
    // A disabled animator hands the limbs to someone else (the ragdoll): a pose not
    // asked for until now is out of date.
    if (!anim || !anim->IsActiveAndEnabled()) {
        _pending = false;
        return;
    }
    Advance(*anim, Time::DeltaTime());
    // Only the blends that weigh anything look at the goals.
    const bool reaching = _armed > 0 || _hanging > 0;
    _goal[0] = reaching ? GoalInCharacterSpace(anim->leftHandGoal) : Reach{};
    _goal[1] = reaching ? GoalInCharacterSpace(anim->rightHandGoal) : Reach{};
    _grip[0] = _hanging > 0 ? GoalInCharacterSpace(_gripLeft) : Reach{};
    _grip[1] = _hanging > 0 ? GoalInCharacterSpace(_gripRight) : Reach{};
    _pending = true;
}

void HumanoidPose::Apply() {
    if (!_pending) return;
    _pending = false;

    auto about = [](const Vec3& pivot, const Quat& q) { return Rigid{q, pivot - q * pivot}; };
    auto then = [](const Rigid& a, const Rigid& b) { return Rigid{a.q * b.q, a.q * b.t + a.t}; };

    const float s = std::sin(_walkPhase);
    const float stride = 32.0f * _stride;  // degrees of leg swing each way
    const float danceWave = std::sin(2 * kPi * _clock / kDancePeriod);
    const float danceBeat = std::abs(std::sin(2 * kPi * _clock / kDancePeriod));
    const float fire = Kick(_fire.age, kFireSeconds);
    const float reload = Bump(_reload.age, kReloadSeconds);
    const float pick = Bump(_pick.age, kPickSeconds);

    // Pelvis: bobs lowest when the legs are furthest apart, twists with the stride.
    Rigid pelvis = about(_limbs[Pelvis].joint, Yaw(6.0f * s * _stride) * Roll(8.0f * danceWave * _dance));
    pelvis.t += Vec3(0.05f * danceWave * _dance, -0.035f * _stride * std::abs(s) - 0.04f * danceBeat * _dance -
                                                     0.12f * pick, 0);

    // Torso about the waist; head and arms ride on it.
    const float lean = 6.0f * _stride + 40.0f * pick - 6.0f * fire + 5.0f * reload;
    const Rigid torso =
        then(pelvis, about(_limbs[Torso].joint, Yaw(-8.0f * s * _stride) * Roll(-12.0f * danceWave * _dance) *
                                                    Pitch(lean)));
    const Rigid head =
        then(torso, about(_limbs[Head].joint, Pitch(-0.5f * lean + 10.0f * danceWave * _dance)));

    // Arms: the held, hanging or dancing base, the walk swing, then the one-shot motions.
    auto arm = [&](Limb limb, float side) {
        Quat q = ArmBase(limb);
        const float loose = (1 - _armed) * (1 - _hanging) * (1 - _dance);
        const float swing = side * s * stride * 0.8f * loose + 2.0f * s * _stride * _armed;
        if (pick > 0) q = glm::slerp(q, FromTo(kDown, Vec3(0, -0.7f, 0.7f)), pick);
        q = Pitch(swing - 10.0f * fire * _armed + (limb == ArmL ? 50.0f * reload : -10.0f * reload)) * q;
        return then(torso, about(_limbs[limb].joint, q));
    };

    // Legs: opposite swings; hanging legs dangle forward; dancing legs step.
    auto leg = [&](Limb limb, float side) {
        const float dangle = (-12.0f + 6.0f * std::sin(1.3f * _clock + side)) * _hanging;
        const float step = side * 10.0f * danceWave * _dance;
        return then(pelvis, about(_limbs[limb].joint, Pitch(-side * s * stride + dangle + step)));
    };

    Write(Pelvis, pelvis);
    Write(Torso, torso);
    Write(Head, head);
    Write(ArmL, arm(ArmL, 1));
    Write(ArmR, arm(ArmR, -1));
    Write(LegL, leg(LegL, 1));
    Write(LegR, leg(LegR, -1));
}

}  // namespace engine
