/*
 * Draws a world's primitive meshes, lit in a single forward pass, and then a procedural sky behind
 * them. init() must run first with a current GL context: it links both programs, looks up the
 * uniforms, builds the shapes and sizes the light arrays. On each frame draw() empties the
 * renderer and light lists, collect() refills them by walking the object tree, and the lights,
 * materials and video frames then go to the shaders as uniforms. The lists hold plain pointers
 * into the world and are rebuilt with the next frame.
 */
#include "app/desktop_render.h"

#include "app/desktop_textures.h"
#include "app/desktop_video.h"

#include <epoxy/gl.h>

#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/video.h"
#include "platform/world.h"

namespace cw {
namespace {

// Must equal the length of the uLight arrays in the fragment shader. The CPU arrays are sized by
// it and draw() stops filling at it.
constexpr int kMaxLights = 8;
constexpr float kPi = 3.14159265358979f;

// Locations 0, 1 and 2 are the attribute slots set in build_mesh(). Normals go through the inverse
// transpose of the model matrix, as the plain matrix would tilt them off the surface under uneven
// scaling.
const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform mat4 uModel;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(transpose(inverse(uModel))) * aNormal;
    vUv = aUv;
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// Lights: pos.w is the type (0 directional, 1 point, 2 spot); param = (range, cos of the half
// cone, cos of the inner cone, 0). Point and spot light fall off smoothly to zero at their range.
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
uniform vec3 uAmbient;
uniform vec3 uEye;
out vec4 fragColor;
void main() {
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
    vec3 light = uAmbient;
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

// One oversized triangle made from gl_VertexID alone: corners (-1,-1), (3,-1) and (-1,3) cover the
// whole screen square without a diagonal seam. z = w = 1 puts it at depth 1, the far plane, which
// the depth function chosen in draw() relies on.
const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// A gradient sky with a sun and soft bands of cloud around the horizon; "_Rotation" (degrees)
// turns it about the vertical axis.
const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform float uRotation;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec4 near = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec3 d = normalize(far.xyz / far.w - near.xyz / near.w);
    float a = radians(uRotation);
    d = vec3(cos(a) * d.x - sin(a) * d.z, d.y, sin(a) * d.x + cos(a) * d.z);
    vec3 c;
    if (d.y >= 0.0) {
        c = mix(uHorizon, uTop, pow(d.y, 0.6));
        vec2 h = normalize(d.xz + vec2(1e-5));
        float band = smoothstep(0.6, 1.0, h.x * h.x * h.x * h.x * h.x * 4.0 - h.x * h.x * h.x * 5.0 + h.x * 1.25 + 0.5)
                     * (1.0 - smoothstep(0.0, 0.35, d.y));
        c = mix(c, vec3(1.0), band * 0.35);
        vec3 sun = normalize(vec3(0.5, 0.45, 0.75));
        c += vec3(1.0, 0.9, 0.7) * pow(max(dot(d, sun), 0.0), 400.0);
    } else {
        c = mix(uHorizon, uGround, pow(-d.y, 0.4));
    }
    fragColor = vec4(c, 1.0);
}
)";

// Returns the shader object even when it does not compile. `error` is set just on failure, and
// link() notices the failure because the program then cannot link.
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

// Returns 0 on failure, which init() tests for. The compile message is logged together with the
// link message, as the latter alone seldom says what is wrong in the source.
unsigned link(const char* vs, const char* fs) {
    std::string error;
    GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader just marks it; GL frees it when the program goes, so nothing
    // else has to remember these ids.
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

// Vertex layout: position, normal, uv.
void vertex(std::vector<float>& v, glm::vec3 p, glm::vec3 n, float u, float t) {
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, u, t});
}

// Four vertices per face, 24 in total, because corners shared between faces could not carry a flat
// normal for each of them.
void make_box(std::vector<float>& v, std::vector<unsigned>& idx) {
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // An in-plane axis must not be parallel to the normal, so the top and bottom faces take x
        // and the others y. For n = (1,0,0), u is (0,1,0) and w is (0,0,1), which makes the first
        // corner (0.5, -0.5, -0.5) with uv (0, 0).
        const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        const glm::vec3 w = glm::cross(n, u);
        // A vertex is 8 floats, so this is the index the next vertex will get. The other shape
        // builders do the same, which lets several parts share one buffer.
        const unsigned base = static_cast<unsigned>(v.size() / 8);
        for (int k = 0; k < 4; ++k) {
            // k walks around the rim: (-,-), (+,-), (+,+), (-,+). Splitting along the corners 0
            // and 2 then gives two triangles that fill the square.
            const float a = (k == 1 || k == 2) ? 0.5f : -0.5f, b = (k >= 2) ? 0.5f : -0.5f;
            vertex(v, n * 0.5f + u * a + w * b, n, a + 0.5f, b + 0.5f);
        }
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

// A sphere of radius r centred at (0, yc, 0) over the latitude range [lat0, lat1] (radians).
void make_sphere_part(std::vector<float>& v, std::vector<unsigned>& idx, float r, float yc, float lat0, float lat1,
                      int rings, int segments) {
    const unsigned base = static_cast<unsigned>(v.size() / 8);
    for (int i = 0; i <= rings; ++i) {
        const float lat = lat0 + (lat1 - lat0) * i / rings;
        // The last column repeats the first one's position with u = 1 instead of 0. Without it the
        // final segment would squeeze the whole texture backwards into one strip.
        for (int j = 0; j <= segments; ++j) {
            const float lon = 2 * kPi * j / segments;
            const glm::vec3 n(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
            vertex(v, n * r + glm::vec3(0, yc, 0), n, float(j) / segments, float(i) / rings);
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // A ring holds segments + 1 vertices, so b sits on the next ring at the same longitude
            // as a. With 24 segments and base 0 the first square is 0, 25, 1 and 1, 25, 26.
            const unsigned a = base + i * (segments + 1) + j, b = a + segments + 1;
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

// A tube of radius r between heights y0 and y1.
void make_tube(std::vector<float>& v, std::vector<unsigned>& idx, float r, float y0, float y1, int segments) {
    const unsigned base = static_cast<unsigned>(v.size() / 8);
    for (int i = 0; i <= 1; ++i)
        for (int j = 0; j <= segments; ++j) {
            const float lon = 2 * kPi * j / segments;
            const glm::vec3 n(std::cos(lon), 0, std::sin(lon));
            vertex(v, n * r + glm::vec3(0, i ? y1 : y0, 0), n, float(j) / segments, float(i));
        }
    for (int j = 0; j < segments; ++j) {
        const unsigned a = base + j, b = a + segments + 1;
        idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
}

// A fan around a centre vertex. `ny` is 1 or -1 and sets the side the normal faces; the discs have
// vertices of their own so that the edge with the tube stays sharp in the lighting.
void make_disc(std::vector<float>& v, std::vector<unsigned>& idx, float r, float y, float ny, int segments) {
    const unsigned centre = static_cast<unsigned>(v.size() / 8);
    vertex(v, {0, y, 0}, {0, ny, 0}, 0.5f, 0.5f);
    for (int j = 0; j <= segments; ++j) {
        const float lon = 2 * kPi * j / segments;
        vertex(v, {r * std::cos(lon), y, r * std::sin(lon)}, {0, ny, 0}, 0.5f + 0.5f * std::cos(lon),
               0.5f + 0.5f * std::sin(lon));
    }
    // The rim has segments + 1 vertices, so j + 2 stays in range: with 24 segments and centre 0
    // the last triangle is 0, 24, 25, where 25 lies on top of 1.
    for (int j = 0; j < segments; ++j) idx.insert(idx.end(), {centre, centre + 1 + j, centre + 2 + j});
}

} // namespace

SceneRenderer::SceneRenderer() = default;

// Needs the GL context still current if init() has run. Before init() the ids are zero and no GL
// call is made.
SceneRenderer::~SceneRenderer() {
    for (Mesh& m : meshes_) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
    }
    if (sky_vao_) glDeleteVertexArrays(1, &sky_vao_);
    if (program_) glDeleteProgram(program_);
    if (sky_program_) glDeleteProgram(sky_program_);
}

// Expects a mesh without buffers, since its ids are overwritten and not freed.
void SceneRenderer::build_mesh(Mesh& mesh, const std::vector<float>& vertices, const std::vector<unsigned>& indices) {
    glGenVertexArrays(1, &mesh.vao);
    // The vertex array records the index buffer binding and the attribute setup that follow, so it
    // is bound first and released last. draw() then needs to bind nothing but this one object.
    glBindVertexArray(mesh.vao);
    glGenBuffers(1, &mesh.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &mesh.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)),
                 indices.data(), GL_STATIC_DRAW);
    // 32 bytes per vertex, matching vertex(): position at byte 0, normal at 12, uv at 24.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    mesh.index_count = static_cast<int>(indices.size());
}

bool SceneRenderer::init() {
    program_ = link(kMeshVertex, kMeshFragment);
    sky_program_ = link(kSkyVertex, kSkyFragment);
    // A failure stops before any mesh exists; a program that did link is still freed by the
    // destructor.
    if (!program_ || !sky_program_) return false;
    u_mvp_ = glGetUniformLocation(program_, "uMvp");
    u_model_ = glGetUniformLocation(program_, "uModel");
    u_color_ = glGetUniformLocation(program_, "uColor");
    u_emission_ = glGetUniformLocation(program_, "uEmission");
    u_main_offset_ = glGetUniformLocation(program_, "uMainOffset");
    u_emission_offset_ = glGetUniformLocation(program_, "uEmissionOffset");
    u_has_main_ = glGetUniformLocation(program_, "uHasMain");
    u_has_emission_map_ = glGetUniformLocation(program_, "uHasEmissionMap");
    // glUniform calls act on the program in use, so it has to be current here. The samplers stay
    // on units 0 and 1 for good, the units draw() binds the main and emission textures to.
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uMainTex"), 0);
    glUniform1i(glGetUniformLocation(program_, "uEmissionTex"), 1);
    glUseProgram(0);
    u_light_count_ = glGetUniformLocation(program_, "uLightCount");
    u_light_pos_ = glGetUniformLocation(program_, "uLightPos");
    u_light_dir_ = glGetUniformLocation(program_, "uLightDir");
    u_light_color_ = glGetUniformLocation(program_, "uLightColor");
    u_light_param_ = glGetUniformLocation(program_, "uLightParam");
    u_ambient_ = glGetUniformLocation(program_, "uAmbient");
    u_eye_ = glGetUniformLocation(program_, "uEye");
    u_sky_inv_ = glGetUniformLocation(sky_program_, "uInvViewProj");
    u_sky_rotation_ = glGetUniformLocation(sky_program_, "uRotation");
    u_sky_top_ = glGetUniformLocation(sky_program_, "uTop");
    u_sky_horizon_ = glGetUniformLocation(sky_program_, "uHorizon");
    u_sky_ground_ = glGetUniformLocation(sky_program_, "uGround");
    // Holds no attributes, but the core profile refuses to draw without a bound vertex array.
    glGenVertexArrays(1, &sky_vao_);

    // Unit-sized primitives as the scenes expect them: box 1 m, sphere diameter 1, cylinder and
    // capsule 2 m high with radius 0.5, plane 10 x 10 m facing up, quad 1 x 1 m facing -z.
    std::vector<float> v;
    std::vector<unsigned> idx;
    make_box(v, idx);
    build_mesh(meshes_[int(PrimitiveMesh::Box)], v, idx);
    // Both lists must be emptied between shapes: the builders count on from the vertices already
    // there, and leftovers would become part of the next mesh.
    v.clear(), idx.clear();
    make_sphere_part(v, idx, 0.5f, 0, -kPi / 2, kPi / 2, 16, 24);
    build_mesh(meshes_[int(PrimitiveMesh::Sphere)], v, idx);
    v.clear(), idx.clear();
    // The tube from -1 to 1 gives the 2 m height, and the caps sit exactly on its ends.
    make_tube(v, idx, 0.5f, -1, 1, 24);
    make_disc(v, idx, 0.5f, 1, 1, 24);
    make_disc(v, idx, 0.5f, -1, -1, 24);
    build_mesh(meshes_[int(PrimitiveMesh::Cylinder)], v, idx);
    v.clear(), idx.clear();
    // The tube covers the middle metre; half spheres of radius 0.5 centred on its ends add 0.5 m
    // each, again 2 m in all.
    make_tube(v, idx, 0.5f, -0.5f, 0.5f, 24);
    make_sphere_part(v, idx, 0.5f, 0.5f, 0, kPi / 2, 8, 24);
    make_sphere_part(v, idx, 0.5f, -0.5f, -kPi / 2, 0, 8, 24);
    build_mesh(meshes_[int(PrimitiveMesh::Capsule)], v, idx);
    v.clear(), idx.clear();
    for (int k = 0; k < 4; ++k) {
        const float a = (k == 1 || k == 2) ? 5.0f : -5.0f, b = k >= 2 ? 5.0f : -5.0f;
        vertex(v, {a, 0, b}, {0, 1, 0}, a / 10 + 0.5f, b / 10 + 0.5f);
    }
    idx = {0, 1, 2, 0, 2, 3};
    build_mesh(meshes_[int(PrimitiveMesh::Plane)], v, idx);
    // The index list is kept on purpose: the quad's corners come in the same order as the plane's,
    // so the two triangles fit both.
    v.clear();
    for (int k = 0; k < 4; ++k) {
        const float a = (k == 1 || k == 2) ? 0.5f : -0.5f, b = k >= 2 ? 0.5f : -0.5f;
        vertex(v, {a, b, 0}, {0, 0, -1}, a + 0.5f, b + 0.5f);
    }
    build_mesh(meshes_[int(PrimitiveMesh::Quad)], v, idx);

    // draw() writes these by index and does not grow them.
    light_pos_.resize(kMaxLights);
    light_dir_.resize(kMaxLights);
    light_color_.resize(kMaxLights);
    light_param_.resize(kMaxLights);
    return true;
}

// Depth first, parents before children. An inactive object ends the walk for its whole subtree.
void SceneRenderer::collect(GameObject& object) {
    if (!object.active_in_hierarchy()) return;
    // Marks where this object's own renderers begin, so that a video found on it does not spread
    // to renderers of its parents or siblings.
    const size_t first = renderers_.size();
    const VideoPlayer* video = nullptr;
    for (const auto& c : object.components()) {
        if (!c->enabled()) continue;
        if (auto* r = dynamic_cast<MeshRenderer*>(c.get())) renderers_.push_back({r, nullptr});
        else if (auto* l = dynamic_cast<Light*>(c.get())) lights_.push_back(l);
        else if (auto* v = dynamic_cast<VideoPlayer*>(c.get()); v && !video) video = v;
    }
    // Assigned after the loop because the player may come later in the component list than the
    // renderers it feeds. The first enabled player wins, and children are collected afterwards and
    // do not inherit it.
    if (video)
        for (size_t i = first; i < renderers_.size(); ++i) renderers_[i].video = video;
    for (GameObject* child : object.children()) collect(*child);
}

void SceneRenderer::draw(World& world, int width, int height, TextureCache& textures, VideoScreens& videos) {
    glViewport(0, 0, width, height);
    glClearColor(0.11f, 0.12f, 0.14f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawn_ = 0;
    Camera* camera = Camera::main(world);
    renderers_.clear();
    lights_.clear();
    // Runs ahead of the camera check, as do the resets above, so frames without a camera also
    // sweep and leave no counts or pointers from an earlier scene.
    videos.sweep();
    if (!camera) return; // menus without a camera: only the UI is drawn on the background
    for (GameObject* root : world.roots()) collect(*root);

    const glm::mat4 view = camera->view_matrix();
    const glm::mat4 proj = camera->projection_matrix();
    // Matrices apply from right to left: world to camera first, then projection. The sky pass
    // inverts this same product.
    const glm::mat4 view_proj = proj * view;

    // Sky.
    RenderSettings& render = RenderSettings::of(world);
    Material* sky = render.sky_material();
    glm::vec3 top(0.30f, 0.52f, 0.85f), horizon(0.75f, 0.84f, 0.93f), ground(0.32f, 0.31f, 0.30f);
    float rotation = 0;
    if (sky) {
        // In degrees, applied to the view direction rather than to the sky: at 90, looking along
        // +x shows what lies at +z in the unturned sky.
        rotation = sky->get_float("_Rotation");
        // The tint comes first, then the material's own colour. Pure white counts as not set and
        // keeps the default blue.
        if (sky->has_color("_SkyTint")) top = glm::vec3(sky->get_color("_SkyTint"));
        else if (sky->color != Color(1.0f)) top = glm::vec3(sky->color);
        if (sky->has_color("_GroundColor")) ground = glm::vec3(sky->get_color("_GroundColor"));
    }

    // Lights: the scene's, or a default sun where a scene has none.
    int count = 0;
    // Lights beyond the limit are ignored in the order collect() met them, not by distance or
    // brightness.
    for (Light* l : lights_) {
        if (count == kMaxLights) break;
        const GameObject& o = l->game_object();
        // The shader compares this with 0.5 and 1.5, so the values need to stay 0, 1 and 2. For
        // type 0 it reads just the direction and colour.
        const float type = l->type == LightType::Directional ? 0.0f : l->type == LightType::Point ? 1.0f : 2.0f;
        light_pos_[count] = glm::vec4(o.position(), type);
        light_dir_[count] = glm::vec4(glm::normalize(o.forward()), 0);
        light_color_[count] = glm::vec4(glm::vec3(l->color) * l->intensity, 1);
        const float half = glm::radians(l->spotAngle * 0.5f);
        // The cosine shrinks as the angle grows, so the outer edge is the smaller value, as
        // smoothstep wants it. A 60 degree spot has a half angle of 30 (0.866) and is at full
        // strength within 24 (0.914). Range fades by the square: halfway out, a quarter of the
        // light is left.
        light_param_[count] = glm::vec4(l->range, std::cos(half), std::cos(half * 0.8f), 0);
        ++count;
    }
    // Tests the gathered list, so disabled or inactive lights do not hold back the default sun.
    // With it `count` is at least 1 for the uploads below.
    if (lights_.empty()) {
        light_pos_[0] = glm::vec4(0, 0, 0, 0);
        light_dir_[0] = glm::vec4(glm::normalize(glm::vec3(-0.4f, -1.0f, 0.6f)), 0);
        light_color_[0] = glm::vec4(0.9f, 0.88f, 0.82f, 1);
        light_param_[0] = glm::vec4(0);
        count = 1;
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE); // quads and planes are seen from both sides
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform1i(u_light_count_, count);
    glUniform4fv(u_light_pos_, count, glm::value_ptr(light_pos_[0]));
    glUniform4fv(u_light_dir_, count, glm::value_ptr(light_dir_[0]));
    glUniform4fv(u_light_color_, count, glm::value_ptr(light_color_[0]));
    glUniform4fv(u_light_param_, count, glm::value_ptr(light_param_[0]));
    // Ambient follows the sky, so a tinted sky also tints the shadows. The default colours give
    // about (0.18, 0.24, 0.31).
    const glm::vec3 ambient = 0.35f * glm::mix(horizon, top, 0.5f);
    glUniform3fv(u_ambient_, 1, glm::value_ptr(ambient));
    const glm::vec3 eye = camera->game_object().position();
    glUniform3fv(u_eye_, 1, glm::value_ptr(eye));

    // Start values that match no mesh or texture, so the first renderer makes its binds even when
    // its texture id is 0.
    int bound = -1;
    unsigned bound_main = ~0u, bound_emission = ~0u;
    for (const auto& [r, video] : renderers_) {
        // The enum value is the index into meshes_, the same one init() used to store the shapes.
        const int mesh_index = static_cast<int>(r->mesh);
        const Mesh& mesh = meshes_[mesh_index];
        if (mesh_index != bound) {
            glBindVertexArray(mesh.vao);
            bound = mesh_index;
        }
        const glm::mat4 model = r->game_object().local_to_world();
        const glm::mat4 mvp = view_proj * model;
        glUniformMatrix4fv(u_model_, 1, GL_FALSE, glm::value_ptr(model));
        glUniformMatrix4fv(u_mvp_, 1, GL_FALSE, glm::value_ptr(mvp));
        // A renderer with several materials draws its mesh with the first; further slots have
        // no sub-meshes to go to on a primitive.
        const Material* m = r->materialSlots.empty() ? nullptr : r->materialSlots[0].material.get();
        Color color = m ? m->color : Color(1.0f);
        glm::vec3 emission(0.0f);
        // 0 means no texture here: the shader flags below are derived from it, and the shader then
        // skips sampling and uses the plain colour.
        unsigned main_tex = 0, emission_tex = 0;
        if (m) {
            if (const TextureRef* t = m->texture("_MainTex"); t && !t->empty()) main_tex = textures.get(t->name).id;
            // Without the keyword the emission stays black, even if the material has an emission
            // colour or map.
            if (m->is_keyword_enabled("_EMISSION")) {
                // The emission colour, times the emission map where there is one.
                emission = glm::vec3(m->emissionColor);
                if (const TextureRef* t = m->texture("_EmissionMap"); t && !t->empty())
                    emission_tex = textures.get(t->name).id;
            }
        }
        glm::vec2 main_offset = m ? m->texture_offset("_MainTex") : glm::vec2(0.0f);
        glm::vec2 emission_offset = m ? m->texture_offset("_EmissionMap") : glm::vec2(0.0f);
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
        // The null pointer is an offset into the index buffer recorded in the bound vertex array.
        glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr);
        ++drawn_;
    }
    // The sky last, at the far plane: pixels the scene covers fail the depth test early and
    // skip its shader (a software rasteriser spends most of a frame on fill).
    glEnable(GL_DEPTH_TEST);
    // The sky lies at depth 1, the same value the buffer was cleared to, so GL_LESS would reject
    // it everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(sky_program_);
    // Lets the shader turn a pixel's near and far points back into world space; their difference
    // is the view direction.
    const glm::mat4 inv = glm::inverse(view_proj);
    glUniformMatrix4fv(u_sky_inv_, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform1f(u_sky_rotation_, rotation);
    glUniform3fv(u_sky_top_, 1, glm::value_ptr(top));
    glUniform3fv(u_sky_horizon_, 1, glm::value_ptr(horizon));
    glUniform3fv(u_sky_ground_, 1, glm::value_ptr(ground));
    glBindVertexArray(sky_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Has to be on again before the next frame, because glClear obeys the depth mask and would
    // otherwise leave the old depths in place.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    // ImGui binds its own textures on unit 0; leave that unit active for it.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    // Drawing that follows must not be hidden by the depths the scene left behind.
    glDisable(GL_DEPTH_TEST);
}

} // namespace cw
