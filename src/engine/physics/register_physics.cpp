// The physics component types with their scene field names.
#include "engine/physics/physics.h"
#include "scene/reflect_build.h"

namespace cw {

void register_physics(TypeRegistry& registry) {
    registry.component<BoxCollider>("BoxCollider")
        .field("isTrigger", &Collider::isTrigger)
        .field("size", &BoxCollider::size)
        .field("center", &BoxCollider::center);
    registry.component<SphereCollider>("SphereCollider")
        .field("isTrigger", &Collider::isTrigger)
        .field("radius", &SphereCollider::radius)
        .field("center", &SphereCollider::center);
    registry.component<CapsuleCollider>("CapsuleCollider")
        .field("isTrigger", &Collider::isTrigger)
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("center", &CapsuleCollider::center);
    registry.component<MeshCollider>("MeshCollider")
        .field("isTrigger", &Collider::isTrigger)
        .field("mesh", &MeshCollider::mesh)
        .field("convex", &MeshCollider::convex);
    registry.component<Rigidbody>("Rigidbody")
        .field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic);
    registry.component<CharacterController>("CharacterController")
        .field("radius", &CharacterController::radius)
        .field("height", &CharacterController::height)
        .field("center", &CharacterController::center)
        .field("skinWidth", &CharacterController::skinWidth)
        .field("minMoveDistance", &CharacterController::minMoveDistance);
}

} // namespace cw
