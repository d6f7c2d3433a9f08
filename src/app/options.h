// Command-line options shared by the headless runner and the desktop front end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cw {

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
};

// Parses argv; on --help or an error prints and sets exit_code (returns false).
bool parse_options(int argc, char** argv, Options& options, int& exit_code);

} // namespace cw
