#include "engine/geometry/mesh_tools.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <meshoptimizer.h>

namespace cw {

namespace {

const float* positions(const MeshData& m) { return &m.vertices[0].position.x; }

float size_of(const MeshData& m) {
    const glm::vec3 d = m.bounds_max - m.bounds_min;
    return std::max({d.x, d.y, d.z});
}

// The remap `remap` (old vertex -> new) applied to every level's indices.
void remap_levels(MeshData& mesh, const std::vector<unsigned>& remap) {
    for (MeshLevel& level : mesh.levels)
        for (std::uint32_t& i : level.indices) i = remap[i];
}

} // namespace

void compute_bounds(MeshData& mesh) {
    if (mesh.vertices.empty()) {
        mesh.bounds_min = mesh.bounds_max = glm::vec3(0.0f);
        return;
    }
    mesh.bounds_min = mesh.bounds_max = mesh.vertices[0].position;
    for (const MeshVertex& v : mesh.vertices) {
        mesh.bounds_min = glm::min(mesh.bounds_min, v.position);
        mesh.bounds_max = glm::max(mesh.bounds_max, v.position);
    }
}

MeshData single_part_mesh(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices) {
    MeshData m;
    m.vertices = std::move(vertices);
    MeshLevel level;
    level.parts.push_back({0, static_cast<std::uint32_t>(indices.size()), 0});
    level.indices = std::move(indices);
    m.levels.push_back(std::move(level));
    compute_bounds(m);
    return m;
}

bool level_bounds(const MeshData& mesh, size_t level, glm::vec3& lo, glm::vec3& hi) {
    if (level >= mesh.levels.size() || mesh.levels[level].indices.empty()) return false;
    lo = glm::vec3(INFINITY), hi = glm::vec3(-INFINITY);
    for (std::uint32_t i : mesh.levels[level].indices) {
        lo = glm::min(lo, mesh.vertices[i].position);
        hi = glm::max(hi, mesh.vertices[i].position);
    }
    return true;
}

void weld_vertices(MeshData& mesh) {
    if (mesh.vertices.empty()) return;
    // meshoptimizer's remap compares vertices bytewise over the indices of every level at once;
    // vertices no level uses map to ~0 and are dropped.
    std::vector<std::uint32_t> all;
    for (const MeshLevel& level : mesh.levels) all.insert(all.end(), level.indices.begin(), level.indices.end());
    std::vector<unsigned> remap(mesh.vertices.size());
    const size_t unique = meshopt_generateVertexRemap(remap.data(), all.data(), all.size(), mesh.vertices.data(),
                                                      mesh.vertices.size(), sizeof(MeshVertex));
    std::vector<MeshVertex> welded(unique);
    meshopt_remapVertexBuffer(welded.data(), mesh.vertices.data(), mesh.vertices.size(), sizeof(MeshVertex),
                              remap.data());
    mesh.vertices = std::move(welded);
    remap_levels(mesh, remap);
}

MeshData flat_shaded(const MeshData& mesh) {
    MeshData out;
    out.bounds_min = mesh.bounds_min, out.bounds_max = mesh.bounds_max, out.closed = mesh.closed;
    size_t total = 0;
    for (const MeshLevel& level : mesh.levels) total += level.indices.size();
    out.vertices.reserve(total);
    for (const MeshLevel& level : mesh.levels) {
        MeshLevel flat;
        flat.parts = level.parts;
        flat.min_screen_height = level.min_screen_height;
        flat.indices.reserve(level.indices.size());
        for (size_t t = 0; t + 2 < level.indices.size(); t += 3) {
            MeshVertex v[3] = {mesh.vertices[level.indices[t]], mesh.vertices[level.indices[t + 1]],
                               mesh.vertices[level.indices[t + 2]]};
            const glm::vec3 n = glm::cross(v[1].position - v[0].position, v[2].position - v[0].position);
            const float len = glm::length(n);
            for (MeshVertex& each : v) {
                if (len > 1e-12f) each.normal = n / len;
                flat.indices.push_back(static_cast<std::uint32_t>(out.vertices.size()));
                out.vertices.push_back(each);
            }
        }
        out.levels.push_back(std::move(flat));
    }
    return out;
}

void optimize_vertex_cache(MeshData& mesh) {
    if (mesh.vertices.empty()) return;
    for (MeshLevel& level : mesh.levels)
        for (const MeshPart& p : level.parts) {
            if (p.index_count == 0) continue;
            std::uint32_t* run = level.indices.data() + p.first_index;
            meshopt_optimizeVertexCache(run, run, p.index_count, mesh.vertices.size());
        }
    if (mesh.levels.empty() || mesh.levels[0].indices.empty()) return;
    // The fetch order follows level 0; vertices only further levels use (none, when the levels
    // come from simplifying level 0) go after them.
    std::vector<unsigned> remap(mesh.vertices.size());
    const std::vector<std::uint32_t>& first = mesh.levels[0].indices;
    const size_t used =
        meshopt_optimizeVertexFetchRemap(remap.data(), first.data(), first.size(), mesh.vertices.size());
    unsigned next = static_cast<unsigned>(used);
    for (unsigned& r : remap)
        if (r == ~0u) r = next++;
    std::vector<MeshVertex> ordered(mesh.vertices.size());
    meshopt_remapVertexBuffer(ordered.data(), mesh.vertices.data(), mesh.vertices.size(), sizeof(MeshVertex),
                              remap.data());
    mesh.vertices = std::move(ordered);
    remap_levels(mesh, remap);
}

namespace {

// One part simplified towards `target` indices: meshoptimizer's edge collapse first, which keeps
// the surface's topology and its seams. Boxes whose faces have vertices of their own (hard
// edges: a house's walls, window frames) cannot lose a triangle that way; for a part that stays
// above `keep_at_most` the vertex-clustering simplifier is tried, which merges small shapes into
// their neighbours. Returns whether the clustering result was taken (its triangles then need
// normals of their own: the vertices it kept carry other faces' normals).
bool simplify_part(const MeshData& mesh, const std::uint32_t* indices, size_t count, size_t target,
                   const LodSettings& settings, std::vector<std::uint32_t>& out, float& error) {
    out.resize(count);
    error = 0.0f;
    const size_t n = meshopt_simplify(out.data(), indices, count, positions(mesh), mesh.vertices.size(),
                                      sizeof(MeshVertex), target, settings.max_error, 0, &error);
    out.resize(n);
    if (static_cast<float>(n) <= settings.keep_at_most * static_cast<float>(count)) return false;
    std::vector<std::uint32_t> clustered(count);
    float clustered_error = 0.0f;
    const size_t m = meshopt_simplifySloppy(clustered.data(), indices, count, positions(mesh), mesh.vertices.size(),
                                            sizeof(MeshVertex), target, settings.max_error, &clustered_error);
    if (m == 0 || m >= n) return false;
    clustered.resize(m);
    out = std::move(clustered);
    error = clustered_error;
    return true;
}

} // namespace

void generate_lods(MeshData& mesh, const LodSettings& settings) {
    if (mesh.levels.empty()) return;
    mesh.levels.resize(1);
    mesh.levels[0].min_screen_height = 0.0f;
    if (mesh.vertices.empty()) return;
    compute_bounds(mesh);
    const float size = size_of(mesh);
    mesh.levels.reserve(1 + settings.shares.size()); // `full` stays where it is
    const MeshLevel& full = mesh.levels[0];
    glm::vec3 lo, hi; // what level 0 draws
    if (!level_bounds(mesh, 0, lo, hi) || size <= 0.0f) return;
    std::vector<float> errors;     // per kept level after the first
    std::vector<MeshVertex> added; // vertices of clustered parts, appended once every level is made
    std::vector<std::uint32_t> run;
    for (float share : settings.shares) {
        MeshLevel level;
        float level_error = 0.0f;
        std::vector<bool> clustered(full.parts.size(), false);
        for (size_t k = 0; k < full.parts.size(); ++k) {
            const MeshPart& p = full.parts[k];
            MeshPart out = p;
            out.first_index = static_cast<std::uint32_t>(level.indices.size());
            const size_t target = std::max<size_t>(3, static_cast<size_t>(std::lround(p.index_count / 3.0 * share)) * 3);
            float error = 0.0f;
            run.clear();
            if (p.index_count > 0)
                clustered[k] = simplify_part(mesh, full.indices.data() + p.first_index, p.index_count, target, settings,
                                             run, error);
            level.indices.insert(level.indices.end(), run.begin(), run.end());
            out.index_count = static_cast<std::uint32_t>(run.size());
            level.parts.push_back(out);
            level_error = std::max(level_error, error);
        }
        const size_t before = mesh.levels.back().indices.size();
        if (static_cast<float>(level.indices.size()) > settings.keep_at_most * static_cast<float>(before)) continue;
        // The bounds of what this level draws.
        glm::vec3 llo(INFINITY), lhi(-INFINITY);
        for (std::uint32_t i : level.indices)
            llo = glm::min(llo, mesh.vertices[i].position), lhi = glm::max(lhi, mesh.vertices[i].position);
        const float tolerance = settings.bounds_tolerance * size;
        const bool spans = !level.indices.empty() && glm::all(glm::lessThanEqual(llo - lo, glm::vec3(tolerance))) &&
                           glm::all(glm::lessThanEqual(hi - lhi, glm::vec3(tolerance)));
        if (!spans) continue;
        // Clustered parts get their faces' normals on vertices of their own.
        for (size_t k = 0; k < level.parts.size(); ++k) {
            if (!clustered[k]) continue;
            const MeshPart& p = level.parts[k];
            for (size_t t = p.first_index; t + 2 < size_t(p.first_index) + p.index_count; t += 3) {
                const MeshVertex* v[3] = {&mesh.vertices[level.indices[t]], &mesh.vertices[level.indices[t + 1]],
                                          &mesh.vertices[level.indices[t + 2]]};
                const glm::vec3 n = glm::cross(v[1]->position - v[0]->position, v[2]->position - v[0]->position);
                const float len = glm::length(n);
                for (int c = 0; c < 3; ++c) {
                    MeshVertex copy = *v[c];
                    if (len > 1e-12f) copy.normal = n / len;
                    level.indices[t + static_cast<size_t>(c)] = static_cast<std::uint32_t>(mesh.vertices.size() + added.size());
                    added.push_back(copy);
                }
            }
        }
        // A finer level that is no more accurate than this one is of no use.
        while (!errors.empty() && level_error <= errors.back()) errors.pop_back(), mesh.levels.pop_back();
        errors.push_back(level_error);
        mesh.levels.push_back(std::move(level));
    }
    mesh.vertices.insert(mesh.vertices.end(), added.begin(), added.end());
    // Level i - 1 is drawn while the mesh stands at least this tall on the view; below that level
    // i's error is under the pixel budget. Thresholds never grow towards coarser levels.
    float previous = INFINITY;
    for (size_t i = 1; i < mesh.levels.size(); ++i) {
        const float error = std::max(errors[i - 1], 1e-6f);
        const float threshold = std::min(previous, settings.pixel_budget / (settings.view_height_px * error));
        mesh.levels[i - 1].min_screen_height = threshold;
        previous = threshold;
    }
    mesh.levels.back().min_screen_height = 0.0f;
}

void prepare_for_drawing(MeshData& mesh, const LodSettings& settings) {
    weld_vertices(mesh);
    generate_lods(mesh, settings);
    weld_vertices(mesh); // drops what only a level given up used
    optimize_vertex_cache(mesh);
    compute_bounds(mesh);
}

} // namespace cw
