// The game's log: three levels, printed as "[info] text", "[warning] text", "[error] text".
// Tests attach a capturing sink to read back what was logged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace cw {

enum class LogLevel { info, warning, error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);
// A warning or error logged more than ten times in a row is said ten times and then counted;
// this says the count as one line of the same level ("41 more times: <the line>"). Any other line
// says it first; front ends call this before their own output and at the end of a run.
void flush_repeats();

// Where log lines go besides the capture: standard output (default) or nowhere.
void set_stdout_enabled(bool enabled);
} // namespace log

namespace detail {
// Writes one line to the captures and standard output, as it is (repeats are counted before).
void emit_log_line(LogLevel level, std::string_view text);
} // namespace detail

// Captures every log line while it lives (tests). Nested captures each see all lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    size_t count(LogLevel level) const;
    // Forgets the lines so far; the next line is said even if it repeats the last one.
    void clear();

private:
    friend void detail::emit_log_line(LogLevel, std::string_view);
    std::vector<LogLine> lines_;
};

// The log's value formats.
std::string format_bool(bool value);          // "True" / "False"
std::string_view bool_text(bool value);       // the same text, for lines built without a string
std::string format_number(double value);      // shortest form that reads back; 520000, 0.5, 1e+20
std::string format_float(float value);        // the same for single precision (0.1f -> "0.1")
std::string format_vec3(const glm::vec3& v);  // "(x, y, z)"
std::string format_vec4(const glm::vec4& v);  // "(x, y, z, w)"
const char* level_name(LogLevel level);

} // namespace cw
