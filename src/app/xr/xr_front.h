// citywalk --xr: the game in a PC VR headset through OpenXR. The desktop window stays (its world,
// UI, sound, scripts, statistics and screenshot) and becomes the mirror of the left eye; the
// session runs on the window's OpenGL context, the eyes are drawn by the window's renderer, and
// the headset's head and controllers feed the input actions the rigs read.
#pragma once

#include "app/common/options.h"

namespace cw {

// Plays as run_desktop() does, in the headset. Without an OpenXR runtime: one line on standard
// error that says how to get one, exit code 1; another fault of the runtime: one line naming the
// call and its result, exit code 1.
int run_xr(const Options& options);

} // namespace cw
