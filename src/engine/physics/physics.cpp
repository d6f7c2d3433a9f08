// The physics service: the fixed step (sync, Bullet's step, dynamic bodies moving their objects, the
// step's pairs) and the delivery of its events; gravity and the counters.
#include "engine/physics/physics.h"

#include <algorithm>

#include "engine/physics/physics_impl.h"

namespace cw {

Physics::Physics(World& world) : world_(world), impl_(std::make_unique<Impl>()) {
    impl_->dynamics.setGravity(to_bt(gravity_));
}

Physics::~Physics() = default;

void Physics::set_gravity(const glm::vec3& g) {
    gravity_ = g;
    impl_->dynamics.setGravity(to_bt(g));
    // Bullet keeps a gravity per body besides the world's, so bodies that use gravity get the new
    // value one by one.
    for (auto& b : impl_->bodies)
        if (b->body && b->rb && b->rb->useGravity) b->body->setGravity(to_bt(g));
}

void Physics::sync_transforms() { impl_->sync(false); }

void Physics::simulate(float dt) {
    Impl& im = *impl_;
    im.sync(true);
    for (auto& bp : im.bodies) {
        BodyRec& b = *bp;
        if (!b.body || !b.body->isInWorld()) continue;
        im.apply_pending(b);
        // Dividing instead of subtracting keeps the factor above 0 however large the drag, so
        // damping cannot reverse a motion. Drag 2 at a step of 0.02 gives 1 / 1.04, about 0.96;
        // negative drag counts as 0.
        const float lin = 1.0f / (1.0f + std::max(0.0f, b.rb->drag) * dt);
        const float ang = 1.0f / (1.0f + std::max(0.0f, b.rb->angularDrag) * dt);
        if (lin != 1.0f) b.body->setLinearVelocity(b.body->getLinearVelocity() * lin);
        if (ang != 1.0f) b.body->setAngularVelocity(b.body->getAngularVelocity() * ang);
    }
    // With 0 substeps Bullet advances by exactly dt in one step, without splitting it or carrying
    // a remainder over.
    im.dynamics.stepSimulation(dt, 0, dt);
    // Dynamic bodies move their objects.
    glm::vec3 pos, scale;
    glm::quat rot;
    for (auto& bp : im.bodies) {
        BodyRec& b = *bp;
        if (!b.body || !b.body->isInWorld()) continue;
        GameObject& o = b.rb->game_object();
        const btTransform& t = b.body->getWorldTransform();
        o.set_position(to_glm(t.getOrigin()));
        o.set_rotation(to_glm(t.getRotation()));
        world_pose(o, pos, rot, scale); // as the object holds it, so that sync sees no hand move
        b.pos = pos;
        b.rot = rot;
    }
    // Pairs are taken after the step, and merging them comes second as it works on what was
    // collected.
    im.collect_pairs();
    im.merge_pairs();
}

void Physics::deliver_events() {
    Impl& im = *impl_;
    im.delivering = true;
    im.exit_work.clear();
    // Swapping leaves the pending list empty, so an exit added to it by a handler waits for the
    // next delivery and does not disturb the loop below.
    std::swap(im.exit_work, im.pending_exits);
    for (const Pair& p : im.exit_work) im.send(p, kExit);
    for (const Pair& p : im.exits) im.send(p, kExit);
    for (std::uint32_t i : im.enters) {
        // Enters and stays are indexes into prev. A pair may be marked gone by the time its turn
        // comes, and then it is skipped.
        if (im.prev[i].gone) continue;
        im.prev[i].entered = true;
        // Sent as a copy, so nothing a handler changes in prev alters the pair in mid-delivery.
        // The entered mark is set first and is therefore in the copy too.
        const Pair p = im.prev[i];
        im.send(p, kEnter);
    }
    for (std::uint32_t i : im.stays) {
        if (im.prev[i].gone) continue;
        const Pair p = im.prev[i];
        im.send(p, kStay);
    }
    im.exits.clear();
    im.enters.clear();
    im.stays.clear();
    im.exit_work.clear();
    im.delivering = false;
}

void Physics::object_destroyed(GameObject&) {
    // Colliders and bodies clean up in their own destroyed step, which runs just before this.
}

size_t Physics::collider_count() const {
    size_t n = 0;
    for (auto& r : impl_->colliders) {
        if (!r->collider || !r->wanted) continue;
        // A collider counts when its own object is in the broadphase or when the body carrying it
        // is in the world, and once if both hold.
        const bool own = r->object && r->object->getBroadphaseHandle();
        const bool child = r->body != kNoSlot && impl_->bodies[r->body]->body && impl_->bodies[r->body]->body->isInWorld();
        n += own || child ? 1 : 0;
    }
    return n;
}

size_t Physics::overlapping_pairs() const {
    size_t n = 0;
    for (const Pair& p : impl_->prev) n += p.gone ? 0 : 1;
    return n;
}

// Returns the object's living, non-duplicate body if there is one and adds a component only
// otherwise, so repeated calls do not pile up bodies.
Rigidbody* Physics::add_rigidbody(GameObject& object) {
    for (auto& c : object.components())
        if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->alive() && !rb->duplicate_) return rb;
    return object.add_component<Rigidbody>();
}

} // namespace cw
