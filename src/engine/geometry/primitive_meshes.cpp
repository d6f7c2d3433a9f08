// The engine's primitive meshes as triangle lists, for mesh colliders. Outward-facing triangles,
// counter-clockwise seen from outside.
#include <cmath>
#include <numbers>

#include "engine/geometry/primitive_meshes.h"

#include <glm/vec2.hpp>

namespace cw {
namespace {

void quad(std::vector<glm::vec3>& t, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    t.insert(t.end(), {a, b, c, a, c, d});
}

// A surface of revolution about y from a profile of (radius, y) points, bottom to top.
void lathe(std::vector<glm::vec3>& t, const std::vector<glm::vec2>& profile, int segments) {
    const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(segments);
    auto at = [&](size_t k, int s) {
        const float a = step * static_cast<float>(s);
        return glm::vec3(profile[k].x * std::cos(a), profile[k].y, profile[k].x * std::sin(a));
    };
    for (size_t k = 0; k + 1 < profile.size(); ++k)
        for (int s = 0; s < segments; ++s) {
            glm::vec3 a = at(k, s), b = at(k, s + 1), c = at(k + 1, s + 1), d = at(k + 1, s);
            // Skip the degenerate triangles at the poles.
            if (profile[k].x > 0) t.insert(t.end(), {a, c, b});
            if (profile[k + 1].x > 0) t.insert(t.end(), {a, d, c});
        }
}

} // namespace

bool primitive_mesh(std::string_view name, std::vector<glm::vec3>& t) {
    t.clear();
    const float h = 0.5f;
    if (name == "box") {
        const glm::vec3 p[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                                {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
        quad(t, p[0], p[3], p[2], p[1]); // -z
        quad(t, p[4], p[5], p[6], p[7]); // +z
        quad(t, p[0], p[4], p[7], p[3]); // -x
        quad(t, p[1], p[2], p[6], p[5]); // +x
        quad(t, p[0], p[1], p[5], p[4]); // -y
        quad(t, p[3], p[7], p[6], p[2]); // +y
        return true;
    }
    const int segments = 24, rings = 12;
    if (name == "sphere" || name == "capsule") {
        // Sphere: 1 m across. Capsule: radius 0.5, 2 m tall (a 1 m cylinder between two caps).
        const float lift = name == "capsule" ? 0.5f : 0.0f;
        std::vector<glm::vec2> profile;
        for (int i = 0; i <= rings; ++i) {
            const float a = -std::numbers::pi_v<float> / 2 + std::numbers::pi_v<float> * static_cast<float>(i) / rings;
            const float y = h * std::sin(a);
            const float r = i == 0 || i == rings ? 0.0f : h * std::cos(a);
            if (i == rings / 2 && lift > 0) {
                profile.push_back({r, -lift});
                profile.push_back({r, lift});
            } else {
                profile.push_back({r, y + (i < rings / 2 ? -lift : lift)});
            }
        }
        lathe(t, profile, segments);
        return true;
    }
    if (name == "cylinder") {
        lathe(t, {{0, -1}, {h, -1}, {h, 1}, {0, 1}}, segments);
        return true;
    }
    if (name == "plane") {
        const float s = 5.0f; // 10 m square in x and z, facing up
        quad(t, {-s, 0, -s}, {-s, 0, s}, {s, 0, s}, {s, 0, -s});
        return true;
    }
    if (name == "quad") {
        // 1 m square in x and y, facing -z (towards a camera looking along +z).
        quad(t, {-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0});
        return true;
    }
    return false;
}

} // namespace cw
