// Bringing Bullet up to date with the scene: colliders and bodies rebuilt when they were added,
// enabled or changed, and moved where their objects moved.
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_impl.h"

namespace cw {

void Physics::Impl::rebuild_collider(std::uint32_t slot) {
    ColliderRec& r = *colliders[slot];
    r.dirty = false;
    remove_from_bullet(r);
    r.joined = false;
    if (!r.collider || !r.wanted) return;
    Collider& c = *r.collider;
    GameObject& o = c.game_object();

    // Who carries it: a rigid body on the object or a parent, else a character controller here.
    Rigidbody* rb = live_body_in_parent(o);
    const void* key = rb;
    GameObject* body_object = rb ? &rb->game_object() : nullptr;
    if (!key) {
        if (r.character) {
            key = &c;
        } else if (auto* cc = o.get_component<CharacterController>(); cc && cc->is_active_and_enabled()) {
            key = cc;
        }
    }
    glm::vec3 pos, scale;
    glm::quat rot;
    world_pose(o, pos, rot, scale);
    r.key = shape_key(r, scale);
    r.offset = glm::vec3(r.key.v[4], r.key.v[5], r.key.v[6]);
    r.trigger = !r.character && c.isTrigger;
    r.body_object = body_object && body_object != &o ? body_object : nullptr;
    r.head.flags = (r.trigger ? kTrigger : 0u) | (key ? kHasBody : 0u);
    r.head.body_key = key;
    r.head.object = &o;
    r.head.compound = false;
    r.head.slot = slot;

    // Solid colliders on a dynamic body's object or below it (up to another body) shape the body.
    const bool joins = rb && !rb->isKinematic && !r.trigger && !r.character;
    r.shape = make_shape(r.key, joins, c.world());
    if (joins) {
        r.joined = true;
        mark_dirty(*bodies[rb->slot_]);
        return;
    }
    if (!r.object) r.object = std::make_unique<btCollisionObject>();
    r.object->setUserPointer(&r.head);
    r.object->setCollisionShape(r.shape.get());
    int flags = key ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    r.object->setCollisionFlags(flags);
    // Whatever moves stays awake, so that overlaps at rest keep being reported; static colliders
    // sleep and are only looked at against moving ones.
    r.object->forceActivationState(key ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    r.pos = pos;
    r.rot = rot;
    const glm::quat shape_rot = r.character ? glm::quat(1, 0, 0, 0) : rot;
    r.object->setWorldTransform(make_transform(pos + rot * r.offset, shape_rot));
    dynamics.addCollisionObject(r.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

void Physics::Impl::rebuild_body(std::uint32_t slot) {
    BodyRec& b = *bodies[slot];
    b.dirty = false;
    const bool was_in = b.body && b.body->isInWorld();
    if (was_in && b.rb) {
        b.rb->velocity_ = to_glm(b.body->getLinearVelocity());
        b.rb->angular_velocity_ = to_glm(b.body->getAngularVelocity());
    }
    remove_body_from_bullet(b);
    for (std::uint32_t s : b.children)
        if (colliders[s]->body == slot) colliders[s]->body = kNoSlot, colliders[s]->child = -1;
    b.children.clear();
    if (!b.rb || !b.wanted) return b.watch.unwatch();
    Rigidbody& rb = *b.rb;
    GameObject& o = rb.game_object();
    b.dynamic = !rb.isKinematic;
    b.mass = rb.mass;
    b.gravity = rb.useGravity;
    if (!b.dynamic) return b.watch.unwatch(); // a kinematic body's colliders follow its object on their own
    // A dynamic body hears of its object being placed by hand.
    if (!b.watch.object()) b.watch.watch(o, moved, slot | kBodyWatch);

    glm::vec3 pos, scale;
    glm::quat rot;
    world_pose(o, pos, rot, scale);
    const glm::quat to_body = glm::inverse(rot);
    auto compound = std::make_unique<btCompoundShape>(true, 1);
    // The colliders of the object and of its children, down to objects with a body of their own.
    std::vector<GameObject*>& stack = scratch_objects;
    stack.assign(1, &o);
    while (!stack.empty()) {
        GameObject* at = stack.back();
        stack.pop_back();
        if (at != &o && live_body_in_parent(*at) != &rb) continue;
        for (auto& c : at->components()) {
            auto* col = dynamic_cast<Collider*>(c.get());
            if (!col || col->slot_ == kNoSlot) continue;
            ColliderRec& r = *colliders[col->slot_];
            if (!r.wanted || !r.joined || r.dirty || !r.shape) continue;
            // Its pose relative to the body, kept to see the child move on its own.
            glm::vec3 cp = pos, cs;
            glm::quat cr = rot;
            if (at != &o) world_pose(*at, cp, cr, cs);
            r.pos = to_body * (cp - pos);
            r.rot = glm::normalize(to_body * cr);
            btTransform local(to_bt(r.rot), to_bt(r.pos + r.rot * r.offset));
            r.body = slot;
            r.child = compound->getNumChildShapes();
            compound->addChildShape(local, r.shape.get());
            b.children.push_back(col->slot_);
        }
        for (GameObject* ch : at->children()) stack.push_back(ch);
    }
    btCollisionShape* shape = compound.get();
    if (b.children.empty()) {
        if (!b.empty) b.empty = std::make_unique<btSphereShape>(0.01f);
        shape = b.empty.get();
    }
    const float mass = std::max(rb.mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    shape->calculateLocalInertia(mass, inertia);
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        b.body = std::make_unique<btRigidBody>(info);
    } else {
        b.body->setCollisionShape(shape);
        b.body->setMassProps(mass, inertia);
        b.body->updateInertiaTensor();
    }
    b.compound = std::move(compound);
    b.head.flags = kHasBody | kDynamic | (b.children.empty() ? kNoShape : 0u);
    b.head.body_key = &rb;
    b.head.object = &o;
    b.head.compound = !b.children.empty();
    b.head.slot = slot;
    b.body->setUserPointer(&b.head);
    b.body->setDamping(0, 0); // drag is applied per step, see simulate
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    const btTransform t = make_transform(pos, rot);
    b.body->setWorldTransform(t);
    b.body->setInterpolationWorldTransform(t);
    b.body->setLinearVelocity(to_bt(rb.velocity_));
    b.body->setAngularVelocity(to_bt(rb.angular_velocity_));
    b.body->setFlags(rb.useGravity ? b.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                                   : b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    dynamics.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.body->setGravity(rb.useGravity ? dynamics.getGravity() : btVector3(0, 0, 0));
    b.pos = pos;
    b.rot = rot;
    apply_pending(b);
}

void Physics::Impl::apply_pending(BodyRec& b) {
    if (!b.body || !b.body->isInWorld()) return;
    if (b.pending_force != glm::vec3(0.0f)) b.body->applyCentralForce(to_bt(b.pending_force));
    if (b.pending_torque != glm::vec3(0.0f)) b.body->applyTorque(to_bt(b.pending_torque));
    if (b.pending_dv != glm::vec3(0.0f)) b.body->setLinearVelocity(b.body->getLinearVelocity() + to_bt(b.pending_dv));
    if (b.pending_dw != glm::vec3(0.0f)) b.body->setAngularVelocity(b.body->getAngularVelocity() + to_bt(b.pending_dw));
    b.pending_force = b.pending_torque = b.pending_dv = b.pending_dw = glm::vec3(0.0f);
}

// The step --------------------------------------------------------------------------------------

void Physics::Impl::sync(bool for_step) {
    // Rigid bodies whose switches changed since they were built: read at each step. Switches are
    // plain fields; bodies are few next to colliders, and the step goes through them anyway.
    if (for_step)
        for (auto& bp : bodies) {
            BodyRec& b = *bp;
            if (!b.rb || !b.wanted || b.dirty) continue;
            const bool dynamic = !b.rb->isKinematic;
            if (dynamic != b.dynamic) {
                mark_dirty(b);
                mark_subtree_dirty(b.rb->game_object());
            } else if (dynamic && (b.rb->mass != b.mass || b.rb->useGravity != b.gravity)) {
                mark_dirty(b);
            }
        }
    // Only what moved since the last sync: the records whose objects (or a parent) changed pose.
    moved.take([this, for_step](TransformWatch& w) {
        if (!(w.key() & kBodyWatch)) return follow(w.key(), for_step);
        const std::uint32_t s = w.key() & ~kBodyWatch;
        if (bodies[s]->body && bodies[s]->body->isInWorld() && !bodies[s]->dirty) moved_bodies.push_back(s);
    });
    for (size_t i = 0; i < dirty_colliders.size(); ++i) {
        const std::uint32_t s = dirty_colliders[i];
        if (colliders[s]->dirty) rebuild_collider(s);
    }
    dirty_colliders.clear();
    for (size_t i = 0; i < dirty_bodies.size(); ++i) {
        const std::uint32_t s = dirty_bodies[i];
        if (bodies[s]->dirty) rebuild_body(s);
    }
    dirty_bodies.clear();
    // Dynamic bodies whose objects were placed by hand since the last step jump there (the step
    // itself moves their objects, to the pose kept in `pos` and `rot`).
    glm::vec3 pos, scale;
    glm::quat rot;
    for (const std::uint32_t s : moved_bodies) {
        BodyRec& b = *bodies[s];
        if (!b.body || !b.body->isInWorld()) continue;
        world_pose(b.rb->game_object(), pos, rot, scale);
        if (pos == b.pos && rot == b.rot) continue;
        b.pos = pos;
        b.rot = rot;
        const btTransform t = make_transform(pos, rot);
        b.body->setWorldTransform(t);
        b.body->setInterpolationWorldTransform(t);
        dynamics.updateSingleAabb(b.body.get());
    }
    moved_bodies.clear();
}

// A collider whose object's pose changed: a new scale rebuilds it, a child moved against its dynamic
// body reshapes the body, and a collider of its own goes where its object is now.
void Physics::Impl::follow(std::uint32_t slot, bool for_step) {
    ColliderRec& r = *colliders[slot];
    if (!r.collider || !r.wanted || r.dirty) return; // a rebuild reads the pose anyway
    glm::vec3 pos, scale;
    glm::quat rot;
    world_pose(r.collider->game_object(), pos, rot, scale);
    const bool trigger = !r.character && r.collider->isTrigger;
    if (trigger != r.trigger || !same_shape(r, scale)) return mark_dirty(r);
    if (r.body != kNoSlot) {
        BodyRec& b = *bodies[r.body];
        const GameObject& body_object = b.rb->game_object();
        if (&r.collider->game_object() == &body_object || b.dirty) return;
        glm::vec3 bp, bs;
        glm::quat bq;
        world_pose(body_object, bp, bq, bs);
        const glm::quat to_body = glm::inverse(bq);
        if (glm::length(to_body * (pos - bp) - r.pos) > 1e-5f ||
            std::abs(glm::dot(glm::normalize(to_body * rot), r.rot)) < 1 - 1e-6f)
            mark_dirty(b);
        return;
    }
    if (!r.object || !r.object->getBroadphaseHandle()) return; // not in the world
    if (pos == r.pos && rot == r.rot) return;
    r.pos = pos;
    r.rot = rot;
    r.object->setWorldTransform(make_transform(pos + rot * r.offset, r.character ? glm::quat(1, 0, 0, 0) : rot));
    if (!for_step || !r.object->isActive()) dynamics.updateSingleAabb(r.object.get());
}

} // namespace cw
