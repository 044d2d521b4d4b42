// One play session: when it started, when it was last seen going on, and its level.
// Times are UTC from the World's UtcClock (engine::UtcNow), so tests can move them.
#pragma once

#include <chrono>
#include <string>

#include "game/analytics/nuvex/INuvexEventPathGenerator.h"

namespace Nuvex::Events {

class NuvexSession : public Interfaces::INuvexEventPathGenerator {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    TimePoint StartTime{};       // set by Start
    TimePoint CurrentEndTime{};  // set by Update
    std::string Level = "0";

    void Start();   // StartTime = now
    void Update();  // CurrentEndTime = now
    virtual std::chrono::system_clock::duration SessionLength() const { return CurrentEndTime - StartTime; }

    // apiRoot/<start, Unix seconds>/<length, whole seconds, halves to even>/<level, escaped>.
    // A length below zero (the wall clock set back during the session) is sent as 0.
    std::string GenerateEventPath(const std::string& apiRoot) const override;
};

}  // namespace Nuvex::Events
