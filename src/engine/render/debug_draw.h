// Debug lines: coloured line segments that components ask to be shown for a while (a ray cast's
// span, say). Each line expires in game time; the desktop front end draws the live ones in its
// debug view, the headless runner keeps them only as data. A service of the world:
// DebugDraw::of(world).add_line(from, to, {1, 0, 0, 1}, 10).
#pragma once

#include <cstddef>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include "core/world.h"

namespace cw {

class World;

struct DebugLine {
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    glm::vec4 color{1.0f};
    double expires = 0; // game time in seconds at which the line stops showing
};

class DebugDraw : public WorldService {
public:
    explicit DebugDraw(World& world) : world_(world) {}
    static DebugDraw& of(World& world);

    // Shown from now for `duration` seconds of game time (0 or less: until the next frame).
    void add_line(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color, float duration);
    // The lines still showing at the current game time; expired ones are dropped first.
    const std::vector<DebugLine>& lines();
    void clear() { lines_.clear(); }

private:
    World& world_;
    std::vector<DebugLine> lines_;
};

} // namespace cw
