// Watches a bot that wants to move (a path not yet walked, or a behaviour steering it
// by hand) and has not moved a metre in 5 s: stuck on a corner, a ledge or another
// bot. It first asks for a new path, then, 2.5 s later if that did not help, teleports
// the bot a little way along its path (to the nearest mesh point when it has none).
// Both are logged and counted for the match report.
#pragma once

#include "engine/core/Content.h"

namespace AIModule {

class EnemyController;

// Counts of one match (World-local).
struct StuckStats {
    int episodes = 0;        // times a bot was found stuck
    int bots = 0;            // bots stuck at least once
    int newPaths = 0;
    int teleports = 0;
    float longest = 0;       // seconds, the longest time any bot stood stuck
    int overTenSeconds = 0;  // episodes that lasted more than 10 s
};
StuckStats& MatchStuckStats(engine::World& world);

class StuckGuard : public engine::Component {
public:
    COMPONENT_TYPE("AIModule.StuckGuard")
    void Read(engine::FieldReader& r) override;

    float CheckInterval = 0.5f;  // seconds between looks
    float StuckTime = 5;         // seconds without a metre's progress
    float MinMove = 1;           // metres
    float TeleportAfter = 2.5f;  // seconds after the new path
    float TeleportAhead = 2;     // metres along the path

    void Start() override;
    bool Stuck() const { return _episodeStart >= 0; }
    // Seconds the bot has stood stuck so far, 0 when it is not.
    float StuckFor() const;

private:
    engine::Routine Watch();
    bool WantsToMove(const EnemyController& ec) const;
    void Check(EnemyController& ec);
    void EndEpisode(float now);
    void Teleport(EnemyController& ec);

    engine::Handle<EnemyController> _ec;
    engine::Vec3 _windowPos{0};
    float _windowStart = 0;
    float _episodeStart = -1;  // < 0: not stuck
    int _stage = 0;            // 0 watching, 1 new path asked
    bool _everStuck = false;
};

}  // namespace AIModule
