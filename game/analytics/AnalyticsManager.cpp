/*
 * Turns game moments into AnalyticsEvent values and hands them on by one route: the public Log
 * methods form the id, SendProgression adds a status, and Send delivers the result. The sink is
 * looked up for every event and not kept, so one installed or replaced during play receives the
 * next event.
 */
#include "game/analytics/AnalyticsManager.h"

#include "engine/core/Log.h"
#include "game/frontend/DataManager.h"

using engine::Log;

void AnalyticsManager::Start() {
    Log::Message("Analytics start!");
    // Desktop builds have no tracking prompt to wait for: the sink starts at once.
    if (auto* sink = GetWorld().GetService<IAnalyticsSink>()) sink->Initialise();
    Log::Message("AnalyticsManager.Start");
}

// A missing DataManager gives "0", the same text as a record whose streak is 0, so the two cannot
// be told apart in the events.
std::string AnalyticsManager::Streak() {
    const DataModule::DataManager* data = DataModule::DataManager::Instance();
    return std::to_string(data ? data->Data.GameStreak : 0);
}

void AnalyticsManager::Send(AnalyticsEvent event) {
    if (auto* sink = GetWorld().GetService<IAnalyticsSink>())
        sink->Send(event);
    else
        Log::Message("Analytics (no sink): " + Describe(event));
}

// The streak is the whole id here; only the status tells a start from a win or a loss.
void AnalyticsManager::SendProgression(ProgressionStatus status) {
    Send({AnalyticsKind::Progression, status, Streak()});
}

void AnalyticsManager::LogEvent(const std::string& key, int count) {
    Send({AnalyticsKind::Design, ProgressionStatus::None, key + ":" + std::to_string(count)});
}

void AnalyticsManager::LogProgressionStartEvent() { SendProgression(ProgressionStatus::Start); }
void AnalyticsManager::LogProgressionWinEvent() { SendProgression(ProgressionStatus::Complete); }
void AnalyticsManager::LogProgressionLoseEvent() { SendProgression(ProgressionStatus::Fail); }

void AnalyticsManager::LogByZoneDeath() {
    Send({AnalyticsKind::Design, ProgressionStatus::None, "death_by_zone:" + Streak()});
}

void AnalyticsManager::LogByEnemyDeath() {
    Send({AnalyticsKind::Design, ProgressionStatus::None, "death_by_enemy:" + Streak()});
}

// The tests must stay in rising order, since the first match wins: 7 fails "<= 5", passes "<= 10"
// and gives "6_10_place:", so with a streak of 12 the event id is "6_10_place:12".
const char* AnalyticsManager::PlacePrefix(int topPlace) {
    if (topPlace == 1) return "1_place:";
    if (topPlace <= 5) return "2_5_place:";
    if (topPlace <= 10) return "6_10_place:";
    if (topPlace <= 20) return "11_20_place:";
    if (topPlace <= 30) return "21_30_place:";
    if (topPlace <= 40) return "31_40_place:";
    if (topPlace <= 50) return "41_50_place:";
    return "51_60_place:";
}

void AnalyticsManager::LogDesignEventTop(int topPlace) {
    Send({AnalyticsKind::Design, ProgressionStatus::None, PlacePrefix(topPlace) + Streak()});
}
