// The 3D view's CPU work per frame, without the GL driver: SceneRenderer::prepare_views()
// (collecting, culling, levels of detail, light lists, sorting, instance data) for the desktop's
// one view and a headset's two eyes, in each district and mall from its start place after one
// second of play. The GL submission that follows is the driver's time and is not in the figure.
// Needs a display for its GL context (xvfb-run); without one each case is skipped.
// Figures and how to run them: docs/benchmarks.md.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "app/common/options.h"
#include "app/common/register_all.h"
#include "app/desktop/desktop_render.h"
#include "app/desktop/desktop_textures.h"
#include "app/desktop/desktop_video.h"
#include "app/desktop/render_rules.h"
#include "app/runner/headless.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/render/rendering.h"

namespace cw {
namespace {

// A hidden window with the desktop's GL 3.3 core context, made once for every case.
struct GlContext {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    GlContext() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("citywalk-bench", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) gl = SDL_GL_CreateContext(window);
    }
    ~GlContext() {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

GlContext& gl_context() {
    static GlContext context;
    return context;
}

// The desktop's view of the main camera, or a headset's two eyes 64 mm apart around it with the
// field of view of a common PC headset.
int main_camera_views(World& world, bool stereo, std::array<RenderView, 2>& views) {
    Camera* camera = Camera::main(world);
    if (!camera) return 0;
    if (!stereo) {
        views[0] = {0, 0, 0, 1280, 720, camera->view_matrix(), camera->projection_matrix()};
        return 1;
    }
    for (int eye = 0; eye < 2; ++eye) {
        const float side = eye == 0 ? -1.0f : 1.0f;
        // The eye's view: the camera's, moved half the eye distance sideways (x is right in both).
        const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(-side * 0.032f, 0.0f, 0.0f)) * camera->view_matrix();
        const float outer = -0.80f, inner = 0.70f;
        views[eye] = {0, 0, 0, 1440, 1600, view,
                      eye == 0 ? projection_from_fov(outer, inner, 0.75f, -0.75f, camera->nearClipPlane, camera->farClipPlane)
                               : projection_from_fov(-inner, -outer, 0.75f, -0.75f, camera->nearClipPlane,
                                                     camera->farClipPlane)};
    }
    return 2;
}

void RenderPrepare(benchmark::State& state, const std::string& scene, bool stereo) {
    GlContext& gl = gl_context();
    if (!gl.gl) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    LogCapture quiet; // the scene's own log lines are not the bench's output
    register_all(TypeRegistry::shared());
    World world(TypeRegistry::shared());
    Options options;
    options.scene = scene;
    if (!prepare_world(world, options) || !load_first_scene(world, options)) {
        state.SkipWithError(("scene " + scene + " did not load").c_str());
        return;
    }
    for (int i = 0; i < 72; ++i) world.step(1.0 / 72.0);
    auto textures = std::make_unique<TextureCache>();
    auto videos = std::make_unique<VideoScreens>();
    textures->set_root(world.assets().root());
    videos->set_root(world.assets().root());
    auto renderer = std::make_unique<SceneRenderer>();
    if (!renderer->init()) {
        state.SkipWithError("the renderer's shaders did not build");
        return;
    }
    std::array<RenderView, 2> views{};
    const int count = main_camera_views(world, stereo, views);
    if (count == 0) {
        state.SkipWithError("no main camera");
        return;
    }
    const WorldUiMesh ui;
    // One whole frame first: meshes, textures and shader variants met the first time are made.
    renderer->draw_views(world, views.data(), static_cast<size_t>(count), *textures, *videos, ui);
    glFinish();
    for (auto _ : state) renderer->prepare_views(world, views.data(), static_cast<size_t>(count), *textures, *videos);
    state.counters["meshes"] = static_cast<double>(renderer->drawn_meshes());
    renderer->submit_views(ui);
    glFinish();
    state.counters["draws"] = static_cast<double>(renderer->draw_calls());
    renderer.reset();
    textures.reset();
    videos.reset();
}

void register_cases() {
    for (const char* scene : {"IstZustand", "SmartCity", "MallScene", "MallSceneFuture"})
        for (bool stereo : {false, true})
            benchmark::RegisterBenchmark((std::string("RenderPrepare/") + scene + (stereo ? "/stereo" : "/desktop")).c_str(),
                                         [scene, stereo](benchmark::State& s) { RenderPrepare(s, scene, stereo); })
                ->Unit(benchmark::kMicrosecond);
}

const bool registered = (register_cases(), true);

} // namespace
} // namespace cw
