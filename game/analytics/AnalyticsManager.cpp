#include "game/analytics/AnalyticsManager.h"

void AnalyticsManager::LogProgressionStartEvent() { _events.push_back("ProgressionStart"); }
void AnalyticsManager::LogProgressionWinEvent() { _events.push_back("ProgressionWin"); }
void AnalyticsManager::LogProgressionLoseEvent() { _events.push_back("ProgressionLose"); }
void AnalyticsManager::LogDesignEventTop(int topPlace) {
    _events.push_back("Top:" + std::to_string(topPlace));
}
void AnalyticsManager::LogByZoneDeath() { _events.push_back("DeathByZone"); }
void AnalyticsManager::LogByEnemyDeath() { _events.push_back("DeathByEnemy"); }
void AnalyticsManager::LogEvent(const std::string& key, int count) {
    _events.push_back(key + ":" + std::to_string(count));
}
