// Drawing models: materials (data assets of type "Material", or inline in a scene), renderers that
// draw a primitive mesh with a list of materials and hand out per-renderer material instances,
// lights, cameras with their projection onto the view, and the render settings (view size, the
// active scene's sky material). The front end draws from these; components read and write them.
// Formats and behaviour: docs/models.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include "core/component.h"
#include "core/handle.h"
#include "core/world.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/model_store.h"
#include "engine/render/images.h"
#include "scene/assets.h"

namespace cw {

class World;
class TypeRegistry;
class LoadContext;

using Color = glm::vec4; // r, g, b, a in 0..1 (the same alias as the UI model's)

// The headless view, and the desktop window's size until the front end says otherwise.
inline constexpr int kDefaultViewWidth = 1280;
inline constexpr int kDefaultViewHeight = 720;

// A material: colours, shader keywords, textures per slot with their offsets, and float properties.
// Named properties follow the usual shader names: "_Color" is `color`, "_EmissionColor" is
// `emissionColor`; other colour properties live in `colors`. Property look-ups take string views
// and allocate nothing once a property exists, so per-frame writes are cheap.
class Material : public Asset, public std::enable_shared_from_this<Material> {
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    Color emissionColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<std::string> keywords;                            // enabled ones, in order, no repeats
    std::map<std::string, TextureRef, std::less<>> textures;      // slot ("_MainTex") -> image
    std::map<std::string, float, std::less<>> floats;             // "_Rotation" -> value
    std::map<std::string, glm::vec2, std::less<>> textureOffsets; // slot -> offset in texture widths
    std::map<std::string, Color, std::less<>> colors;             // further colour properties

    // Shader keywords ("_EMISSION").
    void enable_keyword(std::string_view keyword);
    void disable_keyword(std::string_view keyword);
    bool is_keyword_enabled(std::string_view keyword) const;

    // The main colour, and colour properties by name; an unset property reads (0, 0, 0, 0).
    void set_color(const Color& c) { color = c; }
    const Color& get_color() const { return color; }
    void set_color(std::string_view property, const Color& c);
    Color get_color(std::string_view property) const;
    bool has_color(std::string_view property) const;

    // Float properties; an unset one reads 0.
    void set_float(std::string_view property, float value);
    float get_float(std::string_view property) const;
    bool has_float(std::string_view property) const;

    // Textures per slot ("_MainTex", "_EmissionMap"); an empty reference clears the slot.
    void set_texture(std::string_view slot, const TextureRef& texture);
    const TextureRef* texture(std::string_view slot) const; // nullptr: none
    // Texture offsets per slot (whether or not the slot holds a texture); unset reads (0, 0).
    void set_texture_offset(std::string_view slot, glm::vec2 offset);
    glm::vec2 texture_offset(std::string_view slot) const;

    // For messages and printing: the asset's name, "(inline)" for a scene's inline material, or the
    // source's label followed by " (Instance)" for a renderer's own copy.
    std::string label() const;
    bool is_instance() const { return instance_; }
    // A copy of every property; not an asset (the asset store does not know it).
    std::shared_ptr<Material> make_instance() const;
    // The same properties as `other` (not its name).
    void copy_properties_from(const Material& other);

private:
    friend struct MaterialReader;
    friend std::shared_ptr<Material> material_from_model(const ModelMaterial&, const std::filesystem::path&,
                                                         const std::string&, std::string*);
    std::string label_; // for materials that are no asset
    bool instance_ = false;
};

// One entry of a renderer's material list: the material it draws, and what keeps a material that
// is no asset alive (an inline material, an instance, or another renderer's instance given to it).
struct MaterialSlot {
    Handle<Material> material;
    std::shared_ptr<Material> keep;
    bool instanced = false; // `material` is this renderer's own instance
};

// Base of what draws: the component's enabled flag switches drawing on and off (the object and its
// colliders stay as they are).
class Renderer : public Component {
public:
    // The scene field "materials": entries are a material asset's name (shared by every renderer
    // that names it) or an inline material object.
    std::vector<MaterialSlot> materialSlots;

    size_t material_count() const { return materialSlots.size(); }
    // What the renderer draws, slot by slot (nullptr for an empty slot). After a slot has been
    // instanced this is the instance, as the renderer then draws it. A model's renderer draws the
    // model's own material in slots the list leaves empty or does not reach; they are listed too.
    std::vector<Material*> shared_materials() const;
    Material* shared_material() const; // slot 0, or nullptr
    // Replaces the materials drawn (instances made so far are dropped with their slots).
    void set_shared_materials(const std::vector<Material*>& list);
    void set_shared_material(Material* m); // slot 0 (made when there is none)

    // This renderer's own instances: each slot's material is copied on the first ask and the copy
    // is kept and drawn from then on, so changes touch no other renderer or asset. A slot that
    // draws a model's own material is instanced from it (the list grows to reach it).
    std::vector<Material*> materials();
    Material* material();                // slot 0's instance, or nullptr without one
    Material* material_at(size_t index); // that slot's instance, or nullptr

protected:
    // The material a slot draws when the list leaves it empty or does not reach it (a model's
    // own); nullptr: none.
    virtual Material* own_material(size_t /*slot*/) const { return nullptr; }
};

enum class PrimitiveMesh { Box, Sphere, Cylinder, Capsule, Plane, Quad };

// A primitive mesh as the front end draws it: unit-sized as the scenes expect (box 1 m, sphere 1 m
// across, cylinder and capsule 2 m high with radius 0.5, plane 10 x 10 m facing up, quad 1 x 1 m
// facing -z), one level and one part (material slot 0), bounds set, `closed` as is_closed says.
// Every triangle is wound so that cross(b - a, c - a) points along its vertices' normals, outward
// on the closed meshes. primitive_mesh_data gives the one shared copy, made once.
MeshData primitive_geometry(PrimitiveMesh mesh);
const MeshData& primitive_mesh_data(PrimitiveMesh mesh);
// Box, sphere, cylinder and capsule enclose their inside: their back faces never show from
// outside and are not drawn. Planes and quads are seen from both sides.
bool is_closed(PrimitiveMesh mesh);

// What a MeshRenderer's `mesh` names: a primitive mesh, or a model reference (model_store.h)
// with the model's mesh and its own materials once loaded. A model that failed to load keeps its
// reference (it prints as written) and has no mesh: the renderer draws nothing.
struct MeshSource {
    PrimitiveMesh primitive = PrimitiveMesh::Box;
    std::string model; // "district/haus.glb#Haus"; empty for a primitive
    std::shared_ptr<const Model> loaded;
    std::shared_ptr<const std::vector<std::shared_ptr<Material>>> model_materials; // per slot

    MeshSource() = default;
    MeshSource(PrimitiveMesh p) : primitive(p) {}
    bool is_model() const { return !model.empty(); }
    friend bool operator==(const MeshSource& s, PrimitiveMesh p) { return !s.is_model() && s.primitive == p; }
};

// The engine Material a model file's material becomes: colours turned from glTF's linear values
// to the sRGB the engine's materials hold, the base colour texture as "_MainTex", emission with
// "_EMISSION", "_Glossiness" (1 - roughness), "_Metallic", "_ALPHABLEND_ON" or "_ALPHATEST_ON"
// with "_Cutoff", "_Cull" 0 for double-sided. A texture that is no readable PNG under
// `assets_root` is left out and said in `problem`. `label` names it in messages.
std::shared_ptr<Material> material_from_model(const ModelMaterial& m, const std::filesystem::path& assets_root,
                                              const std::string& label, std::string* problem);

// A renderer for one of the engine's primitive meshes (scene names: box, sphere, cylinder,
// capsule, plane, quad), unit-sized, scaled with its object, or for a model
// ("FAMILY/FILE.glb#Node", a file under assets/models/).
class MeshRenderer : public Renderer {
public:
    MeshSource mesh;

    // What to draw: the primitive's or the model's mesh; nullptr when the model failed to load.
    const MeshData* mesh_data() const;
    // The material slot `slot` draws with: the `materials` entry when the list has one, else
    // (past the list's end, or a null entry) the model's own material for that slot, else nullptr
    // (a primitive: a renderer without materials draws white, an empty slot after the first
    // draws nothing).
    Material* drawn_material(size_t slot) const;
    // How many slots the mesh's parts draw with: the model's materials, or the list's length for
    // a primitive (each of its entries draws the whole mesh, the later over the earlier).
    size_t drawn_slot_count() const;
    // Names a model as a scene file does; false with `error` (the renderer then draws nothing).
    bool set_model(std::string_view reference, std::string* error = nullptr);

protected:
    Material* own_material(size_t slot) const override;
};

enum class LightType { Directional, Point, Spot };

// A light; the component's enabled flag switches it. `range` in metres (point and spot lights),
// `spotAngle` the full cone angle in degrees. Scene files set the type as "lightType" (a scene
// entry's "type" names the component); it prints as "type".
class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
};

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f}; // unit length
};

// A perspective camera looking along its object's forward axis (+z), y up. `fieldOfView` is the
// vertical angle in degrees; the view has the render settings' size (1280 x 720 unless the front
// end sets another). Projections ignore the object's scale and do not clip: a point behind the
// camera comes out with a negative z, its x and y mirrored through the view centre.
class Camera : public Component {
public:
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;

    // Pixels of the view, origin bottom left; z is the distance in metres along the view axis.
    glm::vec3 world_to_screen_point(glm::vec3 world_point) const;
    // The same in 0..1 across the view (0.5, 0.5 is the centre).
    glm::vec3 world_to_viewport_point(glm::vec3 world_point) const;
    // The world point at viewport (x, y) and distance z along the view axis; the inverse of above.
    glm::vec3 viewport_to_world_point(glm::vec3 viewport_point) const;
    glm::vec3 screen_to_world_point(glm::vec3 screen_point) const;
    // The ray from the camera through a pixel (from the mouse position, say).
    Ray screen_point_to_ray(glm::vec2 pixel) const;

    glm::ivec2 pixel_size() const; // the view in pixels
    float aspect() const;          // width / height
    // For the front end: OpenGL-style matrices (eye space looks down -z, clip space -1..1), so that
    // projection_matrix() * view_matrix() maps a world point to the same place as the projections.
    glm::mat4 view_matrix() const;
    glm::mat4 projection_matrix() const;

    // The main camera: the first enabled Camera, in object creation order, on an active object
    // tagged "MainCamera"; nullptr if there is none.
    static Camera* main(World& world);
    // The main camera through `cache`: the cached one while it stays active and enabled, else
    // looked up again (a rig switch hands the view to another camera). Cheap every frame.
    static Camera* main_cached(World& world, Handle<Camera>& cache);
};

// The sky as drawn and the light it gives, from the sky material: a gradient from `top` (the
// zenith) to `horizon` and `ground` below it, turned about the vertical by `rotation` degrees,
// and the sun. The sun's disc stands in the sky at `sunDirection` and the same sun lights the
// scene from there, so sky and light always agree. Material properties (defaults in brackets):
// "_SkyTint" or a colour other than white for `top`, "_GroundColor", "_Rotation" (0),
// "_SunAltitude" (45 degrees above the horizon), "_SunAzimuth" (210 degrees from +z towards +x,
// before the rotation), "_SunColor" (warm white) and "_SunIntensity" (1; 0 turns the sun off).
struct SkyLook {
    glm::vec3 top{0.30f, 0.52f, 0.85f};
    glm::vec3 horizon{0.75f, 0.84f, 0.93f};
    glm::vec3 ground{0.32f, 0.31f, 0.30f};
    float rotation = 0.0f;
    glm::vec3 sunDirection{0.0f, 1.0f, 0.0f}; // unit, from the scene towards the sun, in world axes
    glm::vec3 sunLight{0.0f};                 // the sun's colour times its intensity; zero: no sun
};
// The look of a sky material; nullptr gives the default daylight sky.
SkyLook sky_look(const Material* sky);

// Per-world drawing settings: a service of the world (World::service<RenderSettings>()).
class RenderSettings : public WorldService {
public:
    explicit RenderSettings(World& world);
    ~RenderSettings();
    RenderSettings(const RenderSettings&) = delete;
    RenderSettings& operator=(const RenderSettings&) = delete;
    static RenderSettings& of(World& world);

    // The view in pixels (the headless view is 1280 x 720; the desktop window sets its own).
    glm::ivec2 screen_size() const { return screen_size_; }
    void set_screen_size(glm::ivec2 size);

    // The active scene's sky material (the scene file's top-level "sky": a material asset's name
    // or an inline material), nullptr without one. Code may set another.
    Material* sky_material();
    void set_sky_material(Material* material);
    // The active sky's look and sun (sky_look of sky_material()): what the front end draws.
    SkyLook sky();

private:
    // Takes the active scene's "sky" value (SceneManager::active_sky), reporting errors with its
    // file: when made, and whenever a scene is about to be built.
    void take_scene_sky();

    World& world_;
    glm::ivec2 screen_size_{kDefaultViewWidth, kDefaultViewHeight};
    Handle<Material> sky_;
    std::shared_ptr<Material> sky_keep_;
    std::uint64_t listener_ = 0;
};

// Reads a material value as scenes write it: a material asset's name, an inline material object
// (the fields of a Material asset file; an optional "type" must say "Material"), or null. Returns
// false after reporting through `ctx`; `keep` holds an inline material.
bool read_material_value(const nlohmann::json& value, LoadContext& ctx, Handle<Material>& material,
                         std::shared_ptr<Material>& keep);

// Registers Material, MeshRenderer, Light, Camera and Animator with their scene fields.
void register_models(TypeRegistry& registry);

} // namespace cw
