#include "app/desktop/desktop_render.h"

#include "app/desktop/desktop_shaders.h"
#include "app/desktop/desktop_textures.h"
#include "app/desktop/desktop_video.h"
#include "app/desktop/render_rules.h"

#include "app/desktop/gl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/geometry/mesh.h"
#include "engine/media/video.h"
#include "engine/render/rendering.h"
#include "packages/xr/xr.h"

namespace cw {
namespace {

constexpr int kSamples = 4;            // multisampling of the 3D view
constexpr int kShadowMapSize = 1024;   // texels a side
constexpr float kShadowRange = 30.0f;  // metres of the view whose ground gets the sun's shadows
constexpr float kCasterReach = 40.0f;  // metres towards the sun that casters are looked for
constexpr float kFogHalfDistance = 350.0f; // metres at which fog has taken half of the colour
constexpr float kOpaqueAlpha = 0.999f;

// What the mesh shader reads per instance (locations 3 to 11).
struct Instance {
    glm::mat4 model;
    glm::vec4 color;    // linear rgb, alpha
    glm::vec4 emission; // linear rgb
    glm::vec4 surface;  // glossiness, metallic, alpha cutoff
    glm::vec4 offsets;  // main texture xy, emission map zw
    std::uint32_t lights[4];
};
static_assert(sizeof(Instance) == 144);

// The light block (std140: four arrays of vec4); slot 0 is the dark light unused slots point at.
struct LightBlock {
    glm::vec4 pos[kLightSlots];
    glm::vec4 dir[kLightSlots];
    glm::vec4 color[kLightSlots];
    glm::vec4 param[kLightSlots];
};

// A mesh on the GPU: its vertices, every level's indices one after the other, a vertex array for
// the lit pass and one for the shadow map (both with the instance attributes, pointed per draw).
struct GpuMesh {
    const MeshData* data = nullptr;
    unsigned vao = 0, shadow_vao = 0, vbo = 0, ibo = 0;
    std::vector<std::uint32_t> level_first; // each level's first index in the buffer
    size_t vertex_count = 0;
};

struct MeshProgram {
    unsigned id = 0;
    bool tried = false;
    std::uint64_t pass = 0; // the view pass whose uniforms it holds
    int view_proj = -1, eye = -1, sky_ambient = -1, ground_ambient = -1, sun_dir = -1, sun_light = -1,
        fog_color = -1, fog_density = -1, shadow_matrix = -1, shadow_offset = -1;
};

// A material as the shader takes it, refreshed once per frame where it is drawn (the game
// changes materials at run time: the signal lamps' emission, the handrails' offsets).
struct MaterialLook {
    std::uint64_t frame = ~0ull;
    glm::vec4 color{1.0f};
    glm::vec4 emission{0.0f};
    glm::vec4 surface{0.0f};
    glm::vec4 offsets{0.0f};
    unsigned main_tex = 0, emission_tex = 0;
    std::string main_name, emission_name; // the images main_tex and emission_tex show
    bool blend = false, alpha_test = false, specular = false, two_sided = false;
};

// Mesh variants: the light-count class times the five switches.
constexpr int kVariantBits = 5;
constexpr int kVariantCount = static_cast<int>(kLightVariantCounts.size()) << kVariantBits;

int variant_index(int light_class, bool main_tex, bool emission_map, bool alpha_test, bool specular, bool shadows) {
    return (light_class << kVariantBits) | (main_tex ? 1 : 0) | (emission_map ? 2 : 0) | (alpha_test ? 4 : 0) |
           (specular ? 8 : 0) | (shadows ? 16 : 0);
}

MeshVariant variant_of(int index) {
    MeshVariant v;
    v.lights = kLightVariantCounts[static_cast<size_t>(index >> kVariantBits)];
    v.main_texture = index & 1;
    v.emission_map = index & 2;
    v.alpha_test = index & 4;
    v.specular = index & 8;
    v.shadows = index & 16;
    return v;
}

glm::vec4 linear_colour(const Color& c) { return glm::vec4(srgb_to_linear(glm::vec3(c)), c.a); }

// The sun's colour times its intensity in linear light: the colour is authored in sRGB, the
// intensity (the brightest channel where they come together) a plain factor.
glm::vec3 linear_light(glm::vec3 light) {
    const float m = std::max({light.r, light.g, light.b});
    return m > 0 ? srgb_to_linear(light / m) * m : glm::vec3(0.0f);
}

void instance_attributes(std::size_t first, bool lit) {
    const std::size_t base = first * sizeof(Instance);
    for (int i = 0; i < 4; ++i)
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, model) + sizeof(glm::vec4) * i));
    if (!lit) return;
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, emission)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, surface)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, offsets)));
    glVertexAttribIPointer(11, 4, GL_UNSIGNED_INT, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, lights)));
}

} // namespace

struct SceneRenderer::Impl {
    // GL objects.
    std::vector<GpuMesh> meshes; // primitives first, in PrimitiveMesh order
    std::unordered_map<const MeshData*, size_t> mesh_index;
    std::array<MeshProgram, kVariantCount> programs;
    unsigned shadow_program = 0, sky_program = 0, ui_program = 0;
    int u_shadow_view_proj = -1;
    int u_sky_corner_world = -1, u_sky_corner_sky = -1, u_sky_top = -1, u_sky_horizon = -1, u_sky_ground = -1,
        u_sky_sun_dir = -1, u_sky_sun_color = -1;
    int u_ui_view_proj = -1;
    unsigned sky_vao = 0, ui_vao = 0, ui_vbo = 0, ui_ibo = 0;
    size_t ui_vbo_size = 0, ui_ibo_size = 0;
    unsigned instance_vbo = 0, shadow_vbo = 0, light_ubo = 0;
    size_t instance_vbo_size = 0, shadow_vbo_size = 0;
    unsigned shadow_fbo = 0, shadow_tex = 0;
    unsigned msaa_fbo = 0, msaa_color = 0, msaa_depth = 0;
    int msaa_width = 0, msaa_height = 0;
    bool msaa_ok = false;

    // Per frame, reused: no allocation once they have grown.
    struct Drawn {
        MeshRenderer* renderer;
        const VideoPlayer* video; // the object's live video player, or null
    };
    struct Item {
        std::uint64_t state, textures;
        float distance;
        std::uint32_t payload;
        bool flat; // lies flat (lies_flat): drawn after what stands on it
    };
    struct Group {
        std::uint64_t state, textures;
        std::uint32_t first, count;
        float nearest;
        bool flat; // every instance lies flat
    };
    struct ShadowItem {
        std::uint32_t mesh_level; // mesh << 4 | level
        std::uint32_t payload;    // into shadow_models
    };
    std::vector<Drawn> renderers;
    std::vector<const XRInteractorLineVisual*> rays; // the controllers' pointing rays
    std::vector<std::pair<float, Light*>> lights;
    std::vector<LightReach> reach;
    LightBlock block{};
    std::vector<Instance> payloads, upload;
    std::vector<Item> opaque, transparent;
    std::vector<Group> groups;
    std::vector<ShadowItem> shadow_items;
    std::vector<glm::mat4> shadow_models, shadow_upload;
    std::unordered_map<const Material*, MaterialLook> looks;
    MaterialLook white, video_look;
    std::uint64_t frame = 0, pass = 0; // pass: one per view drawn
    size_t triangles = 0, shadow_triangles = 0; // of the last frame's draws

    // The frame's shared uniforms.
    glm::mat4 view_proj{1.0f}, shadow_matrix{1.0f};
    // What prepare_views() leaves for submit_views().
    std::array<RenderView, kMaxViews> views{};
    size_t view_count = 0, opaque_groups = 0, light_count = 0;
    bool has_camera = false;
    ShadowBox box{};
    SkyLook sky{};
    // eye: between the views, for distances and levels; view_eye: the view being drawn.
    glm::vec3 eye{0.0f}, view_eye{0.0f}, sky_ambient{0.0f}, ground_ambient{0.0f}, sun_dir{0.0f, 1.0f, 0.0f}, sun_light{0.0f},
        fog_color{0.0f};
    float fog_density = 0.0f, shadow_offset = 0.0f;
    bool shadows_now = false;

    ~Impl();
    void build_mesh(GpuMesh& gpu, const MeshData& data);
    size_t gpu_mesh(const MeshData& data); // uploaded on first use
    const MeshProgram* program(int variant);
    void use(const MeshProgram& p);
    void collect(GameObject& object);
    size_t prepare_lights(const Frustum* frusta, size_t count_of_views); // CPU only
    void upload_lights();
    const MaterialLook& look(const Material* m, TextureCache& textures);
    void ensure_msaa(int width, int height);
    void upload_instances();
    size_t draw_groups(size_t first, size_t end, bool blend);
    size_t draw_shadows(const ShadowBox& box);
    void draw_sky(const SkyLook& sky, const glm::mat4& view_proj_inverse);
    size_t draw_ui(const glm::mat4& view_proj, const WorldUiMesh& ui);
};

SceneRenderer::Impl::~Impl() {
    for (GpuMesh& m : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteVertexArrays(1, &m.shadow_vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (MeshProgram& p : programs)
        if (p.id) glDeleteProgram(p.id);
    for (unsigned p : {shadow_program, sky_program, ui_program})
        if (p) glDeleteProgram(p);
    for (unsigned v : {sky_vao, ui_vao})
        if (v) glDeleteVertexArrays(1, &v);
    for (unsigned b : {ui_vbo, ui_ibo, instance_vbo, shadow_vbo, light_ubo})
        if (b) glDeleteBuffers(1, &b);
    if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
    if (shadow_tex) glDeleteTextures(1, &shadow_tex);
    if (msaa_fbo) glDeleteFramebuffers(1, &msaa_fbo);
    for (unsigned r : {msaa_color, msaa_depth})
        if (r) glDeleteRenderbuffers(1, &r);
}

size_t SceneRenderer::Impl::gpu_mesh(const MeshData& data) {
    if (auto it = mesh_index.find(&data); it != mesh_index.end()) {
        // A mesh given levels after its upload (or another mesh at a freed one's address) is
        // uploaded again.
        GpuMesh& gpu = meshes[it->second];
        if (gpu.level_first.size() == data.levels.size() && gpu.vertex_count == data.vertices.size()) return it->second;
        for (unsigned* vao : {&gpu.vao, &gpu.shadow_vao}) glDeleteVertexArrays(1, vao);
        for (unsigned* b : {&gpu.vbo, &gpu.ibo}) glDeleteBuffers(1, b);
        gpu = GpuMesh{};
        build_mesh(gpu, data);
        return it->second;
    }
    meshes.emplace_back();
    build_mesh(meshes.back(), data);
    mesh_index.emplace(&data, meshes.size() - 1);
    return meshes.size() - 1;
}

void SceneRenderer::Impl::build_mesh(GpuMesh& gpu, const MeshData& data) {
    gpu.data = &data;
    gpu.vertex_count = data.vertices.size();
    glGenBuffers(1, &gpu.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    std::vector<std::uint32_t> indices;
    for (const MeshLevel& level : data.levels) {
        gpu.level_first.push_back(static_cast<std::uint32_t>(indices.size()));
        indices.insert(indices.end(), level.indices.begin(), level.indices.end());
    }
    glGenBuffers(1, &gpu.ibo);
    for (unsigned* vao : {&gpu.vao, &gpu.shadow_vao}) {
        const bool lit = vao == &gpu.vao;
        glGenVertexArrays(1, vao);
        glBindVertexArray(*vao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
        if (lit)
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                         indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        if (lit) {
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
        }
        // The instance attributes read the instance buffer, one step per instance; their
        // offsets are set per draw.
        glBindBuffer(GL_ARRAY_BUFFER, lit ? instance_vbo : shadow_vbo);
        const int last = lit ? 11 : 6;
        for (int a = 3; a <= last; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        if (lit) instance_attributes(0, true);
        else
            for (int i = 0; i < 4; ++i)
                glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4), reinterpret_cast<void*>(sizeof(glm::vec4) * i));
    }
    glBindVertexArray(0);
}

const MeshProgram* SceneRenderer::Impl::program(int variant) {
    MeshProgram& p = programs[static_cast<size_t>(variant)];
    if (!p.tried) {
        p.tried = true;
        const MeshVariant v = variant_of(variant);
        p.id = build_program(mesh_vertex_source(v), mesh_fragment_source(v), "mesh");
        if (p.id) {
            p.view_proj = glGetUniformLocation(p.id, "uViewProj");
            p.eye = glGetUniformLocation(p.id, "uEye");
            p.sky_ambient = glGetUniformLocation(p.id, "uSkyAmbient");
            p.ground_ambient = glGetUniformLocation(p.id, "uGroundAmbient");
            p.sun_dir = glGetUniformLocation(p.id, "uSunDir");
            p.sun_light = glGetUniformLocation(p.id, "uSunLight");
            p.fog_color = glGetUniformLocation(p.id, "uFogColor");
            p.fog_density = glGetUniformLocation(p.id, "uFogDensity");
            p.shadow_matrix = glGetUniformLocation(p.id, "uShadowMatrix");
            p.shadow_offset = glGetUniformLocation(p.id, "uShadowNormalOffset");
            glUseProgram(p.id);
            glUniform1i(glGetUniformLocation(p.id, "uMainTex"), 0);
            glUniform1i(glGetUniformLocation(p.id, "uEmissionTex"), 1);
            glUniform1i(glGetUniformLocation(p.id, "uShadowMap"), 2);
            const GLuint block = glGetUniformBlockIndex(p.id, "Lights");
            if (block != GL_INVALID_INDEX) glUniformBlockBinding(p.id, block, 0);
        }
    }
    return p.id ? &p : nullptr;
}

void SceneRenderer::Impl::use(const MeshProgram& cp) {
    MeshProgram& p = const_cast<MeshProgram&>(cp);
    glUseProgram(p.id);
    if (p.pass == pass) return;
    p.pass = pass;
    glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
    glUniform3fv(p.eye, 1, glm::value_ptr(view_eye));
    glUniform3fv(p.sky_ambient, 1, glm::value_ptr(sky_ambient));
    glUniform3fv(p.ground_ambient, 1, glm::value_ptr(ground_ambient));
    glUniform3fv(p.sun_dir, 1, glm::value_ptr(sun_dir));
    glUniform3fv(p.sun_light, 1, glm::value_ptr(sun_light));
    glUniform3fv(p.fog_color, 1, glm::value_ptr(fog_color));
    glUniform1f(p.fog_density, fog_density);
    if (p.shadow_matrix >= 0) glUniformMatrix4fv(p.shadow_matrix, 1, GL_FALSE, glm::value_ptr(shadow_matrix));
    if (p.shadow_offset >= 0) glUniform1f(p.shadow_offset, shadow_offset);
}

void SceneRenderer::Impl::collect(GameObject& object) {
    if (!object.active_in_hierarchy()) return;
    const size_t first = renderers.size();
    const VideoPlayer* video = nullptr;
    for (const auto& c : object.components()) {
        if (!c->enabled()) continue;
        if (auto* r = dynamic_cast<MeshRenderer*>(c.get())) renderers.push_back({r, nullptr});
        else if (auto* l = dynamic_cast<Light*>(c.get())) lights.push_back({0.0f, l});
        else if (auto* v = dynamic_cast<VideoPlayer*>(c.get()); v && !video) video = v;
        else if (auto* ray = dynamic_cast<XRInteractorLineVisual*>(c.get())) rays.push_back(ray);
    }
    if (video)
        for (size_t i = first; i < renderers.size(); ++i) renderers[i].video = video;
    for (GameObject* child : object.children()) collect(*child);
}

// The frame's lights into the light block: directional ones first, then the point and spot lights
// whose reach touches the view, the nearest to the eye first where there are more than the block
// holds. Returns how many.
size_t SceneRenderer::Impl::prepare_lights(const Frustum* frusta, size_t count_of_views) {
    size_t n = 0;
    for (auto& [key, l] : lights) {
        if (l->intensity <= 0) continue;
        const glm::vec3 p = l->game_object().position();
        if (l->type != LightType::Directional && (l->range <= 0 || !intersects_any(frusta, count_of_views, {p, l->range}))) continue;
        lights[n++] = {l->type == LightType::Directional ? -1.0f : glm::dot(p - eye, p - eye), l};
    }
    lights.resize(n);
    const size_t count = std::min<size_t>(n, kLightSlots - 1);
    std::partial_sort(lights.begin(), lights.begin() + static_cast<std::ptrdiff_t>(count), lights.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    reach.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const Light* l = lights[i].second;
        const GameObject& o = l->game_object();
        const size_t slot = i + 1;
        const glm::vec3 colour = srgb_to_linear(glm::vec3(l->color)) * l->intensity;
        const glm::vec3 forward = glm::normalize(o.forward());
        const bool directional = l->type == LightType::Directional;
        block.pos[slot] = directional ? glm::vec4(-forward, 0.0f) : glm::vec4(o.position(), 1.0f);
        block.dir[slot] = glm::vec4(forward, 0.0f);
        block.color[slot] = glm::vec4(colour, 1.0f);
        const float half = glm::radians(l->spotAngle * 0.5f);
        // Point and directional lights get a cone that always holds.
        block.param[slot] = l->type == LightType::Spot
                                ? glm::vec4(1.0f / std::max(l->range, 1e-3f), std::cos(half), std::cos(half * 0.8f), 0.0f)
                                : glm::vec4(directional ? 0.0f : 1.0f / std::max(l->range, 1e-3f), -3.0f, -2.0f, 0.0f);
        reach[i] = {o.position(), l->range, l->intensity * std::max({l->color.r, l->color.g, l->color.b}), directional};
    }
    return count;
}

void SceneRenderer::Impl::upload_lights() {
    const size_t count = light_count;
    glBindBuffer(GL_UNIFORM_BUFFER, light_ubo);
    // Only the slots in use: each of the four arrays up to the last one.
    for (int a = 0; a < 4; ++a) {
        const glm::vec4* arr = a == 0 ? block.pos : a == 1 ? block.dir : a == 2 ? block.color : block.param;
        glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(a * kLightSlots * sizeof(glm::vec4)),
                        static_cast<GLsizeiptr>((count + 1) * sizeof(glm::vec4)), arr);
    }
}

const MaterialLook& SceneRenderer::Impl::look(const Material* m, TextureCache& textures) {
    if (!m) return white;
    MaterialLook& k = looks[m];
    if (k.frame == frame) return k;
    k.frame = frame;
    k.color = linear_colour(m->color);
    const bool keywords = !m->keywords.empty();
    const bool emissive = keywords && m->is_keyword_enabled("_EMISSION");
    k.emission = emissive ? glm::vec4(srgb_to_linear(glm::vec3(m->emissionColor)), 0.0f) : glm::vec4(0.0f);
    k.blend = m->color.a < kOpaqueAlpha || (keywords && m->is_keyword_enabled("_ALPHABLEND_ON"));
    k.alpha_test = !k.blend && keywords && m->is_keyword_enabled("_ALPHATEST_ON");
    // Images by name only when one changed: the cache's look-up is for the first use.
    auto image = [&](const char* slot, std::string& name, unsigned& id) {
        const TextureRef* t = m->textures.empty() ? nullptr : m->texture(slot);
        if (!t || t->empty()) {
            name.clear();
            id = 0;
        } else if (t->name != name || id == 0) {
            name = t->name;
            id = textures.colour(name).id;
        }
    };
    image("_MainTex", k.main_name, k.main_tex);
    if (emissive) image("_EmissionMap", k.emission_name, k.emission_tex);
    else k.emission_tex = 0;
    if (m->textureOffsets.empty()) {
        k.offsets = glm::vec4(0.0f);
    } else {
        const glm::vec2 a = m->texture_offset("_MainTex"), b = m->texture_offset("_EmissionMap");
        k.offsets = glm::vec4(a, b);
    }
    float gloss = 0, metallic = 0, cutoff = 0.5f;
    k.two_sided = false;
    if (!m->floats.empty()) {
        gloss = std::clamp(m->get_float("_Glossiness"), 0.0f, 1.0f);
        metallic = std::clamp(m->get_float("_Metallic"), 0.0f, 1.0f);
        if (m->has_float("_Cutoff")) cutoff = m->get_float("_Cutoff");
        k.two_sided = m->has_float("_Cull") && m->get_float("_Cull") == 0.0f;
    }
    k.specular = gloss > 0.01f || metallic > 0.01f;
    k.surface = glm::vec4(gloss, metallic, cutoff, 0.0f);
    return k;
}

void SceneRenderer::Impl::ensure_msaa(int width, int height) {
    if (msaa_fbo && width == msaa_width && height == msaa_height) return;
    msaa_width = width;
    msaa_height = height;
    if (!msaa_fbo) {
        glGenFramebuffers(1, &msaa_fbo);
        glGenRenderbuffers(1, &msaa_color);
        glGenRenderbuffers(1, &msaa_depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, msaa_color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, msaa_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, msaa_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaa_color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaa_depth);
    const bool was_ok = msaa_ok;
    msaa_ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!msaa_ok && (was_ok || frame <= 1)) log::warning("Desktop: no multisampled framebuffer; the 3D view draws without");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The instances in drawing order into their buffer, grown by doubling (orphaned each frame, so
// the driver need not wait for the last frame's draws).
void SceneRenderer::Impl::upload_instances() {
    auto put = [](unsigned vbo, size_t& size, const void* data, size_t bytes) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        if (bytes > size) size = std::max(bytes, size * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    };
    put(instance_vbo, instance_vbo_size, upload.data(), upload.size() * sizeof(Instance));
    put(shadow_vbo, shadow_vbo_size, shadow_upload.data(), shadow_upload.size() * sizeof(glm::mat4));
}

// Item state keys, most significant first: layer (a primitive's further material slots draw
// over its first), variant, mesh, level, part, culling, winding; textures in a key of their own.
namespace {
std::uint64_t state_key(unsigned layer, int variant, size_t mesh, size_t level, size_t part, bool cull, bool cw) {
    return (std::uint64_t(layer & 0xff) << 56) | (std::uint64_t(variant & 0xff) << 44) |
           (std::uint64_t(mesh & 0xffff) << 28) | (std::uint64_t(level & 0xf) << 24) |
           (std::uint64_t(part & 0xffff) << 8) | (cull ? 2u : 0u) | (cw ? 1u : 0u);
}
int key_variant(std::uint64_t s) { return static_cast<int>((s >> 44) & 0xff); }
size_t key_mesh(std::uint64_t s) { return static_cast<size_t>((s >> 28) & 0xffff); }
size_t key_level(std::uint64_t s) { return static_cast<size_t>((s >> 24) & 0xf); }
size_t key_part(std::uint64_t s) { return static_cast<size_t>((s >> 8) & 0xffff); }
} // namespace

size_t SceneRenderer::Impl::draw_groups(size_t first, size_t end, bool blend) {
    size_t draws = 0;
    int bound_program = -1, culling = -1, front = -1;
    size_t bound_mesh = ~size_t(0);
    unsigned bound_main = ~0u, bound_emission = ~0u;
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    for (size_t g = first; g < end; ++g) {
        const Group& group = groups[g];
        const int variant = key_variant(group.state);
        const MeshProgram* p = program(variant);
        if (!p) continue;
        if (variant != bound_program) {
            use(*p);
            bound_program = variant;
        }
        const size_t mesh = key_mesh(group.state);
        if (mesh != bound_mesh) {
            glBindVertexArray(meshes[mesh].vao);
            bound_mesh = mesh;
        }
        const int cull = (group.state & 2u) ? 1 : 0, cw = (group.state & 1u) ? 1 : 0;
        if (cull != culling) {
            cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
            culling = cull;
        }
        if (cw != front) {
            glFrontFace(cw ? GL_CW : GL_CCW);
            front = cw;
        }
        const unsigned main_tex = static_cast<unsigned>(group.textures >> 32),
                       emission_tex = static_cast<unsigned>(group.textures & 0xffffffffu);
        if (main_tex != bound_main) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, main_tex);
            bound_main = main_tex;
        }
        if (emission_tex != bound_emission) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, emission_tex);
            bound_emission = emission_tex;
        }
        instance_attributes(group.first, true);
        const size_t level = key_level(group.state), part = key_part(group.state);
        const MeshPart& mp = meshes[mesh].data->levels[level].parts[part];
        const std::uintptr_t offset = (meshes[mesh].level_first[level] + mp.first_index) * sizeof(std::uint32_t);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mp.index_count), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(offset), static_cast<GLsizei>(group.count));
        triangles += size_t(mp.index_count / 3) * group.count;
        ++draws;
    }
    return draws;
}

// The sun's shadow map: every caster's depth from the sun, both faces, pushed back by the slope
// (no acne where the sun grazes a face); one instanced draw per mesh and level.
size_t SceneRenderer::Impl::draw_shadows(const ShadowBox& box) {
    size_t draws = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(shadow_program);
    glUniformMatrix4fv(u_shadow_view_proj, 1, GL_FALSE, glm::value_ptr(box.view_proj));
    glBindBuffer(GL_ARRAY_BUFFER, shadow_vbo);
    size_t i = 0;
    while (i < shadow_items.size()) {
        const std::uint32_t key = shadow_items[i].mesh_level;
        size_t j = i;
        while (j < shadow_items.size() && shadow_items[j].mesh_level == key) ++j;
        const GpuMesh& mesh = meshes[key >> 4];
        const size_t level = key & 0xf;
        glBindVertexArray(mesh.shadow_vao);
        for (int a = 0; a < 4; ++a)
            glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                  reinterpret_cast<void*>(i * sizeof(glm::mat4) + sizeof(glm::vec4) * a));
        const std::uintptr_t offset = mesh.level_first[level] * sizeof(std::uint32_t);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mesh.data->levels[level].indices.size()),
                                GL_UNSIGNED_INT, reinterpret_cast<void*>(offset), static_cast<GLsizei>(j - i));
        shadow_triangles += mesh.data->levels[level].indices.size() / 3 * (j - i);
        ++draws;
        i = j;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    return draws;
}

// The sky after the opaque scene, at the far plane: pixels the scene covers fail the depth test
// early and skip its shader (a software rasteriser spends most of a frame on fill).
void SceneRenderer::Impl::draw_sky(const SkyLook& sky, const glm::mat4& inverse) {
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(sky_program);
    // The direction through each corner of the full-screen triangle: linear across the screen
    // before it is normalised, so the vertex stage can hand it on.
    const float a = glm::radians(sky.rotation), ca = std::cos(a), sa = std::sin(a);
    glm::vec3 world[3], turned[3];
    const glm::vec2 corners[3] = {{-1, -1}, {3, -1}, {-1, 3}};
    for (int i = 0; i < 3; ++i) {
        const glm::vec4 far = inverse * glm::vec4(corners[i], 1.0f, 1.0f);
        const glm::vec3 d = glm::vec3(far) - view_eye * far.w;
        world[i] = d;
        turned[i] = glm::vec3(ca * d.x - sa * d.z, d.y, sa * d.x + ca * d.z);
    }
    glUniform3fv(u_sky_corner_world, 3, glm::value_ptr(world[0]));
    glUniform3fv(u_sky_corner_sky, 3, glm::value_ptr(turned[0]));
    glUniform3fv(u_sky_top, 1, glm::value_ptr(sky.top));
    glUniform3fv(u_sky_horizon, 1, glm::value_ptr(sky.horizon));
    glUniform3fv(u_sky_ground, 1, glm::value_ptr(sky.ground));
    glUniform3fv(u_sky_sun_dir, 1, glm::value_ptr(sky.sunDirection));
    const glm::vec3 sun_color = glm::min(sky.sunLight, glm::vec3(1.0f));
    glUniform3fv(u_sky_sun_color, 1, glm::value_ptr(sun_color));
    glBindVertexArray(sky_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// World-space UI over the scene and the sky, tested against the scene's depth without writing
// it: a wall in front hides a sign. Pulled a little towards the camera so that a label flush
// on a face wins over it.
size_t SceneRenderer::Impl::draw_ui(const glm::mat4& vp, const WorldUiMesh& ui) {
    if (ui.runs.empty()) return 0;
    glBindVertexArray(ui_vao);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
    const size_t vbytes = ui.vertices.size() * sizeof(WorldUiMesh::Vertex);
    if (vbytes > ui_vbo_size) {
        ui_vbo_size = std::max(vbytes, ui_vbo_size * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_vbo_size), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), ui.vertices.data());
    const size_t ibytes = ui.indices.size() * sizeof(unsigned);
    if (ibytes > ui_ibo_size) {
        ui_ibo_size = std::max(ibytes, ui_ibo_size * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_ibo_size), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), ui.indices.data());

    glUseProgram(ui_program);
    glUniformMatrix4fv(u_ui_view_proj, 1, GL_FALSE, glm::value_ptr(vp));
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    glActiveTexture(GL_TEXTURE0);
    for (const WorldUiMesh::Run& run : ui.runs) {
        glBindTexture(GL_TEXTURE_2D, run.texture);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(run.first) * sizeof(unsigned)));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return ui.runs.size();
}

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}

SceneRenderer::~SceneRenderer() = default;

size_t SceneRenderer::triangles() const { return impl_->triangles; }
size_t SceneRenderer::shadow_triangles() const { return impl_->shadow_triangles; }

bool SceneRenderer::init() {
    Impl& d = *impl_;
    d.shadow_program = build_program(shadow_vertex_source(), shadow_fragment_source(), "shadow");
    d.sky_program = build_program(sky_vertex_source(), sky_fragment_source(), "sky");
    d.ui_program = build_program(ui_vertex_source(), ui_fragment_source(), "ui");
    // The plainest mesh variant must build: without it nothing can be drawn.
    if (!d.shadow_program || !d.sky_program || !d.ui_program || !d.program(0)) return false;
    d.u_shadow_view_proj = glGetUniformLocation(d.shadow_program, "uSunViewProj");
    d.u_sky_corner_world = glGetUniformLocation(d.sky_program, "uCornerWorld");
    d.u_sky_corner_sky = glGetUniformLocation(d.sky_program, "uCornerSky");
    d.u_sky_top = glGetUniformLocation(d.sky_program, "uTop");
    d.u_sky_horizon = glGetUniformLocation(d.sky_program, "uHorizon");
    d.u_sky_ground = glGetUniformLocation(d.sky_program, "uGround");
    d.u_sky_sun_dir = glGetUniformLocation(d.sky_program, "uSunDir");
    d.u_sky_sun_color = glGetUniformLocation(d.sky_program, "uSunColor");
    d.u_ui_view_proj = glGetUniformLocation(d.ui_program, "uViewProj");
    glUseProgram(d.ui_program);
    glUniform1i(glGetUniformLocation(d.ui_program, "uTex"), 0);
    glUseProgram(0);

    glGenBuffers(1, &d.instance_vbo);
    glGenBuffers(1, &d.shadow_vbo);
    glGenBuffers(1, &d.light_ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, d.light_ubo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(LightBlock), &d.block, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, d.light_ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    for (int i = 0; i < 6; ++i) d.gpu_mesh(primitive_mesh_data(static_cast<PrimitiveMesh>(i)));
    d.video_look.color = glm::vec4(0, 0, 0, 1);
    d.video_look.emission = glm::vec4(1, 1, 1, 0);

    // The shadow map: depth only, compared in the lookup, filtered over four texels.
    glGenTextures(1, &d.shadow_tex);
    glBindTexture(GL_TEXTURE_2D, d.shadow_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &d.shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, d.shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, d.shadow_tex, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log::warning("Desktop: no shadow map framebuffer; the sun casts no shadows");
        shadows_ = false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenVertexArrays(1, &d.sky_vao);
    using V = WorldUiMesh::Vertex;
    glGenVertexArrays(1, &d.ui_vao);
    glBindVertexArray(d.ui_vao);
    glGenBuffers(1, &d.ui_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, d.ui_vbo);
    glGenBuffers(1, &d.ui_ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.ui_ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), reinterpret_cast<void*>(offsetof(V, color)));
    glBindVertexArray(0);
    return true;
}

void SceneRenderer::draw(World& world, int width, int height, TextureCache& textures, VideoScreens& videos,
                         const WorldUiMesh& ui) {
    RenderView view;
    view.width = width;
    view.height = height;
    if (Camera* camera = Camera::main(world)) {
        view.view = camera->view_matrix();
        view.projection = camera->projection_matrix();
    }
    draw_views(world, &view, 1, textures, videos, ui);
}

void SceneRenderer::draw_views(World& world, const RenderView* views, size_t count, TextureCache& textures,
                               VideoScreens& videos, const WorldUiMesh& ui) {
    prepare_views(world, views, count, textures, videos);
    submit_views(ui);
}

void SceneRenderer::prepare_views(World& world, const RenderView* views, size_t count, TextureCache& textures,
                                  VideoScreens& videos) {
    Impl& d = *impl_;
    ++d.frame;
    drawn_ = used_lights_ = draw_calls_ = shadow_draws_ = 0;
    d.triangles = d.shadow_triangles = 0;
    d.view_count = std::min(count, d.views.size());
    std::copy(views, views + d.view_count, d.views.begin());
    d.renderers.clear();
    d.rays.clear();
    d.lights.clear();
    d.payloads.clear();
    d.upload.clear();
    d.groups.clear();
    d.shadow_items.clear();
    d.shadow_upload.clear();
    d.opaque_groups = 0;
    d.light_count = 0;
    videos.sweep();
    d.has_camera = Camera::main(world) != nullptr && d.view_count > 0;
    d.shadows_now = false;
    if (!d.has_camera) return; // menus without a camera: only the UI is drawn on the background
    if (!sky_only_)
        for (GameObject* root : world.roots()) d.collect(*root);

    // What the views share: the eye between them (a headset's eyes are centimetres apart) for
    // distances, levels of detail and the shadow map's box; what is in any view is drawn.
    glm::vec3 eye(0.0f), forward(0.0f);
    float fov = 0.0f, aspect = 0.0f, near_plane = 1e9f, far_plane = 0.0f;
    std::array<Frustum, kMaxViews> frusta;
    bool view_mirrors = false;
    for (size_t v = 0; v < d.view_count; ++v) {
        const RenderView& rv = d.views[v];
        const ViewShape shape = view_shape(rv.view, rv.projection);
        eye += shape.eye / float(d.view_count);
        forward += shape.forward;
        fov = std::max(fov, shape.fov_y);
        aspect = std::max(aspect, shape.aspect);
        near_plane = std::min(near_plane, shape.near_plane);
        far_plane = std::max(far_plane, shape.far_plane);
        frusta[v] = frustum_of(rv.projection * rv.view);
        view_mirrors = glm::determinant(glm::mat3(rv.view)) < 0;
    }
    d.eye = eye;
    const auto in_view = [&](const Sphere& s) { return intersects_any(frusta.data(), d.view_count, s); };
    // The sky and the light it gives come from one place: the sun shines from where its disc is.
    d.sky = RenderSettings::of(world).sky();
    d.sky_ambient = 0.75f * srgb_to_linear(glm::mix(d.sky.horizon, d.sky.top, 0.4f));
    d.ground_ambient = 0.75f * srgb_to_linear(d.sky.ground);
    d.sun_dir = d.sky.sunDirection;
    d.sun_light = linear_light(d.sky.sunLight);
    d.fog_color = srgb_to_linear(d.sky.horizon);
    d.fog_density = 1.0f / (kFogHalfDistance * kFogHalfDistance);
    used_lights_ = d.light_count = d.prepare_lights(frusta.data(), d.view_count);

    const bool sun = glm::dot(d.sun_light, d.sun_light) > 0 && d.sun_dir.y > 0.0f;
    d.shadows_now = shadows_ && sun && !sky_only_;
    const ShadowBox& box = d.box = fit_shadow_box(eye, forward, fov, aspect, near_plane,
                                                  std::min(kShadowRange, far_plane), d.sun_dir, kShadowMapSize,
                                                  kCasterReach);
    const glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    d.shadow_matrix = bias * box.view_proj;
    d.shadow_offset = box.texel * 1.5f;
    const Frustum shadow_frustum = frustum_of(box.view_proj);

    // Each renderer in view becomes an instance per part (a primitive's further material slots
    // draw it again over the first), keyed by what its draw shares with others; each one in the
    // shadow box a caster.
    d.opaque.clear();
    d.transparent.clear();
    d.shadow_models.clear();
    std::array<std::uint16_t, kMaxObjectLights> picked{};
    for (const auto& [r, video] : d.renderers) {
        const MeshData* source = r->mesh_data();
        if (!source || source->levels.empty()) continue; // a model that did not load draws nothing
        const MeshData& mesh = *source;
        const size_t mesh_index = d.gpu_mesh(mesh);
        const glm::mat4 model = r->game_object().local_to_world();
        const Sphere sphere = world_sphere(mesh, model);
        const bool visible = in_view(sphere);
        const bool flat = lies_flat(mesh, model);
        // What stands in the shadow box receives the sun's shadow; what also stands up casts it.
        const bool in_shadow_box = d.shadows_now && intersects(shadow_frustum, sphere);
        const bool caster = in_shadow_box && !flat;
        if (!visible && !caster) continue;
        const float distance = glm::length(sphere.centre - d.eye);
        const size_t level = pick_level(mesh, screen_share(sphere, distance, fov));
        if (caster) {
            // In the map a caster needs no more detail than its size in the map's texels shows,
            // and a shadow's outline may stray by two texels (half the share a view pixel gets).
            const size_t shadow_level = std::max(level, pick_level(mesh, 0.5f * sphere.radius / box.covered.radius));
            d.shadow_items.push_back({static_cast<std::uint32_t>(mesh_index << 4 | shadow_level),
                                      static_cast<std::uint32_t>(d.shadow_models.size())});
            d.shadow_models.push_back(model);
        }
        if (!visible) continue;
        ++drawn_;
        const size_t light_count = pick_lights(sphere, d.reach.data(), d.reach.size(), picked);
        std::uint32_t packed[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < light_count; ++i)
            packed[i / 4] |= std::uint32_t(picked[i] + 1) << (8 * (i % 4));
        const int light_class = light_variant(light_count);
        const bool cw = view_mirrors != (glm::determinant(glm::mat3(model)) < 0);
        const MeshLevel& lv = mesh.levels[level];
        // A model's parts draw with their slots' materials. A primitive has one part: each further
        // material slot covers it again (the signal heads' lit lens over their dark glass). A
        // primitive without materials draws white; an empty slot after the first draws nothing;
        // a video screen draws once, with the video.
        const bool model_mesh = r->mesh.is_model();
        const size_t slots = video ? 1 : std::max<size_t>(1, r->drawn_slot_count());
        for (size_t part = 0; part < lv.parts.size(); ++part) {
            const size_t first_slot = lv.parts[part].material;
            const size_t last_slot = model_mesh ? first_slot + 1 : slots;
            for (size_t slot = first_slot; slot < last_slot; ++slot) {
                const Material* m = r->drawn_material(slot);
                if (!m && (slot > 0 || model_mesh)) continue;
                const MaterialLook* k = &d.look(m, textures);
                unsigned emission_tex = k->emission_tex;
                if (video) {
                    // A screen gives its own light: the video's frame as it is, whatever the
                    // material and the lights (a dark screen material would otherwise swallow it).
                    k = &d.video_look;
                    emission_tex = videos.texture(*video);
                }
                Instance inst;
                inst.model = model;
                inst.color = k->color;
                inst.emission = k->emission;
                inst.surface = k->surface;
                inst.offsets = k->offsets;
                std::copy(packed, packed + 4, inst.lights);
                // Only what stands in the shadow box looks its shadow up: farther objects are in
                // the sun where the map fades out anyway, and skip the lookup's cost.
                const int variant = variant_index(light_class, k->main_tex != 0, emission_tex != 0, k->alpha_test,
                                                  k->specular, in_shadow_box);
                const bool cull = mesh.closed && !k->two_sided;
                const unsigned layer = model_mesh ? 0u : static_cast<unsigned>(slot - first_slot);
                const Impl::Item item{state_key(layer, variant, mesh_index, level, part, cull, cw),
                                      (std::uint64_t(k->main_tex) << 32) | emission_tex, distance,
                                      static_cast<std::uint32_t>(d.payloads.size()), flat};
                d.payloads.push_back(inst);
                (k->blend ? d.transparent : d.opaque).push_back(item);
            }
        }
    }

    // The controllers' pointing rays, where a headset tracks the hands (like the controller
    // models, they would only hang in front of a desktop player's view): thin bars that give
    // their own light, in the line's colour (see-through where it is: pointing at nothing).
    if (!d.rays.empty() && !world.service<XRInput>().hands_tracked()) d.rays.clear();
    const size_t box_mesh = d.gpu_mesh(primitive_mesh_data(PrimitiveMesh::Box));
    for (const XRInteractorLineVisual* ray : d.rays) {
        if (!ray->visible()) continue;
        const glm::mat4 model = ray_bar(ray->line_start(), ray->line_end(), ray->lineWidth);
        if (model[3][3] == 0.0f) continue;
        const Sphere sphere{glm::vec3(model[3]), 0.5f * glm::length(ray->line_end() - ray->line_start()) + ray->lineWidth};
        if (!in_view(sphere)) continue;
        const glm::vec4 c = ray->line_color();
        Instance inst{};
        inst.model = model;
        inst.color = glm::vec4(0.0f, 0.0f, 0.0f, c.a);
        inst.emission = glm::vec4(srgb_to_linear(glm::vec3(c)), 0.0f);
        const bool blend = c.a < kOpaqueAlpha;
        const int variant = variant_index(0, false, false, false, false, false);
        const Impl::Item item{state_key(0, variant, box_mesh, 0, 0, true, view_mirrors), 0,
                              glm::length(sphere.centre - d.eye), static_cast<std::uint32_t>(d.payloads.size()), false};
        d.payloads.push_back(inst);
        (blend ? d.transparent : d.opaque).push_back(item);
    }

    // Opaque draws grouped by state, their instances near to far; then the groups near to far
    // within each layer, so that near surfaces hide what lies behind before it is shaded, with
    // the flat ground last: the camera stands on it, so it would come first and be shaded under
    // every house and car.
    // Transparent ones one by one, far to near, after the sky.
    std::sort(d.opaque.begin(), d.opaque.end(), [](const Impl::Item& a, const Impl::Item& b) {
        if (a.state != b.state) return a.state < b.state;
        if (a.textures != b.textures) return a.textures < b.textures;
        return a.distance < b.distance;
    });
    std::sort(d.transparent.begin(), d.transparent.end(),
              [](const Impl::Item& a, const Impl::Item& b) { return a.distance > b.distance; });
    auto add = [&](const std::vector<Impl::Item>& items) {
        for (size_t i = 0; i < items.size(); ++i) {
            const Impl::Item& it = items[i];
            if (i == 0 || it.state != items[i - 1].state || it.textures != items[i - 1].textures)
                d.groups.push_back({it.state, it.textures, static_cast<std::uint32_t>(d.upload.size()), 0, it.distance,
                                    true});
            d.upload.push_back(d.payloads[it.payload]);
            ++d.groups.back().count;
            d.groups.back().flat = d.groups.back().flat && it.flat;
        }
    };
    add(d.opaque);
    d.opaque_groups = d.groups.size();
    std::sort(d.groups.begin(), d.groups.end(), [](const Impl::Group& a, const Impl::Group& b) {
        if ((a.state >> 56) != (b.state >> 56)) return (a.state >> 56) < (b.state >> 56);
        if (a.flat != b.flat) return b.flat;
        return a.nearest < b.nearest;
    });
    add(d.transparent);
    std::sort(d.shadow_items.begin(), d.shadow_items.end(),
              [](const Impl::ShadowItem& a, const Impl::ShadowItem& b) { return a.mesh_level < b.mesh_level; });
    for (const Impl::ShadowItem& s : d.shadow_items) d.shadow_upload.push_back(d.shadow_models[s.payload]);
}

void SceneRenderer::submit_views(const WorldUiMesh& ui) {
    Impl& d = *impl_;
    if (d.has_camera) {
        d.upload_lights();
        d.upload_instances();
        if (d.shadows_now && !d.shadow_items.empty()) shadow_draws_ = d.draw_shadows(d.box);
    }
    draw_calls_ = shadow_draws_;
    // The multisampled picture spans every view at the place it has in its target: OpenGL ES and
    // WebGL resolve a multisampled picture only into the same rectangle.
    int span_width = 0, span_height = 0;
    for (size_t v = 0; v < d.view_count; ++v) {
        span_width = std::max(span_width, d.views[v].x + d.views[v].width);
        span_height = std::max(span_height, d.views[v].y + d.views[v].height);
    }
    if (d.view_count) d.ensure_msaa(span_width, span_height);
    for (size_t v = 0; v < d.view_count; ++v) {
        const RenderView& rv = d.views[v];
        glBindFramebuffer(GL_FRAMEBUFFER, d.msaa_ok ? d.msaa_fbo : rv.framebuffer);
        glViewport(rv.x, rv.y, rv.width, rv.height);
        glScissor(rv.x, rv.y, rv.width, rv.height);
        glEnable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(0.11f, 0.12f, 0.14f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        if (d.has_camera) {
            ++d.pass; // each program takes this view's uniforms at its first use
            d.view_proj = rv.projection * rv.view;
            d.view_eye = glm::vec3(glm::inverse(rv.view)[3]);
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, d.shadow_tex);
            glEnable(GL_DEPTH_TEST);
            // Later material slots draw over earlier ones on the same surface.
            glDepthFunc(GL_LEQUAL);
            draw_calls_ += d.draw_groups(0, d.opaque_groups, false);
            d.draw_sky(d.sky, glm::inverse(d.view_proj));
            ++draw_calls_;
            draw_calls_ += d.draw_groups(d.opaque_groups, d.groups.size(), true);
            draw_calls_ += d.draw_ui(d.view_proj, ui);
        }
        if (d.msaa_ok) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, d.msaa_fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, rv.framebuffer);
            glBlitFramebuffer(rv.x, rv.y, rv.x + rv.width, rv.y + rv.height, rv.x, rv.y, rv.x + rv.width,
                              rv.y + rv.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    }
    restore_state();
}

// The state ImGui and the window expect after us.
void SceneRenderer::restore_state() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(0);
    // ImGui binds its own textures on unit 0; leave that unit active for it.
    for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

} // namespace cw
