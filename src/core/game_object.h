// Scene objects: name, tag, own active flag and effective activity, a transform in a parent
// hierarchy, and components. y is up, +z forward, +x right; Euler angles are degrees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/handle.h"

namespace cw {

class World;
class TransformWatch;

// Euler degrees, applied z, then x, then y, to a rotation; and back, each angle in 0..360.
glm::quat quat_from_euler(const glm::vec3& degrees);
glm::vec3 euler_from_quat(const glm::quat& rotation);

class GameObject : public Lifetime {
public:
    GameObject(World& world, std::string name);
    ~GameObject();

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }

    // Unique among all loaded objects while this one exists.
    int object_number() const { return number_; }
    // "/Root/Child/Name"
    std::string path() const;

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);
    bool persistent() const { return persistent_; }
    bool destroyed() const { return destroyed_; }

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    GameObject* find_child(std::string_view name) const; // direct child by name
    GameObject* find_descendant(std::string_view relative_path) const; // "A/B"
    bool is_descendant_of(const GameObject& ancestor) const;
    // Keeping the world pose recomputes the local pose under the new parent.
    void set_parent(GameObject* parent, bool keep_world_pose = true);

    // Transform: local pose relative to the parent, world pose derived (and cached, see below).
    const glm::vec3& local_position() const { return local_position_; }
    const glm::quat& local_rotation() const { return local_rotation_; }
    const glm::vec3& local_scale() const { return local_scale_; }
    void set_local_position(const glm::vec3& p) {
        local_position_ = p;
        transform_changed();
    }
    void set_local_rotation(const glm::quat& r) {
        local_rotation_ = glm::normalize(r);
        transform_changed();
    }
    void set_local_scale(const glm::vec3& s) {
        local_scale_ = s;
        transform_changed();
    }
    glm::vec3 local_euler_angles() const;
    void set_local_euler_angles(const glm::vec3& degrees);

    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossy_scale() const;
    void set_position(const glm::vec3& world_position);
    void set_rotation(const glm::quat& world_rotation);
    glm::vec3 euler_angles() const;
    void set_euler_angles(const glm::vec3& degrees);

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

    glm::mat4 local_to_world() const;
    glm::mat4 world_to_local() const;
    glm::vec3 transform_point(const glm::vec3& local_point) const;
    glm::vec3 inverse_transform_point(const glm::vec3& world_point) const;
    glm::vec3 transform_direction(const glm::vec3& local_direction) const;

    void translate(const glm::vec3& delta, bool in_world_space = false);
    // Rotation by Euler degrees about the local axes (or world axes).
    void rotate(const glm::vec3& euler_degrees, bool in_world_space = false);
    void look_at(const glm::vec3& target, const glm::vec3& world_up = glm::vec3(0, 1, 0));

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T, class... Args>
    T* add_component(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        attach(std::move(owned));
        return raw;
    }
    // Takes a component made elsewhere (the scene loader); runs its lifecycle as add_component.
    Component* attach(std::unique_ptr<Component> component, const struct TypeInfo* type = nullptr);

    template <class T>
    T* get_component() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void get_components(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // This object first, then its parents.
    template <class T>
    T* get_component_in_parent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* t = o->get_component<T>()) return t;
        return nullptr;
    }
    // This object first, then its descendants depth-first; inactive ones only if asked.
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_) return nullptr;
        if (T* t = get_component<T>()) return t;
        for (GameObject* c : children_)
            if (T* t = c->get_component_in_children<T>(include_inactive)) return t;
        return nullptr;
    }
    template <class T>
    void get_components_in_children(std::vector<T*>& out, bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_) return;
        get_components<T>(out);
        for (GameObject* c : children_) c->get_components_in_children<T>(out, include_inactive);
    }

private:
    friend class World;
    friend class TransformWatch;

    void refresh_activity(); // recompute active_in_hierarchy for this subtree and run the lifecycle
    void set_hierarchy_activity(bool now);
    void run_creation();
    void run_activity_hooks(bool now);

    // The world pose is cached, each part (position, rotation, scale, matrix) computed from the
    // parent's when it is read while stale. Changing the local pose or the parent makes this object
    // and its subtree all stale and lists their watches (core/transform_watch.h). The walk stops at
    // an object that is all stale already: reading any part of an object reads the same kind of
    // part of every parent first, so below an all-stale object everything is all stale, and its
    // watches were listed when it became so. The local pose changes only through the setters (a
    // new object, all stale, is the one exception: the world's copy writes it directly).
    enum : std::uint8_t { kStalePosition = 1, kStaleRotation = 2, kStaleScale = 4, kStaleMatrix = 8, kStaleAll = 15 };
    void transform_changed() {
        if (stale_ != kStaleAll) mark_stale();
    }
    void mark_stale();
    const glm::mat4& world_matrix() const;

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int number_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false; // becomes true when the world first activates it
    bool persistent_ = false;
    bool destroyed_ = false;
    bool registered_ = false; // the world has run its creation lifecycle
    std::size_t world_index_ = 0; // position in the world's object list

    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    glm::vec3 local_position_{0.0f};
    glm::quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 local_scale_{1.0f};
    mutable glm::mat4 world_matrix_{1.0f};
    mutable glm::quat world_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 world_position_{0.0f};
    mutable glm::vec3 world_scale_{1.0f};
    mutable std::uint8_t stale_ = kStaleAll;
    TransformWatch* watches_ = nullptr; // linked through TransformWatch::next_

    std::vector<std::unique_ptr<Component>> components_;
};

using ObjectRef = Handle<GameObject>;

} // namespace cw
