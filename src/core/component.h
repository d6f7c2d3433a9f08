// Component: a behaviour attached to a scene object. A small public API; the lifecycle hooks are
// protected virtuals with empty defaults that only the engine calls.
//
// Idle phases cost nothing: a component sits on the every-frame, after-every-frame and physics-step
// lists only while its type overrides that hook. The default hooks report themselves as unused
// the first time they are called, and the engine drops the component from that list.
#pragma once

#include <cstdint>
#include <string>

#include "core/handle.h"
#include "core/routine.h"

namespace cw {

class GameObject;
class World;
class Collider;
class ComponentPart;
struct Collision;
struct PointerEvent;

class Component : public Lifetime {
public:
    Component() = default;
    virtual ~Component() = default;

    GameObject& game_object() const { return *object_; }
    World& world() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool is_active_and_enabled() const;

    // The registered type name ("LoadOnEnter"), or empty for unregistered types.
    const std::string& type_name() const;

    // Timed routines, owned by this component's object.
    RoutineId start_routine(Routine routine);
    void stop_routine(RoutineId id);
    void stop_all_routines();

protected:
    virtual void on_create() {}  // once, when the object is first active
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void on_start() {}    // once per life, before the first every-frame step
    virtual void on_update() { unused_hooks_ |= kUpdate; }
    virtual void on_late_update() { unused_hooks_ |= kLateUpdate; }
    virtual void on_fixed_update() { unused_hooks_ |= kFixedUpdate; }
    virtual void on_destroy() {}

    virtual void on_trigger_enter(Collider&) {}
    virtual void on_trigger_stay(Collider&) {}
    virtual void on_trigger_exit(Collider&) {}
    virtual void on_collision_enter(const Collision&) {}
    virtual void on_collision_exit(const Collision&) {}

    virtual void on_pointer_enter(const PointerEvent&) {}
    virtual void on_pointer_exit(const PointerEvent&) {}
    virtual void on_pointer_down(const PointerEvent&) {}
    virtual void on_pointer_up(const PointerEvent&) {}
    virtual void on_pointer_click(const PointerEvent&) {}
    virtual void on_mouse_enter() {}
    virtual void on_mouse_over() {}
    virtual void on_mouse_exit() {}

private:
    friend class World;
    friend class GameObject;
    friend struct Hooks;
    friend class ComponentPart;

    enum : std::uint8_t { kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4 };

    GameObject* object_ = nullptr;
    const struct TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;  // on_create ran
    bool live_ = false;     // on_enable ran and on_disable not since
    bool started_ = false;  // on_start ran
    bool start_queued_ = false;
    bool destroyed_ = false;
    std::uint8_t unused_hooks_ = 0;
    int list_slot_[3] = {-1, -1, -1}; // index on the update, late-update and fixed-update lists
    ComponentPart* parts_ = nullptr;  // in declaration order
};

// A member object that follows its component's enabled state, so that the component does not
// mirror it in on_enable and on_disable by hand (input bindings are one: engine/input/
// input_bindings.h). The engine switches every part on each time the component goes live, just
// before on_enable, and off each time it stops, just before on_disable (a destroyed component
// stops too). The hook lives here rather than as a line in each component's on_enable and
// on_disable because that pair of lines is what goes missing: a forgotten "off" leaves a disabled
// component reacting. Switching before the hook keeps a hook that turns its own component off
// (or on) again right: the parts end as the component does. Parts are switched in declaration
// order; a part links itself to its component when it is made and unlinks when it goes.
class ComponentPart {
public:
    ComponentPart(const ComponentPart&) = delete;
    ComponentPart& operator=(const ComponentPart&) = delete;

protected:
    explicit ComponentPart(Component& owner) : owner_(owner) {
        ComponentPart** end = &owner.parts_;
        while (*end) end = &(*end)->next_;
        *end = this;
    }
    ~ComponentPart() {
        for (ComponentPart** at = &owner_.parts_; *at; at = &(*at)->next_)
            if (*at == this) {
                *at = next_;
                break;
            }
    }
    Component& owner() const { return owner_; }
    // Called with true when the component goes live, false when it stops.
    virtual void owner_live(bool live) = 0;

private:
    friend class World;
    Component& owner_;
    ComponentPart* next_ = nullptr;
};

// Calls the hooks from engine code outside World (physics, UI, input).
struct Hooks {
    static void trigger_enter(Component& c, Collider& other) { c.on_trigger_enter(other); }
    static void trigger_stay(Component& c, Collider& other) { c.on_trigger_stay(other); }
    static void trigger_exit(Component& c, Collider& other) { c.on_trigger_exit(other); }
    static void collision_enter(Component& c, const Collision& col) { c.on_collision_enter(col); }
    static void collision_exit(Component& c, const Collision& col) { c.on_collision_exit(col); }
    static void pointer_enter(Component& c, const PointerEvent& e) { c.on_pointer_enter(e); }
    static void pointer_exit(Component& c, const PointerEvent& e) { c.on_pointer_exit(e); }
    static void pointer_down(Component& c, const PointerEvent& e) { c.on_pointer_down(e); }
    static void pointer_up(Component& c, const PointerEvent& e) { c.on_pointer_up(e); }
    static void pointer_click(Component& c, const PointerEvent& e) { c.on_pointer_click(e); }
    static void mouse_enter(Component& c) { c.on_mouse_enter(); }
    static void mouse_over(Component& c) { c.on_mouse_over(); }
    static void mouse_exit(Component& c) { c.on_mouse_exit(); }
    // The enabled flag of a component not yet attached (the scene loader).
    static void set_enabled_flag(Component& c, bool enabled) { c.enabled_ = enabled; }
};

} // namespace cw
