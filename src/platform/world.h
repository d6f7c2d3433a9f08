// The world: owns the scene objects, runs the frame and holds the engine's services (clock,
// random numbers, input, UI, scenes, settings, assets). Front ends and tests own a World and call
// step() once per frame.
//
// One frame, in order:
//   first-frame steps of components enabled since the last frame
//   input events (keys, actions started/performed/canceled, UI pointer and click)
//   fixed physics steps due in this frame: physics-step hooks, simulation, buffered contact events
//   every-frame steps (components enabled meanwhile get their first-frame step just before)
//   routines waiting on time, a condition, the next frame or another routine
//   after-every-frame steps
//   drawing (the front end's callback)
//   routines waiting for the end of the frame
//   deferred destruction, then a pending scene load
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/clock.h"
#include "platform/game_object.h"
#include "platform/routine.h"

namespace cw {

class TypeRegistry;
class Input;
class InputActions;
class UiSystem;
class SceneManager;
class Settings;
class AssetStore;
class Physics;

// The physics engine plugs in here; the world calls it once per fixed step.
class PhysicsBackend {
public:
    virtual ~PhysicsBackend() = default;
    virtual void simulate(float dt) = 0;        // one fixed step
    virtual void deliver_events() = 0;          // the step's buffered trigger and collision events
    virtual void object_destroyed(GameObject&) {} // drop bodies and contacts of this object
};

class World {
public:
    explicit World(const TypeRegistry& types);
    World(); // uses TypeRegistry::shared()
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Objects ---------------------------------------------------------------------------------
    // A new object runs its creation lifecycle at once (it has no components yet).
    GameObject* create_object(std::string name, GameObject* parent = nullptr);
    // A copy of `original` and its subtree, with every registered component and its fields;
    // references into the copied subtree point at the copies. A subtree of more than
    // kMaxObjectsPerCopy objects is refused with an error line (nullptr).
    GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
    // The copy a component makes of the object named by its field `field`. An original that holds
    // the component's own object would hold a copy of it too, which makes the same copy again,
    // without end: refused with one error line naming component, field and original (nullptr).
    GameObject* instantiate_for(const Component& by, std::string_view field, const GameObject& original,
                                GameObject* parent = nullptr);
    static constexpr size_t kMaxObjectsPerCopy = 10000;
    // Destruction at the end of this frame (disabled, destroyed hooks, then freed).
    void destroy(GameObject* object);
    void destroy(Component* component);
    // Destruction now: hooks run now and handles read empty at once; memory is freed later.
    void destroy_immediate(GameObject* object);
    // The object (a root) survives scene loads.
    void dont_destroy_on_load(GameObject* object);

    const std::vector<GameObject*>& roots() const { return roots_; }
    // First active object with that name / tag; nullptr if none.
    GameObject* find(std::string_view name) const;
    GameObject* find_with_tag(std::string_view tag) const;
    void find_all_with_tag(std::string_view tag, std::vector<GameObject*>& out) const;
    // By path "/A/B" from the roots, active or not.
    GameObject* find_path(std::string_view path) const;
    template <class T>
    T* find_object_of_type() const {
        for (GameObject* r : roots_)
            if (T* t = r->get_component_in_children<T>()) return t;
        return nullptr;
    }
    size_t object_count() const { return objects_.size() - freed_object_slots_; }
    // Components on all objects (a walk over them: for inspection, not for every frame).
    size_t component_count() const;
    // Components on the every-frame, after-every-frame and physics-step lists (for tests).
    size_t per_frame_count() const;

    // Frame -----------------------------------------------------------------------------------
    void step(double dt);
    void set_draw_callback(std::function<void()> draw) { draw_ = std::move(draw); }
    // Replaces the world's own physics for the fixed steps (nullptr: no simulation).
    void set_physics(PhysicsBackend* physics) { physics_ = physics; }
    // At most this many fixed steps run in one frame; the rest of the backlog is dropped.
    void set_max_physics_steps(int n) { max_physics_steps_ = n; }

    // Ends the application after the current frame (the front end checks quit_requested()).
    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    // Services --------------------------------------------------------------------------------
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Random& random() { return random_; }
    Input& input() { return *input_; }
    InputActions& actions() { return *actions_; }
    UiSystem& ui() { return *ui_; }
    SceneManager& scenes() { return *scenes_; }
    Settings& settings() { return *settings_; }
    AssetStore& assets() { return *assets_; }
    // Colliders, rigid bodies, ray casts (platform/physics.h).
    Physics& physics() { return *own_physics_; }
    const TypeRegistry& types() const { return types_; }
    // Services of the stand-in packages (the conversation engine, ...): one of each type per
    // world, made on first use with T(World&), destroyed with the world before its objects.
    template <class T>
    T& service() {
        for (auto& s : services_)
            if (s.type == typeid(T)) return *static_cast<T*>(s.object.get());
        services_.push_back({typeid(T), std::shared_ptr<void>(std::make_shared<T>(*this))});
        return *static_cast<T*>(services_.back().object.get());
    }

    // Routines (components call these through their own start_routine) -------------------------
    RoutineId start_routine(Component& owner, Routine routine);
    void stop_routine(RoutineId id);
    void stop_routines_of(const Component& owner);
    size_t routine_count() const;
    // Used by `co_await routine` inside a routine.
    // Starts `child` for `parent`; false when the child ended at once (the parent goes on).
    bool await_child_routine(Routine::Handle parent, Routine::Handle child);
    bool in_end_of_frame() const { return in_end_of_frame_; }

    // Activation passes ---------------------------------------------------------------------------
    // An activation pass enables the components of a subtree one after the other (an object set
    // active, a loaded scene, a copied template). A component enabled early in the pass may start
    // something that a component later in the pass wants to hear of; the engine's notifications
    // (a conversation's start to its participants) therefore reach every component of the subtree
    // that ends the pass enabled, whatever the order of the components: a notification raised
    // during a pass queues its late listeners here, and the queue runs once the outermost pass
    // has enabled everything.
    bool in_activation() const { return activation_depth_ > 0; }
    void after_activation(std::function<void()> work);

    // Scene loading (SceneManager) ------------------------------------------------------------
    // Discards every object that does not persist, at once.
    void clear_scene_objects();
    // The scene loader builds a tree with these, then runs creation for all objects and then
    // enabling for all, in the given order (parents before children).
    GameObject* create_unregistered(std::string name, GameObject* parent);
    void bring_to_life(const std::vector<GameObject*>& in_order);

private:
    friend class GameObject;
    friend class Component;

    struct RoutineEntry {
        Routine::Handle handle;
        GameObject* object;
        Component* component;
        RoutineId id;
        RoutineId parent = 0; // waiting routine for a child started with co_await
        bool running = false;
        bool stopped = false;
    };
    enum ListKind { kUpdateList = 0, kLateList = 1, kFixedList = 2 };

    // Lifecycle plumbing used by GameObject and Component.
    void register_object(GameObject* object, GameObject* parent);
    void component_attached(Component& c);
    void component_activity_changed(Component& c); // enabled/active changed: run enable/disable
    void object_deactivated(GameObject& object);  // stop routines of the (now inactive) object
    void on_parent_changed(GameObject& object, GameObject* old_parent);

    void begin_activation() { ++activation_depth_; }
    void end_activation(); // the outermost pass runs the queued work
    struct ActivationPass {
        World& world;
        explicit ActivationPass(World& w) : world(w) { world.begin_activation(); }
        ~ActivationPass() { world.end_activation(); }
    };

    void list_add(ListKind kind, Component& c);
    void list_remove(ListKind kind, Component& c);
    void compact(ListKind kind);
    template <class Call>
    void dispatch(ListKind kind, std::uint8_t unused_bit, Call call);

    void run_starts();
    void run_physics(double dt);
    void resume_routines(bool end_of_frame);
    void resume(RoutineEntry& entry);
    void finish_routine(RoutineEntry& entry);
    void stop_entry(RoutineEntry& entry);
    void collect_routines();
    void destroy_now(GameObject& object);
    void destroy_component_now(Component& c);
    void flush_destruction();
    void squeeze_object_slots(bool always = false);
    void free_graveyard();

    const TypeRegistry& types_;
    Clock clock_;
    Random random_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<InputActions> actions_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<AssetStore> assets_;
    std::unique_ptr<Physics> own_physics_;
    PhysicsBackend* physics_ = nullptr;
    struct Service {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    std::vector<Service> services_;
    std::function<void()> draw_;

    // In creation order, which the look-ups by name and tag promise. Destruction leaves an empty
    // slot (so it costs no shifting); at the end of a frame in which an eighth of the slots are
    // empty, they are squeezed out, keeping the order.
    std::vector<std::unique_ptr<GameObject>> objects_;
    size_t freed_object_slots_ = 0;
    std::vector<GameObject*> roots_;
    std::vector<GameObject*> pending_destroy_;
    std::vector<Component*> pending_component_destroy_;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> component_graveyard_;

    std::vector<Component*> lists_[3];
    std::vector<Component*> list_pending_[3];
    bool list_dirty_[3] = {false, false, false};
    bool list_iterating_[3] = {false, false, false};
    std::vector<Component*> start_queue_;
    std::vector<Component*> start_work_;

    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    RoutineId next_routine_id_ = 0;
    bool routines_dirty_ = false;
    bool in_end_of_frame_ = false;

    int activation_depth_ = 0;
    std::vector<std::function<void()>> after_activation_;

    bool quit_requested_ = false;
    double physics_accumulator_ = 0;
    int max_physics_steps_ = 8;
};

// Convenience for components: the world's services through the component.
inline World& Component::world() const { return object_->world(); }

} // namespace cw
