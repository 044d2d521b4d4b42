#include "game/items/MoneyDropItem.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/core/GameManager.h"

void MoneyDropItem::Read(engine::FieldReader& r) {
    r.Field("MoneyCount", MoneyCount);
    r.Field("MoneyPickVFX", MoneyPickVFX);
}

void MoneyDropItem::OnTriggerEnter(engine::Collider& other) {
    const bool player = other.Object().CompareTag("Player");
    if (!player && !other.Object().CompareTag("Enemy")) return;
    // Two characters stepping in within one physics step would both be told before the
    // object goes at the end of the frame: the money is taken once.
    if (Object().MarkedForDestroy()) return;
    if (engine::SceneObject* fx = MoneyPickVFX.Get()) {
        fx->GetTransform().SetParent(&other.GetTransform(), true);
        fx->SetActive(true);
    }
    if (player)
        if (GameManager* game = GameManager::Instance()) game->Money += MoneyCount;
    GetWorld().Destroy(&Object());
}
