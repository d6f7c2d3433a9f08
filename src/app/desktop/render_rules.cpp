/*
 * Pure geometry and lighting arithmetic that decides what a view draws and how, with no state kept
 * between calls. World bounds become a sphere, which is tested against frustum planes, turned into
 * a share of the view's height for choosing a mesh level, and measured against lights to fill an
 * object's list. The matrix helpers follow OpenGL conventions: the eye looks down its own negative
 * z and clip depth runs from -1 to 1, so a matrix built on another convention would give wrong
 * planes and depth ranges.
 */
#include "app/desktop/render_rules.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/geometry/mesh.h"

namespace cw {

float srgb_to_linear(float c) {
    // Negative input takes the straight segment, so pow never sees a negative base; 0.5 comes out
    // as about 0.214.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

glm::vec3 srgb_to_linear(glm::vec3 c) { return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)}; }

Sphere world_sphere(const MeshData& mesh, const glm::mat4& model) {
    const glm::vec3 centre = (mesh.bounds_min + mesh.bounds_max) * 0.5f;
    const float radius = glm::length(mesh.bounds_max - mesh.bounds_min) * 0.5f;
    // The largest squared axis length is found first, so one square root serves all three axes.
    const float scale = std::sqrt(std::max({glm::dot(glm::vec3(model[0]), glm::vec3(model[0])),
                                            glm::dot(glm::vec3(model[1]), glm::vec3(model[1])),
                                            glm::dot(glm::vec3(model[2]), glm::vec3(model[2]))}));
    return {glm::vec3(model * glm::vec4(centre, 1.0f)), radius * scale};
}

bool lies_flat(const MeshData& mesh, const glm::mat4& model, float max_height) {
    // The box's height in the world: each local axis adds its half extent times its y share.
    const glm::vec3 half = (mesh.bounds_max - mesh.bounds_min) * 0.5f;
    // A level slab 10 x 0.1 x 10 is 0.1 high and passes a 0.3 limit; tilted 5 degrees about z it
    // is about 0.97 high and fails.
    const float height = 2.0f * (std::abs(model[0][1]) * half.x + std::abs(model[1][1]) * half.y +
                                 std::abs(model[2][1]) * half.z);
    return height < max_height;
}

Frustum frustum_of(const glm::mat4& m) {
    // Rows of the matrix (glm is column-major: m[column][row]).
    auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // A point is inside when -w <= x, y, z <= w in clip space, and each inequality is the fourth
    // row plus or minus another row.
    Frustum f{{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2}};
    // Dividing all four components by the normal's length makes the plane test yield distances in
    // world units, which intersects() compares with a radius.
    for (glm::vec4& p : f.planes) p /= std::max(glm::length(glm::vec3(p)), 1e-20f);
    return f;
}

ViewShape view_shape(const glm::mat4& view, const glm::mat4& projection) {
    const glm::mat4 world = glm::inverse(view);
    ViewShape v;
    v.eye = glm::vec3(world[3]);
    v.forward = -glm::normalize(glm::vec3(world[2]));
    // A perspective projection: m[1][1] = 2 / (tan up - tan down), m[0][0] the same across.
    v.fov_y = 2.0f * std::atan(1.0f / projection[1][1]);
    v.aspect = projection[1][1] / projection[0][0];
    // Undoes the two depth terms that projection_from_fov() writes: m[2][2] - 1 is -2f / (f - n),
    // which leaves n; adding 1 instead leaves f.
    v.near_plane = projection[3][2] / (projection[2][2] - 1.0f);
    v.far_plane = projection[3][2] / (projection[2][2] + 1.0f);
    return v;
}

glm::mat4 ray_bar(const glm::vec3& start, const glm::vec3& end, float width) {
    const glm::vec3 along = end - start;
    const float length = glm::length(along);
    if (length < 1e-4f) return glm::mat4(0.0f);
    const glm::vec3 z = along / length;
    // Any side axis will do for a square bar; up, unless the ray points (nearly) up or down.
    const glm::vec3 up = std::abs(z.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 x = glm::normalize(glm::cross(up, z)), y = glm::cross(z, x);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(x * width, 0.0f);
    m[1] = glm::vec4(y * width, 0.0f);
    // Not normalised, so the box's z of -0.5 and 0.5 lands exactly on `start` and `end` around the
    // midpoint in m[3].
    m[2] = glm::vec4(along, 0.0f);
    m[3] = glm::vec4((start + end) * 0.5f, 1.0f);
    return m;
}

glm::mat4 projection_from_fov(float angle_left, float angle_right, float angle_up, float angle_down,
                              float near_plane, float far_plane) {
    const float l = std::tan(angle_left), r = std::tan(angle_right), u = std::tan(angle_up),
                d = std::tan(angle_down);
    glm::mat4 m(0.0f);
    m[0][0] = 2.0f / (r - l);
    m[1][1] = 2.0f / (u - d);
    // These two terms shift an off-centre view and vanish when opposite angles are equal in size.
    m[2][0] = (r + l) / (r - l);
    m[2][1] = (u + d) / (u - d);
    m[2][2] = -(far_plane + near_plane) / (far_plane - near_plane);
    m[2][3] = -1.0f;
    m[3][2] = -2.0f * far_plane * near_plane / (far_plane - near_plane);
    return m;
}

bool intersects(const Frustum& frustum, const Sphere& s) {
    // Only a sphere wholly behind one plane is rejected, so one just outside a corner may still
    // pass.
    for (const glm::vec4& p : frustum.planes)
        if (glm::dot(glm::vec3(p), s.centre) + p.w < -s.radius) return false;
    return true;
}

bool intersects_any(const Frustum* frusta, size_t count, const Sphere& s) {
    for (size_t v = 0; v < count; ++v)
        if (intersects(frusta[v], s)) return true;
    return false;
}

std::size_t pick_level(const MeshData& mesh, float share) {
    const std::size_t n = mesh.levels.size();
    // The last level is never tested, being the fallback. With thresholds 0.5, 0.2 and 0, a share
    // of 0.3 picks level 1; a mesh without levels also yields 0.
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (share >= mesh.levels[i].min_screen_height) return i;
    return n == 0 ? 0 : n - 1;
}

float screen_share(const Sphere& s, float distance, float fov_y) {
    // Keeps the division finite when the eye is at the sphere's centre.
    const float d = std::max(distance, 1e-3f);
    return (2.0f * s.radius) / (2.0f * d * std::tan(fov_y * 0.5f));
}

int light_variant(std::size_t count) {
    // Three lights give index 3, the variant for 4; counts above the largest variant get the last
    // index.
    for (int i = 0; i < static_cast<int>(kLightVariantCounts.size()); ++i)
        if (count <= static_cast<std::size_t>(kLightVariantCounts[i])) return i;
    return static_cast<int>(kLightVariantCounts.size()) - 1;
}

std::size_t pick_lights(const Sphere& s, const LightReach* lights, std::size_t light_count,
                        std::array<std::uint16_t, kMaxObjectLights>& out) {
    // Kept sorted by weight, most first; directional lights weigh more than any other.
    std::array<float, kMaxObjectLights> weight{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < light_count; ++i) {
        const LightReach& l = lights[i];
        float w;
        if (l.directional) {
            w = 1e30f;
        } else {
            const float dist = glm::length(l.position - s.centre);
            if (dist - s.radius >= l.range) continue;
            // The light's fall-off at the nearest point of the sphere.
            const float k = std::clamp(1.0f - std::max(dist - s.radius, 0.0f) / std::max(l.range, 1e-3f), 0.0f, 1.0f);
            // With strength 2, range 10, distance 7 and radius 2, k is 0.5 and the weight 0.5.
            w = l.strength * k * k;
        }
        if (n == kMaxObjectLights && w <= weight[n - 1]) continue;
        // A full list gives up its last, weakest entry; otherwise the list grows by one. The
        // strict comparison below keeps equal weights in input order.
        std::size_t at = n < kMaxObjectLights ? n++ : n - 1;
        while (at > 0 && weight[at - 1] < w) {
            weight[at] = weight[at - 1];
            out[at] = out[at - 1];
            --at;
        }
        weight[at] = w;
        out[at] = static_cast<std::uint16_t>(i);
    }
    return n;
}

ShadowBox fit_shadow_box(glm::vec3 eye, glm::vec3 forward, float fov_y, float aspect, float near_plane,
                         float range, glm::vec3 to_sun, int map_size, float caster_reach) {
    // The smallest sphere through the near and far corners of the view's slice [near, range]: its
    // radius depends only on the view's shape, never on where it looks.
    const float hf = range * std::tan(fov_y * 0.5f), hn = near_plane * std::tan(fov_y * 0.5f);
    const float far2 = hf * hf * (1.0f + aspect * aspect), near2 = hn * hn * (1.0f + aspect * aspect);
    // Equates the distances to near and far corners. For a 90 degree square view from 1 to 10 this
    // gives 16.5, clamped to 10; the radius is then about 14.14, and the near corners lie closer
    // still.
    const float t = std::clamp((range * range + far2 - near_plane * near_plane - near2) /
                                   (2.0f * std::max(range - near_plane, 1e-3f)),
                               near_plane, range);
    const float r = std::sqrt((range - t) * (range - t) + far2);
    ShadowBox box;
    box.covered = {eye + glm::normalize(forward) * t, r};
    box.texel = 2.0f * r / static_cast<float>(map_size);
    box.depth = 2.0f * r + caster_reach;

    const glm::vec3 sun = glm::normalize(to_sun);
    const glm::vec3 up = std::abs(sun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // Built from the origin and the sun alone, so the texel grid stays fixed in the world while
    // the eye moves.
    const glm::mat4 rotation = glm::lookAt(glm::vec3(0.0f), -sun, up);
    glm::vec3 c = glm::vec3(rotation * glm::vec4(box.covered.centre, 1.0f));
    c.x = std::floor(c.x / box.texel) * box.texel;
    c.y = std::floor(c.y / box.texel) * box.texel;
    // Puts the sphere's centre r + caster_reach in front of the box's sun side, leaving
    // caster_reach of depth for casters between the sun and the sphere.
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(-c.x, -c.y, -c.z - (r + caster_reach))) * rotation;
    box.view_proj = glm::ortho(-r, r, -r, r, 0.0f, box.depth) * view;
    return box;
}

} // namespace cw
