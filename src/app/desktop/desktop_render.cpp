#include "app/desktop/desktop_render.h"

#include "app/desktop/desktop_textures.h"
#include "app/desktop/desktop_video.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/media/video.h"
#include "engine/render/rendering.h"

namespace cw {
namespace {

constexpr int kMaxLights = 8;

const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform mat3 uNormal; // the model's inverse transpose, for its normals
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormal * aNormal;
    vUv = aUv;
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// Lights: pos.w is the type (0 directional, 1 point, 2 spot); param = (range, cos of the half
// cone, cos of the inner cone, 0). Point and spot light fall off smoothly to zero at their range.
// The sun is a directional light of its own; the sky's light comes from above (uSkyAmbient) and
// from the ground below the horizon (uGroundAmbient), mixed by where the surface faces.
const char* kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform sampler2D uMainTex;
uniform sampler2D uEmissionTex;
uniform vec2 uMainOffset;
uniform vec2 uEmissionOffset;
uniform int uHasMain;
uniform int uHasEmissionMap;
uniform int uLightCount;
uniform vec4 uLightPos[8];
uniform vec4 uLightDir[8];
uniform vec4 uLightColor[8];
uniform vec4 uLightParam[8];
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uSunDir;
uniform vec3 uSunLight;
out vec4 fragColor;
void main() {
    // Closed meshes show only their front faces; a quad or plane seen from behind is lit on the
    // side the camera sees.
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    // Texture coordinates start at the image's bottom left; its rows were uploaded top first.
    vec4 albedo = uColor;
    if (uHasMain != 0) {
        vec2 st = vUv + uMainOffset;
        albedo *= texture(uMainTex, vec2(st.x, 1.0 - st.y));
    }
    vec3 emission = uEmission;
    if (uHasEmissionMap != 0) {
        vec2 st = vUv + uEmissionOffset;
        emission *= texture(uEmissionTex, vec2(st.x, 1.0 - st.y)).rgb;
    }
    vec3 light = mix(uGroundAmbient, uSkyAmbient, 0.5 + 0.5 * n.y);
    light += uSunLight * max(dot(n, uSunDir), 0.0);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 l;
        float att = 1.0;
        if (uLightPos[i].w < 0.5) {
            l = -uLightDir[i].xyz;
        } else {
            vec3 d = uLightPos[i].xyz - vWorld;
            float dist = length(d);
            l = d / max(dist, 1e-4);
            float r = max(uLightParam[i].x, 1e-3);
            float k = clamp(1.0 - dist / r, 0.0, 1.0);
            att = k * k;
            if (uLightPos[i].w > 1.5) {
                float c = dot(-l, uLightDir[i].xyz);
                att *= smoothstep(uLightParam[i].y, uLightParam[i].z, c);
            }
        }
        light += uLightColor[i].rgb * att * max(dot(n, l), 0.0);
    }
    fragColor = vec4(albedo.rgb * light + emission, albedo.a);
}
)";

const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// A gradient sky with soft bands of cloud around the horizon, turned about the vertical by
// uRotation (degrees), and the sun's disc at uSunDir (world axes, the rotation already in it).
const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform float uRotation;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec4 near = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec3 w = normalize(far.xyz / far.w - near.xyz / near.w);
    float a = radians(uRotation);
    vec3 d = vec3(cos(a) * w.x - sin(a) * w.z, w.y, sin(a) * w.x + cos(a) * w.z);
    vec3 c;
    if (d.y >= 0.0) {
        c = mix(uHorizon, uTop, pow(d.y, 0.6));
        vec2 h = normalize(d.xz + vec2(1e-5));
        float band = smoothstep(0.6, 1.0, h.x * h.x * h.x * h.x * h.x * 4.0 - h.x * h.x * h.x * 5.0 + h.x * 1.25 + 0.5)
                     * (1.0 - smoothstep(0.0, 0.35, d.y));
        c = mix(c, vec3(1.0), band * 0.35);
        c += uSunColor * pow(max(dot(w, uSunDir), 0.0), 400.0);
    } else {
        c = mix(uHorizon, uGround, pow(-d.y, 0.4));
    }
    fragColor = vec4(c, 1.0);
}
)";

// World-space UI: ImGui's triangles moved into the world, its texture times its vertex colour.
const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

unsigned compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = log;
    }
    return s;
}

unsigned link(const char* vs, const char* fs) {
    std::string error;
    GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        log::error("Desktop: shader program does not build: " + error + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// One vertex attribute: `size` components of `type` at `offset` bytes into the vertex. Its
// location is its place in the list.
struct VertexAttribute {
    GLint size;
    GLenum type;
    GLboolean normalized;
    std::size_t offset;
};

// A vertex array with its vertex and index buffers and the attributes of a vertex `stride` bytes
// long. Given data, the buffers get it for static drawing; without, they stay empty for the
// caller to fill.
void build_vertex_array(unsigned& vao, unsigned& vbo, unsigned& ibo, GLsizei stride,
                        std::initializer_list<VertexAttribute> attributes, const void* vertices = nullptr,
                        std::size_t vertex_bytes = 0, const void* indices = nullptr,
                        std::size_t index_bytes = 0) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (vertices)
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertex_bytes), vertices, GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    if (indices)
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index_bytes), indices, GL_STATIC_DRAW);
    GLuint location = 0;
    for (const VertexAttribute& a : attributes) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, a.size, a.type, a.normalized, stride,
                              reinterpret_cast<void*>(a.offset));
        ++location;
    }
    glBindVertexArray(0);
}

} // namespace

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() {
    for (Mesh& m : meshes_) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
    }
    if (sky_vao_) glDeleteVertexArrays(1, &sky_vao_);
    if (ui_vao_) glDeleteVertexArrays(1, &ui_vao_);
    if (ui_vbo_) glDeleteBuffers(1, &ui_vbo_);
    if (ui_ibo_) glDeleteBuffers(1, &ui_ibo_);
    if (program_) glDeleteProgram(program_);
    if (sky_program_) glDeleteProgram(sky_program_);
    if (ui_program_) glDeleteProgram(ui_program_);
}

void SceneRenderer::build_mesh(Mesh& mesh, int primitive) {
    const MeshData& m = primitive_mesh_data(static_cast<PrimitiveMesh>(primitive));
    struct {
        const std::vector<MeshVertex>& vertices;
        const std::vector<std::uint32_t>& indices;
    } g{m.vertices, m.levels[0].indices};
    using V = MeshVertex;
    build_vertex_array(mesh.vao, mesh.vbo, mesh.ibo, sizeof(V),
                       {{3, GL_FLOAT, GL_FALSE, offsetof(V, position)},
                        {3, GL_FLOAT, GL_FALSE, offsetof(V, normal)},
                        {2, GL_FLOAT, GL_FALSE, offsetof(V, uv)}},
                       g.vertices.data(), g.vertices.size() * sizeof(V), g.indices.data(),
                       g.indices.size() * sizeof(unsigned));
    mesh.index_count = static_cast<int>(g.indices.size());
}

bool SceneRenderer::init() {
    program_ = link(kMeshVertex, kMeshFragment);
    sky_program_ = link(kSkyVertex, kSkyFragment);
    ui_program_ = link(kUiVertex, kUiFragment);
    if (!program_ || !sky_program_ || !ui_program_) return false;
    u_mvp_ = glGetUniformLocation(program_, "uMvp");
    u_model_ = glGetUniformLocation(program_, "uModel");
    u_normal_ = glGetUniformLocation(program_, "uNormal");
    u_color_ = glGetUniformLocation(program_, "uColor");
    u_emission_ = glGetUniformLocation(program_, "uEmission");
    u_main_offset_ = glGetUniformLocation(program_, "uMainOffset");
    u_emission_offset_ = glGetUniformLocation(program_, "uEmissionOffset");
    u_has_main_ = glGetUniformLocation(program_, "uHasMain");
    u_has_emission_map_ = glGetUniformLocation(program_, "uHasEmissionMap");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uMainTex"), 0);
    glUniform1i(glGetUniformLocation(program_, "uEmissionTex"), 1);
    glUseProgram(ui_program_);
    glUniform1i(glGetUniformLocation(ui_program_, "uTex"), 0);
    glUseProgram(0);
    u_light_count_ = glGetUniformLocation(program_, "uLightCount");
    u_light_pos_ = glGetUniformLocation(program_, "uLightPos");
    u_light_dir_ = glGetUniformLocation(program_, "uLightDir");
    u_light_color_ = glGetUniformLocation(program_, "uLightColor");
    u_light_param_ = glGetUniformLocation(program_, "uLightParam");
    u_sky_ambient_ = glGetUniformLocation(program_, "uSkyAmbient");
    u_ground_ambient_ = glGetUniformLocation(program_, "uGroundAmbient");
    u_sun_dir_ = glGetUniformLocation(program_, "uSunDir");
    u_sun_light_ = glGetUniformLocation(program_, "uSunLight");
    u_sky_inv_ = glGetUniformLocation(sky_program_, "uInvViewProj");
    u_sky_rotation_ = glGetUniformLocation(sky_program_, "uRotation");
    u_sky_top_ = glGetUniformLocation(sky_program_, "uTop");
    u_sky_horizon_ = glGetUniformLocation(sky_program_, "uHorizon");
    u_sky_ground_ = glGetUniformLocation(sky_program_, "uGround");
    u_sky_sun_dir_ = glGetUniformLocation(sky_program_, "uSunDir");
    u_sky_sun_color_ = glGetUniformLocation(sky_program_, "uSunColor");
    u_ui_view_proj_ = glGetUniformLocation(ui_program_, "uViewProj");
    glGenVertexArrays(1, &sky_vao_);

    for (int i = 0; i < 6; ++i) build_mesh(meshes_[i], i);

    // World-space UI: buffers that grow as needed and are refilled every frame.
    using V = WorldUiMesh::Vertex;
    build_vertex_array(ui_vao_, ui_vbo_, ui_ibo_, sizeof(V),
                       {{3, GL_FLOAT, GL_FALSE, offsetof(V, position)},
                        {2, GL_FLOAT, GL_FALSE, offsetof(V, uv)},
                        {4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(V, color)}});

    light_pos_.resize(kMaxLights);
    light_dir_.resize(kMaxLights);
    light_color_.resize(kMaxLights);
    light_param_.resize(kMaxLights);
    return true;
}

void SceneRenderer::collect(GameObject& object) {
    if (!object.active_in_hierarchy()) return;
    const size_t first = renderers_.size();
    const VideoPlayer* video = nullptr;
    for (const auto& c : object.components()) {
        if (!c->enabled()) continue;
        if (auto* r = dynamic_cast<MeshRenderer*>(c.get())) renderers_.push_back({r, nullptr});
        else if (auto* l = dynamic_cast<Light*>(c.get())) lights_.push_back({0.0f, l});
        else if (auto* v = dynamic_cast<VideoPlayer*>(c.get()); v && !video) video = v;
    }
    if (video)
        for (size_t i = first; i < renderers_.size(); ++i) renderers_[i].video = video;
    for (GameObject* child : object.children()) collect(*child);
}

// The scene's lights into the shader's eight: directional lights first, then the point and spot
// lights nearest the eye (a district has more lamps than that; the far ones add little).
void SceneRenderer::set_lights(glm::vec3 eye) {
    for (auto& [key, l] : lights_)
        key = l->type == LightType::Directional ? -1.0f : glm::dot(l->game_object().position() - eye,
                                                                    l->game_object().position() - eye);
    const size_t count = std::min<size_t>(lights_.size(), kMaxLights);
    std::partial_sort(lights_.begin(), lights_.begin() + static_cast<std::ptrdiff_t>(count), lights_.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < count; ++i) {
        const Light* l = lights_[i].second;
        const GameObject& o = l->game_object();
        const float type = l->type == LightType::Directional ? 0.0f : l->type == LightType::Point ? 1.0f : 2.0f;
        light_pos_[i] = glm::vec4(o.position(), type);
        light_dir_[i] = glm::vec4(glm::normalize(o.forward()), 0);
        light_color_[i] = glm::vec4(glm::vec3(l->color) * l->intensity, 1);
        const float half = glm::radians(l->spotAngle * 0.5f);
        light_param_[i] = glm::vec4(l->range, std::cos(half), std::cos(half * 0.8f), 0);
    }
    used_lights_ = count;
    const GLsizei n = static_cast<GLsizei>(count);
    glUniform1i(u_light_count_, n);
    if (n == 0) return;
    glUniform4fv(u_light_pos_, n, glm::value_ptr(light_pos_[0]));
    glUniform4fv(u_light_dir_, n, glm::value_ptr(light_dir_[0]));
    glUniform4fv(u_light_color_, n, glm::value_ptr(light_color_[0]));
    glUniform4fv(u_light_param_, n, glm::value_ptr(light_param_[0]));
}

void SceneRenderer::draw(World& world, int width, int height, TextureCache& textures, VideoScreens& videos,
                         const WorldUiMesh& ui) {
    glViewport(0, 0, width, height);
    glClearColor(0.11f, 0.12f, 0.14f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawn_ = 0;
    used_lights_ = 0;
    Camera* camera = Camera::main(world);
    renderers_.clear();
    lights_.clear();
    videos.sweep();
    if (!camera) return; // menus without a camera: only the UI is drawn on the background
    if (!sky_only_)
        for (GameObject* root : world.roots()) collect(*root);

    const glm::mat4 view = camera->view_matrix();
    const glm::mat4 view_proj = camera->projection_matrix() * view;
    const glm::vec3 eye = camera->game_object().position();
    // The sky and the light it gives come from one place: the sun shines from where its disc is.
    const SkyLook sky = RenderSettings::of(world).sky();

    glUseProgram(program_);
    set_lights(eye);
    const glm::vec3 sky_ambient = 0.75f * glm::mix(sky.horizon, sky.top, 0.4f), ground_ambient = 0.75f * sky.ground;
    glUniform3fv(u_sky_ambient_, 1, glm::value_ptr(sky_ambient));
    glUniform3fv(u_ground_ambient_, 1, glm::value_ptr(ground_ambient));
    glUniform3fv(u_sun_dir_, 1, glm::value_ptr(sky.sunDirection));
    glUniform3fv(u_sun_light_, 1, glm::value_ptr(sky.sunLight));
    draw_meshes(view, view_proj, textures, videos);

    // The sky after the scene, at the far plane: pixels the scene covers fail the depth test early
    // and skip its shader (a software rasteriser spends most of a frame on fill).
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(sky_program_);
    const glm::mat4 inv = glm::inverse(view_proj);
    glUniformMatrix4fv(u_sky_inv_, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform1f(u_sky_rotation_, sky.rotation);
    glUniform3fv(u_sky_top_, 1, glm::value_ptr(sky.top));
    glUniform3fv(u_sky_horizon_, 1, glm::value_ptr(sky.horizon));
    glUniform3fv(u_sky_ground_, 1, glm::value_ptr(sky.ground));
    glUniform3fv(u_sky_sun_dir_, 1, glm::value_ptr(sky.sunDirection));
    const glm::vec3 sun_color = glm::min(sky.sunLight, glm::vec3(1.0f));
    glUniform3fv(u_sky_sun_color_, 1, glm::value_ptr(sun_color));
    glBindVertexArray(sky_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    draw_ui(view_proj, ui);
    draw_calls_ = drawn_ + 1 + ui.runs.size();

    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    // ImGui binds its own textures on unit 0; leave that unit active for it.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glFrontFace(GL_CCW);
}

void SceneRenderer::draw_meshes(const glm::mat4& view, const glm::mat4& view_proj, TextureCache& textures,
                                VideoScreens& videos) {
    glEnable(GL_DEPTH_TEST);
    // Later material slots draw over earlier ones on the same surface.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The view mirrors (the engine's axes are left-handed, OpenGL's eye space right-handed), so a
    // triangle wound counter-clockwise around its normal shows clockwise; a mirrored object
    // (negative scale) turns it back.
    const bool view_mirrors = glm::determinant(glm::mat3(view)) < 0;
    int bound = -1, culling = -1, front = -1;
    unsigned bound_main = ~0u, bound_emission = ~0u;
    for (const auto& [r, video] : renderers_) {
        if (r->mesh.is_model()) continue; // models: drawn by the renderer's rewrite from mesh_data()
        const int mesh_index = static_cast<int>(r->mesh.primitive);
        const Mesh& mesh = meshes_[mesh_index];
        if (mesh_index != bound) {
            glBindVertexArray(mesh.vao);
            bound = mesh_index;
        }
        const int cull = is_closed(r->mesh.primitive) ? 1 : 0;
        if (cull != culling) {
            cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
            culling = cull;
        }
        const glm::mat4 model = r->game_object().local_to_world();
        const int cw = view_mirrors != (glm::determinant(glm::mat3(model)) < 0) ? 1 : 0;
        if (cw != front) {
            glFrontFace(cw ? GL_CW : GL_CCW);
            front = cw;
        }
        const glm::mat4 mvp = view_proj * model;
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
        glUniformMatrix4fv(u_model_, 1, GL_FALSE, glm::value_ptr(model));
        glUniformMatrix4fv(u_mvp_, 1, GL_FALSE, glm::value_ptr(mvp));
        glUniformMatrix3fv(u_normal_, 1, GL_FALSE, glm::value_ptr(normal));
        // One draw of the whole mesh per material slot, in slot order: a primitive has a single
        // sub-mesh, so a further slot covers it again (the signal heads' lit lens over their dark
        // glass). No materials draw white; an empty slot after the first draws nothing; a video
        // screen draws once, with the video.
        const size_t slots = video ? 1 : std::max<size_t>(1, r->materialSlots.size());
        for (size_t i = 0; i < slots; ++i) {
            const Material* m = i < r->materialSlots.size() ? r->materialSlots[i].material.get() : nullptr;
            if (!m && i > 0) continue;
            Color color = m ? m->color : Color(1.0f);
            glm::vec3 emission(0.0f);
            unsigned main_tex = 0, emission_tex = 0;
            glm::vec2 main_offset(0.0f), emission_offset(0.0f);
            if (m) {
                if (const TextureRef* t = m->texture("_MainTex"); t && !t->empty()) main_tex = textures.get(t->name).id;
                if (m->is_keyword_enabled("_EMISSION")) {
                    // The emission colour, times the emission map where there is one.
                    emission = glm::vec3(m->emissionColor);
                    if (const TextureRef* t = m->texture("_EmissionMap"); t && !t->empty())
                        emission_tex = textures.get(t->name).id;
                }
                main_offset = m->texture_offset("_MainTex");
                emission_offset = m->texture_offset("_EmissionMap");
            }
            if (video) {
                // A screen gives its own light: the video's frame as it is, whatever the material
                // and the lights (a dark screen material would otherwise swallow the picture).
                color = Color(0, 0, 0, 1);
                main_tex = 0;
                emission = glm::vec3(1.0f);
                emission_tex = videos.texture(*video);
                main_offset = emission_offset = glm::vec2(0.0f);
            }
            glUniform4fv(u_color_, 1, glm::value_ptr(color));
            glUniform3fv(u_emission_, 1, glm::value_ptr(emission));
            glUniform2fv(u_main_offset_, 1, glm::value_ptr(main_offset));
            glUniform2fv(u_emission_offset_, 1, glm::value_ptr(emission_offset));
            glUniform1i(u_has_main_, main_tex != 0);
            glUniform1i(u_has_emission_map_, emission_tex != 0);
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
            glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr);
            ++drawn_;
        }
    }
}

// World-space UI over the scene and the sky, tested against the scene's depth without writing
// it: a wall in front hides a sign. Pulled a little towards the camera so that a label flush
// on a face wins over it.
void SceneRenderer::draw_ui(const glm::mat4& view_proj, const WorldUiMesh& ui) {
    if (ui.runs.empty()) return;
    glBindVertexArray(ui_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    const size_t vbytes = ui.vertices.size() * sizeof(WorldUiMesh::Vertex);
    if (vbytes > ui_vbo_size_) {
        ui_vbo_size_ = std::max(vbytes, ui_vbo_size_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_vbo_size_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), ui.vertices.data());
    const size_t ibytes = ui.indices.size() * sizeof(unsigned);
    if (ibytes > ui_ibo_size_) {
        ui_ibo_size_ = std::max(ibytes, ui_ibo_size_ * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_ibo_size_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), ui.indices.data());

    glUseProgram(ui_program_);
    glUniformMatrix4fv(u_ui_view_proj_, 1, GL_FALSE, glm::value_ptr(view_proj));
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
}

} // namespace cw
