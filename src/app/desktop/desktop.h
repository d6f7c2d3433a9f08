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

class World;
class SceneRenderer;
class TextureCache;
class VideoScreens;
struct WorldUiMesh;
struct ScriptCommand;

// What one frame's picture is drawn with: the window's renderer and caches, the world-space UI
// of this frame, and the window's drawable size in pixels.
struct DesktopDraw {
    SceneRenderer& renderer;
    TextureCache& textures;
    VideoScreens& videos;
    const WorldUiMesh& ui;
    int width, height;
};

// A front end that builds on the window (the headset's): the window calls it at fixed points of
// its run and frame, and it replaces the window's single view of the main camera with its own
// pictures. Everything else (world, UI painter, sound, scripts, statistics, screenshot) stays
// the window's.
class DesktopExtension {
public:
    virtual ~DesktopExtension() = default;
    // The window is open and its GL context current; the world does not exist yet. False ends
    // the run with exit_code().
    virtual bool window_opened() = 0;
    // The world is prepared (settings, assets, input actions), before the first scene loads.
    virtual void world_ready(World& world) = 0;
    // Each frame after the window's events, before anything is drawn: the input the next world
    // step reads.
    virtual void frame_input(World& world) = 0;
    // Draws the frame into the window's back buffer, under the 2D UI.
    virtual void draw(World& world, const DesktopDraw& frame) = 0;
    // A script command the extension plays itself (true), or leaves to the runner (false). A
    // command it refuses sets `error` (the runner's script error for that line).
    virtual bool script_command(World& world, const ScriptCommand& command, std::string& error) = 0;
    // The run is over: ends what window_opened() began, while the GL context is still current.
    // Called once more as the window closes (after a run that ended early too): a second call
    // does nothing.
    virtual void end() = 0;
    // Whether the extension's frame loop paces the frames now (a running headset session): the
    // window then does not hold a real-time frame back. The window never waits for vsync.
    virtual bool paces_frames() const = 0;
    // Whether the window's simulated headset (the mouse look) feeds the head pose.
    virtual bool simulates_head() const = 0;
    // 0, or the exit code of a run the extension ended for a fault it reported.
    virtual int exit_code() const = 0;
};

// Opens the window and plays from the options' first scene (build index 0 by default) until the
// window closes or the game quits. With --script, --frames or --seconds the run uses the fixed
// frame time and ends like a headless run; --screenshot then writes the last frame as PNG.
// With an extension, it draws the frames and adds its input (see DesktopExtension).
// Returns the exit code.
int run_desktop(const Options& options, DesktopExtension* extension = nullptr);

} // namespace cw
