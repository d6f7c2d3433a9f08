// Ray casts: the nearest collider along a ray, or all of them, after bringing the physics world up
// to date with the scene.
#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/physics_impl.h"

namespace cw {

namespace {

// Casts rays through Bullet and turns its hits into RaycastHit entries. Each query first checks
// the ray and works out its two ends, then syncs the world, then runs rayTest with a RayCallback.
// The callback filters objects by their record's flags and either shrinks the ray to the nearest
// hit or collects them all in a list that is sorted afterwards.
constexpr float kFarRay = 1.0e5f; // "no maximum" for rays

} // namespace

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
    const Physics::Impl& im;
    bool triggers;
    bool all;
    btVector3 from, to;
    std::vector<RaycastHit>* out = nullptr;
    RaycastHit best;

    RayCallback(const Physics::Impl& impl, bool hit_triggers, bool all_hits, const btVector3& f, const btVector3& t)
        : im(impl), triggers(hit_triggers), all(all_hits), from(f), to(t) {
        // Triangle meshes are hit only from their front side.
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* h = static_cast<const PhysObj*>(o->getUserPointer());
        if (!h || (h->flags & kNoShape)) return false;
        return triggers || !(h->flags & kTrigger);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        auto* h = static_cast<const PhysObj*>(r.m_collisionObject->getUserPointer());
        // For a compound Bullet passes the child's index in the triangle index field; collider_at
        // turns it into the child's own collider.
        const int child = h->compound && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = im.collider_at(*h, child);
        // Returning the unchanged fraction ignores this hit and lets the ray go on.
        if (!c) return m_closestHitFraction;
        RaycastHit hit;
        hit.collider = c;
        btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0) n.normalize();
        hit.normal = to_glm(n);
        hit.point = to_glm(from.lerp(to, r.m_hitFraction));
        // The fraction runs from 0 at from to 1 at to: 0.25 on a 10 m ray gives 2.5 m.
        hit.distance = static_cast<float>((to - from).length() * r.m_hitFraction);
        m_collisionObject = r.m_collisionObject;
        if (all) {
            out->push_back(hit);
            return m_closestHitFraction; // keep looking
        }
        // Shortening the ray makes Bullet skip whatever lies farther, so the last hit stored in
        // best is the nearest.
        m_closestHitFraction = r.m_hitFraction;
        best = hit;
        return r.m_hitFraction;
    }
};

bool ray_ends(const glm::vec3& origin, const glm::vec3& direction, float max_distance, btVector3& from, btVector3& to) {
    const float len = glm::length(direction);
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(len > 0) || !std::isfinite(len) || !(max_distance > 0)) return false;
    const float reach = std::isfinite(max_distance) ? max_distance : kFarRay;
    from = to_bt(origin);
    // The direction need not be unit length: (0, 0, 2) with a maximum of 10 ends 10 m along z, not
    // 20.
    to = to_bt(origin + direction / len * reach);
    return true;
}

} // namespace

// On a miss or a refused ray, hit keeps its old contents. The sync comes before the test so that
// objects moved since the last step are hit where they are now.
bool Physics::raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float max_distance,
                      bool hit_triggers) {
    btVector3 from, to;
    if (!ray_ends(origin, direction, max_distance, from, to)) return false;
    sync_transforms();
    RayCallback cb(*impl_, hit_triggers, false, from, to);
    impl_->dynamics.rayTest(from, to, cb);
    if (!cb.best.collider) return false;
    hit = cb.best;
    return true;
}

bool Physics::raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance, bool hit_triggers) {
    RaycastHit hit;
    return raycast(origin, direction, hit, max_distance, hit_triggers);
}

size_t Physics::raycast_all(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& hits,
                            float max_distance, bool hit_triggers) {
    // Cleared before the ray is checked, so a refused ray leaves an empty list and no old hits.
    hits.clear();
    btVector3 from, to;
    if (!ray_ends(origin, direction, max_distance, from, to)) return 0;
    sync_transforms();
    RayCallback cb(*impl_, hit_triggers, true, from, to);
    cb.out = &hits;
    impl_->dynamics.rayTest(from, to, cb);
    // Bullet reports hits in the order it visits objects, not by distance.
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits.size();
}

} // namespace cw
