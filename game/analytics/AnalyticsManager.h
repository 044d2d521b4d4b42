// Game-analytics facade. For now the events are kept in order in memory; sending them
// to the analytics service comes with the analytics work.
#pragma once

#include <string>
#include <vector>

#include "game/core/Singleton.h"

class AnalyticsManager : public Singleton<AnalyticsManager> {
public:
    COMPONENT_TYPE("AnalyticsManager")

    // Design event key:count.
    void LogEvent(const std::string& key, int count);
    void LogProgressionStartEvent();
    void LogProgressionWinEvent();
    void LogProgressionLoseEvent();
    void LogDesignEventTop(int topPlace);
    void LogByZoneDeath();
    void LogByEnemyDeath();

    // Every event so far, e.g. "ProgressionStart", "Top:6".
    const std::vector<std::string>& Events() const { return _events; }

private:
    std::vector<std::string> _events;
};
