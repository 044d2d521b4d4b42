// Weapon duels for balancing the weapon table: the arena's scripted fighters
// (ShootoutBrain on the plain bot body) on the arena's ground without its walls,
// facing each other a set distance apart, each with a weapon template, until one is
// dead or the time is up. With no second weapon the second fighter is a target that
// stands and never shoots back (time to kill). Same setup and seed, same duel.
#pragma once

#include <cstdint>
#include <string>

struct DuelSetup {
    std::string first;        // weapon template of the first fighter
    std::string second;       // of the second; "": a target that does not fight back
    float distance = 10;      // metres between them [Limit: 1..100]
    std::uint64_t seed = 1;
    float maxSeconds = 30;    // of game time
    std::string contentDir;   // the content folder
};

struct DuelResult {
    int winner = -1;          // 0 the first, 1 the second, -1 neither (time up, or both died at once)
    float seconds = 0;        // game time from the start until the loser died (or the end)
    float health[2] = {0, 0}; // each one's health at the end
    bool ran = false;         // false: the duel could not be set up
    std::string error;        // why not
};

// Plays one duel in a World of its own on the calling thread; several threads may
// each play their own at once. What the match logs is kept out of the output.
DuelResult RunDuel(const DuelSetup& setup);
