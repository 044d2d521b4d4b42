#include "game/core/MatchDigest.h"

#include "engine/core/Digest.h"
#include "engine/core/World.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/weapons/BulletController.h"

std::uint64_t MatchDigest(const engine::World& world) {
    engine::Digest d;
    const auto characters = world.FindObjectsOfType<CharacterParameters>();
    d.Add(static_cast<std::uint64_t>(characters.size()));
    for (const CharacterParameters* c : characters) d.AddPose(c->GetTransform()).Add(c->CurrentHealth);
    // Lasers and missiles are bullets too; pooled ones waiting inactive are left out.
    const auto projectiles = world.FindObjectsOfType<BulletController>();
    d.Add(static_cast<std::uint64_t>(projectiles.size()));
    for (const BulletController* b : projectiles) d.AddPose(b->GetTransform());
    // Not Instance(): that would make a roster where there is none.
    const CharactersManager* roster = world.FindObjectOfType<CharactersManager>();
    d.Add(roster ? static_cast<std::int64_t>(roster->Characters.size()) : std::int64_t{-1});
    return d.Value();
}
