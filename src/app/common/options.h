// Command-line options shared by the headless runner and the desktop front end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/clock.h"

namespace cw {

// The ranges of the numeric options; a value outside them (nan and inf included) is an option
// error, so that no run starts with a clock it cannot advance.
inline constexpr long long kMaxRunFrames = 100'000'000;   // --frames
inline constexpr double kMaxRunSeconds = 86'400;          // --seconds, 24 h of game time
inline constexpr double kMinFrameTime = 0.0001;           // --frame-time, 10 000 frames a second
inline constexpr double kMaxFrameTime = 1;                //   ... down to one frame a second

struct Options {
    bool headless = false;
    std::string scene;       // empty: build index 0
    std::string script;
    std::optional<long long> frames;
    std::optional<double> seconds;
    double frame_time = 1.0 / 72.0;
    std::uint64_t seed = 1;
    std::string local_time;  // YYYY-MM-DDTHH:MM:SS, empty: the device's
    std::string settings;
    std::string scenes;
    std::string assets;
    std::string screenshot;
    bool sky_only = false;     // desktop: draw only the sky (the renderer's floor for benchmarks)
    bool render_stats = false; // desktop: print frame time, draws and submission time at the end
    bool xr = false;           // a PC VR headset through OpenXR; the window mirrors the left eye
};

// Parses argv; on --help or an error prints and sets exit_code (0 for --help, else 2) and
// returns false.
bool parse_options(int argc, char** argv, Options& options, int& exit_code);

// "YYYY-MM-DDTHH:MM:SS" exactly (two-digit fields with their leading zeros), a real calendar day
// of the years 1..9999, hour 0..23, minute and second 0..59.
bool parse_local_time(const std::string& text, LocalDateTime& time);

} // namespace cw
