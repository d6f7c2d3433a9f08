// The headless runner: loads the first scene, runs a script (or a number of frames) at a fixed
// frame time and prints log and print lines to standard output.
#pragma once

#include <string>
#include <vector>

#include "app/common/options.h"
#include "app/runner/script.h"

namespace cw {

class World;

// Sets up a world from the options (folders, settings, seed, clock). False after logging.
bool prepare_world(World& world, const Options& options);

// Runs `commands` on a prepared world whose first scene is loaded. Returns the exit code: 0, or
// 1 after "script error at line N: ..." on standard error.
int run_script(World& world, const std::vector<ScriptCommand>& commands, double frame_time);

// The run's commands: the script's, or one `frames` command for --frames/--seconds (0 frames
// without either). False after printing the fault to standard error.
bool read_run_commands(const Options& options, std::vector<ScriptCommand>& commands);

// Loads --scene, or the scene at build index 0. False after logging.
bool load_first_scene(World& world, const Options& options);

// The whole headless run: options to exit code.
int run_headless(const Options& options);

// "stats objects=N components=N perFrame=N routines=N listeners=N colliders=N contacts=N
// conversation=False responses=N": the counts that must stay level while the game runs on (see
// docs/soak.md).
std::string engine_stats(World& world);

// The process's resident set in KiB (from /proc/self/statm; 0 where it cannot be read).
long resident_kib();

// The printable state of an object ("PATH active=True activeInHierarchy=True position=(x, y, z)").
std::string describe_object(World& world, const std::string& path);

} // namespace cw
