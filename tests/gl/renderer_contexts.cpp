// The 3D view in both kinds of GL context it runs in: OpenGL 3.3 core (the desktop, a PC headset)
// and OpenGL ES 3.0 (WebGL 2 in a browser). The shaders are one body with a per-context header;
// here every shader variant must build in each, and a stereo frame of a small scene drawn into two
// viewports of one framebuffer must come out the same in both, each eye showing the lit scene
// from its own place. Runs in a hidden window under Xvfb (ctest starts it through xvfb-run).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "app/desktop/desktop_render.h"
#include "app/desktop/desktop_shaders.h"
#include "app/desktop/desktop_textures.h"
#include "app/desktop/desktop_video.h"
#include "app/desktop/render_rules.h"
#include "common/scene_fixture.h"
#include "engine/render/rendering.h"

namespace cw {
namespace {

enum class ContextKind { desktop33, es30 };

// A hidden window with a context of the kind asked for, current while the object lives.
class GlWindow {
public:
    explicit GlWindow(ContextKind kind) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_ResetAttributes();
        const bool es = kind == ContextKind::es30;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow("citywalk-gl-tests", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) gl_ = SDL_GL_CreateContext(window_);
    }
    // SDL (and with it the GL driver) stays loaded until the process ends: unloading the driver
    // between tests would leave its own caches unreachable, which the sanitizer build reports.
    ~GlWindow() {
        if (gl_) SDL_GL_DeleteContext(gl_);
        if (window_) SDL_DestroyWindow(window_);
    }
    bool ok() const { return gl_ != nullptr; }
    std::string error() const { return SDL_GetError(); }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
};

const char* name_of(ContextKind kind) { return kind == ContextKind::es30 ? "OpenGL ES 3.0" : "OpenGL 3.3 core"; }

// A red box on a white floor under the sun, with a point light and a textured, glossy, emissive
// part, seen from 4 m; the camera stands where the eyes' middle is.
const char* kScene = R"({ "sky": { "floats": { "_SunAltitude": 50, "_SunAzimuth": 160 } }, "objects": [
    { "name": "Kamera", "tag": "MainCamera", "position": [0, 1.5, -4], "rotation": [15, 0, 0],
      "components": [ { "type": "Camera" } ] },
    { "name": "Boden", "position": [0, -0.1, 0], "scale": [8, 0.2, 8], "components": [
      { "type": "MeshRenderer", "mesh": "box", "materials": [ { "color": [1, 1, 1, 1] } ] } ] },
    { "name": "Kiste", "position": [0, 0.5, 0], "components": [
      { "type": "MeshRenderer", "mesh": "box", "materials": [ { "color": [0.9, 0.1, 0.1, 1], "floats": { "_Glossiness": 0.6 } } ] } ] },
    { "name": "Lampe", "position": [1.5, 1, -1], "components": [
      { "type": "Light", "lightType": "Point", "intensity": 1.5, "range": 4 } ] },
    { "name": "Schild", "position": [-1.5, 0.6, -0.5], "scale": [0.6, 0.6, 0.6], "components": [
      { "type": "MeshRenderer", "mesh": "quad", "materials": [
        { "color": [0, 0, 0, 1], "keywords": ["_EMISSION"], "emissionColor": [0, 1, 0, 1] } ] } ] } ] })";

constexpr int kEyeWidth = 96, kEyeHeight = 80;

struct Picture {
    std::vector<std::uint8_t> rgba; // bottom row first, as GL reads it
    int width = 0, height = 0;
    glm::vec3 at(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

// Draws a stereo frame, left eye in the left half and right eye in the right half of one
// framebuffer, and reads it back.
void draw_stereo(ContextKind kind, Picture& out) {
    GlWindow window(kind);
    ASSERT_TRUE(window.ok()) << "no " << name_of(kind) << " context: " << window.error();
    EXPECT_EQ(epoxy_is_desktop_gl(), kind == ContextKind::desktop33);

    fixture::SceneWorld sw;
    sw.folder.scene("Stereo", kScene).build({"Stereo"});
    ASSERT_TRUE(sw.open("Stereo"));
    sw.frames(2);
    Camera* camera = Camera::main(sw.world);
    ASSERT_NE(camera, nullptr);

    unsigned fbo = 0, color = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 2 * kEyeWidth, kEyeHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 2 * kEyeWidth, kEyeHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    {
        auto textures = std::make_unique<TextureCache>();
        auto videos = std::make_unique<VideoScreens>();
        auto renderer = std::make_unique<SceneRenderer>();
        ASSERT_TRUE(renderer->init()) << name_of(kind);
        std::array<RenderView, 2> views;
        for (int eye = 0; eye < 2; ++eye) {
            // Eyes 6.4 cm apart, each with the wider side outward.
            const float side = eye == 0 ? -1.0f : 1.0f;
            views[eye].framebuffer = fbo;
            views[eye].x = eye * kEyeWidth;
            views[eye].width = kEyeWidth;
            views[eye].height = kEyeHeight;
            views[eye].view = glm::translate(glm::mat4(1.0f), glm::vec3(-side * 0.032f, 0, 0)) * camera->view_matrix();
            views[eye].projection = eye == 0 ? projection_from_fov(-0.80f, 0.70f, 0.65f, -0.65f, 0.1f, 100.0f)
                                             : projection_from_fov(-0.70f, 0.80f, 0.65f, -0.65f, 0.1f, 100.0f);
        }
        const WorldUiMesh ui;
        renderer->draw_views(sw.world, views.data(), views.size(), *textures, *videos, ui);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << name_of(kind);
        out.width = 2 * kEyeWidth;
        out.height = kEyeHeight;
        out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth);
    for (const LogLine& line : sw.logs.lines())
        EXPECT_EQ(line.text.find("build"), std::string::npos) << name_of(kind) << ": " << line.text;
}

TEST(GlContexts, EveryShaderVariantBuildsInBothContexts) {
    for (ContextKind kind : {ContextKind::desktop33, ContextKind::es30}) {
        GlWindow window(kind);
        ASSERT_TRUE(window.ok()) << "no " << name_of(kind) << " context: " << window.error();
        LogCapture log;
        // Each feature alone and all together, at every light count.
        std::vector<MeshVariant> variants;
        for (int lights : kLightVariantCounts) {
            variants.push_back({lights, false, false, false, false, false});
            variants.push_back({lights, true, true, true, true, true});
        }
        variants.push_back({0, true, false, false, false, false});
        variants.push_back({0, false, true, false, false, false});
        variants.push_back({0, false, false, true, false, false});
        variants.push_back({0, false, false, false, true, false});
        variants.push_back({0, false, false, false, false, true});
        for (const MeshVariant& v : variants) {
            const unsigned p = build_program(mesh_vertex_source(v), mesh_fragment_source(v), "mesh");
            EXPECT_NE(p, 0u) << name_of(kind) << ": lights " << v.lights << " texture " << v.main_texture
                             << " emission map " << v.emission_map << " alpha test " << v.alpha_test << " specular "
                             << v.specular << " shadows " << v.shadows;
            glDeleteProgram(p);
        }
        for (auto [vs, fs, what] : {std::tuple{shadow_vertex_source(), shadow_fragment_source(), "shadow"},
                                    std::tuple{sky_vertex_source(), sky_fragment_source(), "sky"},
                                    std::tuple{ui_vertex_source(), ui_fragment_source(), "ui"}}) {
            const unsigned p = build_program(vs, fs, what);
            EXPECT_NE(p, 0u) << name_of(kind) << ": " << what;
            glDeleteProgram(p);
        }
        for (const LogLine& line : log.lines()) ADD_FAILURE() << name_of(kind) << ": " << line.text;
    }
}

float luminance(glm::vec3 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

TEST(GlContexts, AStereoFrameLooksTheSameInBothContextsAndEachEyeSeesFromItsPlace) {
    Picture desktop, es;
    ASSERT_NO_FATAL_FAILURE(draw_stereo(ContextKind::desktop33, desktop));
    ASSERT_NO_FATAL_FAILURE(draw_stereo(ContextKind::es30, es));

    // The same picture: every pixel within a few levels (the precision of the two compilers).
    double total = 0;
    int far_off = 0;
    for (size_t i = 0; i < desktop.rgba.size(); ++i) {
        const int d = std::abs(int(desktop.rgba[i]) - int(es.rgba[i]));
        total += d;
        far_off += d > 24;
    }
    EXPECT_LT(total / desktop.rgba.size(), 1.5) << "the two contexts draw different pictures";
    EXPECT_LT(far_off, 20) << "pixels that differ by more than 24 levels";

    // Each eye shows the scene: the red box in its middle, lit, over the floor; not the clear colour.
    for (int eye = 0; eye < 2; ++eye) {
        const glm::vec3 box = desktop.at(eye * kEyeWidth + kEyeWidth / 2, kEyeHeight / 2);
        EXPECT_GT(box.r, 120) << "eye " << eye << ": no lit red box in the middle";
        EXPECT_LT(box.g, box.r * 0.6f) << "eye " << eye;
        const glm::vec3 floor = desktop.at(eye * kEyeWidth + kEyeWidth / 2, 4);
        EXPECT_GT(luminance(floor), 120) << "eye " << eye << ": no sunny floor at the bottom";
    }
    // From 3.2 cm to either side the box stands at different columns: its left edge on the middle
    // row, found in each eye, moves right in the left eye's picture.
    auto left_edge = [&](int eye) {
        for (int x = 0; x < kEyeWidth; ++x) {
            const glm::vec3 c = desktop.at(eye * kEyeWidth + x, kEyeHeight / 2);
            if (c.r > 100 && c.g < c.r * 0.6f) return x;
        }
        return -1;
    };
    const int left = left_edge(0), right = left_edge(1);
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    EXPECT_GT(left, right) << "the eyes see the box from the same place";
}

} // namespace
} // namespace cw
