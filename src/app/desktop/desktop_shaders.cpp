#include "app/desktop/desktop_shaders.h"

#include "app/desktop/gl.h"

#include "core/log.h"

namespace cw {
namespace {

std::string defines(const MeshVariant& v) {
    std::string s = "#define LIGHTS " + std::to_string(v.lights) + "\n";
    s += "#define LIGHT_SLOTS " + std::to_string(kLightSlots) + "\n";
    s += std::string("#define MAIN_TEXTURE ") + (v.main_texture ? "1" : "0") + "\n";
    s += std::string("#define EMISSION_MAP ") + (v.emission_map ? "1" : "0") + "\n";
    s += std::string("#define ALPHA_TEST ") + (v.alpha_test ? "1" : "0") + "\n";
    s += std::string("#define SPECULAR ") + (v.specular ? "1" : "0") + "\n";
    s += std::string("#define SHADOWS ") + (v.shadows ? "1" : "0") + "\n";
    return s;
}

// Per vertex: position, normal, texture coordinates. Per instance: the model matrix, the colour
// and emission in linear light, the surface (glossiness, metallic, alpha cutoff), both texture
// offsets and the object's light slots (a byte each, four to a component). Normals go through the
// model's cofactor matrix (its inverse transpose times its determinant), turned by the
// determinant's sign so that a mirroring scale keeps them outward.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
layout(location = 9) in vec4 iSurface;
layout(location = 10) in vec4 iOffsets;
layout(location = 11) in uvec4 iLights;
uniform mat4 uViewProj;
// Every variant puts a vertex at the same depth: a further material slot drawn over the first
// in another variant passes the depth test where it covers it.
invariant gl_Position;
#if SHADOWS
uniform mat4 uShadowMatrix;      // world to the shadow map's texture space and depth, 0..1
uniform float uShadowNormalOffset;
out vec3 vShadow;
#endif
out vec3 vWorld;
out vec3 vNormal;
#if MAIN_TEXTURE
out vec2 vUvMain;
#endif
#if EMISSION_MAP
out vec2 vUvEmission;
#endif
flat out vec4 vColor;
flat out vec3 vEmission;
flat out vec3 vSurface;
#if LIGHTS > 0
flat out uvec4 vLights;
#endif
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 w = model * vec4(aPos, 1.0);
    mat3 m = mat3(model);
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    float det = dot(m[0], cofactor[0]);
    vNormal = cofactor * aNormal * (det < 0.0 ? -1.0 : 1.0);
    vWorld = w.xyz;
    // Texture coordinates start at the image's bottom left; its rows were uploaded top first.
#if MAIN_TEXTURE
    vUvMain = vec2(aUv.x + iOffsets.x, 1.0 - (aUv.y + iOffsets.y));
#endif
#if EMISSION_MAP
    vUvEmission = vec2(aUv.x + iOffsets.z, 1.0 - (aUv.y + iOffsets.w));
#endif
    vColor = iColor;
    vEmission = iEmission.rgb;
    vSurface = iSurface.xyz;
#if LIGHTS > 0
    vLights = iLights;
#endif
#if SHADOWS
    // Looked up a little off the surface along its normal: no acne on faces the sun grazes.
    vec3 offset = normalize(vNormal) * uShadowNormalOffset;
    vShadow = (uShadowMatrix * vec4(w.xyz + offset, 1.0)).xyz;
#endif
    gl_Position = uViewProj * w;
}
)";

// Light in linear units, the picture encoded to sRGB at the end. The sky lights from above
// (uSkyAmbient) and from the ground below the horizon (uGroundAmbient), mixed by where the surface
// faces; the sun from uSunDir, dimmed by its shadow map; the object's lights through their slots
// in the light block: pos.w 0 for a directional light (pos.xyz towards it), 1 for point and spot
// lights; param = (1 / range, cos of the outer cone, cos of the inner cone) with a cone that
// always holds for point lights. Point and spot lights fall off smoothly to zero at their range.
// Fog draws the lit surface towards the horizon's colour with distance; emission is added after
// it and after the shadow: a lamp glows whatever lies between it and the sun.
const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
#if MAIN_TEXTURE
in vec2 vUvMain;
uniform sampler2D uMainTex;
#endif
#if EMISSION_MAP
in vec2 vUvEmission;
uniform sampler2D uEmissionTex;
#endif
flat in vec4 vColor;
flat in vec3 vEmission;
flat in vec3 vSurface;
#if LIGHTS > 0
flat in uvec4 vLights;
layout(std140) uniform Lights {
    vec4 uLightPos[LIGHT_SLOTS];
    vec4 uLightDir[LIGHT_SLOTS];
    vec4 uLightColor[LIGHT_SLOTS];
    vec4 uLightParam[LIGHT_SLOTS];
};
#endif
#if SHADOWS
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
#endif
uniform vec3 uEye;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uSunDir;
uniform vec3 uSunLight;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;

// The sRGB curve from three square roots (within 0.3 % of it above 0.02, the dark end a little
// brighter): a pow per channel costs a software rasteriser several times as much.
vec3 encode_srgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);
    return 0.662002687 * s1 + 0.684122060 * s2 - 0.323583601 * s3 - 0.0225411470 * c;
}

#if SHADOWS
float sun_visible() {
    float lit = texture(uShadowMap, vShadow);
    // Towards the map's edge the shadow fades out instead of ending in a line.
    vec2 e = abs(vShadow.xy - 0.5) * 2.0;
    float edge = max(max(e.x, e.y), step(1.0, vShadow.z));
    return mix(lit, 1.0, smoothstep(0.85, 1.0, edge));
}
#endif

void main() {
    // Closed meshes show only their front faces; a quad or plane seen from behind is lit on the
    // side the camera sees.
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec4 albedo = vColor;
#if MAIN_TEXTURE
    albedo *= texture(uMainTex, vUvMain);
#endif
#if ALPHA_TEST
    if (albedo.a < vSurface.z) discard;
#endif
    vec3 diffuse = mix(uGroundAmbient, uSkyAmbient, 0.5 + 0.5 * n.y);
    float sun = max(dot(n, uSunDir), 0.0);
#if SHADOWS
    if (sun > 0.0) sun *= sun_visible();
#endif
    diffuse += uSunLight * sun;
    vec3 specular = vec3(0.0);
#if SPECULAR
    // Blinn-Phong: glossiness 0..1 gives exponents 2..2048; metals tint their highlight.
    vec3 v = normalize(uEye - vWorld);
    float shininess = exp2(10.0 * vSurface.x + 1.0);
    float strength = vSurface.x * vSurface.x * (shininess + 8.0) / 8.0 * 0.04;
    vec3 tint = mix(vec3(1.0), albedo.rgb * 25.0, vSurface.y);
    specular += uSunLight * sun * pow(max(dot(n, normalize(uSunDir + v)), 0.0), shininess);
#endif
#if LIGHTS > 0
    for (int i = 0; i < LIGHTS; ++i) {
        uint slot = (vLights[i / 4] >> (8u * uint(i % 4))) & 255u;
        vec4 p = uLightPos[slot];
        vec4 q = uLightParam[slot];
        vec3 d = p.xyz - vWorld * p.w;
        float dist = length(d);
        vec3 l = d / max(dist, 1e-4);
        float k = clamp(1.0 - dist * q.x, 0.0, 1.0);
        float att = k * k * smoothstep(q.y, q.z, dot(-l, uLightDir[slot].xyz));
        float facing = max(dot(n, l), 0.0);
        diffuse += uLightColor[slot].rgb * (att * facing);
#if SPECULAR
        specular += uLightColor[slot].rgb * (att * facing) * pow(max(dot(n, normalize(l + v)), 0.0), shininess);
#endif
    }
#endif
    vec3 c = albedo.rgb * diffuse * (1.0 - 0.8 * vSurface.y);
#if SPECULAR
    c += specular * strength * tint;
#endif
    vec3 to_eye = uEye - vWorld;
    c = mix(c, uFogColor, 1.0 - exp2(-dot(to_eye, to_eye) * uFogDensity));
    vec3 emission = vEmission;
#if EMISSION_MAP
    emission *= texture(uEmissionTex, vUvEmission).rgb;
#endif
    fragColor = vec4(encode_srgb(c + emission), albedo.a);
}
)";

const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uSunViewProj;
void main() { gl_Position = uSunViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0)); }
)";

const char* kShadowFragment = R"(
void main() {}
)";

// The directions through the full-screen triangle's corners come from the CPU, world axes and
// turned by the sky's rotation: per pixel the sky costs a normalize, its gradient and the sun.
const char* kSkyVertex = R"(
uniform vec3 uCornerWorld[3];
uniform vec3 uCornerSky[3];
out vec3 vWorld;
out vec3 vSky;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vWorld = uCornerWorld[gl_VertexID];
    vSky = uCornerSky[gl_VertexID];
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// A gradient sky with soft bands of cloud around the horizon (in the sky's turned axes) and the
// sun's disc at uSunDir (world axes), in the sky material's colours as authored.
const char* kSkyFragment = R"(
in vec3 vWorld;
in vec3 vSky;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec3 w = normalize(vWorld);
    vec3 d = normalize(vSky);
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
const char* kUiVertex = R"(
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

const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

unsigned compile(GLenum kind, const std::string& source, std::string& error) {
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error += log;
    }
    return s;
}

} // namespace

const char* shader_target_header() {
    // OpenGL ES 3.0 (WebGL 2) has no default precision for floats and shadow samplers in the
    // fragment stage; high precision keeps world positions and depths as the desktop has them.
    static const char* const desktop = "#version 330 core\n";
    static const char* const es = "#version 300 es\n"
                                  "precision highp float;\n"
                                  "precision highp int;\n"
                                  "precision highp sampler2D;\n"
                                  "precision highp sampler2DShadow;\n";
    return gl_is_desktop() ? desktop : es;
}

std::string mesh_vertex_source(const MeshVariant& v) { return shader_target_header() + defines(v) + kMeshVertex; }
std::string mesh_fragment_source(const MeshVariant& v) { return shader_target_header() + defines(v) + kMeshFragment; }
std::string shadow_vertex_source() { return std::string(shader_target_header()) + kShadowVertex; }
std::string shadow_fragment_source() { return std::string(shader_target_header()) + kShadowFragment; }
std::string sky_vertex_source() { return std::string(shader_target_header()) + kSkyVertex; }
std::string sky_fragment_source() { return std::string(shader_target_header()) + kSkyFragment; }
std::string ui_vertex_source() { return std::string(shader_target_header()) + kUiVertex; }
std::string ui_fragment_source() { return std::string(shader_target_header()) + kUiFragment; }

unsigned build_program(const std::string& vertex, const std::string& fragment, const char* what) {
    std::string error;
    GLuint v = compile(GL_VERTEX_SHADER, vertex, error);
    GLuint f = compile(GL_FRAGMENT_SHADER, fragment, error);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        log::error(std::string("Desktop: shader program ") + what + " does not build: " + error + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

} // namespace cw
