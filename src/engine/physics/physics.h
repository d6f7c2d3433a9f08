// Physics on Bullet: colliders, rigid bodies, the character controller, ray casts and the trigger and
// collision events of the fixed physics step. The world owns one Physics (World::physics()); the
// components below register with it while they are live (enabled on an active object).
//
// Event rules (see docs/physics.md):
//   trigger enter / stay / exit  a trigger collider and any other collider, when at least one of
//                                the two belongs to a rigid body (kinematic or not) or a character
//                                controller; stay repeats every step while they overlap
//   collision enter / exit       two non-trigger colliders, when at least one of them belongs to a
//                                dynamic rigid body
// A step's events are buffered and delivered after that step: exits first, then enters, then
// stays, each to the live components of both objects, each side seeing the other's collider.
// Bullet stays behind this header: nothing here includes it.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "core/world.h"

namespace cw {

class Rigidbody;
class Physics;

// Base of every collider: a shape that follows its object's world pose and scale. While the
// component is not live (disabled, or its object inactive) the collider is out of the physics world.
class Collider : public Component {
public:
    bool isTrigger = false;

    // The object this collider sits on, and the look-ups that trigger handlers make on it.
    GameObject& object() const { return game_object(); }
    const std::string& tag() const { return game_object().tag(); }
    const std::string& name() const { return game_object().name(); }
    bool compare_tag(std::string_view t) const { return game_object().compare_tag(t); }
    template <class T>
    T* get_component() const {
        return game_object().get_component<T>();
    }
    // On this collider's object or on one of its parents.
    template <class T>
    T* get_component_in_parent() const {
        return game_object().get_component_in_parent<T>();
    }
    // The live rigid body that carries this collider (on its object or a parent), or nullptr.
    Rigidbody* attached_rigidbody() const;
    // Live and so in the physics world (a new one joins Bullet at the next step or query).
    bool in_physics_world() const;
    // The fields are read when the collider joins the physics world and when its object's pose
    // changes. After changing a field of a live collider at run time (a size, a radius, a centre,
    // isTrigger, a mesh), call this: the collider is rebuilt at the next step or query.
    void fields_changed();

protected:
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

protected:
    friend class Physics;
    std::uint32_t slot_ = 0xffffffffu; // the physics world's record of this collider
};

// A box of `size` around `center` (both in the object's local units, scaled with the object).
class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};
    glm::vec3 center{0.0f};
};

// A sphere; the radius scales with the largest axis of the object's scale.
class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    glm::vec3 center{0.0f};
};

// A capsule along the object's y axis; `height` is the whole length, caps included.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    glm::vec3 center{0.0f};
};

// A triangle mesh from one of the engine's primitive meshes (box, sphere, cylinder, capsule, plane,
// quad) or a model ("FAMILY/FILE.glb#Node", its full level of detail). An empty `mesh` takes the
// mesh named by a MeshRenderer on the same object; a model that fails to load collides with
// nothing (its error was said where the scene named it). Non-convex mesh
// colliders are static; on a dynamic rigid body (or with `convex`) the mesh's convex hull is used.
class MeshCollider : public Collider {
public:
    std::string mesh;
    bool convex = false;
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// A rigid body for the colliders of its object and of its children (down to children with a body
// of their own). A dynamic body moves its object every physics step; a kinematic one follows its
// object's transform. At most one per object: a second one logs a warning and is removed at the
// end of the frame.
class Rigidbody : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;          // velocity loss per second, as a factor: v *= 1 / (1 + drag * dt)
    float angularDrag = 0.05f;  // the same for the angular velocity
    bool useGravity = true;
    bool isKinematic = false;

    // Metres per second and radians per second, in world axes.
    glm::vec3 velocity() const;
    void set_velocity(const glm::vec3& v);
    glm::vec3 angular_velocity() const;
    void set_angular_velocity(const glm::vec3& w);
    // Force: applied over the next physics step, divided by the mass (newtons). Acceleration: the
    // same without the mass. Impulse: a velocity change of f / mass at once. VelocityChange: f.
    // All act at the centre of mass.
    void add_force(const glm::vec3& f, ForceMode mode = ForceMode::Force);
    // A force at a world point: the same push plus the torque about the centre of mass.
    void add_force_at_position(const glm::vec3& f, const glm::vec3& point, ForceMode mode = ForceMode::Force);
    void add_torque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    bool is_dynamic() const { return !isKinematic; }

protected:
    void on_create() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class Physics;
    std::uint32_t slot_ = 0xffffffffu;
    bool duplicate_ = false;
    // Kept while the body is out of the physics world; the simulation's values while it is in.
    glm::vec3 velocity_{0.0f}, angular_velocity_{0.0f};
};

// Sides of a character controller's move that touched something.
enum CollisionFlags : std::uint8_t { CollidedNone = 0, CollidedSides = 1, CollidedAbove = 2, CollidedBelow = 4 };

// An upright capsule moved by Move(delta): it stops at non-trigger colliders and slides along them;
// it never passes through a wall. It is a collider for trigger events (it counts as a body).
class CharacterController : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    glm::vec3 center{0.0f};
    float skinWidth = 0.01f;   // the gap kept to surfaces, metres
    float minMoveDistance = 0; // shorter moves are ignored

    // Moves the object by `delta` (world metres), sliding along what it meets. Returns the
    // CollisionFlags of this move.
    std::uint8_t Move(const glm::vec3& delta);
    // One frame of a walker that falls: `vertical_speed` (metres per second, up positive) gains
    // the world's gravity over `dt`, the object moves by `step` (world metres) plus the fall, and
    // the ground or a ceiling that stops it stops the speed; `grounded` says whether it stands.
    // Returns the CollisionFlags of the move.
    std::uint8_t move_falling(const glm::vec3& step, float& vertical_speed, bool& grounded, float dt);
    bool is_grounded() const { return (last_flags_ & CollidedBelow) != 0; }
    std::uint8_t collision_flags() const { return last_flags_; }
    // The velocity of the last move (actual displacement over the frame time).
    glm::vec3 velocity() const { return velocity_; }

private:
    std::uint8_t last_flags_ = CollidedNone;
    glm::vec3 velocity_{0.0f};
};

struct RaycastHit {
    Collider* collider = nullptr; // valid until the end of the frame
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};       // the surface normal at the point, unit length
    float distance = 0;           // from the ray's origin
};

class Physics final : public WorldService {
public:
    explicit Physics(World& world);
    ~Physics() override;
    bool goes_before_objects() const override { return false; }
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The nearest collider along the ray from `origin` in `direction` (any length, not zero)
    // within `max_distance`; triggers only when asked. Colliders are seen at their objects'
    // current poses.
    bool raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                 float max_distance = kInfinity, bool hit_triggers = false);
    bool raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance = kInfinity,
                 bool hit_triggers = false);
    // Every collider along the ray, nearest first; returns the count.
    size_t raycast_all(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& hits,
                       float max_distance = kInfinity, bool hit_triggers = false);

    // Gives `object` a rigid body, or returns the one it already has.
    Rigidbody* add_rigidbody(GameObject& object);

    glm::vec3 gravity() const { return gravity_; }
    void set_gravity(const glm::vec3& g);

    // Brings the physics world up to date with the scene now (poses, new and changed colliders).
    // Steps and queries do it themselves.
    void sync_transforms();

    // The world calls these: one fixed step (the simulation, then its buffered trigger and
    // collision events), and an object's bodies and contacts dropped.
    void frame_fixed_step(float dt) override {
        simulate(dt);
        deliver_events();
    }
    void simulate(float dt);
    void deliver_events();
    void object_destroyed(GameObject& object) override;

    // Counters for tests and benchmarks.
    size_t collider_count() const;      // colliders in the physics world
    size_t overlapping_pairs() const;   // trigger overlaps and contacts of the last step

    struct Impl;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterController;

    World& world_;
    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
    std::unique_ptr<Impl> impl_;
};

// Registers the physics component types with their scene fields.
void register_physics(TypeRegistry& registry);

inline Physics& World::physics() { return service<Physics>(); }

} // namespace cw
