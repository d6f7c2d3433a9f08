/*
 * Keeps a tree of objects whose world transforms are computed on demand and whose activity follows
 * their ancestors. Setters write local values and mark the subtree stale; getters rebuild one
 * cached value at a time, asking the parent first. Activity changes run through
 * refresh_activity(), which settles the flags of the whole subtree before the first component hook
 * runs. Reparenting touches both sides: it marks the transforms stale, tells the world, and then
 * brings activity in line with the new parent.
 */
#include "core/game_object.h"

#include <atomic>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "core/transform_watch.h"
#include "core/world.h"

namespace cw {
namespace {
std::atomic<int> next_object_number{1};
}

// fetch_add returns the value before the addition, so the first object gets 1 and concurrent
// callers get different numbers.
int allocate_object_number() { return next_object_number.fetch_add(1); }

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), number_(allocate_object_number()) {}

GameObject::~GameObject() {
    while (TransformWatch* w = watches_) {
        // The list head moves on before the call, so the loop doesn't read the watch again after
        // object_gone().
        watches_ = w->next_;
        w->object_gone();
    }
}

std::string GameObject::path() const {
    if (!parent_) return "/" + name_;
    return parent_->path() + "/" + name_;
}

void GameObject::set_active(bool active) {
    if (active == active_self_ || destroyed_) return;
    active_self_ = active;
    refresh_activity();
}

void GameObject::refresh_activity() {
    if (!registered_ || destroyed_) return;
    bool now = active_self_ && (!parent_ || parent_->active_in_hierarchy_);
    if (now == active_in_hierarchy_) return;
    // The whole subtree's activity is settled first, so every hook sees the final state of its
    // children; then creation runs for the subtree, then enabling (or disabling), parents first.
    set_hierarchy_activity(now);
    World::ActivationPass pass(*world_);
    if (now) run_creation();
    run_activity_hooks(now);
}

void GameObject::set_hierarchy_activity(bool now) {
    active_in_hierarchy_ = now;
    for (size_t i = 0; i < children_.size(); ++i) {
        GameObject* c = children_[i];
        // A child switched off itself is skipped with its subtree, since it stays inactive
        // whatever its parent does.
        if (c->active_self_ && c->registered_ && !c->destroyed_ && c->active_in_hierarchy_ != now)
            c->set_hierarchy_activity(now);
    }
}

void GameObject::run_creation() {
    if (!active_in_hierarchy_ || destroyed_) return;
    // Hooks may attach components or children while this runs. Indexing with a freshly read size
    // stays valid when the vector grows and reaches the additions too.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (!c.created_ && !c.destroyed_) {
            // Set before the hook, so a nested pass started from on_create() can't create the
            // component a second time.
            c.created_ = true;
            c.on_create();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->active_self_) children_[i]->run_creation();
}

void GameObject::run_activity_hooks(bool now) {
    if (destroyed_) return;
    // A hook may have changed this object's activity meanwhile; the component hooks follow the
    // state as it is now, so nothing runs twice.
    for (size_t i = 0; i < components_.size(); ++i) world_->component_activity_changed(*components_[i]);
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->active_self_) children_[i]->run_activity_hooks(now);
    // Reached after the children's hooks, and decided by the current flag rather than by now,
    // because a hook may have switched the object back on.
    if (!active_in_hierarchy_) world_->object_deactivated(*this);
}

GameObject* GameObject::find_child(std::string_view name) const {
    for (GameObject* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

// "Arm/Hand" looks for a child Arm, then for Hand among its children. An empty path returns this
// object, and a missing step ends the walk with null.
GameObject* GameObject::find_descendant(std::string_view relative_path) const {
    const GameObject* at = this;
    while (!relative_path.empty() && at) {
        size_t slash = relative_path.find('/');
        std::string_view part = relative_path.substr(0, slash);
        at = at->find_child(part);
        relative_path = slash == std::string_view::npos ? std::string_view{} : relative_path.substr(slash + 1);
    }
    return const_cast<GameObject*>(at);
}

bool GameObject::is_descendant_of(const GameObject& ancestor) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

void GameObject::set_parent(GameObject* parent, bool keep_world_pose) {
    // Hanging an object under itself or its own descendant would make a cycle, and the recursive
    // walks up and down the tree would not end.
    if (parent == parent_ || parent == this || (parent && parent->is_descendant_of(*this))) return;
    // The world pose has to be read before the links change, as these getters go through the old
    // parent.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossy_scale();
    GameObject* old = parent_;
    if (old)
        std::erase(old->children_, this);
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    transform_changed();
    world_->on_parent_changed(*this, old);
    if (keep_world_pose) {
        set_position(wp);
        set_rotation(wr);
        glm::vec3 ps = parent ? parent->lossy_scale() : glm::vec3(1.0f);
        // The local scale is the wanted world scale divided by the parent's: 6 under a parent of 2
        // gives 3. On an axis where the parent's scale is 0, the world value is taken as it is.
        set_local_scale(glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                  ps.z != 0 ? ws.z / ps.z : ws.z));
    }
    refresh_activity();
}

void GameObject::mark_stale() {
    stale_ = kStaleAll;
    for (TransformWatch* w = watches_; w; w = w->next_) w->report();
    // A wholly stale child is skipped. Reading a cached value of an object also refreshes
    // something in each ancestor, so nothing below such a child can be fresh.
    for (GameObject* c : children_)
        if (c->stale_ != kStaleAll) c->mark_stale();
}

const glm::mat4& GameObject::world_matrix() const {
    // Matrix, position, rotation and scale have separate stale bits, so a read rebuilds what it
    // needs and leaves the others marked.
    if (stale_ & kStaleMatrix) {
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), local_position_) * glm::toMat4(local_rotation_) *
                                glm::scale(glm::mat4(1.0f), local_scale_);
        world_matrix_ = parent_ ? parent_->world_matrix() * local : local;
        stale_ &= static_cast<std::uint8_t>(~kStaleMatrix);
    }
    return world_matrix_;
}

glm::mat4 GameObject::local_to_world() const { return world_matrix(); }

glm::mat4 GameObject::world_to_local() const { return glm::inverse(world_matrix()); }

glm::vec3 GameObject::position() const {
    if (stale_ & kStalePosition) {
        world_position_ = parent_ ? glm::vec3(parent_->world_matrix() * glm::vec4(local_position_, 1.0f)) : local_position_;
        stale_ &= static_cast<std::uint8_t>(~kStalePosition);
    }
    return world_position_;
}

glm::quat GameObject::rotation() const {
    if (stale_ & kStaleRotation) {
        world_rotation_ = parent_ ? glm::normalize(parent_->rotation() * local_rotation_) : local_rotation_;
        stale_ &= static_cast<std::uint8_t>(~kStaleRotation);
    }
    return world_rotation_;
}

glm::vec3 GameObject::lossy_scale() const {
    if (stale_ & kStaleScale) {
        // A product per axis: the skew that a rotated child gets under an unevenly scaled parent
        // shows up in world_matrix() but not here.
        world_scale_ = parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_;
        stale_ &= static_cast<std::uint8_t>(~kStaleScale);
    }
    return world_scale_;
}

void GameObject::set_position(const glm::vec3& p) {
    set_local_position(parent_ ? glm::vec3(glm::inverse(parent_->world_matrix()) * glm::vec4(p, 1.0f)) : p);
}

void GameObject::set_rotation(const glm::quat& r) {
    local_rotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * r) : glm::normalize(r);
    transform_changed();
}

// Euler degrees applied in the order z, x, y (roll, pitch, yaw), as scene authors expect.
glm::quat quat_from_euler(const glm::vec3& deg) {
    glm::vec3 r = glm::radians(deg);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

namespace {
// Brings an angle into [0, 360): -90 becomes 270. Values within rounding of a full turn become 0,
// so a tiny negative angle doesn't read as 360.
float wrap_degrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 359.9999f) d = 0;
    return d;
}
} // namespace

glm::vec3 euler_from_quat(const glm::quat& q) {
    // Inverse of quat_from_euler (Y * X * Z).
    glm::mat3 m = glm::toMat3(q);
    // glm indexes column first; for Y * X * Z this element is -sin(x). Rounding can push it
    // slightly past 1, where asin would give NaN, hence the clamp.
    float sx = -m[2][1];
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // With x near 90 or -90 degrees, y and z turn about the same axis and can't be told apart.
        // Roll is set to 0 and y takes the whole turn: (90, 30, 10) comes back as about (90, 20,
        // 0), the same rotation.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {wrap_degrees(glm::degrees(x)), wrap_degrees(glm::degrees(y)), wrap_degrees(glm::degrees(z))};
}

glm::vec3 GameObject::local_euler_angles() const { return euler_from_quat(local_rotation_); }
void GameObject::set_local_euler_angles(const glm::vec3& d) {
    local_rotation_ = quat_from_euler(d);
    transform_changed();
}
glm::vec3 GameObject::euler_angles() const { return euler_from_quat(rotation()); }
void GameObject::set_euler_angles(const glm::vec3& d) { set_rotation(quat_from_euler(d)); }

glm::vec3 GameObject::transform_point(const glm::vec3& p) const {
    return glm::vec3(local_to_world() * glm::vec4(p, 1.0f));
}
glm::vec3 GameObject::inverse_transform_point(const glm::vec3& p) const {
    return glm::vec3(world_to_local() * glm::vec4(p, 1.0f));
}
glm::vec3 GameObject::transform_direction(const glm::vec3& d) const { return rotation() * d; }

void GameObject::translate(const glm::vec3& delta, bool in_world_space) {
    set_position(position() + (in_world_space ? delta : rotation() * delta));
}

void GameObject::rotate(const glm::vec3& euler_degrees, bool in_world_space) {
    // Multiplying q on the left turns about the world's axes, on the right about the object's own.
    glm::quat q = quat_from_euler(euler_degrees);
    if (in_world_space)
        set_rotation(q * rotation());
    else
        set_local_rotation(local_rotation_ * q);
}

void GameObject::look_at(const glm::vec3& target, const glm::vec3& world_up) {
    glm::vec3 dir = target - position();
    // A target at the object's own position gives no direction to normalize, so the rotation stays
    // as it was.
    if (glm::length(dir) < 1e-6f) return;
    // quatLookAtLH: +z forward, y up.
    set_rotation(glm::quatLookAtLH(glm::normalize(dir), world_up));
}

// Takes ownership; the returned pointer stays valid when components_ grows, since only the
// unique_ptrs move. The back pointer and type are set before the world hears of the component. A
// null type leaves type_ unchanged.
Component* GameObject::attach(std::unique_ptr<Component> component, const TypeInfo* type) {
    Component* raw = component.get();
    raw->object_ = this;
    if (type) raw->type_ = type;
    components_.push_back(std::move(component));
    world_->component_attached(*raw);
    return raw;
}

} // namespace cw
