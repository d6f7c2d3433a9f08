#include "engine/render/rendering.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "core/game_object.h"
#include "core/json_load.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/geometry/mesh_tools.h"
#include "engine/render/animation.h"
#include "scene/assets.h"
#include "scene/reflect_build.h"
#include "scene/scene_manager.h"

namespace cw {

// Material ---------------------------------------------------------------------------------------

void Material::enable_keyword(std::string_view keyword) {
    if (!is_keyword_enabled(keyword)) keywords.emplace_back(keyword);
}

void Material::disable_keyword(std::string_view keyword) {
    std::erase_if(keywords, [&](const std::string& k) { return k == keyword; });
}

bool Material::is_keyword_enabled(std::string_view keyword) const {
    return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
}

namespace {
bool is_main_color(std::string_view p) { return p == "_Color" || p == "_BaseColor"; }

// Sets a map entry; allocates only for a property not seen before.
template <class Map, class V>
void put(Map& map, std::string_view key, const V& value) {
    if (auto it = map.find(key); it != map.end())
        it->second = value;
    else
        map.emplace(std::string(key), value);
}
} // namespace

void Material::set_color(std::string_view property, const Color& c) {
    if (is_main_color(property))
        color = c;
    else if (property == "_EmissionColor")
        emissionColor = c;
    else
        put(colors, property, c);
}

Color Material::get_color(std::string_view property) const {
    if (is_main_color(property)) return color;
    if (property == "_EmissionColor") return emissionColor;
    auto it = colors.find(property);
    return it == colors.end() ? Color(0.0f) : it->second;
}

bool Material::has_color(std::string_view property) const {
    return is_main_color(property) || property == "_EmissionColor" || colors.find(property) != colors.end();
}

void Material::set_float(std::string_view property, float value) { put(floats, property, value); }

float Material::get_float(std::string_view property) const {
    auto it = floats.find(property);
    return it == floats.end() ? 0.0f : it->second;
}

bool Material::has_float(std::string_view property) const { return floats.find(property) != floats.end(); }

void Material::set_texture(std::string_view slot, const TextureRef& texture) {
    if (texture.empty()) {
        if (auto it = textures.find(slot); it != textures.end()) textures.erase(it);
        return;
    }
    put(textures, slot, texture);
}

const TextureRef* Material::texture(std::string_view slot) const {
    auto it = textures.find(slot);
    return it == textures.end() ? nullptr : &it->second;
}

void Material::set_texture_offset(std::string_view slot, glm::vec2 offset) { put(textureOffsets, slot, offset); }

glm::vec2 Material::texture_offset(std::string_view slot) const {
    auto it = textureOffsets.find(slot);
    return it == textureOffsets.end() ? glm::vec2(0.0f) : it->second;
}

std::string Material::label() const {
    if (!name().empty()) return name();
    return label_.empty() ? std::string("(inline)") : label_;
}

void Material::copy_properties_from(const Material& other) {
    color = other.color;
    emissionColor = other.emissionColor;
    keywords = other.keywords;
    textures = other.textures;
    floats = other.floats;
    textureOffsets = other.textureOffsets;
    colors = other.colors;
}

std::shared_ptr<Material> Material::make_instance() const {
    auto copy = std::make_shared<Material>();
    copy->copy_properties_from(*this);
    copy->label_ = label() + " (Instance)";
    copy->instance_ = true;
    return copy;
}

// Renderer ---------------------------------------------------------------------------------------

std::vector<Material*> Renderer::shared_materials() const {
    std::vector<Material*> out;
    out.reserve(materialSlots.size());
    for (size_t i = 0; i < materialSlots.size(); ++i) {
        Material* m = materialSlots[i].material.get();
        out.push_back(m ? m : own_material(i));
    }
    while (Material* m = own_material(out.size())) out.push_back(m);
    return out;
}

Material* Renderer::shared_material() const {
    Material* m = materialSlots.empty() ? nullptr : materialSlots.front().material.get();
    return m ? m : own_material(0);
}

namespace {
MaterialSlot slot_for(Material* m) {
    MaterialSlot s;
    s.material = m;
    // An asset belongs to the asset store; an inline material or an instance is kept alive by every
    // renderer that draws it.
    if (m) s.keep = m->weak_from_this().lock();
    return s;
}
} // namespace

void Renderer::set_shared_materials(const std::vector<Material*>& list) {
    std::vector<MaterialSlot> slots;
    slots.reserve(list.size());
    for (Material* m : list) slots.push_back(slot_for(m));
    materialSlots = std::move(slots);
}

void Renderer::set_shared_material(Material* m) {
    if (materialSlots.empty())
        materialSlots.push_back(slot_for(m));
    else
        materialSlots.front() = slot_for(m);
}

Material* Renderer::material_at(size_t index) {
    if (index >= materialSlots.size()) {
        if (!own_material(index)) return nullptr;
        materialSlots.resize(index + 1); // the empty slots between draw the model's own, as before
    }
    MaterialSlot& s = materialSlots[index];
    if (s.instanced) return s.material.get();
    Material* source = s.material.get();
    if (!source) source = own_material(index);
    if (!source) return nullptr;
    std::shared_ptr<Material> copy = source->make_instance();
    s.material = copy.get();
    s.keep = std::move(copy);
    s.instanced = true;
    return s.material.get();
}

Material* Renderer::material() { return material_at(0); }

std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    out.reserve(materialSlots.size());
    for (size_t i = 0; i < materialSlots.size() || own_material(i); ++i) out.push_back(material_at(i));
    return out;
}

// Primitive meshes -------------------------------------------------------------------------------

namespace {
constexpr float kPi = 3.14159265358979f;

// A primitive while it is made: vertices and triangles, then one part.
struct PrimitiveGeometry {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

void vertex(PrimitiveGeometry& g, glm::vec3 p, glm::vec3 n, float u, float v) { g.vertices.push_back({p, n, {u, v}}); }
unsigned next_index(const PrimitiveGeometry& g) { return static_cast<unsigned>(g.vertices.size()); }

// A square face of half-size `h` around `centre`, facing `n`; its texture runs along `u` to the
// right and cross(u, n) up, so that it reads unmirrored from the front in the engine's axes (x
// right, y up, z forward).
void square(PrimitiveGeometry& g, glm::vec3 centre, glm::vec3 n, glm::vec3 u, float h) {
    const glm::vec3 v = glm::cross(u, n);
    const unsigned base = next_index(g);
    for (int k = 0; k < 4; ++k) {
        const float a = (k == 1 || k == 2) ? 1.0f : -1.0f, b = k >= 2 ? 1.0f : -1.0f;
        vertex(g, centre + (u * a + v * b) * h, n, 0.5f + 0.5f * a, 0.5f + 0.5f * b);
    }
    // cross(u, v) = -n, so the corners go round the other way: 0, 2, 1 and 0, 3, 2.
    g.indices.insert(g.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

// A sphere of radius r centred at (0, yc, 0) over the latitude range [lat0, lat1] (radians).
void sphere_part(PrimitiveGeometry& g, float r, float yc, float lat0, float lat1, int rings, int segments) {
    const unsigned base = next_index(g);
    for (int i = 0; i <= rings; ++i) {
        const float lat = lat0 + (lat1 - lat0) * i / rings;
        for (int j = 0; j <= segments; ++j) {
            const float lon = 2 * kPi * j / segments;
            const glm::vec3 n(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
            vertex(g, n * r + glm::vec3(0, yc, 0), n, float(j) / segments, float(i) / rings);
        }
    }
    // Up a ring, then along it: outward.
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const unsigned a = base + i * (segments + 1) + j, b = a + segments + 1;
            g.indices.insert(g.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

// A tube of radius r between heights y0 and y1.
void tube(PrimitiveGeometry& g, float r, float y0, float y1, int segments) {
    const unsigned base = next_index(g);
    for (int i = 0; i <= 1; ++i)
        for (int j = 0; j <= segments; ++j) {
            const float lon = 2 * kPi * j / segments;
            const glm::vec3 n(std::cos(lon), 0, std::sin(lon));
            vertex(g, n * r + glm::vec3(0, i ? y1 : y0, 0), n, float(j) / segments, float(i));
        }
    for (int j = 0; j < segments; ++j) {
        const unsigned a = base + j, b = a + segments + 1;
        g.indices.insert(g.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
}

// A disc of radius r at height y facing up (ny = 1) or down (ny = -1).
void disc(PrimitiveGeometry& g, float r, float y, float ny, int segments) {
    const unsigned centre = next_index(g);
    vertex(g, {0, y, 0}, {0, ny, 0}, 0.5f, 0.5f);
    for (int j = 0; j <= segments; ++j) {
        const float lon = 2 * kPi * j / segments;
        vertex(g, {r * std::cos(lon), y, r * std::sin(lon)}, {0, ny, 0}, 0.5f + 0.5f * std::cos(lon),
               0.5f + 0.5f * std::sin(lon));
    }
    // Going round by growing longitude turns clockwise seen from above (+x towards +z).
    for (int j = 0; j < segments; ++j) {
        const unsigned a = centre + 1 + j, b = a + 1;
        if (ny > 0)
            g.indices.insert(g.indices.end(), {centre, b, a});
        else
            g.indices.insert(g.indices.end(), {centre, a, b});
    }
}
} // namespace

MeshData primitive_geometry(PrimitiveMesh mesh) {
    PrimitiveGeometry g;
    switch (mesh) {
    case PrimitiveMesh::Box:
        // Side faces upright (their texture's right is n x up), top and bottom with it along +x.
        for (const glm::vec3 n : {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, -1, 0),
                                  glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)})
            square(g, n * 0.5f, n, std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::cross(n, glm::vec3(0, 1, 0)), 0.5f);
        break;
    case PrimitiveMesh::Sphere: sphere_part(g, 0.5f, 0, -kPi / 2, kPi / 2, 16, 24); break;
    case PrimitiveMesh::Cylinder:
        tube(g, 0.5f, -1, 1, 24);
        disc(g, 0.5f, 1, 1, 24);
        disc(g, 0.5f, -1, -1, 24);
        break;
    case PrimitiveMesh::Capsule:
        tube(g, 0.5f, -0.5f, 0.5f, 24);
        sphere_part(g, 0.5f, 0.5f, 0, kPi / 2, 8, 24);
        sphere_part(g, 0.5f, -0.5f, -kPi / 2, 0, 8, 24);
        break;
    case PrimitiveMesh::Plane: square(g, glm::vec3(0), {0, 1, 0}, {1, 0, 0}, 5.0f); break;
    case PrimitiveMesh::Quad: square(g, glm::vec3(0), {0, 0, -1}, {1, 0, 0}, 0.5f); break;
    }
    MeshData m = single_part_mesh(std::move(g.vertices), std::move(g.indices));
    m.closed = is_closed(mesh);
    return m;
}

const MeshData& primitive_mesh_data(PrimitiveMesh mesh) {
    static const std::array<MeshData, 6> meshes = [] {
        std::array<MeshData, 6> out;
        for (size_t i = 0; i < out.size(); ++i) out[i] = primitive_geometry(static_cast<PrimitiveMesh>(i));
        return out;
    }();
    return meshes[static_cast<size_t>(mesh)];
}

bool is_closed(PrimitiveMesh mesh) { return mesh != PrimitiveMesh::Plane && mesh != PrimitiveMesh::Quad; }

// Models -----------------------------------------------------------------------------------------

namespace {
// sRGB encoding of a linear colour channel (clamped to 0..1).
float srgb_from_linear(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
} // namespace

std::shared_ptr<Material> material_from_model(const ModelMaterial& m, const std::filesystem::path& assets_root,
                                              const std::string& label, std::string* problem) {
    auto out = std::make_shared<Material>();
    out->label_ = label;
    out->color = {srgb_from_linear(m.base_color.r), srgb_from_linear(m.base_color.g), srgb_from_linear(m.base_color.b),
                  std::clamp(m.base_color.a, 0.0f, 1.0f)};
    if (m.emissive != glm::vec3(0.0f)) {
        out->emissionColor = {srgb_from_linear(m.emissive.r), srgb_from_linear(m.emissive.g), srgb_from_linear(m.emissive.b), 1.0f};
        out->enable_keyword("_EMISSION");
    }
    out->set_float("_Glossiness", 1.0f - std::clamp(m.roughness, 0.0f, 1.0f));
    out->set_float("_Metallic", std::clamp(m.metallic, 0.0f, 1.0f));
    if (m.alpha == ModelMaterial::Alpha::Blend) out->enable_keyword("_ALPHABLEND_ON");
    if (m.alpha == ModelMaterial::Alpha::Mask) {
        out->enable_keyword("_ALPHATEST_ON");
        out->set_float("_Cutoff", m.alpha_cutoff);
    }
    if (m.double_sided) out->set_float("_Cull", 0.0f);
    if (!m.base_color_texture.empty()) {
        TextureRef t;
        std::string why;
        if (make_texture_ref(assets_root, m.base_color_texture, t, &why))
            out->set_texture("_MainTex", t);
        else if (problem)
            *problem = "texture \"" + m.base_color_texture + "\" " + why + " (left out)";
    }
    return out;
}

namespace {

// Each model's materials as engine Materials, made once per world and shared by its renderers.
class ModelMaterials : public WorldService {
public:
    explicit ModelMaterials(World& world) : world_(world) {}
    bool goes_before_objects() const override { return false; }
    using List = std::vector<std::shared_ptr<Material>>;

    std::shared_ptr<const List> of(const Model& model) {
        auto& slot = made_[&model];
        if (slot) return slot;
        auto list = std::make_shared<List>();
        for (const ModelMaterial& m : model.materials) {
            std::string problem;
            const std::string label = model.reference + " (" + (m.name.empty() ? "material" : m.name) + ")";
            list->push_back(material_from_model(m, world_.assets().root(), label, &problem));
            if (!problem.empty()) log::error("model \"" + model.reference + "\", material \"" + m.name + "\": " + problem);
        }
        slot = std::move(list);
        return slot;
    }

private:
    World& world_;
    std::map<const Model*, std::shared_ptr<const List>> made_; // models live as long as their store
};

constexpr std::pair<PrimitiveMesh, const char*> kPrimitiveNames[] = {
    {PrimitiveMesh::Box, "box"},         {PrimitiveMesh::Sphere, "sphere"}, {PrimitiveMesh::Cylinder, "cylinder"},
    {PrimitiveMesh::Capsule, "capsule"}, {PrimitiveMesh::Plane, "plane"},   {PrimitiveMesh::Quad, "quad"},
};
const PrimitiveMesh* primitive_named(std::string_view name) {
    for (const auto& [value, n] : kPrimitiveNames)
        if (name == n) return &value;
    return nullptr;
}

// Reads a mesh name into `v`: a primitive's, or a model reference, which is loaded. False with
// `error` for anything else or a model that fails (`v` then names it and draws nothing).
bool read_mesh_source(World& world, std::string_view name, MeshSource& v, std::string& error) {
    if (const PrimitiveMesh* p = primitive_named(name)) {
        v = MeshSource(*p);
        return true;
    }
    if (!is_model_reference(name)) {
        error = "unknown value \"" + std::string(name) +
                "\" (a primitive mesh: box, sphere, cylinder, capsule, plane, quad; or a model \"FAMILY/FILE.glb#Node\")";
        return false;
    }
    MeshSource s;
    s.model = std::string(name);
    std::string why;
    s.loaded = ModelStore::of(world).get(name, &why);
    if (s.loaded) s.model_materials = world.service<ModelMaterials>().of(*s.loaded);
    v = std::move(s);
    if (!v.loaded) error = "model \"" + std::string(name) + "\": " + why;
    return v.loaded != nullptr;
}

} // namespace

const MeshData* MeshRenderer::mesh_data() const {
    if (!mesh.is_model()) return &primitive_mesh_data(mesh.primitive);
    return mesh.loaded ? &mesh.loaded->mesh : nullptr;
}

Material* MeshRenderer::drawn_material(size_t slot) const {
    if (slot < materialSlots.size())
        if (Material* m = materialSlots[slot].material.get()) return m;
    return own_material(slot);
}

Material* MeshRenderer::own_material(size_t slot) const {
    if (mesh.model_materials && slot < mesh.model_materials->size()) return (*mesh.model_materials)[slot].get();
    return nullptr;
}

size_t MeshRenderer::drawn_slot_count() const {
    if (mesh.is_model()) return mesh.loaded ? mesh.loaded->materials.size() : 0;
    return std::max<size_t>(1, materialSlots.size());
}

bool MeshRenderer::set_model(std::string_view reference, std::string* error) {
    std::string why;
    if (!is_model_reference(reference)) {
        mesh = MeshSource{};
        mesh.model = std::string(reference);
        why = "\"" + std::string(reference) + "\" is no model reference (FAMILY/FILE.glb#Node)";
    } else if (read_mesh_source(world(), reference, mesh, why)) {
        return true;
    }
    if (error) *error = why;
    return false;
}

// Camera -----------------------------------------------------------------------------------------

namespace {
// A point in the camera's axes: x right, y up, z forward (the distance along the view axis).
glm::vec3 to_camera(const GameObject& o, const glm::vec3& p) {
    return glm::conjugate(o.rotation()) * (p - o.position());
}
float half_height(const Camera& c) { return std::tan(glm::radians(c.fieldOfView) * 0.5f); }
} // namespace

glm::ivec2 Camera::pixel_size() const { return RenderSettings::of(world()).screen_size(); }

float Camera::aspect() const {
    const glm::ivec2 s = pixel_size();
    return s.y > 0 ? static_cast<float>(s.x) / static_cast<float>(s.y) : 1.0f;
}

glm::vec3 Camera::world_to_viewport_point(glm::vec3 world_point) const {
    const glm::vec3 v = to_camera(game_object(), world_point);
    // The perspective divide by the depth: behind the camera it is negative, which mirrors x and y.
    // A point in the camera's own plane has no projection; it goes far out on its side.
    float w = v.z;
    if (std::abs(w) < 1e-7f) w = std::signbit(w) ? -1e-7f : 1e-7f;
    const float t = half_height(*this);
    const float nx = v.x / (w * t * aspect()), ny = v.y / (w * t);
    return {0.5f + 0.5f * nx, 0.5f + 0.5f * ny, v.z};
}

glm::vec3 Camera::world_to_screen_point(glm::vec3 world_point) const {
    const glm::vec3 vp = world_to_viewport_point(world_point);
    const glm::vec2 size = pixel_size();
    return {vp.x * size.x, vp.y * size.y, vp.z};
}

glm::vec3 Camera::viewport_to_world_point(glm::vec3 viewport_point) const {
    const float t = half_height(*this), z = viewport_point.z;
    const glm::vec3 v{(2.0f * viewport_point.x - 1.0f) * z * t * aspect(), (2.0f * viewport_point.y - 1.0f) * z * t, z};
    const GameObject& o = game_object();
    return o.position() + o.rotation() * v;
}

glm::vec3 Camera::screen_to_world_point(glm::vec3 screen_point) const {
    const glm::vec2 size = pixel_size();
    return viewport_to_world_point({screen_point.x / size.x, screen_point.y / size.y, screen_point.z});
}

Ray Camera::screen_point_to_ray(glm::vec2 pixel) const {
    const glm::vec2 size = pixel_size();
    const float t = half_height(*this);
    const glm::vec3 v{(2.0f * pixel.x / size.x - 1.0f) * t * aspect(), (2.0f * pixel.y / size.y - 1.0f) * t, 1.0f};
    const GameObject& o = game_object();
    Ray r;
    r.direction = glm::normalize(o.rotation() * v);
    r.origin = o.position() + o.rotation() * (v * nearClipPlane); // on the near plane
    return r;
}

glm::mat4 Camera::view_matrix() const {
    const GameObject& o = game_object();
    // World -> camera axes (+z forward), then z flipped for OpenGL's eye space (-z forward).
    const glm::mat4 world_to_camera =
        glm::mat4_cast(glm::conjugate(o.rotation())) * glm::translate(glm::mat4(1.0f), -o.position());
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * world_to_camera;
}

glm::mat4 Camera::projection_matrix() const {
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

Camera* Camera::main(World& world) {
    // Reused between calls: asking every frame allocates nothing once it has grown.
    thread_local std::vector<GameObject*> tagged;
    tagged.clear();
    world.find_all_with_tag("MainCamera", tagged);
    for (GameObject* o : tagged)
        for (auto& c : o->components())
            if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->alive() && cam->is_active_and_enabled())
                return cam;
    return nullptr;
}

Camera* Camera::main_cached(World& world, Handle<Camera>& cache) {
    Camera* c = cache.get();
    if (!c || !c->is_active_and_enabled()) {
        c = main(world);
        cache = c;
    }
    return c;
}

// Reading materials -------------------------------------------------------------------------------

struct MaterialReader {
    // An inline material: the fields of a Material asset file, read with the same field readers.
    static std::shared_ptr<Material> read_inline(const nlohmann::json& j, LoadContext& ctx) {
        const TypeInfo* type = ctx.world().types().find(typeid(Material));
        if (!type) {
            ctx.error("the Material type is not registered");
            return nullptr;
        }
        auto m = std::make_shared<Material>();
        m->label_ = "(inline)";
        for (auto& [key, value] : j.items()) {
            auto at = ctx.field_path.at(key);
            if (key == "type") {
                if (!value.is_string() || value.get<std::string>() != "Material")
                    ctx.error("an inline material's type is \"Material\"");
            } else if (const FieldInfo* f = type->field(key)) {
                f->read(static_cast<void*>(static_cast<Asset*>(m.get())), value, ctx);
            } else {
                ctx.error("unknown field");
            }
        }
        return m;
    }
};

bool read_material_value(const nlohmann::json& value, LoadContext& ctx, Handle<Material>& material,
                         std::shared_ptr<Material>& keep) {
    if (value.is_null()) {
        material = nullptr, keep.reset();
        return true;
    }
    if (value.is_string()) {
        std::string error;
        const std::string name = value.get<std::string>();
        Asset* a = ctx.world().assets().load(name, ctx.world().types().find(typeid(Material)), &error);
        auto* m = dynamic_cast<Material*>(a);
        if (!m) return ctx.error(error.empty() ? "asset \"" + name + "\" is no Material" : error), false;
        material = m, keep.reset();
        return true;
    }
    if (value.is_object()) {
        std::shared_ptr<Material> m = MaterialReader::read_inline(value, ctx);
        if (!m) return false;
        material = m.get(), keep = std::move(m);
        return true;
    }
    ctx.error("expected a material asset's name, an inline material object or null");
    return false;
}

// Render settings --------------------------------------------------------------------------------

RenderSettings::RenderSettings(World& world) : world_(world) {
    listener_ = world.scenes().scene_building.add([this](const std::string&) { take_scene_sky(); }, this);
    take_scene_sky();
}

RenderSettings::~RenderSettings() { world_.scenes().scene_building.remove(listener_); }

RenderSettings& RenderSettings::of(World& world) { return world.service<RenderSettings>(); }

void RenderSettings::set_screen_size(glm::ivec2 size) { screen_size_ = glm::max(size, glm::ivec2(1)); }

Material* RenderSettings::sky_material() { return sky_.get(); }

void RenderSettings::set_sky_material(Material* material) {
    sky_ = material;
    sky_keep_ = material ? material->weak_from_this().lock() : nullptr;
}

SkyLook sky_look(const Material* sky) {
    SkyLook look;
    float altitude = 45.0f, azimuth = 210.0f, intensity = 1.0f;
    glm::vec3 sun_color(1.0f, 0.95f, 0.85f);
    if (sky) {
        if (sky->has_color("_SkyTint")) look.top = glm::vec3(sky->get_color("_SkyTint"));
        else if (sky->color != Color(1.0f)) look.top = glm::vec3(sky->color);
        if (sky->has_color("_GroundColor")) look.ground = glm::vec3(sky->get_color("_GroundColor"));
        look.rotation = sky->get_float("_Rotation");
        if (sky->has_float("_SunAltitude")) altitude = sky->get_float("_SunAltitude");
        if (sky->has_float("_SunAzimuth")) azimuth = sky->get_float("_SunAzimuth");
        if (sky->has_float("_SunIntensity")) intensity = std::max(0.0f, sky->get_float("_SunIntensity"));
        if (sky->has_color("_SunColor")) sun_color = glm::vec3(sky->get_color("_SunColor"));
    }
    // The sun in the sky's own axes, then turned with the sky: the sky is drawn looking up
    // direction d at the sky's (cos r d.x - sin r d.z, d.y, sin r d.x + cos r d.z).
    const float alt = glm::radians(altitude), az = glm::radians(azimuth), r = glm::radians(look.rotation);
    const glm::vec3 s(std::cos(alt) * std::sin(az), std::sin(alt), std::cos(alt) * std::cos(az));
    look.sunDirection = glm::normalize(
        glm::vec3(std::cos(r) * s.x + std::sin(r) * s.z, s.y, -std::sin(r) * s.x + std::cos(r) * s.z));
    look.sunLight = sun_color * intensity;
    return look;
}

SkyLook RenderSettings::sky() { return sky_look(sky_material()); }

void RenderSettings::take_scene_sky() {
    sky_ = nullptr;
    sky_keep_.reset();
    const nlohmann::json* sky = world_.scenes().active_sky();
    if (!sky) return;
    // Errors name the scene file and the field under "sky".
    FileLoadContext ctx(world_, world_.scenes().active_file());
    ctx.field_path.push("sky");
    Handle<Material> m;
    std::shared_ptr<Material> keep;
    if (read_material_value(*sky, ctx, m, keep)) sky_ = m, sky_keep_ = std::move(keep);
}

// Scene field codecs -----------------------------------------------------------------------------

// A renderer's mesh: a primitive's name or a model reference, printed as written. A copy shares
// the loaded model.
template <>
struct FieldCodec<MeshSource> : PlainCodec<MeshSource> {
    static bool read(MeshSource& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_string()) return ctx.error("expected a name"), false;
        std::string error;
        if (read_mesh_source(ctx.world(), j.get_ref<const std::string&>(), v, error)) return true;
        ctx.error(error);
        return false;
    }
    static std::string print(const MeshSource& v) {
        if (v.is_model()) return v.model;
        for (const auto& [value, name] : kPrimitiveNames)
            if (value == v.primitive) return name;
        return "?";
    }
};

template <>
struct EnumNames<LightType> {
    static constexpr std::pair<LightType, const char*> names[] = {
        {LightType::Directional, "Directional"},
        {LightType::Point, "Point"},
        {LightType::Spot, "Spot"},
    };
};

// A renderer's material entry: an asset's name, an inline material, or null. Copying a renderer
// (a template copy) shares what the source draws, its instances included, as the copy's shared
// materials; the copy makes instances of its own when asked.
template <>
struct FieldCodec<MaterialSlot> {
    static bool read(MaterialSlot& v, const nlohmann::json& j, LoadContext& ctx) {
        MaterialSlot s;
        if (!read_material_value(j, ctx, s.material, s.keep)) return false;
        v = std::move(s);
        return true;
    }
    static std::string print(const MaterialSlot& v) {
        const Material* m = v.material.get();
        return m ? m->label() : "null";
    }
    static void copy(MaterialSlot& dst, const MaterialSlot& src, const CloneMap&) {
        dst.material = src.material;
        dst.keep = src.keep;
        dst.instanced = false;
    }
};

void register_models(TypeRegistry& registry) {
    auto material = registry.asset<Material>("Material");
    material.field(CW_MEMBER(Material, color))
        .field(CW_MEMBER(Material, emissionColor))
        .field(CW_MEMBER(Material, keywords))
        .field(CW_MEMBER(Material, textures))
        .field(CW_MEMBER(Material, floats))
        .field(CW_MEMBER(Material, textureOffsets))
        .field(CW_MEMBER(Material, colors));

    registry.component<MeshRenderer>("MeshRenderer")
        .field(CW_MEMBER(MeshRenderer, mesh))
        .field("materials", &Renderer::materialSlots);

    registry.component<Light>("Light")
        .field(CW_MEMBER(Light, type))
        // In a scene entry "type" names the component, so scenes set the light's type as "lightType".
        .field("lightType", &Light::type)
        .field(CW_MEMBER(Light, color))
        .field(CW_MEMBER(Light, intensity))
        .field(CW_MEMBER(Light, range))
        .field(CW_MEMBER(Light, spotAngle));

    registry.component<Camera>("Camera")
        .field(CW_MEMBER(Camera, fieldOfView))
        .field(CW_MEMBER(Camera, nearClipPlane))
        .field(CW_MEMBER(Camera, farClipPlane));

    // `state` reads as the start state and prints the state that plays now (the start state until
    // another is played); a copy starts in the template's start state.
    auto animator = registry.component<Animator>("Animator");
    animator.field(CW_MEMBER(Animator, state))
        .print_as("state", [](const Animator& a) { return a.current_state(); })
        .field(CW_MEMBER(Animator, states))
        .field(CW_MEMBER(Animator, parameters));
    // Any other name is a bool parameter and prints as the animator reads it, "True" or "False"
    // (`Animator.reverse`); like get_bool, one the controller does not list reads false.
    animator.info().print_named_value = [](const Component& c, std::string_view name) -> std::optional<std::string> {
        return format_bool(static_cast<const Animator&>(c).get_bool(name));
    };
    // The same as `state` when printed. Setting it plays that state; before the animator is live (a
    // scene entry, a template copy) it sets the start state.
    animator.property<std::string>(
        "currentState", [](const Animator& a) { return a.current_state(); },
        [](Animator& a, const std::string& s) {
            if (a.is_active_and_enabled())
                a.play(s);
            else
                a.state = s;
        });
    for (FieldInfo& f : animator.info().fields)
        if (f.name == "currentState") f.copy = nullptr; // `state` carries the start state over
}

} // namespace cw
