/*
 * Keeps the scene's objects, services and routines and drives them through creation, activation,
 * the frame and destruction. step() runs one frame: first-frame hooks, input, fixed steps,
 * updates, routines and drawing, then the queued destruction. Hooks may call back into the world
 * while it walks its own tables, so entries are emptied or marked first and removed later: lists
 * get null slots, stopped routines stay until the end of the frame, and destroyed objects wait in
 * a graveyard. component_activity_changed() is where a component goes live or stops being live,
 * and it keeps the lists, the start queue and the enable hooks in step.
 */
#include "core/world.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/log.h"
#include "core/reflect.h"

namespace cw {

World::World() : World(TypeRegistry::shared()) {}

World::World(const TypeRegistry& types) : types_(types) {}

World::~World() {
    // Services hear of the shutdown while the objects and the other services still exist; freeing
    // starts only after this call.
    for_each_service([](WorldService& s) { s.world_shutdown(); });
    // The services that hold listeners into the scene go first, newest first.
    drop_services([](const WorldService& s) { return s.goes_before_objects(); });
    // Tear down without running hooks into half-destroyed services: stop routines first.
    for (auto& r : routines_)
        if (!r->stopped && r->handle) r->handle.destroy(), r->stopped = true;
    routines_.clear();
    // No disable or destroy hooks run here. Everything is marked dead before the first object is
    // freed, whatever order the vector frees them in.
    for (auto& o : objects_) {
        if (!o) continue;
        for (auto& c : o->components_) c->mark_dead();
        o->mark_dead();
    }
    // The objects go before the engine's services that their components used.
    objects_.clear();
    graveyard_.clear();
    component_graveyard_.clear();
    drop_services([](const WorldService&) { return true; });
}

// Services --------------------------------------------------------------------------------------

size_t World::next_service_id() {
    // One counter serves all worlds of the process, so a service type has the same id in each of
    // them. A world's table can therefore hold empty slots for types that only another world has
    // used.
    static std::atomic<size_t> next{0};
    return next++;
}

void World::add_service(size_t id, std::unique_ptr<WorldService> service) {
    if (service_slots_.size() <= id) service_slots_.resize(id + 1, nullptr);
    // The slot is filled before the phase check, so a second request during the same phase finds
    // this service instead of making another. With a table of 2 slots, id 5 grows it to 6 and
    // leaves the new slots before it null.
    service_slots_[id] = service.get();
    if (in_service_phase_) {
        services_made_in_phase_.push_back(std::move(service));
        return;
    }
    insert_service(std::move(service));
}

void World::insert_service(std::unique_ptr<WorldService> service) {
    // In frame order; a service made later runs after those of the same order.
    const int order = service->frame_order();
    // Strictly greater keeps equal orders in the order they were made: among 10, 100, 200, a new
    // 100 goes just before the 200.
    auto at = std::find_if(services_.begin(), services_.end(),
                           [&](const std::unique_ptr<WorldService>& s) { return s->frame_order() > order; });
    services_.insert(at, std::move(service));
}

void World::drop_services(bool (*which)(const WorldService&)) {
    // The last one that matches, again and again: a service that asks for another while it goes
    // gets a new one, which is dropped in its turn if it matches.
    for (;;) {
        auto it = std::find_if(services_.rbegin(), services_.rend(),
                               [&](const std::unique_ptr<WorldService>& s) { return which(*s); });
        if (it == services_.rend()) return;
        // Ownership moves to a local, so the destructor runs at the end of this pass, when the
        // list and the slot table no longer name the service. A request for its type from inside
        // the destructor then makes a new one rather than finding a half-destroyed one.
        std::unique_ptr<WorldService> gone = std::move(*it);
        // A reverse iterator's base() points one past its element; stepping once further first
        // gives the forward iterator to the element itself.
        services_.erase(std::next(it).base());
        std::replace(service_slots_.begin(), service_slots_.end(), gone.get(), static_cast<WorldService*>(nullptr));
    }
}

// Objects ---------------------------------------------------------------------------------------

GameObject* World::create_object(std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* o = owned.get();
    // Read before the push, so it equals the slot the object is about to take. destroy_now()
    // relies on this index to find the owning pointer.
    o->world_index_ = objects_.size();
    objects_.push_back(std::move(owned));
    register_object(o, parent);
    return o;
}

void World::register_object(GameObject* o, GameObject* parent) {
    o->parent_ = parent;
    if (parent)
        parent->children_.push_back(o);
    else
        roots_.push_back(o);
    // From here on component_attached() may run creation for this object; on an unregistered
    // object it only fills in the type.
    o->registered_ = true;
    o->refresh_activity();
}

void World::on_parent_changed(GameObject& o, GameObject* old_parent) {
    // roots_ holds the objects without a parent, so an object leaves it on gaining a parent and
    // joins at the back on losing one.
    if (!old_parent) std::erase(roots_, &o);
    if (!o.parent_) roots_.push_back(&o);
    // A persisting root that moves under a scene object follows that object's fate.
    if (o.parent_) o.persistent_ = o.parent_->persistent_;
}

void World::component_attached(Component& c) {
    // The lookup uses the dynamic type. A type that is not registered leaves type_ null, and
    // instantiate() then skips the component with a warning.
    if (!c.type_) c.type_ = types_.find(typeid(c));
    GameObject& o = *c.object_;
    if (!o.registered_ || !o.active_in_hierarchy_) return;
    // Set before the hook, since component_activity_changed() treats a component that is not
    // created as unable to be live.
    c.created_ = true;
    c.on_create();
    component_activity_changed(c);
}

// Compares what the component should be with what it is and runs the hooks only on a difference,
// so callers may call it freely after any change of enabled, created, destroyed or object
// activity.
void World::component_activity_changed(Component& c) {
    bool should_live = c.enabled_ && c.created_ && !c.destroyed_ && c.object_->active_in_hierarchy_;
    if (should_live == c.live_) return;
    // Stored before the hooks run: a hook that changes the activity again comes back here and must
    // be compared with the new state.
    c.live_ = should_live;
    if (should_live) {
        list_add(kUpdateList, c);
        list_add(kLateList, c);
        list_add(kFixedList, c);
        // The first-frame step is queued once in a component's life. start_queued_ keeps a
        // component that is disabled and enabled again before its turn from entering the queue
        // twice.
        if (!c.started_ && !c.start_queued_) {
            c.start_queued_ = true;
            start_queue_.push_back(&c);
        }
        // Parts hear of the change before the component's own hook, both here and on the way out.
        for (ComponentPart* p = c.parts_; p; p = p->next_) p->owner_live(true);
        c.on_enable();
    } else {
        list_remove(kUpdateList, c);
        list_remove(kLateList, c);
        list_remove(kFixedList, c);
        for (ComponentPart* p = c.parts_; p; p = p->next_) p->owner_live(false);
        c.on_disable();
    }
}

// Stops by object, whichever component started the routine. component_activity_changed() does not
// stop routines, so disabling one component alone leaves its routines going.
void World::object_deactivated(GameObject& o) {
    for (auto& r : routines_)
        if (r->object == &o) stop_entry(*r);
}

void World::dont_destroy_on_load(GameObject* o) {
    if (!o) return;
    if (o->parent_) {
        log::warning("DontDestroyOnLoad only works for root objects: " + o->path());
        return;
    }
    // The flag is stored on each object, so the whole subtree is marked; the explicit stack avoids
    // deep recursion.
    std::vector<GameObject*> stack{o};
    while (!stack.empty()) {
        GameObject* at = stack.back();
        stack.pop_back();
        at->persistent_ = true;
        for (GameObject* ch : at->children_) stack.push_back(ch);
    }
}

GameObject* World::instantiate_for(const Component& by, std::string_view field, const GameObject& original,
                                   GameObject* parent) {
    const GameObject& self = by.game_object();
    if (&self == &original || self.is_descendant_of(original)) {
        log::error(by.type_name() + " on " + self.path() + ", field \"" + std::string(field) + "\": " + original.path() +
                   " holds this object, so its copy would copy itself again without end; not copied");
        return nullptr;
    }
    return instantiate(original, parent);
}

// Works in stages: refuse impossible copies, build the objects, make the components, copy the
// fields, then run the lifecycle. No hook of the copied components runs before the whole copy is
// in place, so on_create can already follow references inside it.
GameObject* World::instantiate(const GameObject& original, GameObject* parent) {
    // A copy put inside its own original would be met again while the original's children are
    // copied, and copied again without end.
    if (parent && (parent == &original || parent->is_descendant_of(original))) {
        log::error("A copy of " + original.path() + " cannot go under " + parent->path() +
                   ", which is part of the original; not copied");
        return nullptr;
    }
    // Count first: a copy too large to be meant is refused before anything is made.
    size_t count = 0;
    std::vector<const GameObject*> walk{&original};
    // Stops as soon as the count reaches 10001, so refusing a huge tree costs no more than walking
    // the limit.
    while (!walk.empty() && count <= kMaxObjectsPerCopy) {
        const GameObject* at = walk.back();
        walk.pop_back();
        ++count;
        for (const GameObject* ch : at->children_) walk.push_back(ch);
    }
    if (count > kMaxObjectsPerCopy) {
        log::error("A copy of " + original.path() + " would make more than " + std::to_string(kMaxObjectsPerCopy) +
                   " objects; not copied");
        return nullptr;
    }
    // Maps each original object and component to its copy, for the field copiers to redirect
    // references with.
    CloneMap map;
    std::vector<std::pair<const GameObject*, GameObject*>> order; // parents before children
    // Build the object tree without running any lifecycle yet.
    std::vector<std::pair<const GameObject*, GameObject*>> stack{{&original, parent}};
    GameObject* root_copy = nullptr;
    while (!stack.empty()) {
        auto [src, dst_parent] = stack.back();
        stack.pop_back();
        auto owned = std::make_unique<GameObject>(*this, src->name_);
        GameObject* copy = owned.get();
        copy->world_index_ = objects_.size();
        objects_.push_back(std::move(owned));
        copy->tag_ = src->tag_;
        copy->active_self_ = src->active_self_;
        copy->local_position_ = src->local_position_;
        copy->local_rotation_ = src->local_rotation_;
        copy->local_scale_ = src->local_scale_;
        // Linked by hand instead of through register_object(), which would refresh the activity
        // before the components exist.
        copy->parent_ = dst_parent;
        if (dst_parent) {
            dst_parent->children_.push_back(copy);
            copy->persistent_ = dst_parent->persistent_;
        } else {
            roots_.push_back(copy);
        }
        if (!root_copy) root_copy = copy;
        map.objects[src] = copy;
        order.push_back({src, copy});
        // Pushed in reverse because the stack hands back the last one first: children A, B are
        // pushed as B, A, so A is copied first and the copies keep the sibling order.
        for (auto it = src->children_.rbegin(); it != src->children_.rend(); ++it) stack.push_back({*it, copy});
    }
    // Components: make each registered one, then copy fields with references remapped.
    std::vector<std::pair<const Component*, Component*>> pairs;
    for (auto& [src, copy] : order) {
        for (auto& c : src->components_) {
            if (c->destroyed_) continue;
            if (!c->type_ || !c->type_->make_component) {
                log::warning("Cannot copy an unregistered component on " + src->path());
                continue;
            }
            auto made = c->type_->make_component();
            made->object_ = copy;
            made->type_ = c->type_;
            // Written directly, not through set_enabled(), so nothing reacts until
            // bring_to_life().
            made->enabled_ = c->enabled_;
            map.components[c.get()] = made.get();
            pairs.push_back({c.get(), made.get()});
            copy->components_.push_back(std::move(made));
        }
    }
    // A separate pass after all components are made, because a field may refer to a component that
    // comes later in the tree. A field without a copier keeps the value make_component() gave it.
    for (auto& [src, dst] : pairs)
        for (const FieldInfo& f : src->type_->fields)
            if (f.copy) f.copy(dst, src, map);
    // Lifecycle: create all, then enable all, parents before children.
    std::vector<GameObject*> objs;
    for (auto& p : order) objs.push_back(p.second);
    bring_to_life(objs);
    return root_copy;
}

// Needs parents before children, and objects whose components have not yet been enabled. Creation
// finishes for the whole list before enabling starts, so an on_enable hook finds its neighbours on
// active objects already created.
void World::bring_to_life(const std::vector<GameObject*>& in_order) {
    // Ends when the function returns, after the enabling loop; if this is the outermost pass, the
    // queued work runs then.
    ActivationPass pass(*this);
    for (GameObject* o : in_order) {
        o->registered_ = true;
        // Reads the parent's result, which is why the order matters. An object with active_self_
        // set under an inactive parent comes out inactive, and its components are not created
        // here.
        o->active_in_hierarchy_ = o->active_self_ && (!o->parent_ || o->parent_->active_in_hierarchy_);
        if (!o->active_in_hierarchy_) continue;
        // Walks by index and reads the size anew each time, since on_create may attach components
        // and reallocate the vector. Those attached to an active object were created on
        // attachment, and the created_ check skips them.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (!c.created_ && !c.destroyed_) {
                c.created_ = true;
                c.on_create();
            }
        }
    }
    for (GameObject* o : in_order) {
        // Checked again because a creation hook may have deactivated or destroyed an object in the
        // list.
        if (!o->active_in_hierarchy_ || o->destroyed_) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) component_activity_changed(*o->components_[i]);
    }
}

void World::after_activation(std::function<void()> work) {
    // Outside a pass there is nothing to wait for, so the work runs before this call returns.
    if (activation_depth_ == 0) {
        work();
        return;
    }
    after_activation_.push_back(std::move(work));
}

void World::end_activation() {
    // The depth reaches zero before the queue runs, so work that calls after_activation() outside
    // a new pass runs at once instead of being queued.
    if (--activation_depth_ > 0) return;
    // Queued work may activate more objects; their passes run what they queue themselves.
    while (!after_activation_.empty()) {
        std::vector<std::function<void()>> work;
        // Taken out of the member first, because running an item may add to after_activation_ and
        // would otherwise disturb the loop.
        work.swap(after_activation_);
        for (auto& w : work) w();
    }
}

// Takes a slot and a parent but leaves registered_ unset, so components can be attached and filled
// in without hooks. bring_to_life() must follow to register the object.
GameObject* World::create_unregistered(std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* o = owned.get();
    o->world_index_ = objects_.size();
    objects_.push_back(std::move(owned));
    o->parent_ = parent;
    if (parent)
        parent->children_.push_back(o);
    else
        roots_.push_back(o);
    return o;
}

void World::destroy(GameObject* o) {
    // destroyed_ is not set until the flush, so the same object can be queued twice;
    // flush_destruction() skips the second entry through alive().
    if (o && !o->destroyed_) pending_destroy_.push_back(o);
}

void World::destroy(Component* c) {
    if (c && !c->destroyed_) pending_component_destroy_.push_back(c);
}

void World::destroy_immediate(GameObject* o) {
    if (o) destroy_now(*o);
}

void World::destroy_now(GameObject& root) {
    if (root.destroyed_) return;
    std::vector<GameObject*> subtree{&root};
    // The list grows while it is walked, so it is indexed rather than iterated. The result has
    // parents before children.
    for (size_t i = 0; i < subtree.size(); ++i)
        for (GameObject* ch : subtree[i]->children_) subtree.push_back(ch);
    // Disabled hooks first, for the whole subtree, then destroyed hooks.
    for (GameObject* o : subtree) {
        // Set before any hook, so a nested request to destroy the same object returns at once.
        o->destroyed_ = true;
        for (auto& c : o->components_) {
            bool was_destroyed = c->destroyed_;
            c->destroyed_ = true;
            // A component already being destroyed on its own has had its activity change, so it is
            // not repeated.
            if (!was_destroyed) component_activity_changed(*c);
        }
        object_deactivated(*o);
    }
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) {
            // Components that were never created, such as those of an object that was never
            // active, get no on_destroy either.
            if (c->created_ && c->alive()) c->on_destroy();
            // The start queue holds plain pointers, so an entry has to leave it before the
            // component's memory is freed.
            if (c->start_queued_) std::erase(start_queue_, c.get()), c->start_queued_ = false;
            c->mark_dead();
        }
        // Services are told once the object's components are dead but before the object itself is
        // marked dead.
        for_each_service([&](WorldService& s) { s.object_destroyed(*o); });
        o->mark_dead();
    }
    // Only the root is unlinked from the living scene; the descendants keep their links within the
    // dead subtree.
    if (root.parent_)
        std::erase(root.parent_->children_, &root);
    else
        std::erase(roots_, &root);
    root.parent_ = nullptr;
    // Free later: a hook up the stack may still be running on one of these objects. The slot
    // stays empty until the end of the frame, so the others keep their creation order.
    for (GameObject* o : subtree) {
        // Depends on world_index_ still matching the slot, which squeeze_object_slots() maintains
        // when it moves objects.
        graveyard_.push_back(std::move(objects_[o->world_index_]));
        ++freed_object_slots_;
    }
}

void World::squeeze_object_slots(bool always) {
    // Squeezing walks every slot; waiting until an eighth are empty keeps a frame that destroys a
    // few objects in a large scene cheap, while look-ups skip at most that many empty slots.
    if (freed_object_slots_ == 0 || (!always && freed_object_slots_ * 8 < objects_.size())) return;
    size_t out = 0;
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i]) {
            // The index is updated before the move, because afterwards slot i no longer holds the
            // object.
            objects_[i]->world_index_ = out;
            if (out != i) objects_[out] = std::move(objects_[i]);
            ++out;
        }
    objects_.resize(out);
    freed_object_slots_ = 0;
}

// Runs the hooks in the order disable, stop routines, destroy, so on_destroy finds the component's
// routines already stopped. The memory goes to the graveyard because one of its own hooks may
// still be on the call stack.
void World::destroy_component_now(Component& c) {
    if (c.destroyed_) return;
    c.destroyed_ = true;
    component_activity_changed(c);
    stop_routines_of(c);
    if (c.created_) c.on_destroy();
    if (c.start_queued_) std::erase(start_queue_, &c), c.start_queued_ = false;
    c.mark_dead();
    auto& comps = c.object_->components_;
    // Searched for by address after the hooks, since they may have changed the object's component
    // list.
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == &c) {
            component_graveyard_.push_back(std::move(comps[i]));
            comps.erase(comps.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
}

void World::flush_destruction() {
    // Destroying may ask for more destruction; loop until the queues are empty.
    while (!pending_destroy_.empty() || !pending_component_destroy_.empty()) {
        std::vector<Component*> comps;
        // Swapped out so that requests made by hooks land in a fresh queue, which the outer loop
        // picks up. Destroyed objects stay in the graveyard through this loop, so testing alive()
        // on a stale entry still reads valid memory.
        comps.swap(pending_component_destroy_);
        for (Component* c : comps)
            if (c->alive()) destroy_component_now(*c);
        std::vector<GameObject*> objs;
        objs.swap(pending_destroy_);
        for (GameObject* o : objs)
            if (o->alive()) destroy_now(*o);
    }
}

void World::free_graveyard() {
    // Components go first, while the object each one points to still exists.
    component_graveyard_.clear();
    graveyard_.clear();
}

void World::clear_scene_objects() {
    // Collected first because destroy_now() removes entries from roots_. A root that an earlier
    // one's hooks already destroyed is skipped inside destroy_now().
    std::vector<GameObject*> doomed;
    for (GameObject* r : roots_)
        if (!r->persistent_) doomed.push_back(r);
    for (GameObject* r : doomed) destroy_now(*r);
    pending_destroy_.clear();
    squeeze_object_slots(true);
}

GameObject* World::find(std::string_view name) const {
    for (auto& o : objects_)
        if (o && o->active_in_hierarchy_ && o->name_ == name) return o.get();
    return nullptr;
}

GameObject* World::find_with_tag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o && o->active_in_hierarchy_ && o->tag_ == tag) return o.get();
    return nullptr;
}

void World::find_all_with_tag(std::string_view tag, std::vector<GameObject*>& out) const {
    for (auto& o : objects_)
        if (o && o->active_in_hierarchy_ && o->tag_ == tag) out.push_back(o.get());
}

// For "/A/B/C" the first part is "A" and "B/C" is looked up below it. Root names may repeat, so a
// root called A without that descendant does not end the search. A path without a leading slash
// finds nothing.
GameObject* World::find_path(std::string_view path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (GameObject* r : roots_) {
        if (r->name_ != first) continue;
        if (slash == std::string_view::npos) return r;
        if (GameObject* found = r->find_descendant(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// Per-phase lists ---------------------------------------------------------------------------------

namespace {
// Indexed by ListKind, so the order must follow that enum. A component with one of these bits in
// unused_hooks_ is kept off the matching list.
constexpr std::uint8_t kListBits[3] = {1, 2, 4}; // Component::kUpdate, kLateUpdate, kFixedUpdate
}

void World::list_add(ListKind kind, Component& c) {
    // A slot of zero or more means the component is already listed, which makes adding twice
    // harmless.
    if (c.list_slot_[kind] >= 0 || (c.unused_hooks_ & kListBits[kind])) return;
    c.list_slot_[kind] = static_cast<int>(lists_[kind].size());
    lists_[kind].push_back(&c); // beyond the count of a running pass: first called next pass
}

void World::list_remove(ListKind kind, Component& c) {
    int slot = c.list_slot_[kind];
    if (slot < 0) return;
    // Emptied rather than erased, so the slots stored in other components and the index of a
    // running dispatch() stay valid.
    lists_[kind][static_cast<size_t>(slot)] = nullptr;
    c.list_slot_[kind] = -1;
    list_dirty_[kind] = true;
}

void World::compact(ListKind kind) {
    // Waits while the list is being walked, since moving entries would make the pass skip some;
    // dispatch() compacts again when it ends.
    if (!list_dirty_[kind] || list_iterating_[kind]) return;
    auto& list = lists_[kind];
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]) {
            // Turning A, null, B into A, B changes B's stored slot from 2 to 1; without this,
            // list_remove() would clear the wrong entry.
            list[i]->list_slot_[kind] = static_cast<int>(out);
            list[out++] = list[i];
        }
    list.resize(out);
    list_dirty_[kind] = false;
}

// Calls one hook on the components that were listed when the pass began. Entries are read by index
// because a hook may add to the list and reallocate it; removed ones show up as null.
template <class Call>
void World::dispatch(ListKind kind, std::uint8_t unused_bit, Call call) {
    compact(kind);
    list_iterating_[kind] = true;
    auto& list = lists_[kind];
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // One enabled during this phase gets its first-frame step first, in the next pass.
        if (!c || !c->started_) continue;
        call(*c);
        // The bit is tested after the call, so a component found not to use the hook costs one
        // call and then leaves the list. The slot is compared because the hook may have removed
        // the component, or removed and added it again further back.
        if ((c->unused_hooks_ & unused_bit) && list[i] == c) list_remove(kind, *c);
    }
    list_iterating_[kind] = false;
    compact(kind);
}

size_t World::component_count() const {
    size_t n = 0;
    for (auto& o : objects_) n += o ? o->components().size() : 0;
    return n;
}

// Counts list entries, so a component on all three lists counts three times.
size_t World::per_frame_count() const {
    size_t n = 0;
    for (auto& list : lists_)
        for (Component* c : list) n += c ? 1 : 0;
    return n;
}

void World::run_starts() {
    // Components enabled by a first-frame step get theirs in the same pass.
    while (!start_queue_.empty()) {
        // The queue is swapped into a second vector, so hooks can add to start_queue_ while this
        // batch is walked, and both keep their capacity between frames.
        start_work_.swap(start_queue_);
        for (size_t i = 0; i < start_work_.size(); ++i) {
            Component* c = start_work_[i];
            if (!c) continue;
            c->start_queued_ = false;
            // Checked at the last moment, as an earlier step in the batch may have disabled or
            // destroyed this one. If it was only disabled, started_ stays false and the next
            // enabling queues it again.
            if (c->live_ && !c->started_ && !c->destroyed_) {
                c->started_ = true;
                c->on_start();
            }
        }
        start_work_.clear();
    }
}

// The frame -------------------------------------------------------------------------------------

void World::step(double dt) {
    // Advanced first, so hooks and routines of this frame read the new time and frame count.
    clock_.advance(dt);
    run_starts();

    // The keys, then the input actions, then the UI pointer (the services' frame order). A
    // service made during the phase takes part from the next frame.
    for_each_service([](WorldService& s) { s.frame_input(); });

    run_fixed_steps(dt);

    // Input and fixed steps may have enabled components, and dispatch() passes over those that
    // have not started.
    run_starts();
    dispatch(kUpdateList, Component::kUpdate, [](Component& c) { c.on_update(); });
    resume_routines(false);
    dispatch(kLateList, Component::kLateUpdate, [](Component& c) { c.on_late_update(); });

    if (draw_) draw_();
    resume_routines(true);

    flush_destruction();
    for_each_service([](WorldService& s) { s.frame_end(); });
    // The frame_end hooks may ask for more destruction, which must not linger into the next frame.
    flush_destruction();
    squeeze_object_slots();
    collect_routines();
    // Comes last, when the frame's hooks have returned and the pending queues that could name
    // these objects are empty.
    free_graveyard();
}

void World::run_fixed_steps(double dt) {
    const double step = clock_.fixed_delta_time();
    // A step of zero or less turns the fixed phase off, and no backlog builds up meanwhile.
    if (step <= 0) return;
    fixed_step_accumulator_ += dt;
    int steps = 0;
    // With a step of 0.02 and frames of 0.05, the first frame runs 2 steps and keeps 0.01, and the
    // next has 0.06 and runs 3. The small tolerance keeps a rounding error from pushing a due step
    // into the next frame.
    while (fixed_step_accumulator_ + 1e-9 >= step) {
        // With a limit of 8 and a step of 0.02, a frame of 1 second runs 0.16 seconds of steps and
        // discards the other 0.84.
        if (steps == max_physics_steps_) {
            fixed_step_accumulator_ = 0; // drop the backlog rather than spiral
            break;
        }
        fixed_step_accumulator_ -= step;
        ++steps;
        run_starts();
        dispatch(kFixedList, Component::kFixedUpdate, [](Component& c) { c.on_fixed_update(); });
        for_each_service([&](WorldService& s) { s.frame_fixed_step(static_cast<float>(step)); });
    }
}

// Routines --------------------------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrown only to learn its type. The exception does not leave the routine, which then
        // goes on to its final suspension like one that ended normally.
        throw;
    } catch (const std::exception& e) {
        log::error(std::string("A routine stopped on an exception: ") + e.what());
    } catch (...) {
        log::error("A routine stopped on an exception");
    }
}

void detail::suspend_for(Routine::Handle h, WaitKind kind, double seconds, std::function<bool()> condition) {
    auto& p = h.promise();
    p.wait = kind;
    p.condition = std::move(condition);
    // resume_routines() compares this with the current frame, so that timed, conditional and
    // next-frame waits last at least until the following frame.
    p.suspended_frame = p.world ? p.world->clock().frame_count() : 0;
    p.suspended_in_end_of_frame = false;
    // Stored as a point in time: a wait of 2 seconds begun at 10 is due at 12.
    p.until_time = p.world ? p.world->clock().time() + seconds : seconds;
    if (p.world) p.suspended_in_end_of_frame = p.world->in_end_of_frame();
}

bool Routine::await_suspend(Handle parent) {
    auto& pp = parent.promise();
    if (!pp.world) return false;
    pp.wait = WaitKind::routine;
    // The child has no id yet; await_child_routine() fills it in before the child first runs.
    pp.child = 0;
    World& world = *pp.world;
    Handle child = release();
    // A true result leaves the parent suspended, and false lets it continue straight away. The
    // released handle now belongs to the world, which either registers or destroys it.
    return world.await_child_routine(parent, child);
}

RoutineId World::start_routine(Component& owner, Routine routine) {
    if (!routine.valid()) return 0;
    if (!owner.object_->active_in_hierarchy_ || owner.destroyed_) {
        log::warning("A routine cannot start on the inactive object " + owner.object_->path());
        return 0;
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->handle = routine.release();
    entry->object = owner.object_;
    entry->component = &owner;
    // Ids start at 1, so 0 is free to mean no routine, both as a result and as an absent parent.
    entry->id = ++next_routine_id_;
    auto& p = entry->handle.promise();
    p.world = this;
    p.id = entry->id;
    // The entry lives on the heap, so this reference survives a reallocation of routines_ when the
    // routine starts others.
    RoutineEntry& e = *entry;
    routines_.push_back(std::move(entry));
    // Runs up to the first suspension inside this call, so the routine may already have ended when
    // its id is returned.
    resume(e);
    return e.id;
}

bool World::await_child_routine(Routine::Handle parent, Routine::Handle child) {
    RoutineEntry* parent_entry = nullptr;
    for (auto& r : routines_)
        if (r->handle == parent) parent_entry = r.get();
    if (!parent_entry || parent_entry->stopped) {
        child.destroy();
        return false;
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->handle = child;
    entry->object = parent_entry->object;
    entry->component = parent_entry->component;
    entry->id = ++next_routine_id_;
    entry->parent = parent_entry->id;
    auto& p = child.promise();
    p.world = this;
    p.id = entry->id;
    // Set before the child runs, because finish_routine() matches this id to decide whether the
    // parent was waiting for it.
    parent.promise().child = entry->id;
    RoutineEntry& e = *entry;
    routines_.push_back(std::move(entry));
    resume(e);
    // A child that ended at once lets the parent go on without suspending.
    if (e.stopped) {
        parent.promise().wait = WaitKind::none;
        return false;
    }
    return true;
}

void World::resume(RoutineEntry& e) {
    // While this is set, stop_entry() only marks the entry, since a coroutine frame cannot be
    // destroyed while it executes. The check after the resume then destroys it.
    e.running = true;
    e.handle.promise().wait = WaitKind::none;
    e.handle.resume();
    e.running = false;
    if (e.stopped) {
        e.handle.destroy();
        return;
    }
    if (e.handle.done()) finish_routine(e);
}

void World::finish_routine(RoutineEntry& e) {
    if (e.stopped) return;
    e.stopped = true;
    routines_dirty_ = true;
    e.handle.destroy();
    if (!e.parent) return;
    for (auto& r : routines_) {
        RoutineEntry& parent = *r;
        // A running parent is still inside await_child_routine(), which reports the child's end by
        // returning false; resuming it here as well would enter it twice.
        if (parent.id != e.parent || parent.stopped || parent.running) continue;
        auto& p = parent.handle.promise();
        if (p.wait == WaitKind::routine && p.child == e.id) resume(parent);
        break;
    }
}

void World::resume_routines(bool end_of_frame) {
    in_end_of_frame_ = end_of_frame;
    const std::uint64_t frame = clock_.frame_count();
    const double now = clock_.time();
    // Routines started during this pass lie beyond n and are first looked at in a later pass.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.stopped || e.running) continue;
        auto& p = e.handle.promise();
        bool ready = false;
        if (end_of_frame) {
            // A wait begun earlier in the frame ends in this frame's closing phase; one begun
            // during that phase waits for the next frame's.
            ready = p.wait == WaitKind::end_of_frame &&
                    (p.suspended_frame < frame || !p.suspended_in_end_of_frame);
        } else {
            switch (p.wait) {
            // A wait of 0 seconds still lasts until the next frame. The tolerance keeps rounding
            // in the summed time from costing one more frame.
            case WaitKind::seconds: ready = p.suspended_frame < frame && now + 1e-7 >= p.until_time; break;
            case WaitKind::until: ready = p.suspended_frame < frame && p.condition && p.condition(); break;
            case WaitKind::next_frame: ready = p.suspended_frame < frame; break;
            default: break;
            }
        }
        // The condition is a caller's function and may have stopped this very routine, whose frame
        // would then be gone.
        if (ready && !e.stopped) resume(e);
    }
    in_end_of_frame_ = false;
}

void World::stop_entry(RoutineEntry& r) {
    if (r.stopped) return;
    r.stopped = true;
    routines_dirty_ = true;
    if (!r.running) r.handle.destroy();
}

void World::stop_routine(RoutineId id) {
    // A routine waiting on a child started with co_await takes the child along.
    while (id) {
        RoutineId child = 0;
        for (auto& r : routines_) {
            if (r->id == id) stop_entry(*r);
            else if (r->parent == id && !r->stopped) child = r->id;
        }
        id = child;
    }
}

void World::stop_routines_of(const Component& owner) {
    for (auto& r : routines_)
        if (r->component == &owner) stop_entry(*r);
}

size_t World::routine_count() const {
    size_t n = 0;
    for (auto& r : routines_) n += r->stopped ? 0 : 1;
    return n;
}

void World::collect_routines() {
    if (!routines_dirty_) return;
    // During a frame, entries are erased only here, so the loops over routines_ can keep indexes
    // and references while routines run.
    std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& r) { return r->stopped && !r->running; });
    routines_dirty_ = false;
}

// Component API ---------------------------------------------------------------------------------

void Component::set_enabled(bool enabled) {
    if (enabled == enabled_ || destroyed_) return;
    enabled_ = enabled;
    // The flag is only half of the answer: on an inactive object this call finds nothing to
    // change, and the hooks wait until the object becomes active.
    object_->world().component_activity_changed(*this);
}

bool Component::is_active_and_enabled() const { return live_; }

const std::string& Component::type_name() const {
    // Static because a reference is returned, which must stay valid after the call for a component
    // without a registered type.
    static const std::string empty;
    return type_ ? type_->name : empty;
}

RoutineId Component::start_routine(Routine routine) { return world().start_routine(*this, std::move(routine)); }
void Component::stop_routine(RoutineId id) { world().stop_routine(id); }
void Component::stop_all_routines() { world().stop_routines_of(*this); }

} // namespace cw
