// Work on meshes in the engine's form (mesh.h): bounds, welding duplicate vertices into an indexed
// mesh, flat shading, vertex-cache order and levels of detail. The heavy lifting is
// meshoptimizer's; these functions convert to and from its form (float positions at a stride,
// 32-bit indices per part) and keep the engine's rules: parts and their materials stay, every
// level draws over the one vertex list, winding stays outward.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/geometry/mesh.h"

namespace cw {

// bounds_min/bounds_max from every vertex (zero for a mesh without vertices).
void compute_bounds(MeshData& mesh);

// A mesh of one level and one part (material 0) over the given vertices and indices.
MeshData single_part_mesh(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices);

// Joins vertices that are equal in every attribute, so that the mesh is connected where its
// surface is smooth (what simplification needs) and no vertex is stored twice. Unused vertices go.
void weld_vertices(MeshData& mesh);

// Every triangle with vertices of its own and its face normal (from its winding), in every level;
// parts, materials, uvs and thresholds stay. A triangle without area keeps its vertices' normals.
MeshData flat_shaded(const MeshData& mesh);

// Each part of each level reordered for the vertex cache (the same triangles, each still wound
// as before), then the vertices in the order level 0 first uses them.
void optimize_vertex_cache(MeshData& mesh);

// How levels of detail are made. Each further level aims at `share` of level 0's triangles per
// part; it is kept only when it has at most `keep_at_most` times the triangles of the level
// before (a mesh that barely simplifies keeps fewer levels) and the vertices it uses still span
// level 0's bounds within `bounds_tolerance` of the mesh's size on every side.
struct LodSettings {
    std::vector<float> shares{0.4f, 0.15f};
    float keep_at_most = 0.75f;
    float bounds_tolerance = 0.02f;
    float max_error = 0.05f;       // the simplifier's limit, relative to the mesh's size
    float pixel_budget = 1.0f;     // the error a coarser level may show, in pixels of...
    float view_height_px = 1080.0f; // ...a view this many pixels high
};

// Replaces the levels after level 0 with simplified ones (level 0 stays as it is) and sets each
// level's `min_screen_height`. Parts are simplified by edge collapse, which keeps the surface's
// seams; a part that will not go below `keep_at_most` that way (boxes with hard edges) is
// clustered instead, and its triangles get vertices of their own with their face normals.
// Each threshold is
// the share of the view's height below which the next level's error stays under `pixel_budget`
// pixels, so the renderer may draw that one. The last level has 0.
void generate_lods(MeshData& mesh, const LodSettings& settings = {});

// What a model file's mesh gets at load: welded, cache-ordered, levels of detail, bounds.
void prepare_for_drawing(MeshData& mesh, const LodSettings& settings = {});

// The vertex positions used by `level`, as min/max; false when it draws nothing.
bool level_bounds(const MeshData& mesh, size_t level, glm::vec3& lo, glm::vec3& hi);

} // namespace cw
