// The engine's primitive meshes as triangle lists (for mesh colliders).
#pragma once

#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace cw {

// Primitive meshes in the engine's local units (box 1 m, sphere 1 m across, cylinder and capsule
// 2 m tall, plane 10 m, quad 1 m): a flat triangle list, three vertices per triangle,
// counter-clockwise seen from outside. False for a name that is no primitive mesh.
bool primitive_mesh(std::string_view name, std::vector<glm::vec3>& triangles);

} // namespace cw
