// The 3D view's shader programs. The sources are written for GLSL 3.30 core and GLSL ES 3.00
// alike: each program is a target header (version and precision), the variant's #defines, then
// the shared source. GL stays inside desktop_shaders.cpp and desktop_render.cpp.
#pragma once

#include <string>

namespace cw {

// What a lit-mesh variant has: LIGHTS point/spot/directional lights per object (one of
// kLightVariantCounts), a main texture, an emission map, alpha testing, specular highlights,
// the sun's shadow.
struct MeshVariant {
    int lights = 0;
    bool main_texture = false, emission_map = false, alpha_test = false, specular = false, shadows = false;
};

// The size of the light block (std140: four vec4 arrays of kLightSlots), the dark light at 0.
inline constexpr int kLightSlots = 128;

// The target header of the current context: "#version 330 core" for desktop OpenGL, "#version
// 300 es" with the precisions the fragment stage needs for OpenGL ES 3.0 and WebGL 2.
const char* shader_target_header();

// Sources of each program (vertex, fragment).
std::string mesh_vertex_source(const MeshVariant& v);
std::string mesh_fragment_source(const MeshVariant& v);
std::string shadow_vertex_source();
std::string shadow_fragment_source();
std::string sky_vertex_source();
std::string sky_fragment_source();
std::string ui_vertex_source();
std::string ui_fragment_source();

// Compiles and links a program; 0 after logging what did not build (`what` names it).
unsigned build_program(const std::string& vertex, const std::string& fragment, const char* what);

} // namespace cw
