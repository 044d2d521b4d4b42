#include "game/weapons/WeaponController.h"

#include "engine/core/Log.h"
#include "engine/core/Pool.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/core/CharacterParameters.h"
#include "game/core/ICharacter.h"
#include "game/weapons/BulletController.h"
#include "engine/core/ContentLibrary.h"
#include "game/weapons/LaserController.h"

using engine::Log;
using engine::Vec3;

void WeaponController::Read(engine::FieldReader& r) {
    r.Field("HandSocket", HandSocket);
    r.Field("Socket", Socket);
    r.Field("Bullet", Bullet);
    r.Field("Muzzle", Muzzle);
    r.Field("BulletsCount", BulletsCount);
    r.Field("MagCount", MagCount);
    r.Field("FireSpeed", FireSpeed);
    r.Field("Weap", Weap);
    r.Field("Color", Color);
    r.Field("ReloadingTime", _reloadingTime);
    r.Field("MinStartFireDelay", _minStartFireDelay);
    r.Field("Cp", _cp);
    r.Field("Offsets", Offsets);
    r.Field("HitChance", HitChance);
    r.Field("ActiveBullets", _activeBullets);
    r.Field("SmoothReload", _smoothReload);
    r.Field("RotationObject", _rotationObject);
    r.Field("RotationAnglePerShot", _rotationAnglePerShot);
    r.Field("Laser", _laser);
    r.Field("TankSize", _tankSize);
}

namespace {
ICharacter* FindHolder(engine::SceneObject& o, engine::Component** component) {
    for (const auto& c : o.Components())
        if (auto* ch = dynamic_cast<ICharacter*>(c.get()); ch && !c->Destroyed()) {
            *component = c.get();
            return ch;
        }
    return nullptr;
}
}  // namespace

void WeaponController::Awake() {
    if (CharacterParameters* cp = _cp.Get()) {
        engine::Component* holder = nullptr;
        if (FindHolder(cp->Object(), &holder)) _char = engine::Handle<engine::Component>(holder);
    }
    _fireDelay = FireSpeed > 0 ? 60.0f / FireSpeed : 1e9f;
    if (LaserController* laser = _laser.Get()) {
        _currentTanksSize = _tankSize;
        laser->Hide();
        laser->Char = _cp;
        laser->InitWeapon(Weap, Color);
    }
}

ICharacter* WeaponController::Holder() const {
    return _char ? dynamic_cast<ICharacter*>(_char.Get()) : nullptr;
}

void WeaponController::SetCharacter(ICharacter* c, CharacterParameters* cp) {
    _char = engine::Handle<engine::Component>(dynamic_cast<engine::Component*>(c));
    _cp = engine::Handle<CharacterParameters>(cp);
    // A laser weapon lying on the ground was made with no owner: whoever takes it must
    // be credited with what its beam kills.
    if (LaserController* laser = _laser.Get()) laser->Char = _cp;
}

void WeaponController::StartFiring() {
    if (!_firing) _startFireTime = GetWorld().GetClock().gameTime;
    _firing = true;
    // Shown again every frame the holder fires, during a reload too.
    if (LaserController* laser = _laser.Get()) laser->Show();
}

void WeaponController::EndFiring() {
    _firing = false;
    if (LaserController* laser = _laser.Get()) laser->Hide();
}

void WeaponController::StartReload() {
    if (ICharacter* holder = Holder()) holder->Reload();
    StartRoutine(Reloading());
}

void WeaponController::LateUpdate() {
    // The delays are compared on the game clock itself: rounded to a float, a delay of
    // a whole number of frames would pass a frame early or late depending on the hour.
    const double now = GetWorld().GetClock().gameTime;
    if (LaserController* laser = _laser.Get()) {
        if (!_firing || _reloading) return;
        Aim();
        _currentTanksSize -= engine::Time::DeltaTime();
        if (_currentTanksSize <= 0) {
            laser->Hide();
            StartReload();
        }
        return;
    }
    if (!_firing) return;
    if (!(now > _startFireTime + _minStartFireDelay) || _reloading) return;
    if (BulletsCount <= 0) {
        StartReload();
        if (DEBUG_MODE) Log::Message("RELOADING");
    }
    // The frame a reload begins can still fire once; the count stays at 0.
    if (now > _lastFireTime + _fireDelay) MakeShot();
}

void WeaponController::Aim() {
    engine::Transform& t = GetTransform();
    engine::Random& random = GetWorld().GetRandom();
    t.LookAt(_target, engine::kUp);
    const float wx = random.Range(-Offsets.x, Offsets.x);
    const float wy = random.Range(-Offsets.y, Offsets.y);
    t.Rotate(Vec3(wx, wy, 0), engine::Space::Self);
    const Vec3 d = _target - t.Position();
    const float d2 = glm::dot(d, d);
    const CharacterParameters* cp = _cp.Get();
    const float accuracy = cp ? cp->AccuracyModifier : 1.0f;
    const float chance = HitChance.Evaluate(d2) * accuracy;
    // Value() can return 1 itself: a sure hit must hold on it too.
    if (random.Value() < chance || chance >= 1) return;
    // A miss goes 2 to 5 degrees off on both axes.
    auto pushOut = [](float a) { return a < 0 && a > -2 ? -2.0f : (a >= 0 && a < 2 ? 2.0f : a); };
    const float mx = pushOut(random.Range(-5.0f, 5.0f));
    const float my = pushOut(random.Range(-5.0f, 5.0f));
    t.Rotate(Vec3(mx, my, 0), engine::Space::Self);
}

void WeaponController::MakeShot() {
    Aim();
    _lastFireTime = GetWorld().GetClock().gameTime;
    engine::SceneObject* socket = Socket.Get();
    const engine::Transform& from = socket ? socket->GetTransform() : GetTransform();
    const Vec3 pos = from.Position();
    const engine::Quat rot = from.Rotation();
    engine::ObjectPool& pool = GetWorld().Pool();
    engine::SceneObject* bullet = pool.Take(Bullet.name, pos, rot);
    if (bullet) bullet->GetTransform().SetPositionAndRotation(pos, rot);
    if (!Muzzle.Empty())
        if (engine::SceneObject* muzzle = pool.Take(Muzzle.name, pos, rot))
            muzzle->GetTransform().SetPositionAndRotation(pos, rot);
    if (ICharacter* holder = Holder()) holder->MakeShotShake();
    if (BulletController* bc = bullet ? bullet->GetComponent<BulletController>() : nullptr) {
        bc->Char = _cp;
        bc->InitWeapon(Weap, Color);
    } else {
        Log::Error("Attention! There is no projectile on the bullet template of :" + Name());
    }
    BulletsCount = std::max(BulletsCount - 1, 0);
    if (engine::SceneObject* part = _rotationObject.Get()) {
        engine::Transform& pt = part->GetTransform();
        pt.Rotate(pt.Forward() * _rotationAnglePerShot, engine::Space::World);
    }
    if (!_activeBullets.empty() && BulletsCount < static_cast<int>(_activeBullets.size()))
        if (engine::SceneObject* cartridge = _activeBullets[static_cast<std::size_t>(BulletsCount)].Get())
            cartridge->SetActive(false);
}

engine::Routine WeaponController::Reloading() {
    // True exactly while this routine runs: a weapon put away mid-reload must not come
    // back stuck reloading with no routine left to end it.
    engine::HeldFlag reloading(_reloading);
    if (_smoothReload && !_activeBullets.empty()) StartRoutine(SmoothRefill());
    co_await engine::Wait::Seconds(_reloadingTime);
    BulletsCount = MagCount;
    for (const engine::ObjectRef& c : _activeBullets)
        if (engine::SceneObject* o = c.Get()) o->SetActive(true);
    _reloading = false;
    if (LaserController* laser = _laser.Get()) {
        _currentTanksSize = _tankSize;
        laser->Show();
    }
}

engine::Routine WeaponController::SmoothRefill() {
    const std::size_t n = _activeBullets.size();
    if (static_cast<std::size_t>(MagCount) != n) Log::Error("WRONG SOMETHING FIX IT HERE!");
    const float step = _reloadingTime / static_cast<float>(n);
    for (std::size_t i = 0; i < n; ++i) {
        co_await engine::Wait::Seconds(0.9f * step);
        // Waits end on whole frames, so a long magazine can outlast the reload: past its
        // end the rounds are already back and being fired.
        if (!_reloading) co_return;
        if (engine::SceneObject* o = _activeBullets[i].Get()) o->SetActive(true);
    }
    BulletsCount = MagCount;
}

bool WeaponController::IsLaser() const { return _laser.Alive(); }

float WeaponController::ProjectileSpeed() const {
    if (IsLaser() || Bullet.Empty()) return 0;
    const engine::ContentLibrary::Template* t = GetWorld().Content()->FindTemplate(Bullet.name);
    if (!t) return 0;
    // Bullets and missiles alike read their speed as "MoveSpeed" (see BulletController).
    for (const engine::ComponentRecipe& c : t->recipe.components) {
        const auto it = c.fields.find("MoveSpeed");
        if (it != c.fields.end() && it->is_number()) return it->get<float>();
    }
    return BulletController::kDefaultMoveSpeed;
}
