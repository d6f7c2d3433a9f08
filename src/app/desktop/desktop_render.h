// The desktop's 3D view: primitive meshes (rendering.h) with each of their materials' colour, main
// texture and emission (colour, or colour times the emission map), both with their slots' texture
// offsets; the sun and the sky from the render settings' sky look, up to eight of the scene's
// directional, point and spot lights, and the main camera. Closed meshes show their front faces
// only. A renderer on an object with a live VideoPlayer shows the video's texture
// (desktop_video.h) as its own light instead of its material. World-space UI comes as triangles in
// world space (WorldUiMesh, from desktop_ui.h's painter) and is drawn after the scene with its
// depth, so walls hide it. OpenGL 3.3 core; GL stays inside desktop_render.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // What the last draw() drew (for the statistics overlay): mesh draws (one per material slot)
    // and the scene's lights used (the sun not counted).
    size_t drawn_meshes() const { return drawn_; }
    size_t light_count() const { return used_lights_; }
    // Every draw call of the last draw() (scene, sky and world-space UI).
    size_t draw_calls() const { return draw_calls_; }
    // Draws the sky alone, no scene (the floor of a frame's cost, for benchmarks).
    void set_sky_only(bool on) { sky_only_ = on; }

private:
    struct Mesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int index_count = 0;
    };
    void collect(GameObject& object);
    void build_mesh(Mesh& mesh, int primitive);
    void set_lights(glm::vec3 eye);
    void draw_meshes(const glm::mat4& view, const glm::mat4& view_proj, TextureCache& textures,
                     VideoScreens& videos);
    void draw_ui(const glm::mat4& view_proj, const WorldUiMesh& ui);

    Mesh meshes_[6];
    unsigned program_ = 0, sky_program_ = 0, sky_vao_ = 0, ui_program_ = 0;
    unsigned ui_vao_ = 0, ui_vbo_ = 0, ui_ibo_ = 0;
    size_t ui_vbo_size_ = 0, ui_ibo_size_ = 0; // bytes the buffers hold room for
    // Uniform locations, looked up once.
    int u_mvp_ = -1, u_model_ = -1, u_normal_ = -1, u_color_ = -1, u_emission_ = -1, u_main_offset_ = -1, u_emission_offset_ = -1,
        u_has_main_ = -1, u_has_emission_map_ = -1, u_light_count_ = -1, u_light_pos_ = -1, u_light_dir_ = -1,
        u_light_color_ = -1, u_light_param_ = -1, u_sky_ambient_ = -1, u_ground_ambient_ = -1, u_sun_dir_ = -1,
        u_sun_light_ = -1;
    int u_sky_inv_ = -1, u_sky_rotation_ = -1, u_sky_top_ = -1, u_sky_horizon_ = -1, u_sky_ground_ = -1,
        u_sky_sun_dir_ = -1, u_sky_sun_color_ = -1;
    int u_ui_view_proj_ = -1;

    // Reused every frame: no allocation once they have grown.
    struct Drawn {
        MeshRenderer* renderer;
        const VideoPlayer* video; // the object's live video player, or null
    };
    std::vector<Drawn> renderers_;
    std::vector<std::pair<float, Light*>> lights_; // sort key (see set_lights), light
    std::vector<glm::vec4> light_pos_, light_dir_, light_color_, light_param_;
    size_t drawn_ = 0, used_lights_ = 0, draw_calls_ = 0;
    bool sky_only_ = false;
};

} // namespace cw
