// The saved player record, a plain serialisable record.
#pragma once

#include <string>
#include <vector>

namespace DataModule {

struct Statistics {
    int KilledEnemies = 0;
    int BulletShooted = 0;
    int BulletHited = 0;
    int Deaths = 0;
    std::vector<int> ReachedTops;
};

struct DataModel {
    std::string NickName;
    int UserLevel = 1;
    int LevelExperience = 0;
    Statistics Stats;
    int Money = 100;
    bool PassedTutorial = false;
    int GameStreak = 0;
};

}  // namespace DataModule
