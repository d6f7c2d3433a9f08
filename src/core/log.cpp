#include "core/log.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace cw {
namespace {

std::vector<LogCapture*>& captures() {
    static std::vector<LogCapture*> list;
    return list;
}

spdlog::logger& out() {
    // Unsynchronised stdout sink: everything logs from the main thread; "[info] text".
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto sink = std::make_shared<spdlog::sinks::stdout_sink_st>();
        auto l = std::make_shared<spdlog::logger>("citywalk", sink);
        l->set_pattern("[%l] %v");
        l->set_level(spdlog::level::info);
        l->flush_on(spdlog::level::info);
        return l;
    }();
    return *logger;
}

bool stdout_enabled = true;

} // namespace

void log::set_stdout_enabled(bool enabled) { stdout_enabled = enabled; }

namespace {

// The last warning or error, how often it has been said in a row, and how often it came again
// after that without being said.
struct Repeats {
    bool held = false;
    LogLevel level = LogLevel::warning;
    std::string text;
    std::uint64_t said = 0;
    std::uint64_t more = 0;
};
// A line may repeat a few times for a reason (one per slot, one per look-up); past this it is a
// flood, and the rest is counted.
constexpr std::uint64_t kSaidInARow = 10;
Repeats& repeats() {
    static Repeats r;
    return r;
}

} // namespace

void detail::emit_log_line(LogLevel level, std::string_view text) {
    for (LogCapture* c : captures()) c->lines_.push_back({level, std::string(text)});
    if (!stdout_enabled) return;
    switch (level) {
    case LogLevel::info: out().info("{}", text); break;
    case LogLevel::warning: out().warn("{}", text); break;
    case LogLevel::error: out().error("{}", text); break;
    }
}

void log::write(LogLevel level, std::string_view text) {
    // A warning or error that comes again and again right after itself (a broken object reported
    // every frame, a loop over a huge count) is said ten times; the rest is counted and said in
    // one line when another line comes or the run ends.
    Repeats& r = repeats();
    if (level != LogLevel::info && r.held && r.level == level && r.text == text) {
        if (r.said < kSaidInARow) {
            ++r.said;
            detail::emit_log_line(level, text);
        } else {
            ++r.more;
        }
        return;
    }
    flush_repeats();
    detail::emit_log_line(level, text);
    r.held = level != LogLevel::info;
    if (r.held) {
        r.level = level;
        r.text.assign(text);
        r.said = 1;
    }
}

void log::flush_repeats() {
    // Whatever comes next starts a new run of lines.
    Repeats& r = repeats();
    r.held = false;
    if (r.more == 0) return;
    constexpr size_t kExcerpt = 80;
    std::string line = std::to_string(r.more) + " more times: " + r.text.substr(0, kExcerpt);
    if (r.text.size() > kExcerpt) line += "...";
    r.more = 0;
    detail::emit_log_line(r.level, line);
}

void log::info(std::string_view text) { write(LogLevel::info, text); }
void log::warning(std::string_view text) { write(LogLevel::warning, text); }
void log::error(std::string_view text) { write(LogLevel::error, text); }

LogCapture::LogCapture() {
    // A capture starts afresh: a line logged before it is not held against its first line.
    log::flush_repeats();
    captures().push_back(this);
}
LogCapture::~LogCapture() { std::erase(captures(), this); }

void LogCapture::clear() {
    log::flush_repeats();
    lines_.clear();
}

bool LogCapture::contains(std::string_view fragment) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}

size_t LogCapture::count(LogLevel level) const {
    return std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level; });
}

std::string_view bool_text(bool value) { return value ? "True" : "False"; }
std::string format_bool(bool value) { return std::string(bool_text(value)); }

std::string format_number(double value) {
    if (value == 0.0) return "0"; // also folds -0
    return fmt::format("{}", value);
}

std::string format_float(float value) {
    if (value == 0.0f) return "0";
    return fmt::format("{}", value);
}

namespace {
// Rotations leave float noise on axis-aligned results (0.99999994, 5.96e-08). A vector component
// within a few float steps of a whole number prints as that number; anything else is kept.
float clean(float x) {
    float whole = std::round(x);
    float tolerance = 4.0f * std::numeric_limits<float>::epsilon() * std::max(1.0f, std::abs(whole));
    return std::abs(x - whole) <= tolerance ? whole : x;
}
} // namespace

std::string format_vec3(const glm::vec3& v) {
    return "(" + format_float(clean(v.x)) + ", " + format_float(clean(v.y)) + ", " + format_float(clean(v.z)) + ")";
}

std::string format_vec4(const glm::vec4& v) {
    return "(" + format_float(clean(v.x)) + ", " + format_float(clean(v.y)) + ", " + format_float(clean(v.z)) +
           ", " + format_float(clean(v.w)) + ")";
}

const char* level_name(LogLevel level) {
    switch (level) {
    case LogLevel::info: return "info";
    case LogLevel::warning: return "warning";
    case LogLevel::error: return "error";
    }
    return "info";
}

} // namespace cw
