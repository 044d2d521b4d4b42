// Game-analytics facade: the one component the game reports through. It turns game
// moments into design events (an id whose parts are joined by ":") and progression
// events (a match started, was won, was lost), and hands them to the World's
// IAnalyticsSink. Every event but LogEvent carries the match count, GameStreak of the
// saved record, read when the event is sent. Without a sink the events are written to
// the log as messages (shown unless the log is quiet) and go nowhere else.
#pragma once

#include <string>

#include "game/analytics/IAnalyticsSink.h"
#include "game/core/Singleton.h"

class AnalyticsManager : public Singleton<AnalyticsManager> {
public:
    COMPONENT_TYPE("AnalyticsManager")

    // First frame: "Analytics start!", the sink initialised, "AnalyticsManager.Start".
    void Start() override;

    // Design event key + ":" + count.
    void LogEvent(const std::string& key, int count);
    // Progression start / complete / fail, named by the match count.
    void LogProgressionStartEvent();
    void LogProgressionWinEvent();
    void LogProgressionLoseEvent();
    // Design events "death_by_zone:" / "death_by_enemy:" + match count.
    void LogByZoneDeath();
    void LogByEnemyDeath();
    // Design event: the place's prefix (PlacePrefix) + match count. topPlace: 1 = winner.
    void LogDesignEventTop(int topPlace);

    // "1_place:" for 1; "2_5_place:" for any other place up to 5 (0 and below too);
    // "6_10_place:", "11_20_place:", ... "41_50_place:"; "51_60_place:" above 50.
    static const char* PlacePrefix(int topPlace);

private:
    void Send(AnalyticsEvent event);
    void SendProgression(ProgressionStatus status);
    static std::string Streak();  // the record's GameStreak in decimal, "0" without one
};
