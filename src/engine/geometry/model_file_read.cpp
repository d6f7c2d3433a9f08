// Reading glTF with tinygltf (its code lives in tinygltf_impl.cpp) into ModelFile, and baking a
// node's subtree into one mesh. Every index and byte range the file gives is checked before use:
// a model file is input like any other.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <tiny_gltf.h>

#include "engine/geometry/mesh_tools.h"
#include "engine/geometry/model_file.h"

namespace cw {

namespace {

// The reader keeps no image: textures are the files materials name, read by the front end.
bool keep_no_image(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                   void*) {
    // Returning true reports the image as handled, so the reader goes on with the rest of the
    // file; false would count as a failed load.
    return true;
}

// tinygltf's messages end in newlines and may hold several lines: the first one, trimmed.
std::string first_line(const std::string& text) {
    // Text without a newline makes find return npos, and substr then takes the whole string.
    std::string s = text.substr(0, text.find('\n'));
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// Returns false whatever happens, so a caller can report and leave in one statement: `return
// fail(error, ...)`. A null `error` drops the message, not the failure.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// A view of one accessor's elements in its buffer, after checking that every element lies inside.
struct Elements {
    // Points at element 0 inside a buffer that the tinygltf::Model owns, so an Elements must not
    // outlive its model.
    const unsigned char* data = nullptr;
    // The stride is in bytes from the start of one element to the next; with interleaved vertex
    // data it is larger than the element itself.
    size_t stride = 0, count = 0;
    int component = 0;
    bool normalized = false;
};

// Follows the chain accessor, buffer view, buffer, and checks each index before the next step uses
// it. The failure lines use the comma operator: `why` is assigned first, then false is returned.
// `out` is written only on success, and the component type is left for the caller to judge.
bool elements(const tinygltf::Model& g, int index, int type, Elements& out, std::string& why) {
    if (index < 0 || static_cast<size_t>(index) >= g.accessors.size()) return why = "accessor " + std::to_string(index) + " does not exist", false;
    const tinygltf::Accessor& a = g.accessors[static_cast<size_t>(index)];
    const std::string name = "accessor " + std::to_string(index);
    // A sparse accessor keeps some values in a separate list of replacements, which a plain
    // pointer and stride cannot express.
    if (a.sparse.isSparse) return why = name + " is sparse (not supported)", false;
    if (a.type != type) return why = name + " has the wrong type", false;
    if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= g.bufferViews.size())
        return why = name + " has no buffer view", false;
    const tinygltf::BufferView& v = g.bufferViews[static_cast<size_t>(a.bufferView)];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= g.buffers.size()) return why = name + " has no buffer", false;
    const std::vector<unsigned char>& b = g.buffers[static_cast<size_t>(v.buffer)].data;
    // Both helpers answer with a value of zero or less for input they cannot make sense of, so the
    // signed results are tested before being cast to size_t.
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    const int stride = a.ByteStride(v);
    if (size <= 0 || stride <= 0) return why = name + " has a bad component type or stride", false;
    const size_t element = static_cast<size_t>(size) * static_cast<size_t>(tinygltf::GetNumComponentsInType(static_cast<uint32_t>(type)));
    if (static_cast<size_t>(stride) < element) return why = name + " has a stride below its element size", false;
    // The last element must end inside both the view and the buffer.
    const size_t start = v.byteOffset + a.byteOffset;
    // The last element needs only its own bytes, not a full stride: 3 elements of 12 bytes at
    // stride 16 span 2 * 16 + 12 = 44 bytes, not 48. An empty accessor spans nothing, and testing
    // for it keeps count - 1 from wrapping.
    const size_t span = a.count == 0 ? 0 : (a.count - 1) * static_cast<size_t>(stride) + element;
    // The order of these tests matters: the sizes are unsigned, and each subtraction is reached
    // only after the test before it has shown that it cannot go below zero.
    if (v.byteOffset > b.size() || v.byteLength > b.size() - v.byteOffset || a.byteOffset > v.byteLength ||
        span > v.byteLength - a.byteOffset)
        return why = name + " reaches past its buffer", false;
    out = {b.data() + start, static_cast<size_t>(stride), a.count, a.componentType, a.normalized};
    return true;
}

// Component k of element i as a float (floats, and normalised unsigned bytes and shorts).
bool read_component(const Elements& e, size_t i, int k, float& out) {
    // Elements may start at any byte offset, so wider values are copied out with memcpy instead of
    // being read through a cast pointer, which could be misaligned.
    const unsigned char* p = e.data + i * e.stride;
    switch (e.component) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&out, p + 4 * k, 4); return true;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        // Without the normalised flag a byte is a plain integer, not a fraction, so it is refused.
        // With it, 0 to 255 maps onto 0 to 1, for example 51 becomes 0.2.
        if (!e.normalized) return false;
        out = static_cast<float>(p[k]) / 255.0f;
        return true;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        if (!e.normalized) return false;
        std::uint16_t s;
        std::memcpy(&s, p + 2 * k, 2);
        out = static_cast<float>(s) / 65535.0f;
        return true;
    }
    default: return false;
    }
}

// Widens indices of 8, 16 or 32 bits to the engine's 32 and checks each against `vertex_count`. On
// failure `out` may be partly filled.
bool read_indices(const tinygltf::Model& g, int index, size_t vertex_count, std::vector<std::uint32_t>& out,
                  std::string& why) {
    Elements e;
    if (!elements(g, index, TINYGLTF_TYPE_SCALAR, e, why)) return false;
    out.resize(e.count);
    for (size_t i = 0; i < e.count; ++i) {
        const unsigned char* p = e.data + i * e.stride;
        switch (e.component) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: out[i] = p[0]; break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t s;
            std::memcpy(&s, p, 2);
            out[i] = s;
            break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: std::memcpy(&out[i], p, 4); break;
        default: return why = "indices (accessor " + std::to_string(index) + ") are not unsigned integers", false;
        }
        // flat_shaded and bake_model index vertices without a check of their own, so an index out
        // of range has to stop here. With 24 vertices, 23 is the last one accepted.
        if (out[i] >= vertex_count) return why = "an index (accessor " + std::to_string(index) + ") names no vertex", false;
    }
    return true;
}

// Triangle strips and fans as plain triangles, each wound as the strip or fan turns.
std::vector<std::uint32_t> as_triangles(const std::vector<std::uint32_t>& in, int mode) {
    std::vector<std::uint32_t> out;
    if (mode == TINYGLTF_MODE_TRIANGLES) {
        // One or two indices left over at the end make no triangle and are cut off: 8 / 3 * 3
        // keeps 6.
        out.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(in.size() / 3 * 3));
        return out;
    }
    // From the third index on, each further index closes one triangle, so n indices give n - 2
    // triangles and fewer than three give none. In a strip each second triangle runs the other way
    // round, so its first two corners are swapped: the strip 0 1 2 3 becomes (0, 1, 2) and (2, 1,
    // 3).
    for (size_t i = 2; i < in.size(); ++i) {
        if (mode == TINYGLTF_MODE_TRIANGLE_FAN)
            out.insert(out.end(), {in[0], in[i - 1], in[i]});
        else if (i % 2 == 0)
            out.insert(out.end(), {in[i - 2], in[i - 1], in[i]});
        else
            out.insert(out.end(), {in[i - 1], in[i - 2], in[i]});
    }
    return out;
}

// Positions come first, because their count is what normals, texture coordinates and indices are
// checked against. Triangles are unrolled next, and flat normals are made last since they need
// plain index triples. On failure `out` is left half filled and `why` names the reason.
bool read_primitive(const tinygltf::Model& g, const tinygltf::Primitive& p, ModelPrimitive& out, std::string& why) {
    // A negative mode means the file set none, and glTF's default is triangles.
    const int mode = p.mode < 0 ? TINYGLTF_MODE_TRIANGLES : p.mode;
    if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP && mode != TINYGLTF_MODE_TRIANGLE_FAN)
        return why = "is made of points or lines, not triangles", false;
    const auto pos = p.attributes.find("POSITION");
    if (pos == p.attributes.end()) return why = "has no POSITION", false;
    Elements positions;
    if (!elements(g, pos->second, TINYGLTF_TYPE_VEC3, positions, why)) return false;
    if (positions.component != TINYGLTF_COMPONENT_TYPE_FLOAT) return why = "POSITION is not float", false;
    // The zeros stay where the file has no such attribute: uv remains (0, 0), and the normals are
    // filled in by the flat shading at the end.
    out.vertices.assign(positions.count, MeshVertex{glm::vec3(0.0f), glm::vec3(0.0f), glm::vec2(0.0f)});
    for (size_t i = 0; i < positions.count; ++i) {
        glm::vec3& v = out.vertices[i].position;
        // The result can be ignored because read_component does not fail for floats, and the
        // component type was checked above.
        for (int k = 0; k < 3; ++k) read_component(positions, i, k, v[k]);
        // A NaN or infinity let through here would spread into the bounds and into the face
        // normals computed from the positions.
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return why = "has a vertex position that is no finite number", false;
    }
    const auto normal = p.attributes.find("NORMAL");
    const bool has_normals = normal != p.attributes.end();
    if (has_normals) {
        Elements n;
        if (!elements(g, normal->second, TINYGLTF_TYPE_VEC3, n, why)) return false;
        // The loop below writes one normal per element into out.vertices, so a larger count would
        // run past its end and a smaller one would leave zero normals behind.
        if (n.component != TINYGLTF_COMPONENT_TYPE_FLOAT || n.count != positions.count)
            return why = "NORMAL is not float or not one per vertex", false;
        // Normals are taken at the length the file gives them; bake_model brings them to unit
        // length after transforming them.
        for (size_t i = 0; i < n.count; ++i)
            for (int k = 0; k < 3; ++k) read_component(n, i, k, out.vertices[i].normal[k]);
    }
    const auto uv = p.attributes.find("TEXCOORD_0");
    if (uv != p.attributes.end()) {
        Elements t;
        if (!elements(g, uv->second, TINYGLTF_TYPE_VEC2, t, why)) return false;
        if (t.count != positions.count) return why = "TEXCOORD_0 is not one per vertex", false;
        for (size_t i = 0; i < t.count; ++i) {
            glm::vec2& v = out.vertices[i].uv;
            // Unlike positions, texture coordinates may be normalised integers, so the component
            // type is judged by read_component and its result has to be looked at.
            if (!read_component(t, i, 0, v.x) || !read_component(t, i, 1, v.y))
                return why = "TEXCOORD_0 is neither float nor normalised", false;
            v.y = 1.0f - v.y; // glTF's v runs from the top, the engine's from the bottom
        }
    }
    std::vector<std::uint32_t> indices;
    if (p.indices >= 0) {
        if (!read_indices(g, p.indices, positions.count, indices, why)) return false;
    } else {
        // A primitive without indices uses its vertices in order, so 0, 1, 2, ... is written out
        // and the rest of the code has one form to handle.
        indices.resize(positions.count);
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);
    }
    out.indices = as_triangles(indices, mode);
    out.material = p.material;
    // Flat shading gives each triangle three vertices of its own: a quad of 4 vertices and 6
    // indices comes out with 6 vertices. A triangle with practically no area keeps the zero normal
    // set above, which bake_model later replaces with straight up.
    if (!has_normals) {
        // Flat normals: every face its own vertices.
        MeshData flat = flat_shaded(single_part_mesh(std::move(out.vertices), std::move(out.indices)));
        // single_part_mesh makes one level and flat_shaded keeps it, so levels[0] exists even for
        // an empty primitive. The material was set on `out` before and is not touched.
        out.vertices = std::move(flat.vertices);
        out.indices = std::move(flat.levels[0].indices);
    }
    return true;
}

glm::mat4 local_matrix(const tinygltf::Node& n) {
    // A full matrix takes precedence over separate translation, rotation and scale. glTF and glm
    // both store matrices column by column, so the 16 numbers are copied straight across.
    if (n.matrix.size() == 16) {
        glm::mat4 m;
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[static_cast<size_t>(i)]);
        return m;
    }
    // The factors are multiplied on the right as translation * rotation * scale, so a vertex is
    // scaled first, then turned, then moved. With scale 2 and translation (10, 0, 0), x = 1 lands
    // at 12; the other order would give 22. Parts the node lacks count as identity.
    glm::mat4 m(1.0f);
    if (n.translation.size() == 3)
        m = glm::translate(m, glm::vec3(static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
                                        static_cast<float>(n.translation[2])));
    if (n.rotation.size() == 4) {
        // glTF writes a quaternion as x, y, z, w, while glm's constructor takes w first. It is
        // normalised because only a unit quaternion gives a pure rotation.
        const glm::quat q(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                          static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]));
        m = m * glm::mat4_cast(glm::normalize(q));
    }
    if (n.scale.size() == 3)
        m = glm::scale(m, glm::vec3(static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]),
                                    static_cast<float>(n.scale[2])));
    return m;
}

glm::vec3 vec3_of(const std::vector<double>& v, glm::vec3 fallback) {
    return v.size() >= 3 ? glm::vec3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]))
                         : fallback;
}

// The texture's image as a file under assets/, named relative to the model file.
std::string texture_file(const tinygltf::Model& g, int texture, const std::string& asset_name, std::string& why) {
    // A texture names an image only through its `source`, so two lookups are needed, each with its
    // own range check. In the failure returns the empty string after the comma is the result, and
    // a filled `why` tells the caller that something was left out.
    if (texture < 0 || static_cast<size_t>(texture) >= g.textures.size()) return why = "names no texture", "";
    const int source = g.textures[static_cast<size_t>(texture)].source;
    if (source < 0 || static_cast<size_t>(source) >= g.images.size()) return why = "names no image", "";
    const tinygltf::Image& image = g.images[static_cast<size_t>(source)];
    if (image.bufferView >= 0 || image.uri.empty())
        return why = "its texture is embedded in the model file; textures are image files under assets/textures/ "
                     "(left out)",
               "";
    // Joining and normalising resolve the steps upwards by text alone, without touching the disk.
    // For "models/district/haus.glb" and the uri "../../textures/district/x.png" the result is
    // "textures/district/x.png".
    const std::filesystem::path name =
        (std::filesystem::path(asset_name).parent_path() / image.uri).lexically_normal();
    const std::string s = name.generic_string();
    // Normalising leaves a leading ".." only where the path climbs above assets/: one more "../"
    // in that example gives "../textures/district/x.png", which is refused. An absolute uri
    // replaces the model's folder when joined, so it is tested separately.
    if (name.is_absolute() || s.empty() || s.starts_with(".."))
        return why = "its texture \"" + image.uri + "\" lies outside the assets folder (left out)", "";
    return s;
}

// Cannot fail: a texture that can't be used adds a line to `problems`, and the material keeps its
// factors with no texture name.
ModelMaterial read_material(const tinygltf::Model& g, const tinygltf::Material& m, const std::string& asset_name,
                            std::vector<std::string>& problems) {
    ModelMaterial out;
    out.name = m.name;
    const auto& pbr = m.pbrMetallicRoughness;
    if (pbr.baseColorFactor.size() == 4)
        for (int k = 0; k < 4; ++k) out.base_color[k] = static_cast<float>(pbr.baseColorFactor[static_cast<size_t>(k)]);
    out.metallic = static_cast<float>(pbr.metallicFactor);
    out.roughness = static_cast<float>(pbr.roughnessFactor);
    out.emissive = vec3_of(m.emissiveFactor, glm::vec3(0.0f));
    // Any other mode, including an empty string, counts as opaque, which is glTF's default.
    out.alpha = m.alphaMode == "BLEND" ? ModelMaterial::Alpha::Blend
                : m.alphaMode == "MASK" ? ModelMaterial::Alpha::Mask
                                        : ModelMaterial::Alpha::Opaque;
    out.alpha_cutoff = static_cast<float>(m.alphaCutoff);
    out.double_sided = m.doubleSided;
    // A negative index means the material has no base colour texture, which is no problem to
    // report.
    if (pbr.baseColorTexture.index >= 0) {
        std::string why;
        out.base_color_texture = texture_file(g, pbr.baseColorTexture.index, asset_name, why);
        if (!why.empty()) problems.push_back("material \"" + m.name + "\": " + why);
    }
    return out;
}

// Copies the file's lists in their own order, so the indices between them stay valid unchanged.
// Materials come before meshes and meshes before nodes, because each step checks its references
// against the list already built. Broken geometry or a broken reference fails the whole file; only
// textures are left out with a message.
bool convert(const tinygltf::Model& g, const std::string& asset_name, ModelFile& out, std::string* error) {
    out = ModelFile{};
    out.name = asset_name;
    for (const tinygltf::Material& m : g.materials) out.materials.push_back(read_material(g, m, asset_name, out.problems));
    for (size_t i = 0; i < g.meshes.size(); ++i) {
        std::vector<ModelPrimitive> prims;
        for (size_t k = 0; k < g.meshes[i].primitives.size(); ++k) {
            const tinygltf::Primitive& p = g.meshes[i].primitives[k];
            ModelPrimitive prim;
            std::string why;
            if (!read_primitive(g, p, prim, why))
                return fail(error, "mesh \"" + g.meshes[i].name + "\" (" + std::to_string(i) + "), primitive " +
                                       std::to_string(k) + ": " + why);
            // Only the upper end is tested: -1 is allowed and stands for the default material.
            // bake_model relies on this when it looks the material up.
            if (prim.material >= static_cast<int>(out.materials.size()))
                return fail(error, "mesh \"" + g.meshes[i].name + "\" names material " + std::to_string(prim.material) +
                                       ", which does not exist");
            prims.push_back(std::move(prim));
        }
        out.meshes.push_back(std::move(prims));
    }
    const int count = static_cast<int>(g.nodes.size());
    for (const tinygltf::Node& n : g.nodes) {
        ModelNode node;
        node.name = n.name;
        node.local = local_matrix(n);
        node.mesh = n.mesh;
        if (n.mesh >= static_cast<int>(out.meshes.size())) return fail(error, "node \"" + n.name + "\" names no mesh");
        for (int c : n.children) {
            // The children may come later in the list than this node, so they are checked against
            // the file's node count, not against the nodes converted so far.
            if (c < 0 || c >= count) return fail(error, "node \"" + n.name + "\" names a child that does not exist");
            node.children.push_back(c);
        }
        out.nodes.push_back(std::move(node));
    }
    // The file's scene: the default one, else the first; a file without scenes shows its root nodes.
    if (!g.scenes.empty()) {
        const size_t s = g.defaultScene >= 0 && static_cast<size_t>(g.defaultScene) < g.scenes.size()
                             ? static_cast<size_t>(g.defaultScene)
                             : 0;
        for (int n : g.scenes[s].nodes) {
            if (n < 0 || n >= count) return fail(error, "the scene names a node that does not exist");
            out.roots.push_back(n);
        }
    } else {
        // A node that no other node lists as a child is a root. The children were checked above,
        // so they can be used as indices here.
        std::vector<bool> is_child(static_cast<size_t>(count), false);
        for (const ModelNode& n : out.nodes)
            for (int c : n.children) is_child[static_cast<size_t>(c)] = true;
        for (int i = 0; i < count; ++i)
            if (!is_child[static_cast<size_t>(i)]) out.roots.push_back(i);
    }
    return true;
}

} // namespace

bool read_model_bytes(const unsigned char* data, size_t size, const std::filesystem::path& base_dir,
                      const std::string& asset_name, ModelFile& out, std::string* error) {
    // tinygltf takes the length as an unsigned int; a larger size would be cut short by the casts
    // below.
    if (size > 0xffffffffu) return fail(error, "the file is too large");
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(keep_no_image, nullptr);
    tinygltf::Model g;
    std::string err, warn;
    // A binary file begins with the four bytes "glTF"; anything else is tried as JSON. The size
    // test comes first so that memcmp does not read past shorter data.
    const bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
    const std::string dir = base_dir.empty() ? std::string() : base_dir.string();
    const bool ok = binary ? loader.LoadBinaryFromMemory(&g, &err, &warn, data, static_cast<unsigned>(size), dir)
                           : loader.LoadASCIIFromString(&g, &err, &warn, reinterpret_cast<const char*>(data),
                                                        static_cast<unsigned>(size), dir);
    if (!ok) return fail(error, err.empty() ? std::string("not a glTF file") : first_line(err));
    // `out` is first touched here, so when the parser rejects the bytes the caller's old contents
    // are still in it; when the conversion fails, they are gone.
    return convert(g, asset_name, out, error);
}

bool read_model_file(const std::filesystem::path& file, const std::string& asset_name, ModelFile& out,
                     std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(error, "no such file");
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file's own folder becomes the base directory, so buffers named in a .gltf are looked for
    // beside it.
    return read_model_bytes(bytes.data(), bytes.size(), file.parent_path(), asset_name, out, error);
}

// Baking ------------------------------------------------------------------------------------------

bool bake_model(const ModelFile& file, std::string_view node, BakedModel& out, std::string* error) {
    out = BakedModel{};
    std::vector<int> starts;
    std::vector<glm::mat4> start_frames;
    if (node.empty()) {
        // A root's own transform is included here, which puts the result in file coordinates.
        for (int r : file.roots) starts.push_back(r), start_frames.push_back(file.nodes[static_cast<size_t>(r)].local);
    } else {
        // Names need not be unique; the first match in file order is taken.
        const auto it = std::find_if(file.nodes.begin(), file.nodes.end(), [&](const ModelNode& n) { return n.name == node; });
        if (it == file.nodes.end()) return fail(error, "no node \"" + std::string(node) + "\"");
        starts.push_back(static_cast<int>(it - file.nodes.begin()));
        // Starting from identity leaves out the named node's own transform and those of its
        // parents, so a part placed far from the file's origin is still baked around its own.
        // Transforms below the node do apply.
        start_frames.push_back(glm::mat4(1.0f)); // the node's own frame
    }
    // Triangles gathered per material slot; slots in the order of first use.
    std::map<int, size_t> slot_of;             // file material (-1: none) -> slot
    std::vector<std::vector<std::uint32_t>> slot_indices;
    std::vector<bool> seen(file.nodes.size(), false); // a node reached twice (a cycle) is baked once
    // A node still to be baked, with the transform from its coordinates to those of the finished
    // mesh, its parents' transforms already multiplied in.
    struct Visit {
        int node;
        glm::mat4 frame;
    };
    std::vector<Visit> todo;
    // The stack hands out the last entry first, so pushing in reverse makes the first start come
    // up first. Material slots are numbered by first use, so this order decides which slot a
    // material gets.
    for (size_t i = starts.size(); i-- > 0;) todo.push_back({starts[i], start_frames[i]});
    while (!todo.empty()) {
        // A copy, not a reference: the entry is popped at once, and the pushes below may move the
        // stack's storage.
        const Visit v = todo.back();
        todo.pop_back();
        // Checked when a node is taken off, not when it is pushed, so a node may wait on the stack
        // twice; the later visit ends here. Each node's children are therefore pushed at most
        // once, which makes the walk end even on a cycle.
        if (seen[static_cast<size_t>(v.node)]) continue;
        seen[static_cast<size_t>(v.node)] = true;
        const ModelNode& n = file.nodes[static_cast<size_t>(v.node)];
        if (n.mesh >= 0) {
            // Under uneven scaling, normals turned by the plain matrix would no longer stand
            // upright on the surface. With scale (2, 1, 1), the direction (1, 1, 0) has to become
            // (0.5, 1, 0), which the inverse transpose gives.
            const glm::mat3 normals = glm::inverseTranspose(glm::mat3(v.frame));
            // A negative determinant means the transform mirrors, as scale (-1, 1, 1) does; two
            // mirrored axes cancel out and need no swap.
            const bool mirrored = glm::determinant(glm::mat3(v.frame)) < 0.0f;
            for (const ModelPrimitive& p : file.meshes[static_cast<size_t>(n.mesh)]) {
                if (p.indices.empty()) continue;
                // The new slot's number is the current count of slots. If the material already has
                // one, try_emplace leaves it alone and `it` points to the existing entry.
                auto [it, added] = slot_of.try_emplace(p.material, slot_indices.size());
                if (added) {
                    // slot_indices and out.materials grow together, so one slot number fits both.
                    slot_indices.emplace_back();
                    out.materials.push_back(p.material >= 0 ? file.materials[static_cast<size_t>(p.material)] : ModelMaterial{});
                }
                // The primitive's indices count from its own vertex 0, so they are shifted by the
                // vertices already baked: after 24 earlier vertices, index 5 becomes 29.
                const auto base = static_cast<std::uint32_t>(out.mesh.vertices.size());
                // Taken by value, since the file is const and another node may use the same mesh
                // with a different transform.
                for (MeshVertex vert : p.vertices) {
                    vert.position = glm::vec3(v.frame * glm::vec4(vert.position, 1.0f));
                    // The positions were finite when read, but the matrix entries were not
                    // checked, and large factors can overflow a float.
                    if (!std::isfinite(vert.position.x) || !std::isfinite(vert.position.y) || !std::isfinite(vert.position.z))
                        return fail(error, "node \"" + n.name + "\" moves a vertex to no finite place");
                    const glm::vec3 nn = normals * vert.normal;
                    const float len = glm::length(nn);
                    // A zero normal, or one made infinite or NaN by a matrix without an inverse (a
                    // scale of 0 on one axis), becomes straight up, so the mesh still gets unit
                    // normals. A NaN length fails the first comparison.
                    vert.normal = len > 1e-12f && std::isfinite(len) ? nn / len : glm::vec3(0.0f, 1.0f, 0.0f);
                    out.mesh.vertices.push_back(vert);
                }
                std::vector<std::uint32_t>& to = slot_indices[it->second];
                for (size_t t = 0; t + 2 < p.indices.size(); t += 3) {
                    // A mirroring transform turns the winding round; swap two corners to keep it outward.
                    to.push_back(base + p.indices[t]);
                    to.push_back(base + p.indices[mirrored ? t + 2 : t + 1]);
                    to.push_back(base + p.indices[mirrored ? t + 1 : t + 2]);
                }
            }
        }
        // Pushed in reverse for the same reason as the starts: the first child is baked next, with
        // its whole subtree before its siblings. The parent's frame stands on the left because the
        // child's local transform applies to a vertex first.
        for (size_t c = n.children.size(); c-- > 0;)
            todo.push_back({n.children[c], v.frame * file.nodes[static_cast<size_t>(n.children[c])].local});
    }
    MeshLevel level;
    for (size_t s = 0; s < slot_indices.size(); ++s) {
        // first_index is read before this slot's indices are appended, so the parts lie end to
        // end: slots of 36 and 12 indices give parts starting at 0 and 36. The part's material is
        // the slot number, not the file's material index.
        level.parts.push_back({static_cast<std::uint32_t>(level.indices.size()),
                               static_cast<std::uint32_t>(slot_indices[s].size()), static_cast<std::uint32_t>(s)});
        level.indices.insert(level.indices.end(), slot_indices[s].begin(), slot_indices[s].end());
    }
    if (level.indices.empty())
        return fail(error, node.empty() ? std::string("the file's scene holds no triangles")
                                        : "node \"" + std::string(node) + "\" holds no triangles");
    out.mesh.levels.push_back(std::move(level));
    // Needs the complete vertex list, so it comes after the walk; the bounds are those of the
    // transformed positions.
    compute_bounds(out.mesh);
    return true;
}

} // namespace cw
