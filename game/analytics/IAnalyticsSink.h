// Where analytics events go: the service behind AnalyticsManager. A sink is a World
// service found by this interface (the event log of the game, a recording one in
// tests); with none installed the manager writes the events to the log only.
#pragma once

#include <string>

#include "engine/core/World.h"

enum class AnalyticsKind { Design, Progression };
enum class ProgressionStatus { None, Start, Complete, Fail };

// One event as the manager hands it out. Design events carry an id only
// ("1_place:12"); progression events a status and one progression name (the match
// count, "12").
struct AnalyticsEvent {
    AnalyticsKind kind = AnalyticsKind::Design;
    ProgressionStatus status = ProgressionStatus::None;  // None for design events
    std::string id;

    bool operator==(const AnalyticsEvent&) const = default;
};

const char* ToString(AnalyticsKind kind);
const char* ToString(ProgressionStatus status);
// "design 1_place:12", "progression start 12": for logs and test messages.
std::string Describe(const AnalyticsEvent& event);

class IAnalyticsSink : public engine::Service {
public:
    // Called on the analytics manager's first frame, once per match scene: a sink
    // that prepares once must take repeated calls.
    virtual void Initialise() = 0;
    // Fire and forget: no result is read, failures stay inside the sink.
    virtual void Send(const AnalyticsEvent& event) = 0;
};

// Adds `sink` to the World's services as the one analytics sink (replacing the one
// found so far) and returns it.
IAnalyticsSink& InstallAnalyticsSink(engine::World& world, std::unique_ptr<IAnalyticsSink> sink);
