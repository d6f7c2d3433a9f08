#include "engine/render/debug_draw.h"

#include <algorithm>

#include "core/world.h"

namespace cw {

DebugDraw& DebugDraw::of(World& world) { return world.service<DebugDraw>(); }

void DebugDraw::add_line(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color, float duration) {
    // A line of no duration still shows in the frame that asked for it.
    const double now = world_.clock().time();
    lines_.push_back({from, to, color, now + std::max(0.0f, duration)});
}

const std::vector<DebugLine>& DebugDraw::lines() {
    const double now = world_.clock().time();
    std::erase_if(lines_, [now](const DebugLine& l) { return l.expires < now; });
    return lines_;
}

} // namespace cw
