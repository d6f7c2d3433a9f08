// The records behind colliders and rigid bodies: slots taken and freed, marked for a rebuild, taken
// out of Bullet; which live rigid body carries an object; a Bullet object back to its collider.
#include <algorithm>

#include "engine/physics/physics_impl.h"

namespace cw {

namespace {

constexpr float kBroadphaseMargin = 0.25f;

} // namespace

Rigidbody* Physics::Impl::live_body_in_parent(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        for (auto& c : p->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()))
                if (rb->alive() && rb->is_active_and_enabled() && !rb->duplicate_ && rb->slot_ != kNoSlot) return rb;
    return nullptr;
}

Physics::Impl::Impl() {
    // Moving bounds are kept this much fatter than the shapes (Bullet's default is 0.05 m), so
    // that an object moving a few centimetres a step updates the broadphase tree only every few
    // steps; most of a crowd's step cost is those updates.
    gDbvtMargin = kBroadphaseMargin;
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
    // Static colliders rest; only what moves gets new bounds (see sync).
    dynamics.setForceUpdateAllAabbs(false);
}

Physics::Impl::~Impl() {
    for (auto& b : bodies) remove_body_from_bullet(*b);
    for (auto& r : colliders)
        if (r->object && r->object->getBroadphaseHandle()) dynamics.removeCollisionObject(r->object.get());
}

std::uint32_t Physics::Impl::add_collider(Collider& c) {
    std::uint32_t slot;
    if (!free_colliders.empty()) {
        slot = free_colliders.back();
        free_colliders.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(colliders.size());
        colliders.push_back(std::make_unique<ColliderRec>());
    }
    ColliderRec& r = *colliders[slot];
    r.collider = &c;
    r.head = PhysObj{};
    r.head.slot = slot;
    r.character = dynamic_cast<CharacterController*>(&c) != nullptr;
    r.type = r.character                                ? ShapeType::Character
             : dynamic_cast<BoxCollider*>(&c) != nullptr    ? ShapeType::Box
             : dynamic_cast<SphereCollider*>(&c) != nullptr ? ShapeType::Sphere
             : dynamic_cast<CapsuleCollider*>(&c) != nullptr ? ShapeType::Capsule
                                                            : ShapeType::Mesh;
    r.wanted = true;
    r.key = ShapeKey{};
    r.watch.watch(c.game_object(), moved, slot);
    mark_dirty(r);
    return slot;
}

void Physics::Impl::mark_dirty(ColliderRec& r) {
    if (r.dirty) return;
    r.dirty = true;
    dirty_colliders.push_back(r.head.slot);
}

void Physics::Impl::mark_dirty(BodyRec& b) {
    if (b.dirty) return;
    b.dirty = true;
    dirty_bodies.push_back(b.head.slot);
}

void Physics::Impl::mark_subtree_dirty(GameObject& root) {
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (auto& c : o->components())
            if (auto* col = dynamic_cast<Collider*>(c.get()))
                if (col->slot_ != kNoSlot) mark_dirty(*colliders[col->slot_]);
        for (GameObject* ch : o->children()) stack.push_back(ch);
    }
}

void Physics::Impl::remove_from_bullet(ColliderRec& r) {
    if (r.object && r.object->getBroadphaseHandle()) {
        dynamics.removeCollisionObject(r.object.get());
    }
    if (r.body != kNoSlot) {
        // The body leaves until its compound is rebuilt without this collider.
        BodyRec& b = *bodies[r.body];
        remove_body_from_bullet(b);
        mark_dirty(b);
        r.body = kNoSlot;
        r.child = -1;
    }
}

void Physics::Impl::leave(std::uint32_t slot, bool destroyed) {
    ColliderRec& r = *colliders[slot];
    remove_from_bullet(r);
    if (!r.pair_count) return;
    for (Pair& p : prev) {
        if (p.gone || (p.a != slot && p.b != slot)) continue;
        p.gone = true;
        --colliders[p.a]->pair_count;
        --colliders[p.b]->pair_count;
        // A collider that still exists can be handed out: the other side hears an exit. A
        // destroyed one never is: its pairs end without events.
        if (!destroyed && p.entered) pending_exits.push_back(p);
    }
}

void Physics::Impl::free_collider(std::uint32_t slot) {
    ColliderRec& r = *colliders[slot];
    r.collider = nullptr;
    r.wanted = false;
    r.dirty = false;
    ++r.gen; // pending events that name this slot are stale now
    r.object.reset();
    r.shape.reset();
    r.body_object.reset();
    r.watch.unwatch();
    r.pair_count = 0;
    free_colliders.push_back(slot);
}

std::uint32_t Physics::Impl::add_body(Rigidbody& rb) {
    std::uint32_t slot;
    if (!free_bodies.empty()) {
        slot = free_bodies.back();
        free_bodies.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(bodies.size());
        bodies.push_back(std::make_unique<BodyRec>());
    }
    BodyRec& b = *bodies[slot];
    b.rb = &rb;
    b.head = PhysObj{};
    b.head.slot = slot;
    b.wanted = true;
    b.dynamic = false;
    b.pending_force = b.pending_torque = b.pending_dv = b.pending_dw = glm::vec3(0.0f);
    mark_dirty(b);
    return slot;
}

void Physics::Impl::remove_body_from_bullet(BodyRec& b) {
    if (b.body && b.body->isInWorld()) dynamics.removeRigidBody(b.body.get());
}

void Physics::Impl::free_body(std::uint32_t slot) {
    BodyRec& b = *bodies[slot];
    remove_body_from_bullet(b);
    for (std::uint32_t s : b.children)
        if (colliders[s]->body == slot) colliders[s]->body = kNoSlot, colliders[s]->child = -1;
    b.children.clear();
    b.rb = nullptr;
    b.wanted = false;
    b.dirty = false;
    ++b.gen;
    b.body.reset();
    b.compound.reset();
    b.empty.reset();
    b.watch.unwatch();
    free_bodies.push_back(slot);
}

std::uint32_t Physics::Impl::slot_at(const PhysObj& o, int child) const {
    if (!o.compound) return o.slot;
    const BodyRec& b = *bodies[o.slot];
    if (child < 0 || static_cast<size_t>(child) >= b.children.size()) return kNoSlot;
    return b.children[static_cast<size_t>(child)];
}

Collider* Physics::Impl::collider_at(const PhysObj& o, int child) const {
    const std::uint32_t s = slot_at(o, child);
    if (s == kNoSlot) return nullptr;
    const ColliderRec& r = *colliders[s];
    return r.wanted ? r.collider : nullptr;
}

} // namespace cw
