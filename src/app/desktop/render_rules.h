// The 3D view's rules that need no GL, as plain functions: colour encoding, the view frustum and
// bounding spheres, the level of detail by projected size, the lights an object gets, the shader
// variant per light count and the sun's shadow box fitted to the near range of the view.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace cw {

struct MeshData;

// sRGB as authored to linear light (the exact curve, per channel, 0..1 and beyond; the shader
// encodes back).
float srgb_to_linear(float c);
glm::vec3 srgb_to_linear(glm::vec3 c);

// A bounding sphere in world space.
struct Sphere {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
};

// The sphere around a mesh's bounds moved by `model` (its radius scaled by the largest axis).
Sphere world_sphere(const MeshData& mesh, const glm::mat4& model);

// Whether a mesh placed by `model` lies flat in the world: its bounds less than `max_height`
// metres high (ground, streets, markings, the plaza). Such a surface casts no shadow worth the
// shadow map's time, and drawn after what stands on it, it is shaded only where nothing covers it.
inline constexpr float kFlatHeight = 0.3f;
bool lies_flat(const MeshData& mesh, const glm::mat4& model, float max_height = kFlatHeight);

// The six planes of a view-projection matrix (ax + by + cz + d >= 0 inside), normalised.
struct Frustum {
    std::array<glm::vec4, 6> planes;
};
Frustum frustum_of(const glm::mat4& view_proj);

// What a view's matrices say about it: the eye's place and forward direction in the world, the
// vertical field of view (radians; an off-centre projection counts its whole height), the width
// over height, and the depth range.
struct ViewShape {
    glm::vec3 eye{0.0f}, forward{0.0f, 0.0f, -1.0f};
    float fov_y = 1.0f, aspect = 1.0f, near_plane = 0.1f, far_plane = 100.0f;
};
ViewShape view_shape(const glm::mat4& view, const glm::mat4& projection);

// A pointing ray drawn as a thin bar: the matrix that takes the unit box (-0.5 .. 0.5 on each
// axis) to a bar `width` thick from `start` to `end`, its long axis the box's z. A line shorter
// than a tenth of a millimetre gives the zero matrix (nothing to draw).
glm::mat4 ray_bar(const glm::vec3& start, const glm::vec3& end, float width);

// A headset eye's projection from its four field-of-view angles in radians (left and down
// negative, as OpenXR gives them; the sides may differ), OpenGL clip space, depth `near_plane` ..
// `far_plane`.
glm::mat4 projection_from_fov(float angle_left, float angle_right, float angle_up, float angle_down,
                              float near_plane, float far_plane);
// Whether any part of the sphere may lie inside (a sphere that straddles a plane counts).
bool intersects(const Frustum& frustum, const Sphere& s);
// Whether the sphere reaches into any of `count` frusta (the views of one frame).
bool intersects_any(const Frustum* frusta, size_t count, const Sphere& s);

// The level of `mesh` to draw when its full mesh covers `screen_share` of the view's height: the
// first level whose min_screen_height the share reaches (the coarsest level has 0).
std::size_t pick_level(const MeshData& mesh, float screen_share);
// The share of the view's height a sphere covers at `distance` with a vertical field of view of
// `fov_y` radians (1 and more: it fills the view).
float screen_share(const Sphere& s, float distance, float fov_y);

// Shader variants by light count: 0, 1, 2, 4, 8 or 16 lights per object; an object with a count
// between two gets the larger variant with unused slots pointing at the dark light.
inline constexpr std::size_t kMaxObjectLights = 16;
inline constexpr std::array<int, 6> kLightVariantCounts{0, 1, 2, 4, 8, 16};
int light_variant(std::size_t count); // index into kLightVariantCounts

// A light as the object light lists see it: where it is, how far it reaches (directional lights
// reach everything) and how strong it is.
struct LightReach {
    glm::vec3 position{0.0f};
    float range = 0.0f;
    float strength = 0.0f; // intensity times the brightest channel
    bool directional = false;
};
// The lights that reach `s`, up to kMaxObjectLights of them: directional ones first, then by how
// much light each brings to the sphere's centre, most first. Writes indices into `lights` to
// `out` and returns how many.
std::size_t pick_lights(const Sphere& s, const LightReach* lights, std::size_t light_count,
                        std::array<std::uint16_t, kMaxObjectLights>& out);

// The sun's shadow map: an orthographic box along the sun that covers a sphere around the first
// `range` metres of the view, its centre snapped to whole texels so that the shadows stand still
// while the view turns and moves. `view_proj` maps world points to the map's clip space.
struct ShadowBox {
    glm::mat4 view_proj{1.0f};
    Sphere covered;      // the part of the world whose shadows the map holds
    float texel = 0.0f;  // metres per texel
    float depth = 0.0f;  // metres from the box's sun side to its far side
};
ShadowBox fit_shadow_box(glm::vec3 eye, glm::vec3 forward, float fov_y, float aspect, float near_plane,
                         float range, glm::vec3 to_sun, int map_size, float caster_reach);

} // namespace cw
