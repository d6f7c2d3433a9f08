// Model files: glTF 2.0 (.glb, or .gltf with its buffers) read into plain data, and one drawable
// mesh baked from a file's node. Reading knows glTF; nothing here depends on the reader library,
// so including this header costs little. The rules (what becomes what): docs/models.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/geometry/mesh.h"

namespace cw {

// A glTF material as the file says it (the render module turns it into an engine Material).
struct ModelMaterial {
    enum class Alpha { Opaque, Mask, Blend };
    std::string name;
    glm::vec4 base_color{1.0f};     // linear, as glTF writes it
    std::string base_color_texture; // an image file under assets/ ("textures/district/x.png"); empty: none
    glm::vec3 emissive{0.0f};       // linear
    float roughness = 1.0f;
    float metallic = 1.0f;
    Alpha alpha = Alpha::Opaque;
    float alpha_cutoff = 0.5f;
    bool double_sided = false;
};

struct ModelNode {
    std::string name;
    glm::mat4 local{1.0f}; // relative to the parent
    int mesh = -1;
    std::vector<int> children;
};

// One glTF primitive: its own vertices (normals made flat where the file has none, uv from the
// bottom left) and triangles.
struct ModelPrimitive {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    int material = -1; // into ModelFile::materials; -1: the default material
};

// A file as read: nodes, meshes (lists of primitives), the nodes of its scene, its materials.
struct ModelFile {
    std::string name; // the asset name, for messages ("models/district/haus.glb")
    std::vector<ModelNode> nodes;
    std::vector<std::vector<ModelPrimitive>> meshes;
    std::vector<int> roots;
    std::vector<ModelMaterial> materials;
    // What was read but left out, one message each ("material "Glas": ..."); the rest is usable.
    std::vector<std::string> problems;
};

// Reads a model file. `asset_name` is the file's name under assets/ ("models/district/haus.glb"):
// texture files are named relative to it. False with `error` ("no such file", "bad JSON at ...").
bool read_model_file(const std::filesystem::path& file, const std::string& asset_name, ModelFile& out,
                     std::string* error);
// The same from bytes in memory (binary .glb or .gltf JSON, told apart by the glb header);
// external buffers are looked for in `base_dir` (none when it is empty).
bool read_model_bytes(const unsigned char* data, size_t size, const std::filesystem::path& base_dir,
                      const std::string& asset_name, ModelFile& out, std::string* error);

// A drawable mesh from a file: the subtree of the first node named `node`, in that node's own
// frame, or with an empty `node` every node of the file's scene in file coordinates. Node
// transforms are baked into the vertices. One part per material, the parts' material slots
// counted in the order the subtree first uses each material; `materials[slot]` is that slot's
// material (a default white one for primitives without). Level 0 only, bounds set.
struct BakedModel {
    MeshData mesh;
    std::vector<ModelMaterial> materials;
};
// False with `error` when there is no such node or the subtree holds no triangles.
bool bake_model(const ModelFile& file, std::string_view node, BakedModel& out, std::string* error);

} // namespace cw
