// A collision event as the components see it: who hit this object, and where. The physics fills it
// in when two non-trigger colliders start or stop touching (one of them on a dynamic rigid body).
#pragma once

#include <glm/vec3.hpp>

#include "core/game_object.h"
#include "core/handle.h"

namespace cw {

class Collider;
class Rigidbody;

struct Collision {
    ObjectRef other;              // the other collider's object
    Handle<Collider> collider;    // the other collider
    Handle<Rigidbody> rigidbody;  // the rigid body carrying the other collider, if any
    glm::vec3 point{0.0f};        // a contact point, world coordinates
    glm::vec3 normal{0.0f};       // the contact normal, from the other collider towards this one
    glm::vec3 relative_velocity{0.0f}; // the other's velocity minus this one's, at the contact

    GameObject* game_object() const { return other.get(); }
};

} // namespace cw
