/*
 * Reads the recorded events back as text, in the order sent, and installs the sink under the
 * IAnalyticsSink interface so that AnalyticsManager finds it. The concrete type is returned so the
 * caller can read the events.
 */
#include "game/analytics/RecordingSink.h"

std::vector<std::string> RecordingSink::Ids() const {
    std::vector<std::string> out;
    out.reserve(_events.size());
    for (const AnalyticsEvent& e : _events) out.push_back(e.id);
    return out;
}

std::vector<std::string> RecordingSink::Described() const {
    std::vector<std::string> out;
    out.reserve(_events.size());
    for (const AnalyticsEvent& e : _events) out.push_back(Describe(e));
    return out;
}

RecordingSink& InstallRecordingSink(engine::World& world) {
    auto& sink = world.EmplaceService<RecordingSink>();
    world.SetService<IAnalyticsSink>(&sink);
    return sink;
}
