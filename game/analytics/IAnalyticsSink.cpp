/*
 * Gives the event enums their text form, shared by log messages and the JSON record, and registers
 * a sink with the World.
 */
#include "game/analytics/IAnalyticsSink.h"

const char* ToString(AnalyticsKind kind) { return kind == AnalyticsKind::Design ? "design" : "progression"; }

const char* ToString(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Complete: return "complete";
        case ProgressionStatus::Fail: return "fail";
        case ProgressionStatus::None: break;
    }
    return "none";
}

std::string Describe(const AnalyticsEvent& event) {
    std::string out = ToString(event.kind);
    if (event.kind == AnalyticsKind::Progression) {
        out += ' ';
        out += ToString(event.status);
    }
    return out + ' ' + event.id;
}

// Two steps are needed: AddService hands the sink over, and SetService files it under the
// interface type by which AnalyticsManager looks it up.
IAnalyticsSink& InstallAnalyticsSink(engine::World& world, std::unique_ptr<IAnalyticsSink> sink) {
    IAnalyticsSink& s = world.AddService(std::move(sink));
    world.SetService<IAnalyticsSink>(&s);
    return s;
}
