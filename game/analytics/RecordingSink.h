// An analytics sink that keeps every event in the order sent, for tests and tools.
#pragma once

#include <vector>

#include "game/analytics/IAnalyticsSink.h"

class RecordingSink : public IAnalyticsSink {
public:
    void Initialise() override { ++_initialised; }
    void Send(const AnalyticsEvent& event) override { _events.push_back(event); }

    const std::vector<AnalyticsEvent>& Events() const { return _events; }
    // The events' ids only, in order ("1_place:3", "3" for a progression).
    std::vector<std::string> Ids() const;
    // Each event as Describe writes it ("progression start 3", "design 1_place:3").
    std::vector<std::string> Described() const;
    int InitialiseCount() const { return _initialised; }
    void Clear() { _events.clear(); }

private:
    std::vector<AnalyticsEvent> _events;
    int _initialised = 0;
};

// Installs a fresh recording sink on `world` and returns it (owned by the World).
RecordingSink& InstallRecordingSink(engine::World& world);
