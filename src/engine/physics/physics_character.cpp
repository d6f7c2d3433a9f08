// The character controller's move: sweep the upright capsule along the asked displacement, stop a
// skin width short of the first solid collider in the way, and slide the rest along its surface.
#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "engine/physics/physics_impl.h"

namespace cw {
namespace {

constexpr int kSlides = 4;     // sweeps per move: enough for a corner and a floor at once
constexpr int kRecoveries = 4; // push-out passes when the capsule starts inside something

// Solid colliders other than the controller's own (and those carried with it).
bool blocks(const PhysObj* h, const PhysObj& self) {
    if (!h || (h->flags & (kTrigger | kNoShape))) return false;
    if (h->object == self.object) return false;
    return !(self.body_key && h->body_key == self.body_key);
}

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const PhysObj& self;
    SweepCallback(const PhysObj& s, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return blocks(static_cast<const PhysObj*>(o->getUserPointer()), self);
    }
};

struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    const PhysObj& self;
    const btCollisionObject* own;
    btVector3 push{0, 0, 0};
    float deepest = 0;
    PenetrationCallback(const PhysObj& s, const btCollisionObject* o) : self(s), own(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != own && blocks(static_cast<const PhysObj*>(o->getUserPointer()), self);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const float d = cp.getDistance();
        if (d >= 0 || -d <= deepest) return 0;
        deepest = -d;
        // The normal points from the second object to the first.
        const btVector3 n = w0->getCollisionObject() == own ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        push = n * -d;
        return 0;
    }
};

std::uint8_t side_of(const btVector3& normal) {
    if (normal.y() > 0.7f) return CollidedBelow;
    if (normal.y() < -0.7f) return CollidedAbove;
    return CollidedSides;
}

} // namespace

std::uint8_t CharacterController::move_falling(const glm::vec3& step, float& vertical_speed, bool& grounded,
                                               float dt) {
    vertical_speed += world().physics().gravity().y * dt;
    const std::uint8_t flags = Move(step + glm::vec3(0.0f, vertical_speed * dt, 0.0f));
    grounded = (flags & CollidedBelow) != 0;
    if (grounded && vertical_speed < 0) vertical_speed = 0;
    if ((flags & CollidedAbove) && vertical_speed > 0) vertical_speed = 0;
    return flags;
}

std::uint8_t CharacterController::Move(const glm::vec3& delta) {
    if (!is_active_and_enabled()) {
        log::warning("CharacterController.Move on an inactive controller: " + game_object().path());
        return CollidedNone;
    }
    Physics& physics = world().physics();
    physics.sync_transforms();
    Physics::Impl& im = *physics.impl_;
    ColliderRec& r = *im.colliders[slot_];
    if (!r.object || !r.object->getBroadphaseHandle()) return CollidedNone;
    if (glm::length(delta) < minMoveDistance) return CollidedNone;

    auto* capsule = static_cast<btConvexShape*>(r.shape.get());
    GameObject& o = game_object();
    const glm::vec3 start = r.pos + r.rot * r.offset; // the capsule's centre
    btVector3 pos = to_bt(start);
    btTransform t = btTransform::getIdentity();
    const float skin = std::max(skinWidth, 1e-4f);

    // Out of whatever the capsule was placed into.
    for (int i = 0; i < kRecoveries; ++i) {
        t.setOrigin(pos);
        r.object->setWorldTransform(t);
        im.dynamics.updateSingleAabb(r.object.get());
        PenetrationCallback pen(r.head, r.object.get());
        im.dynamics.contactTest(r.object.get(), pen);
        if (pen.deepest <= 0) break;
        pos += pen.push * 1.01f;
    }

    std::uint8_t flags = CollidedNone;
    btVector3 remaining = to_bt(delta);
    const btVector3 wanted = remaining;
    for (int i = 0; i < kSlides; ++i) {
        const float len = remaining.length();
        if (len < 1e-6f) break;
        const btVector3 dir = remaining / len;
        const btVector3 target = pos + remaining;
        btTransform from(btQuaternion::getIdentity(), pos), to(btQuaternion::getIdentity(), target);
        SweepCallback sweep(r.head, pos, target);
        im.dynamics.convexSweepTest(capsule, from, to, sweep, 0);
        if (!sweep.hasHit()) {
            pos = target;
            break;
        }
        btVector3 n = sweep.m_hitNormalWorld;
        if (n.length2() > 0) n.normalize();
        if (n.dot(dir) > 0) n = -n;
        flags |= side_of(n);
        // Stop `skin` short of the surface, measured along its normal.
        const float approach = std::max(-n.dot(dir), 0.05f);
        const float travel = std::max(0.0f, len * sweep.m_closestHitFraction - skin / approach);
        pos += dir * travel;
        // The rest slides along the surface; never back against the asked direction.
        btVector3 rest = target - pos;
        rest -= n * rest.dot(n);
        if (rest.dot(wanted) <= 0) break;
        remaining = rest;
    }

    const glm::vec3 centre = to_glm(pos);
    o.set_position(centre - r.rot * r.offset);
    glm::vec3 p, s;
    glm::quat q;
    world_pose(o, p, q, s);
    r.pos = p;
    r.rot = q;
    t.setOrigin(to_bt(p + q * r.offset));
    r.object->setWorldTransform(t);
    im.dynamics.updateSingleAabb(r.object.get());
    const float dt = world().clock().delta_time();
    velocity_ = dt > 0 ? (centre - start) / dt : glm::vec3(0.0f);
    last_flags_ = flags;
    return flags;
}

} // namespace cw
