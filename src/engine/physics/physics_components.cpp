// The collider and rigid-body components: joining and leaving the physics world with their
// lifecycle, and the rigid body's velocities and forces.
#include <algorithm>

#include "core/log.h"
#include "engine/physics/physics_impl.h"

namespace cw {

// Ties the components' lifecycle hooks to records held by the physics world, found by slot. A
// first enable takes a slot; disabling keeps it and clears the record's wanted flag, so a later
// enable only sets the flag and marks the record dirty for the next sync. Destruction gives the
// slot back. Rigid-body calls go to the Bullet body when one is in the world, and otherwise to the
// component's stored velocities, while forces gather in the body's record.
void Collider::on_enable() {
    Physics::Impl& im = *world().physics().impl_;
    if (slot_ == kNoSlot) {
        slot_ = im.add_collider(*this);
    } else {
        ColliderRec& r = *im.colliders[slot_];
        r.wanted = true;
        im.mark_dirty(r);
    }
    // Other colliders on this object count as carried by a character controller now.
    if (dynamic_cast<CharacterController*>(this)) im.mark_subtree_dirty(game_object());
}

void Collider::on_disable() {
    if (slot_ == kNoSlot) return;
    Physics::Impl& im = *world().physics().impl_;
    im.colliders[slot_]->wanted = false;
    // The false argument ends this collider's pairs without treating it as destroyed, so exits can
    // still be reported. The slot stays taken for a later enable.
    im.leave(slot_, false);
    if (dynamic_cast<CharacterController*>(this)) im.mark_subtree_dirty(game_object());
}

void Collider::on_destroy() {
    if (slot_ == kNoSlot) return;
    Physics::Impl& im = *world().physics().impl_;
    // Leaving comes before freeing because it still needs the slot's record; true ends the pairs
    // silently.
    im.leave(slot_, true);
    im.free_collider(slot_);
    slot_ = kNoSlot;
}

Rigidbody* Collider::attached_rigidbody() const { return Physics::Impl::live_body_in_parent(game_object()); }

bool Collider::in_physics_world() const {
    return slot_ != kNoSlot && world().physics().impl_->colliders[slot_]->wanted;
}

void Collider::fields_changed() {
    if (slot_ == kNoSlot) return;
    Physics::Impl& im = *world().physics().impl_;
    ColliderRec& r = *im.colliders[slot_];
    // A disabled collider needs no mark here, since on_enable marks it dirty when it returns.
    if (r.wanted) im.mark_dirty(r);
}

void Rigidbody::on_create() {
    for (auto& c : game_object().components())
        if (auto* other = dynamic_cast<Rigidbody*>(c.get()); other && other != this && other->alive() && !other->duplicate_) {
            duplicate_ = true;
            log::warning("An object carries at most one Rigidbody: " + game_object().path());
            world().destroy(this);
            return;
        }
}

void Rigidbody::on_enable() {
    // Destruction waits for the end of the frame, so a duplicate can still reach this hook. It
    // never gets a slot, which makes the other hooks return early.
    if (duplicate_) return;
    Physics::Impl& im = *world().physics().impl_;
    if (slot_ == kNoSlot) {
        slot_ = im.add_body(*this);
    } else {
        im.bodies[slot_]->wanted = true;
        im.mark_dirty(*im.bodies[slot_]);
    }
    // Colliders below this object may now be carried by this body, which changes the Bullet
    // objects they need.
    im.mark_subtree_dirty(game_object());
}

void Rigidbody::on_disable() {
    if (slot_ == kNoSlot) return;
    Physics::Impl& im = *world().physics().impl_;
    BodyRec& b = *im.bodies[slot_];
    // The velocities must be read before the body leaves Bullet; from then on the getters answer
    // from these fields.
    if (b.body && b.body->isInWorld()) {
        velocity_ = to_glm(b.body->getLinearVelocity());
        angular_velocity_ = to_glm(b.body->getAngularVelocity());
    }
    b.wanted = false;
    im.remove_body_from_bullet(b);
    im.mark_dirty(b);
    im.mark_subtree_dirty(game_object());
}

void Rigidbody::on_destroy() {
    if (slot_ == kNoSlot) return;
    world().physics().impl_->free_body(slot_);
    slot_ = kNoSlot;
}

// Returns nullptr before the first enable, while the body is still unbuilt, and while it is out of
// the Bullet world.
btRigidBody* Physics::Impl::live_bullet_body(const Rigidbody& rb) {
    if (rb.slot_ == kNoSlot) return nullptr;
    BodyRec& b = *rb.world().physics().impl_->bodies[rb.slot_];
    return b.body && b.body->isInWorld() ? b.body.get() : nullptr;
}

glm::vec3 Rigidbody::velocity() const {
    if (btRigidBody* b = Physics::Impl::live_bullet_body(*this)) return to_glm(b->getLinearVelocity());
    return velocity_;
}

void Rigidbody::set_velocity(const glm::vec3& v) {
    velocity_ = v;
    if (btRigidBody* b = Physics::Impl::live_bullet_body(*this)) b->setLinearVelocity(to_bt(v));
}

glm::vec3 Rigidbody::angular_velocity() const {
    if (btRigidBody* b = Physics::Impl::live_bullet_body(*this)) return to_glm(b->getAngularVelocity());
    return angular_velocity_;
}

void Rigidbody::set_angular_velocity(const glm::vec3& w) {
    angular_velocity_ = w;
    if (btRigidBody* b = Physics::Impl::live_bullet_body(*this)) b->setAngularVelocity(to_bt(w));
}

void Rigidbody::add_force(const glm::vec3& f, ForceMode mode) {
    if (isKinematic || slot_ == kNoSlot || duplicate_) return;
    BodyRec& rec = *world().physics().impl_->bodies[slot_];
    // The floor keeps the impulse division finite for a zero or negative mass.
    const float m = std::max(mass, 1e-4f);
    // Everything is turned into a force over the next step or a velocity change now.
    switch (mode) {
    case ForceMode::Force: rec.pending_force += f; break;
    // Scaled by mass so that the later division cancels it: with mass 2, an acceleration of 3 is
    // stored as a force of 6, while an impulse of 6 becomes a velocity change of 3.
    case ForceMode::Acceleration: rec.pending_force += f * m; break;
    case ForceMode::Impulse: rec.pending_dv += f / m; break;
    case ForceMode::VelocityChange: rec.pending_dv += f; break;
    }
    world().physics().impl_->apply_pending(rec);
}

void Rigidbody::add_torque(const glm::vec3& t, ForceMode mode) {
    if (isKinematic || slot_ == kNoSlot || duplicate_) return;
    Physics::Impl& im = *world().physics().impl_;
    BodyRec& rec = *im.bodies[slot_];
    btRigidBody* body = Physics::Impl::live_bullet_body(*this);
    // The angular counterparts of add_force: the inertia tensor plays the part of the mass (a
    // body not built yet counts as a unit sphere of its mass).
    const float m = std::max(mass, 1e-4f);
    auto times_inertia = [&](const glm::vec3& v) {
        if (!body) return v * m;
        const btMatrix3x3& basis = body->getWorldTransform().getBasis();
        const btVector3 inv = body->getInvInertiaDiagLocal();
        // Bullet keeps the inverse inertia as a diagonal in the body's own axes, so the vector is
        // turned into them, divided per axis and turned back. An inverse of 0.5 turns 3 into 6; an
        // inverse of 0, an axis that cannot turn, gives 0 instead of dividing by zero.
        btVector3 local = basis.transpose() * to_bt(v);
        local.setValue(inv.x() ? local.x() / inv.x() : 0, inv.y() ? local.y() / inv.y() : 0, inv.z() ? local.z() / inv.z() : 0);
        return to_glm(basis * local);
    };
    auto times_inverse_inertia = [&](const glm::vec3& v) {
        return body ? to_glm(body->getInvInertiaTensorWorld() * to_bt(v)) : v / m;
    };
    switch (mode) {
    case ForceMode::Force: rec.pending_torque += t; break;
    case ForceMode::Acceleration: rec.pending_torque += times_inertia(t); break;
    case ForceMode::Impulse: rec.pending_dw += times_inverse_inertia(t); break;
    case ForceMode::VelocityChange: rec.pending_dw += t; break;
    }
    im.apply_pending(rec);
}

void Rigidbody::add_force_at_position(const glm::vec3& f, const glm::vec3& point, ForceMode mode) {
    add_force(f, mode);
    // Until a Bullet body exists, the object's position stands in for the centre of mass.
    glm::vec3 centre = game_object().position();
    if (btRigidBody* b = Physics::Impl::live_bullet_body(*this)) centre = to_glm(b->getCenterOfMassPosition());
    // The lever arm crossed with the push: 10 along y applied 1 metre along x from the centre
    // gives 10 about z. A push through the centre adds no turn.
    add_torque(glm::cross(point - centre, f), mode);
}

} // namespace cw
