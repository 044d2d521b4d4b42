/*
 * Tracks loose ragdolls in the order they were added and puts the surplus to sleep. Update first
 * drops entries with nothing left to simulate, then walks from the oldest; that walk relies on Add
 * being called with times that never go backwards.
 */
#include "game/core/RagdollBudget.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/physics/Rigidbody.h"

void RagdollBudget::Add(std::vector<engine::Handle<engine::Rigidbody>> limbs, double now) {
    _moving.push_back({std::move(limbs), now});
}

bool RagdollBudget::AtRest(const Entry& e) {
    for (const auto& h : e.limbs)
        if (const engine::Rigidbody* b = h.Get(); b && !b->IsKinematic() && !b->IsSleeping()) return false;
    return true;  // asleep, gone or taken over by game code
}

bool RagdollBudget::Slow(const Entry& e) {
    // One limb at or over either limit keeps the whole ragdoll moving.
    for (const auto& h : e.limbs) {
        const engine::Rigidbody* b = h.Get();
        if (!b || b->IsKinematic() || b->IsSleeping()) continue;
        if (glm::length(b->Velocity()) >= kRestSpeed || glm::length(b->AngularVelocity()) >= kRestSpin) return false;
    }
    return true;
}

void RagdollBudget::Update(double now) {
    std::erase_if(_moving, AtRest);
    if (_moving.size() <= _budget) return;
    // Oldest first: they have had the longest to come down.
    std::size_t over = _moving.size() - _budget;
    // With 35 moving and a budget of 32, up to 3 are put to sleep; if fewer qualify, the rest wait
    // for a later frame.
    for (auto it = _moving.begin(); it != _moving.end() && over > 0;) {
        if (now - it->since < kMinSeconds) break;  // the rest are younger still
        if (!Slow(*it)) {
            ++it;
            continue;
        }
        for (auto& h : it->limbs)
            if (engine::Rigidbody* b = h.Get(); b && !b->IsKinematic()) b->Sleep();
        ++_laidToRest;
        --over;
        it = _moving.erase(it);
    }
}

