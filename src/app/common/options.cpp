/*
 * Reads the command line into Options and refuses bad values before a run can start. parse_options
 * binds each option to its field with CLI11, whose parser runs the validators built here on the
 * raw text before converting it. The number validators share read_all, which insists that the
 * whole text is consumed. parse_local_time does the same for dates and also serves as the check
 * for --local-time.
 */
#include "app/common/options.h"

#include <charconv>
#include <cmath>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "core/parse_double.h"

namespace cw {
namespace {

// The whole text is the number; decimal only, whatever the locale.
template <class T>
bool read_all(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    std::from_chars_result r;
    if constexpr (std::is_same_v<T, double>) r = parse_double(text, value);
    else r = std::from_chars(text.data(), end, value);
    // Comparing the end pointer refuses trailing characters: "12x" parses as 12 but stops one
    // short of the end. A number too large for T fails through r.ec.
    return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

// A finite number within [min, max]; the message names the range and what was given.
CLI::Validator number_in(double min, double max, const char* what) {
    const std::string message = fmt::format("must be {} from {} to {}", what, min, max);
    // The lambda runs later, inside app.parse, when this call has returned, so it captures by
    // copy. An empty result means valid; other text is the error shown.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            double v = 0;
            if (read_all(text, v) && std::isfinite(v) && v >= min && v <= max) return "";
            return message + ", not '" + text + "'";
        },
        fmt::format("{} .. {}", min, max));
}

// A whole number within [0, max] (digits only).
template <class T>
CLI::Validator whole_up_to(T max, const char* what) {
    const std::string message = fmt::format("must be {} from 0 to {}", what, max);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            T v = 0;
            // The sign is checked first because a signed T would read "-5" as -5, which passes v
            // <= max. With T's own maximum as max, as for --seed, the upper limit comes from
            // read_all, which fails on overflow.
            if (!text.empty() && text[0] != '-' && read_all(text, v) && v <= max) return "";
            return message + ", not '" + text + "'";
        },
        fmt::format("0 .. {}", max));
}

// Reads s[at] and s[at + 1] without a length check, so the caller must know that both exist. out
// is written only on success: "07" gives 7.
bool two_digits(const std::string& s, size_t at, int& out) {
    if (s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
    out = (s[at] - '0') * 10 + (s[at + 1] - '0');
    return true;
}

// month must be 1 to 12, as it indexes the table. Century years are leap only when divisible by
// 400: February has 29 days in 2000 but 28 in 1900.
int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

// The length test comes first, so the fixed positions below it all exist. Fields collect in r and
// reach t only when everything is valid; on failure t keeps its old value.
bool parse_local_time(const std::string& s, LocalDateTime& t) {
    // Y Y Y Y - M M - D D T h h : m m : s s
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return false;
    int century = 0, year_in_century = 0;
    LocalDateTime r;
    if (!two_digits(s, 0, century) || !two_digits(s, 2, year_in_century) || !two_digits(s, 5, r.month) ||
        !two_digits(s, 8, r.day) || !two_digits(s, 11, r.hour) || !two_digits(s, 14, r.minute) ||
        !two_digits(s, 17, r.second))
        return false;
    r.year = century * 100 + year_in_century;
    // The month's range is tested before days_in_month uses it as an index. "2023-02-29" fails
    // here because that month ends at 28. Two digits cannot be negative, so the time fields need
    // only upper limits.
    if (r.year < 1 || r.month < 1 || r.month > 12 || r.day < 1 || r.day > days_in_month(r.year, r.month) ||
        r.hour > 23 || r.minute > 59 || r.second > 59)
        return false;
    t = r;
    return true;
}

// Values go straight into o, so options that are not given keep the defaults the caller passed in.
// exit_code is set only when the result is false.
bool parse_options(int argc, char** argv, Options& o, int& exit_code) {
    CLI::App app{"citywalk: a walk through urban mobility and city planning"};
    auto* headless = app.add_flag("--headless", o.headless, "Run without a window, driven by a script");
    app.add_flag("--xr", o.xr, "Play in a PC VR headset through OpenXR (the window mirrors the left eye)")
        ->excludes(headless);
    app.add_option("--scene", o.scene, "Scene to start in (default: build index 0)");
    app.add_option("--script", o.script, "Headless script to run")->check(CLI::ExistingFile);
    // The callback runs only when the option is given, so o.frames stays empty otherwise and
    // --frames 0 remains distinct from no --frames. --seconds works the same way.
    auto* frames = app.add_option_function<long long>("--frames", [&](long long n) { o.frames = n; },
                                                      "Number of frames to run")
                       ->check(whole_up_to(kMaxRunFrames, "a whole number of frames"));
    auto* seconds = app.add_option_function<double>("--seconds", [&](double s) { o.seconds = s; },
                                                    "Seconds of game time to run")
                        ->check(number_in(0, kMaxRunSeconds, "a number of seconds"));
    // A run's length comes from one of the two; giving both is a parse error.
    frames->excludes(seconds);
    app.add_option("--frame-time", o.frame_time, "Fixed frame time in seconds (headless)")
        ->check(number_in(kMinFrameTime, kMaxFrameTime, "a number of seconds"));
    app.add_option("--seed", o.seed, "Seed of the shared random generator")
        ->check(whole_up_to(UINT64_MAX, "a whole number"));
    app.add_option("--local-time", o.local_time, "Local date and time at start, YYYY-MM-DDTHH:MM:SS")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // The parsed time is dropped: o.local_time keeps the text, so its user has to
                // parse it again.
                LocalDateTime t;
                if (parse_local_time(text, t)) return "";
                return "must be a date and time YYYY-MM-DDTHH:MM:SS (a real day, 00:00:00 to 23:59:59), not '" +
                       text + "'";
            },
            "YYYY-MM-DDTHH:MM:SS"));
    app.add_option("--settings", o.settings, "Settings file")->check(CLI::ExistingFile);
    app.add_option("--scenes", o.scenes, "Scenes folder")->check(CLI::ExistingDirectory);
    app.add_option("--assets", o.assets, "Assets folder")->check(CLI::ExistingDirectory);
    // No existence check, since this file is an output.
    app.add_option("--screenshot", o.screenshot, "Write the last frame as PNG (desktop)");
    app.add_flag("--sky-only", o.sky_only, "Draw only the sky, no scene (desktop, for benchmarks)");
    app.add_flag("--render-stats", o.render_stats,
                 "Print the mean frame time, draws and render submission time per frame at the end (desktop)");
    try {
        // Conversions, validators and callbacks all run in here, while o and the lambdas'
        // references are alive; a refused value arrives below as a ParseError.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help is a success; every option fault exits 2, as any fault found before a run does.
        exit_code = app.exit(e) == 0 ? 0 : 2;
        return false;
    }
    return true;
}

} // namespace cw
