// The physics component types with their scene field names.
#include "engine/physics/physics.h"
#include "scene/reflect_build.h"

namespace cw {

void register_physics(TypeRegistry& registry) {
    registry.component<BoxCollider>("BoxCollider")
        .field(CW_MEMBER(Collider, isTrigger))
        .field(CW_MEMBER(BoxCollider, size))
        .field(CW_MEMBER(BoxCollider, center));
    registry.component<SphereCollider>("SphereCollider")
        .field(CW_MEMBER(Collider, isTrigger))
        .field(CW_MEMBER(SphereCollider, radius))
        .field(CW_MEMBER(SphereCollider, center));
    registry.component<CapsuleCollider>("CapsuleCollider")
        .field(CW_MEMBER(Collider, isTrigger))
        .field(CW_MEMBER(CapsuleCollider, radius))
        .field(CW_MEMBER(CapsuleCollider, height))
        .field(CW_MEMBER(CapsuleCollider, center));
    registry.component<MeshCollider>("MeshCollider")
        .field(CW_MEMBER(Collider, isTrigger))
        .field(CW_MEMBER(MeshCollider, mesh))
        .field(CW_MEMBER(MeshCollider, convex));
    registry.component<Rigidbody>("Rigidbody")
        .field(CW_MEMBER(Rigidbody, mass))
        .field(CW_MEMBER(Rigidbody, drag))
        .field(CW_MEMBER(Rigidbody, angularDrag))
        .field(CW_MEMBER(Rigidbody, useGravity))
        .field(CW_MEMBER(Rigidbody, isKinematic));
    registry.component<CharacterController>("CharacterController")
        .field(CW_MEMBER(CharacterController, radius))
        .field(CW_MEMBER(CharacterController, height))
        .field(CW_MEMBER(CharacterController, center))
        .field(CW_MEMBER(CharacterController, skinWidth))
        .field(CW_MEMBER(CharacterController, minMoveDistance));
}

} // namespace cw
