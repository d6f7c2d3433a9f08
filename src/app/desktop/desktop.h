// The desktop front end: an SDL2 window with an OpenGL 3.3 core context, the 3D view of the
// scene, the UI drawn through Dear ImGui's draw lists, keyboard, mouse and gamepad mapped to the
// engine's input, sound through SDL2_mixer, and the F1 help, F2 inspector and F3 statistics.
// This header stays free of SDL, GL and ImGui; those live in src/app/desktop*.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/common/options.h"

namespace cw {

// Opens the window and plays from the options' first scene (build index 0 by default) until the
// window closes or the game quits. With --script, --frames or --seconds the run uses the fixed
// frame time and ends like a headless run; --screenshot then writes the last frame as PNG.
// Returns the exit code.
int run_desktop(const Options& options);

} // namespace cw
