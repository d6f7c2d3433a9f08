// The desktop's 3D view: primitive meshes with their materials' colour, main texture and emission
// (colour, or colour times the emission map), both with their slots' texture offsets; the
// directional, point and spot lights of the scene, the main camera, and the sky (turned by its
// material's "_Rotation"). A renderer on an object with a live VideoPlayer shows the video's
// texture (desktop_video.h) as its own light instead of its material. OpenGL 3.3 core; GL stays
// inside desktop_render.cpp.
#pragma once

#include <cstddef>
#include <vector>

#include <glm/mat4x4.hpp>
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

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // False when the shaders do not build (the message is logged).
    bool init();
    // Clears and draws the scene into the current framebuffer of `width` x `height` pixels.
    // Textures come from `textures` (loaded there on first use), video screens from `videos`.
    void draw(World& world, int width, int height, TextureCache& textures, VideoScreens& videos);
    // What the last draw() drew (for the statistics overlay).
    size_t drawn_meshes() const { return drawn_; }
    size_t light_count() const { return lights_.size(); }

private:
    struct Mesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int index_count = 0;
    };
    void collect(GameObject& object);
    void build_mesh(Mesh& mesh, const std::vector<float>& vertices, const std::vector<unsigned>& indices);

    Mesh meshes_[6];
    unsigned program_ = 0, sky_program_ = 0, sky_vao_ = 0;
    // Uniform locations, looked up once.
    int u_mvp_ = -1, u_model_ = -1, u_color_ = -1, u_emission_ = -1, u_main_offset_ = -1, u_emission_offset_ = -1,
        u_has_main_ = -1, u_has_emission_map_ = -1, u_light_count_ = -1, u_light_pos_ = -1, u_light_dir_ = -1,
        u_light_color_ = -1, u_light_param_ = -1, u_ambient_ = -1, u_eye_ = -1;
    int u_sky_inv_ = -1, u_sky_rotation_ = -1, u_sky_top_ = -1, u_sky_horizon_ = -1, u_sky_ground_ = -1;

    // Reused every frame: no allocation once they have grown.
    struct Drawn {
        MeshRenderer* renderer;
        const VideoPlayer* video; // the object's live video player, or null
    };
    std::vector<Drawn> renderers_;
    std::vector<Light*> lights_;
    std::vector<glm::vec4> light_pos_, light_dir_, light_color_, light_param_;
    size_t drawn_ = 0;
};

} // namespace cw
