// The model file reader (glTF: binary .glb or JSON .gltf, told apart by the header), then the
// baking of the file's scene and of its first named node, and their levels of detail: every
// refusal says why, and every mesh made is drawable (indices name vertices, parts cover each
// level, positions finite, bounds around them).
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/geometry/mesh_tools.h"
#include "engine/geometry/model_file.h"

namespace {

void check(const cw::MeshData& m) {
    for (const cw::MeshLevel& level : m.levels) {
        std::uint32_t covered = 0;
        for (const cw::MeshPart& p : level.parts) {
            if (p.first_index != covered) __builtin_trap();
            covered += p.index_count;
        }
        if (covered != level.indices.size() || level.indices.size() % 3) __builtin_trap();
        for (std::uint32_t i : level.indices)
            if (i >= m.vertices.size()) __builtin_trap();
    }
    for (const cw::MeshVertex& v : m.vertices)
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(v.position[k]) || v.position[k] < m.bounds_min[k] || v.position[k] > m.bounds_max[k])
                __builtin_trap();
}

void bake(const cw::ModelFile& file, const std::string& node) {
    cw::BakedModel baked;
    std::string error;
    if (!cw::bake_model(file, node, baked, &error)) {
        if (error.empty()) __builtin_trap();
        return;
    }
    for (const cw::MeshPart& p : baked.mesh.levels[0].parts)
        if (p.material >= baked.materials.size()) __builtin_trap();
    check(baked.mesh);
    cw::prepare_for_drawing(baked.mesh);
    check(baked.mesh);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cw::ModelFile file;
    std::string error;
    // No folder: a file's external buffers are not looked for.
    if (!cw::read_model_bytes(data, size, "", "models/fuzz/model.glb", file, &error)) {
        if (error.empty()) __builtin_trap(); // every refusal says why
        return 0;
    }
    bake(file, "");
    for (const cw::ModelNode& n : file.nodes)
        if (!n.name.empty()) {
            bake(file, n.name);
            break;
        }
    return 0;
}
