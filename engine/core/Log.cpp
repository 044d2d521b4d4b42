#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>

namespace engine {

namespace {
// Captures belong to the thread that made them: two Worlds on two threads each
// capture their own lines. Quiet is one switch for the process, set at start-up.
thread_local LogCapture* g_capture = nullptr;
std::atomic<bool> g_quiet{false};

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
        default: return "";
    }
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    if (g_capture) {
        g_capture->_lines.push_back({level, std::string(text)});
        return;
    }
    if (level == LogLevel::Message && g_quiet.load(std::memory_order_relaxed)) return;
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
}

void Log::SetQuiet(bool quiet) { g_quiet.store(quiet, std::memory_order_relaxed); }

LogCapture::LogCapture() : _previous(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = _previous; }

bool LogCapture::Contains(std::string_view fragment, LogLevel level) const {
    for (const auto& l : _lines)
        if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(std::string_view fragment) const {
    for (const auto& l : _lines)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace engine
