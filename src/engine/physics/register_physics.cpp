// The physics component types with their scene field names.
#include "engine/geometry/model_store.h"
#include "engine/physics/physics.h"
#include "scene/reflect_build.h"

namespace cw {

namespace {
// A collider's mesh: a primitive's name (an unknown one is said when the shape is made) or a model
// reference, loaded here so that a missing model is reported with the scene's file and field.
bool read_collider_mesh(std::string& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_string()) return ctx.error("expected a string"), false;
    v = j.get<std::string>();
    if (!is_model_reference(v)) return true;
    std::string error;
    if (ModelStore::of(ctx.world()).get(v, &error)) return true;
    ctx.error("model \"" + v + "\": " + error);
    return false;
}
std::string print_collider_mesh(const std::string& v) { return v; }
} // namespace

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
        .field_with(CW_MEMBER(MeshCollider, mesh), read_collider_mesh, print_collider_mesh)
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
