// The determinism digest of a match: one 64-bit value for the world as it stands, over
// every active character (world pose, health), every active projectile (world pose)
// and the roster's alive count, in creation order. Two runs of one seed agree on it
// frame for frame; a difference names the first frame where they part.
#pragma once

#include <cstdint>

namespace engine {
class World;
}

// Reads only: it never creates a manager or draws a random number.
std::uint64_t MatchDigest(const engine::World& world);
