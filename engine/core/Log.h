// The engine's log: three levels, written to stderr unless a capture is installed.
// Classes with chatty diagnostics follow one pattern: a class-wide `static bool
// DEBUG_MODE` and `if (DEBUG_MODE) Log::Message(...)`.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Message, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Message(std::string_view text) { Write(LogLevel::Message, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Where uncaptured lines go; messages are hidden when quiet (warnings and errors
    // still show). The headless runner sets quiet by default.
    static void SetQuiet(bool quiet);
};

// Collects every line written on its thread while it lives (nested captures: the
// innermost wins). Lines are not echoed to stderr while captured.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return _lines; }
    bool Contains(std::string_view fragment, LogLevel level) const;
    bool Contains(std::string_view fragment) const;
    void Clear() { _lines.clear(); }

private:
    friend class Log;
    std::vector<LogLine> _lines;
    LogCapture* _previous;
};

// Concatenates anything streamable: Log::Warning(Str("no socket on ", name)).
template <class... Args>
std::string Str(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

}  // namespace engine
