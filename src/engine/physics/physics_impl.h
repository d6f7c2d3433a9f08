// Inside of the physics engine: the Bullet world and the records that tie colliders and rigid
// bodies to Bullet collision objects. Included only by the physics*.cpp files (it brings Bullet).
//
// Every live collider has a record (a slot). A collider that is not part of a dynamic body has a
// Bullet collision object of its own: static when nothing carries it, kinematic when a rigid body
// or a character controller does. The solid colliders on a dynamic body's object are the children
// of that body's compound shape. Events are keyed by collider slots, so rebuilding a collider's
// Bullet objects (a new shape, a rigid body added) does not end its overlaps.
//
// The concerns, one file each: physics_records.cpp (slots, marks, carriers), physics_shapes.cpp,
// physics_sync.cpp (Bullet brought up to date with the scene), physics_pairs.cpp (pair filter,
// pairs and events), physics.cpp (the step), physics_queries.cpp (ray casts),
// physics_components.cpp (the components' hooks and the rigid body's API), physics_character.cpp.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "core/transform_watch.h"
#include "engine/geometry/model_store.h"
#include "engine/geometry/primitive_meshes.h"
#include "engine/physics/physics.h"

namespace cw {

inline constexpr std::uint32_t kNoSlot = 0xffffffffu;
inline constexpr std::uint32_t kBodyWatch = 0x80000000u; // a transform watch's key: a body slot, not a collider's

// What the pair filter knows about a Bullet collision object (its user pointer).
enum PhysFlags : std::uint32_t {
    kTrigger = 1,  // a trigger collider
    kHasBody = 2,  // belongs to a rigid body (kinematic or not) or a character controller
    kDynamic = 4,  // a dynamic rigid body
    kNoShape = 8,  // a dynamic body without colliders: it moves but meets nothing
};

enum class ShapeType : std::uint8_t { Box, Sphere, Capsule, Mesh, Character };

struct PhysObj {
    std::uint32_t flags = 0;
    const void* body_key = nullptr; // colliders of one body or controller share it; they never pair
    const GameObject* object = nullptr;
    bool compound = false;          // a dynamic body: the collider is found by the child index
    std::uint32_t slot = kNoSlot;   // collider slot, or body slot for a compound
};

// Everything a shape is built from; a change rebuilds the shape.
struct ShapeKey {
    std::array<float, 8> v{};
    int kind = -1;
    std::string mesh;
    bool operator==(const ShapeKey&) const = default;
};

// A collider mesh in Bullet's form: triangles with their tree, and the vertices for a hull.
struct ColliderMesh {
    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
    std::vector<btVector3> vertices;
};

struct ColliderRec {
    PhysObj head;
    Collider* collider = nullptr; // nullptr: a free slot
    std::uint32_t gen = 0;        // bumped when the slot is freed; pairs remember it
    bool wanted = false;          // the component is live
    bool dirty = false;
    bool trigger = false;         // as built
    bool character = false;
    ShapeType type = ShapeType::Box;
    bool joined = false;          // a child of its dynamic body's compound
    std::uint32_t body = kNoSlot; // the dynamic body whose compound holds this collider
    int child = -1;
    ObjectRef body_object;        // the object of the rigid body carrying this collider, if another
    std::unique_ptr<btCollisionObject> object; // own collision object (not in a compound)
    std::unique_ptr<btCollisionShape> shape;
    TransformWatch watch;         // on the collider's object, while the slot is taken
    ShapeKey key;
    glm::vec3 offset{0.0f};       // centre, in the object's scaled local axes
    // The pose last written to Bullet; for a child of a compound, its pose relative to the body.
    glm::vec3 pos{0.0f};
    glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t pair_count = 0;
};

struct BodyRec {
    PhysObj head;
    Rigidbody* rb = nullptr;
    std::uint32_t gen = 0;
    bool wanted = false;
    bool dirty = false;
    bool dynamic = false; // as built
    float mass = 1;
    bool gravity = true;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> empty;
    std::vector<std::uint32_t> children;
    TransformWatch watch; // on the body's object, while it is dynamic
    // The pose last written to the object.
    glm::vec3 pos{0.0f};
    glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};
    // Pushes asked for before the body was built.
    glm::vec3 pending_force{0.0f}, pending_torque{0.0f}, pending_dv{0.0f}, pending_dw{0.0f};
};

enum PairEvent { kEnter = 0, kStay = 1, kExit = 2 };

// A trigger overlap or a contact between two colliders (slots a < b).
struct Pair {
    std::uint32_t a = 0, b = 0;
    std::uint32_t ga = 0, gb = 0;
    std::uint8_t kind = 0; // 0 trigger, 1 collision
    bool entered = false;  // its enter event went out
    bool gone = false;     // one side left or was destroyed; no longer tracked
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};   // from b towards a
    glm::vec3 relative{0.0f}; // velocity of b minus velocity of a
    bool operator<(const Pair& o) const {
        if (a != o.a) return a < o.a;
        if (b != o.b) return b < o.b;
        return kind < o.kind;
    }
    bool same(const Pair& o) const { return a == o.a && b == o.b && kind == o.kind; }
};

// Pairs the narrow phase looks at: the event rules of physics.h, and dynamic bodies against solid
// colliders for the simulation itself.
bool pair_wanted(const PhysObj& a, const PhysObj& b);

struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// The dispatcher knows its physics: its near callback settles trigger pairs of two convex shapes
// with a GJK overlap query (no contact manifold, no penetration depth) and leaves the rest to
// Bullet's contact algorithms.
struct Dispatcher : btCollisionDispatcher {
    Dispatcher(btCollisionConfiguration* config, Physics::Impl* owner);
    Physics::Impl* impl;
};

struct Physics::Impl {
    Impl();
    ~Impl();

    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config, this};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    // Watches of the records whose objects moved since the last sync (it outlives the records).
    TransformChanges moved;
    std::vector<std::uint32_t> moved_bodies; // dynamic bodies among them, checked after the rebuilds

    std::vector<std::unique_ptr<ColliderRec>> colliders;
    std::vector<std::uint32_t> free_colliders;
    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<std::uint32_t> free_bodies;
    std::vector<std::uint32_t> dirty_colliders, dirty_bodies;

    std::vector<std::pair<std::uint32_t, std::uint32_t>> trigger_hits; // this step's convex overlaps
    std::vector<Pair> prev, cur;          // pairs of the last step (sorted), and the one being built
    std::vector<Pair> exits, pending_exits, exit_work;
    std::vector<std::uint32_t> enters, stays; // indices into prev
    bool delivering = false;

    std::map<std::string, ColliderMesh, std::less<>> meshes; // by primitive name or model reference
    std::vector<GameObject*> scratch_objects;

    // Colliders and bodies.
    std::uint32_t add_collider(Collider& c);
    void remove_from_bullet(ColliderRec& r);
    void leave(std::uint32_t slot, bool destroyed); // out of the world; pairs end (silently if destroyed)
    void free_collider(std::uint32_t slot);
    void mark_dirty(ColliderRec& r);
    void mark_dirty(BodyRec& b);
    void mark_subtree_dirty(GameObject& root);
    void rebuild_collider(std::uint32_t slot);
    void rebuild_body(std::uint32_t slot);
    void remove_body_from_bullet(BodyRec& b);
    std::uint32_t add_body(Rigidbody& rb);
    void free_body(std::uint32_t slot);

    // Shapes.
    ShapeKey shape_key(const ColliderRec& r, const glm::vec3& scale) const;
    bool same_shape(const ColliderRec& r, const glm::vec3& scale) const;
    std::unique_ptr<btCollisionShape> make_shape(const ShapeKey& key, bool convex_only, World& world);
    ColliderMesh* mesh(const std::string& name, World& world);
    std::string mesh_name(const MeshCollider& m) const;

    // The step.
    // Rebuilds what was added, enabled or changed, and moves what moved; `for_step`: the step that
    // follows updates the bounds of everything awake itself, and rigid bodies' switches are read.
    void sync(bool for_step);
    void follow(std::uint32_t slot, bool for_step); // a collider whose object moved
    void apply_pending(BodyRec& b);
    void collect_pairs();
    void merge_pairs();
    void send(const Pair& p, int event);

    Collider* collider_at(const PhysObj& o, int child) const;

    static Rigidbody* live_body_in_parent(const GameObject& o);
    static btRigidBody* live_bullet_body(const Rigidbody& rb);
    std::uint32_t slot_at(const PhysObj& o, int child) const;
};

// The world pose of an object: position, rotation and lossy scale, as the object caches them.
inline void world_pose(const GameObject& o, glm::vec3& pos, glm::quat& rot, glm::vec3& scale) {
    pos = o.position();
    rot = o.rotation();
    scale = o.lossy_scale();
}

inline btVector3 to_bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion to_bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline glm::quat to_glm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform make_transform(const glm::vec3& p, const glm::quat& q) { return btTransform(to_bt(q), to_bt(p)); }

} // namespace cw
