#include "game/core/PlaneController.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/CharactersManager.h"
#include "game/player/CharacterController3d.h"

using engine::Log;
using engine::Str;

void PlaneController::Read(engine::FieldReader& r) {
    r.Field("LeftProps", _leftProps);
    r.Field("RightProps", _rightProps);
    r.Field("PropsRotateSpeed", _propsRotateSpeed);
    r.Field("Distance", _distance);
    r.Field("MoveSpeed", _moveSpeed);
    r.Field("PlayerSocket", _playerSocket);
    r.Field("Player", _player);
    r.Field("Dropped", _dropped);
}

void PlaneController::SetPlayer(engine::Transform& player, const engine::Vec3& pos) {
    engine::Random& random = GetWorld().GetRandom();
    const float a = random.Value();
    const float b = random.Value();
    // Both draws at 0 give no direction at all: fly the diagonal, the mean heading.
    engine::Vec3 dir = engine::NormalizedOrZero(engine::Vec3(a, 0, b));
    if (dir == engine::Vec3(0)) dir = glm::normalize(engine::Vec3(1, 0, 1));

    engine::Transform& t = GetTransform();
    t.SetPosition(engine::Vec3(pos.x, t.Position().y, pos.z) - dir * _distance);
    t.LookAt(t.Position() + dir);

    _player = player.Object().Ref();
    engine::SceneObject* socket = _playerSocket.Get();
    if (!socket) Log::Warning("Attention! There is no passenger socket attached to :" + Name());
    player.SetParent(socket ? &socket->GetTransform() : &t, false);
    player.SetLocalPosition(engine::Vec3(0));
    player.SetLocalRotation(engine::IdentityQuat());
    if (auto* body = player.Object().GetComponent<engine::Rigidbody>()) body->SetKinematic(true);
}

void PlaneController::Update() {
    const float dt = engine::Time::DeltaTime();
    const float angle = _propsRotateSpeed * dt;
    // About the propeller's own forward axis itself. World Euler angles of forward times
    // the angle are the same turn only while that axis lies along a world axis; on any
    // other heading they tilt the propeller a little every frame, off the plane's axis.
    auto spin = [](const std::vector<engine::ObjectRef>& props, float degrees) {
        for (const engine::ObjectRef& ref : props)
            if (engine::SceneObject* p = ref.Get()) {
                engine::Transform& t = p->GetTransform();
                t.Rotate(t.Forward(), degrees, engine::Space::World);
            }
    };
    spin(_leftProps, angle);
    spin(_rightProps, -angle);

    const float step = _moveSpeed * dt;
    engine::Transform& t = GetTransform();
    t.Translate(t.Forward() * step, engine::Space::World);
    _distance -= step;
    if (_distance < 0 && !_dropped) Drop();
}

void PlaneController::Drop() {
    _dropped = true;
    engine::SceneObject* passenger = _player.Get();
    if (!passenger) return;  // flying as scenery: nobody to drop, nothing to start

    if (auto* body = passenger->GetComponent<engine::Rigidbody>()) body->SetKinematic(false);
    Log::Message("Dropping player");
    passenger->GetTransform().SetParent(nullptr, true);
    if (auto* controller = passenger->GetComponent<CharacterController3d>())
        controller->StartLogic();
    else
        Log::Warning(Str("Attention! There is no player controller on :", passenger->Name()));
    if (CharactersManager* roster = CharactersManager::Instance()) roster->GenerateEnemies();
}
