/*
 * Polls the tutorial target, the player's hands and the loot box, and turns what it finds into
 * calls on the tutorial manager. Read fills the handles and thresholds; Update then resolves those
 * handles afresh each frame and does nothing while one it needs is empty. No watcher remembers
 * that it has fired, so a hook is called again on the next frame if its condition still holds.
 */
#include "game/tutorial/TutorialWatchers.h"

#include "engine/core/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/CharacterParameters.h"
#include "game/core/GameManager.h"
#include "game/items/BoxController.h"
#include "game/player/CharacterController3d.h"
#include "game/tutorial/TutorialManager.h"
#include "game/weapons/WeaponController.h"

void KillEnemyPanel::Read(engine::FieldReader& r) {
    r.Field("NeedHealth", NeedHealth);
    r.Field("Enemy", Enemy);
    r.Field("Manager", Manager);
    r.Field("KillStep", KillStep);
}

namespace {
// The match's camera; the tutorial plays no match, so without a match controller the
// scene's main camera serves (asking the controller's instance would make one, and
// with it a match in the record).
engine::Camera* TheCamera() {
    if (GameManager* gm = GameManager::Find()) return gm->GetCamera();
    return engine::Camera::Main();
}
}  // namespace

void KillEnemyPanel::Update() {
    CharacterParameters* enemy = Enemy.Get();
    TutorialManager* manager = Manager.Get();
    // The limit is inclusive: with NeedHealth 60 a target at exactly 60 passes, one at 60.5 does
    // not yet.
    if (!enemy || !manager || enemy->CurrentHealth > static_cast<float>(NeedHealth)) return;
    switch (KillStep) {
        case 0: manager->FiredEnemy(); break;
        case 1: manager->FiredEnemyAuto(); break;
        case 2: {
            if (auto* body = enemy->Object().GetComponent<engine::Rigidbody>()) {
                // The body must leave kinematic mode before the push, since a kinematic body does
                // not answer to impulses.
                body->SetKinematic(false);
                body->SetUseGravity(true);
                if (const engine::Camera* cam = TheCamera()) {
                    // Measured to this watcher's own object. Normalising it keeps the push at
                    // kKnockImpulse whatever the camera's distance.
                    const engine::Vec3 away = GetTransform().Position() - cam->GetTransform().Position();
                    body->AddImpulse(engine::NormalizedOrZero(away) * kKnockImpulse);
                }
            }
            // Reported even without a Rigidbody or a camera; only the knock is lost.
            manager->FiredEnemyEpic();
            break;
        }
        default: break;
    }
}

void FindWeapon::Read(engine::FieldReader& r) {
    r.Field("Char", Char);
    r.Field("TargetWeapon", TargetWeapon);
    r.Field("Manager", Manager);
}

void FindWeapon::Update() {
    const CharacterController3d* player = Char.Get();
    TutorialManager* manager = Manager.Get();
    const WeaponController* held = player ? player->CurrentWeapon.Get() : nullptr;
    if (held && manager && held->Weap == TargetWeapon) manager->PickedWeapon();
}

void OpenBox::Read(engine::FieldReader& r) {
    r.Field("Box", Box);
    r.Field("Manager", Manager);
}

void OpenBox::Update() {
    const BoxController* box = Box.Get();
    TutorialManager* manager = Manager.Get();
    if (box && manager && box->Opened) manager->OpenedBox();
}
