// The game's own analytics record: one JSON line per event appended to a file in a
// folder (the user's state folder in the game), e.g.
//   {"time":"2026-01-05T14:03:22Z","kind":"progression","status":"start","id":"12"}
//   {"time":"2026-01-05T14:07:41Z","kind":"design","id":"6_10_place:12"}
// Time is UTC to the second. The file is opened for each event (a match sends about
// ten) and rotated by size: when a line would take it past `maxBytes`, events.jsonl
// becomes events.jsonl.1, .1 becomes .2 and so on, and the oldest of `keep` goes.
// Nothing here throws: the first failure is logged as a warning, later ones are quiet,
// and the event is dropped.
#pragma once

#include <cstdint>
#include <string>

#include "game/analytics/IAnalyticsSink.h"

class EventLogSink : public IAnalyticsSink {
public:
    static constexpr std::uintmax_t kDefaultMaxBytes = 1u << 20;  // 1 MiB
    static constexpr int kDefaultKeep = 3;                        // rotated files kept

    // `folder` is created on Initialise (or the first event). keep: [Limit: >= 0].
    explicit EventLogSink(std::string folder, std::uintmax_t maxBytes = kDefaultMaxBytes,
                          int keep = kDefaultKeep);

    void Initialise() override;
    void Send(const AnalyticsEvent& event) override;

    // The file events are appended to: folder/events.jsonl.
    const std::string& Path() const { return _path; }
    // The JSON line for `event` at `utcSeconds` since 1970, without the newline.
    static std::string Line(const AnalyticsEvent& event, std::int64_t utcSeconds);

private:
    bool EnsureFolder();
    void Rotate();
    void Fail(const std::string& what);

    std::string _folder, _path;
    std::uintmax_t _maxBytes;
    int _keep;
    bool _failed = false;  // a failure was logged already
};

// Installs the event log writing into `folder` (the app passes engine::StateFolder()).
EventLogSink& InstallEventLog(engine::World& world, const std::string& folder);
