// A triangle mesh as the engine draws and collides it: one vertex list shared by every level of
// detail, and per level an index list cut into parts, one part per material slot. Level 0 is the
// full mesh; further levels hold fewer triangles over the same vertices. Primitive meshes and the
// meshes of model files both come in this form, so the front end and physics have one path.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace cw {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal; // unit length
    glm::vec2 uv;     // from the bottom left
};

// A run of triangles drawn with one material: `material` indexes the renderer's material slots
// (and the model's own materials where the renderer names none).
struct MeshPart {
    std::uint32_t first_index = 0; // into the level's indices
    std::uint32_t index_count = 0; // three per triangle
    std::uint32_t material = 0;
};

struct MeshLevel {
    std::vector<std::uint32_t> indices; // three per triangle, wound so that cross(b - a, c - a) faces out
    std::vector<MeshPart> parts;
    // The share of the full mesh's screen height below which a coarser level may be drawn instead
    // (0 for the coarsest level, which is drawn however small the mesh is).
    float min_screen_height = 0.0f;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<MeshLevel> levels; // levels[0] is the full mesh
    glm::vec3 bounds_min{0.0f}, bounds_max{0.0f};
    bool closed = false; // encloses its inside: back faces never show and need not be drawn

    std::size_t triangle_count(std::size_t level = 0) const {
        return level < levels.size() ? levels[level].indices.size() / 3 : 0;
    }
};

} // namespace cw
