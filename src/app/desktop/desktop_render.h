// The desktop's 3D view: every enabled MeshRenderer's mesh (a primitive's or a model's MeshData)
// with its parts' materials (colour, main texture, emission and emission map, glossiness and
// metallic, alpha blend or test, culling), lit by the sun of the render settings' sky look with
// its shadow map, the sky's light from above and below, and per object the scene's lights that
// reach it (up to 16); fog towards the horizon's colour; in linear light, encoded to sRGB; 4x
// multisampled. Objects outside the view are not drawn; the rest are drawn instanced, one draw
// per mesh part and material state, near ones first, at the level of detail their size on screen
// asks for; transparent ones after the sky, far to near. A renderer on an object with a live
// VideoPlayer shows the video's texture (desktop_video.h) as its own light instead of its
// material. World-space UI comes as triangles in world space (WorldUiMesh, from desktop_ui.h's
// painter) and is drawn after the scene with its depth, so walls hide it. OpenGL 3.3 core;
// GL stays inside desktop_render.cpp and desktop_shaders.cpp, the rules without GL in
// render_rules.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace cw {

class World;
class GameObject;
class MeshRenderer;
class Light;
class TextureCache;
class VideoPlayer;
class VideoScreens;

// World-space UI as the 3D pass draws it: textured, coloured triangles in world coordinates, in
// drawing order, cut into runs that share a texture (ImGui's font atlas, or a sprite's texture).
struct WorldUiMesh {
    struct Vertex {
        glm::vec3 position;
        glm::vec2 uv;
        std::uint32_t color; // RGBA, a byte each (ImGui's packing)
    };
    struct Run {
        unsigned texture;
        unsigned first, count; // indices
    };
    std::vector<Vertex> vertices;
    std::vector<unsigned> indices;
    std::vector<Run> runs;
    void clear() {
        vertices.clear();
        indices.clear();
        runs.clear();
    }
};

// One picture the renderer draws: where it goes and how it looks at the world. The desktop draws
// one view of the main camera into the window; a headset two, one per eye, into its swapchain
// images.
struct RenderView {
    unsigned framebuffer = 0;                // GL framebuffer the picture ends in (0: the window's)
    int x = 0, y = 0, width = 0, height = 0; // its viewport there, in pixels
    glm::mat4 view{1.0f};                    // world to eye
    glm::mat4 projection{1.0f};              // eye to clip (render_rules.h makes a headset's)
};

// The most views one frame draws (a headset's two eyes, with room to spare).
inline constexpr size_t kMaxViews = 4;

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // False when the shaders do not build (the message is logged).
    bool init();
    // Clears and draws the scene, then `ui`, into the current framebuffer of `width` x `height`
    // pixels. Textures come from `textures` (loaded there on first use), video screens from `videos`.
    void draw(World& world, int width, int height, TextureCache& textures, VideoScreens& videos,
              const WorldUiMesh& ui);
    // Draws the scene and `ui` for each of `count` views (a headset's eyes): what is in any view is
    // collected once, the sun's shadow map drawn once for all of them, and each view drawn into
    // its own framebuffer and viewport, cleared first. Without a main camera only the views'
    // clearing happens. The statistics below then count all views.
    void draw_views(World& world, const RenderView* views, size_t count, TextureCache& textures,
                    VideoScreens& videos, const WorldUiMesh& ui);
    // draw_views() in its two halves: what to draw, worked out on the CPU (collecting, culling,
    // levels, light lists, sorting, instance data; GL only for a mesh or texture met the first
    // time), then its GL submission. Apart for the benchmarks, which time the first alone.
    void prepare_views(World& world, const RenderView* views, size_t count, TextureCache& textures,
                       VideoScreens& videos);
    void submit_views(const WorldUiMesh& ui);
    // What the last draw() drew (for the statistics overlay): the mesh renderers in view (the
    // ones outside it are not drawn and not counted) and the scene's lights used (the sun not
    // counted).
    size_t drawn_meshes() const { return drawn_; }
    size_t light_count() const { return used_lights_; }
    // Every draw call of the last draw(): instanced scene draws, the shadow map's, the sky's and
    // world-space UI's.
    size_t draw_calls() const { return draw_calls_; }
    size_t shadow_draw_calls() const { return shadow_draws_; }
    // Triangles the last draw() submitted for the view and for the shadow map.
    size_t triangles() const;
    size_t shadow_triangles() const;
    // Draws the sky alone, no scene (the floor of a frame's cost, for benchmarks).
    void set_sky_only(bool on) { sky_only_ = on; }
    // The sun's shadow map (on unless switched off).
    void set_shadows(bool on) { shadows_ = on; }

private:
    void restore_state();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    size_t drawn_ = 0, used_lights_ = 0, draw_calls_ = 0, shadow_draws_ = 0;
    bool sky_only_ = false, shadows_ = true;
};

} // namespace cw
