/*
 * Maps the command line onto an Options value with CLI11. A plain option writes straight into its
 * field and --frames and --seconds go through small callbacks, so what is not given keeps the
 * default set in the struct. The checks on files, folders and numbers run inside the parse, so a
 * bad value leaves by the same error path as an unknown option.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>

namespace cw {

bool parse_options(int argc, char** argv, Options& o, int& exit_code) {
    CLI::App app{"citywalk: a walk through urban mobility and city planning"};
    app.add_flag("--headless", o.headless, "Run without a window, driven by a script");
    app.add_option("--scene", o.scene, "Scene to start in (default: build index 0)");
    app.add_option("--script", o.script, "Headless script to run")->check(CLI::ExistingFile);
    // The callback runs only when the option is given, so an absent --frames stays distinct from
    // --frames 0.
    auto* frames = app.add_option_function<long long>("--frames", [&](long long n) { o.frames = n; },
                                                      "Number of frames to run")->check(CLI::NonNegativeNumber);
    auto* seconds = app.add_option_function<double>("--seconds", [&](double s) { o.seconds = s; },
                                                    "Seconds of game time to run")->check(CLI::NonNegativeNumber);
    // Giving both is a parse error, so at most one of the two optionals is set.
    frames->excludes(seconds);
    app.add_option("--frame-time", o.frame_time, "Fixed frame time in seconds (headless)")->check(CLI::PositiveNumber);
    app.add_option("--seed", o.seed, "Seed of the shared random generator");
    app.add_option("--local-time", o.local_time, "Local date and time at start, YYYY-MM-DDTHH:MM:SS");
    app.add_option("--settings", o.settings, "Settings file")->check(CLI::ExistingFile);
    app.add_option("--scenes", o.scenes, "Scenes folder")->check(CLI::ExistingDirectory);
    app.add_option("--assets", o.assets, "Assets folder")->check(CLI::ExistingDirectory);
    app.add_option("--screenshot", o.screenshot, "Write the last frame as PNG (desktop)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help arrives here as an exception too: exit prints the help with code 0, or the error
        // with a nonzero code.
        exit_code = app.exit(e);
        return false;
    }
    return true;
}

} // namespace cw
