// How many dead characters' ragdolls the simulation moves at once. A crowd dying
// together (the 1,000-bot benchmark loses most of them within half a minute) would
// otherwise spend whole frames on limbs that have already come down and are only
// settling. Over the budget, the oldest ragdolls that have landed and slowed are laid
// to rest at once instead of after the simulation's sleep delay; one still falling
// is never stopped in the air. A match of 60 rarely has ten settling at a time, so
// there the budget does not act.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {
class Rigidbody;
}

class RagdollBudget {
public:
    static constexpr std::size_t kDefaultBudget = 32;
    static constexpr float kRestSpeed = 1.0f;      // m/s: every limb slower than this has landed
    static constexpr float kRestSpin = 3.0f;       // rad/s
    static constexpr float kMinSeconds = 0.5f;     // a ragdoll this young keeps falling

    explicit RagdollBudget(std::size_t budget = kDefaultBudget) : _budget(budget) {}

    // A ragdoll that has just gone loose, made of these limbs, at game time `now`.
    void Add(std::vector<engine::Handle<engine::Rigidbody>> limbs, double now);
    // Once a frame: forgets ragdolls that have come to rest, then lays the oldest
    // slow ones to rest while more than the budget still move.
    void Update(double now);

    std::size_t Moving() const { return _moving.size(); }
    std::size_t LaidToRest() const { return _laidToRest; }  // by the budget, this match
    std::size_t Budget() const { return _budget; }

private:
    struct Entry {
        std::vector<engine::Handle<engine::Rigidbody>> limbs;
        double since = 0;
    };
    static bool AtRest(const Entry& e);
    static bool Slow(const Entry& e);

    std::size_t _budget;
    std::vector<Entry> _moving;  // in the order they died
    std::size_t _laidToRest = 0;
};
