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
#include <type_traits>
#include <vector>

#include "core/clock.h"
#include "core/game_object.h"
#include "core/routine.h"

namespace cw {

class TypeRegistry;
class Input;
class InputActions;
class UiSystem;
class SceneManager;
class Settings;
class AssetStore;
class Physics;

// A service of the world: input, physics, UI, scenes, the packages' engines. One of each type per
// world, made on first use (World::service) and destroyed with the world. The world's frame calls
// the hooks of every service made, in the order of frame_order() (lower first, then the order in
// which they were made): a service that nobody has asked for costs nothing.
class WorldService {
public:
    virtual ~WorldService() = default;
    // Where in the input phase this service's frame_input() runs: the keys first, then the input
    // actions, then the UI pointer.
    virtual int frame_order() const { return 100; }
    // False: destroyed after the world's objects (an engine service that components use to the
    // end). True: before them, newest first (a package's service that holds listeners on objects).
    virtual bool goes_before_objects() const { return true; }

    virtual void frame_input() {}                   // the input phase, after the first-frame steps
    virtual void frame_fixed_step(float /*dt*/) {}  // each fixed step, after the components' steps
    virtual void frame_end() {}                     // at the end of the frame, after destruction
    virtual void object_destroyed(GameObject&) {}   // an object's components are gone
    virtual void world_shutdown() {}                // first thing when the world goes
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
    // At most this many fixed steps run in one frame; the rest of the backlog is dropped.
    void set_max_physics_steps(int n) { max_physics_steps_ = n; }

    // Ends the application after the current frame (the front end checks quit_requested()).
    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    // Services --------------------------------------------------------------------------------
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Random& random() { return random_; }
    // The engine's services, each defined by its module's header (input/input.h, physics.h, ...),
    // so that a component reaches them as world().physics() once it includes that header.
    inline Input& input();
    inline InputActions& actions();
    inline UiSystem& ui();
    inline SceneManager& scenes();
    inline Settings& settings();
    inline AssetStore& assets();
    inline Physics& physics();
    const TypeRegistry& types() const { return types_; }
    // The service of type T (a WorldService), made on first use as T(World&), or T() when it
    // takes no world. A look-up is an index into a table, not a search.
    template <class T>
    T& service() {
        static_assert(std::is_base_of_v<WorldService, T>, "a world service derives from WorldService");
        const size_t id = service_id<T>();
        if (id < service_slots_.size() && service_slots_[id]) return *static_cast<T*>(service_slots_[id]);
        std::unique_ptr<T> made;
        if constexpr (std::is_constructible_v<T, World&>)
            made = std::make_unique<T>(*this);
        else
            made = std::make_unique<T>();
        T& ref = *made;
        add_service(id, std::move(made));
        return ref;
    }
    // The service of type T if it was made, else nullptr.
    template <class T>
    T* service_if_made() const {
        const size_t id = service_id<T>();
        return id < service_slots_.size() ? static_cast<T*>(service_slots_[id]) : nullptr;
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

    template <class T>
    static size_t service_id() {
        static const size_t id = next_service_id();
        return id;
    }
    static size_t next_service_id();
    void add_service(size_t id, std::unique_ptr<WorldService> service);
    void insert_service(std::unique_ptr<WorldService> service);
    void drop_services(bool (*which)(const WorldService&));
    // Calls `hook` on every service in frame order; a service made meanwhile joins afterwards.
    template <class Hook>
    void for_each_service(Hook hook) {
        const bool outer = !in_service_phase_;
        in_service_phase_ = true;
        for (const auto& s : services_) hook(*s);
        if (!outer) return;
        in_service_phase_ = false;
        for (auto& s : services_made_in_phase_) insert_service(std::move(s));
        services_made_in_phase_.clear();
    }

    void run_starts();
    void run_fixed_steps(double dt);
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
    // Every service made, in frame order; and by service id, for the look-ups.
    std::vector<std::unique_ptr<WorldService>> services_;
    std::vector<WorldService*> service_slots_;
    std::vector<std::unique_ptr<WorldService>> services_made_in_phase_;
    bool in_service_phase_ = false;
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
    double fixed_step_accumulator_ = 0;
    int max_physics_steps_ = 8;
};

// Convenience for components: the world's services through the component.
inline World& Component::world() const { return object_->world(); }

} // namespace cw
