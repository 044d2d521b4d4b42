/*
 * Appends events as JSON lines to a file that is rotated by size. Send does the work in a fixed
 * order: folder check, line, size check with a possible Rotate, then the append. File system calls
 * report through an error_code, and the failures that are logged go through Fail.
 */
#include "game/analytics/EventLogSink.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

// The path is built from the member _folder because the parameter has been moved from; this relies
// on _folder being declared before _path. A negative keep counts as 0.
EventLogSink::EventLogSink(std::string folder, std::uintmax_t maxBytes, int keep)
    : _folder(std::move(folder)), _path(_folder + "/events.jsonl"), _maxBytes(maxBytes), _keep(std::max(0, keep)) {}

std::string EventLogSink::Line(const AnalyticsEvent& event, std::int64_t utcSeconds) {
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &utc);
    // Keys in this order, so the lines read alike: ordered_json keeps insertion order.
    nlohmann::ordered_json line = {{"time", time}, {"kind", ToString(event.kind)}};
    if (event.kind == AnalyticsKind::Progression) line["status"] = ToString(event.status);
    line["id"] = event.id;
    return line.dump();
}

void EventLogSink::Fail(const std::string& what) {
    // The flag silences only the warning: Send still tries to write later events.
    if (_failed) return;
    _failed = true;
    engine::Log::Warning("Analytics event log: " + what + "; events are not recorded");
}

bool EventLogSink::EnsureFolder() {
    std::error_code ec;
    fs::create_directories(_folder, ec);
    // The folder itself is tested because create_directories also returns false when it already
    // exists.
    if (!fs::is_directory(_folder, ec)) {
        Fail("cannot create the folder " + _folder);
        return false;
    }
    return true;
}

void EventLogSink::Initialise() { EnsureFolder(); }

// Oldest first, so each rename lands on a name just freed.
void EventLogSink::Rotate() {
    std::error_code ec;
    if (_keep == 0) {
        fs::remove(_path, ec);
        return;
    }
    fs::remove(_path + "." + std::to_string(_keep), ec);
    // With keep 3, .3 has just been removed, then .2 becomes .3 and .1 becomes .2, which frees .1
    // for the current file. Gaps in the numbering are skipped.
    for (int i = _keep - 1; i >= 1; --i) {
        const std::string from = _path + "." + std::to_string(i);
        if (fs::exists(from, ec)) fs::rename(from, _path + "." + std::to_string(i + 1), ec);
    }
    fs::rename(_path, _path + ".1", ec);
    // Each call overwrites ec, so only the last rename decides whether a failure is logged.
    if (ec) Fail("cannot rotate " + _path + " (" + ec.message() + ")");
}

void EventLogSink::Send(const AnalyticsEvent& event) {
    if (!EnsureFolder()) return;
    const auto now = std::chrono::system_clock::now();
    const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const std::string line = Line(event, seconds) + "\n";

    std::error_code ec;
    const std::uintmax_t size = fs::exists(_path, ec) ? fs::file_size(_path, ec) : 0;
    // With a limit of 100 and 90 bytes in the file, a 10-byte line still fits and an 11-byte one
    // rotates. An empty file is never rotated, so a line longer than the limit is still written.
    // If the size cannot be read, rotation is skipped and the append is tried anyway.
    if (!ec && size > 0 && size + line.size() > _maxBytes) Rotate();

    std::ofstream out(_path, std::ios::app | std::ios::binary);
    if (out) out << line;
    // Flushing first makes a failed buffered write show in the stream state tested next.
    out.flush();
    if (!out) Fail("cannot write " + _path);
}

EventLogSink& InstallEventLog(engine::World& world, const std::string& folder) {
    return static_cast<EventLogSink&>(InstallAnalyticsSink(world, std::make_unique<EventLogSink>(folder)));
}
