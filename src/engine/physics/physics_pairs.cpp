// Pairs and events: which pairs the broadphase and the narrow phase look at, the trigger overlaps and
// contacts of a step collected and merged with the last step's into enters, stays and exits, and
// each event sent to both sides.
#include <algorithm>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "engine/physics/collision.h"
#include "engine/physics/physics_impl.h"

namespace cw {

namespace {

// Filters the pairs Bullet looks at and turns what it finds into events. The pair filter drops
// unwanted pairs in the broadphase; the near callback then settles simple trigger pairs itself and
// leaves the rest to Bullet's manifolds. collect_pairs has to run before merge_pairs: it gathers
// both sources into the sorted list cur, which merge_pairs walks against prev and then swaps into
// its place. send delivers one pair to both sides and checks between calls what is still alive,
// because a hook can destroy either collider.
constexpr float kContactSlop = 0.01f; // solid colliders this close count as touching

} // namespace

// The flags of both sides are joined, so one side is enough to meet a condition. A trigger pair
// needs a body on either side, a solid pair a dynamic one: a kinematic trigger against a static
// wall is wanted, a kinematic solid against the same wall is not.
bool pair_wanted(const PhysObj& a, const PhysObj& b) {
    if ((a.flags | b.flags) & kNoShape) return false;
    if (a.object == b.object) return false;
    // Colliders carried by the same body never meet each other; a null key means no carrier, so
    // two static colliders do not match here.
    if (a.body_key && a.body_key == b.body_key) return false;
    if ((a.flags | b.flags) & kTrigger) return ((a.flags | b.flags) & kHasBody) != 0;
    return ((a.flags | b.flags) & kDynamic) != 0;
}

// Bullet asks this instead of comparing collision groups and masks once the callback is set. An
// object without a record behind its user pointer gets no pairs.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* a = static_cast<const PhysObj*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* b = static_cast<const PhysObj*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    return a && b && pair_wanted(*a, *b);
}

namespace {

// Two convex shapes overlap when their cores (shapes without margin) are closer than the margins
// together, or intersect.
bool convex_overlap(const btCollisionObject* o0, const btCollisionObject* o1) {
    const auto* s0 = static_cast<const btConvexShape*>(o0->getCollisionShape());
    const auto* s1 = static_cast<const btConvexShape*>(o1->getCollisionShape());
    const btTransform& t0 = o0->getWorldTransform();
    const btTransform& t1 = o1->getWorldTransform();
    const btVector3 guess = t1.getOrigin() - t0.getOrigin();
    btGjkEpaSolver2::sResults res;
    // Distance is true only for separated cores. A sphere's core is its centre and its margin the
    // radius, so two spheres of radius 0.5 with centres 0.9 apart overlap: 0.9 < 0.5 + 0.5.
    if (btGjkEpaSolver2::Distance(s0, t0, s1, t1, guess, res)) return res.distance < s0->getMargin() + s1->getMargin();
    if (res.status == btGjkEpaSolver2::sResults::Penetrating) return true;
    // Reached when the distance search neither separated the cores nor found them intersecting;
    // the penetration test then decides.
    return btGjkEpaSolver2::Penetration(s0, t0, s1, t1, guess, res);
}

// A trigger needs only a yes or no, so a pair of single convex shapes is tested directly and gets
// no manifold. Compounds and triangle meshes take Bullet's usual path, and collect_pairs finds
// them among the manifolds.
void near_callback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    auto* h0 = static_cast<const PhysObj*>(o0->getUserPointer());
    auto* h1 = static_cast<const PhysObj*>(o1->getUserPointer());
    if (h0 && h1 && ((h0->flags | h1->flags) & kTrigger) && !h0->compound && !h1->compound &&
        o0->getCollisionShape()->isConvex() && o1->getCollisionShape()->isConvex()) {
        if (d.needsCollision(o0, o1) && convex_overlap(o0, o1))
            static_cast<Dispatcher&>(d).impl->trigger_hits.emplace_back(h0->slot, h1->slot);
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

} // namespace

Dispatcher::Dispatcher(btCollisionConfiguration* config, Physics::Impl* owner)
    : btCollisionDispatcher(config), impl(owner) {
    setNearCallback(near_callback);
}

void Physics::Impl::collect_pairs() {
    cur.clear();
    for (auto [s0, s1] : trigger_hits) {
        // With the smaller slot first, a pair has one form whichever order Bullet reports it in,
        // which sorting and merging rely on.
        if (s0 == s1) continue;
        Pair p;
        p.a = std::min(s0, s1);
        p.b = std::max(s0, s1);
        p.ga = colliders[p.a]->gen;
        p.gb = colliders[p.b]->gen;
        p.kind = 0;
        cur.push_back(p);
    }
    trigger_hits.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (!points) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        auto* h0 = static_cast<const PhysObj*>(o0->getUserPointer());
        auto* h1 = static_cast<const PhysObj*>(o1->getUserPointer());
        // A manifold can outlast the flags it was made under, so the pair is judged again by the
        // current ones.
        if (!h0 || !h1 || !pair_wanted(*h0, *h1)) continue;
        const bool trigger = ((h0->flags | h1->flags) & kTrigger) != 0;
        const btRigidBody* b0 = btRigidBody::upcast(o0);
        const btRigidBody* b1 = btRigidBody::upcast(o1);
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            const float d = pt.getDistance();
            // Triggers need real penetration, solids may be up to the slop apart: a point at
            // distance 0.005 counts for a solid pair and not for a trigger.
            if (trigger ? d >= 0 : d > kContactSlop) continue;
            // For a compound the point's index is the child shape, which leads to that child's
            // collider; for a single shape slot_at ignores the index.
            const std::uint32_t s0 = slot_at(*h0, pt.m_index0), s1 = slot_at(*h1, pt.m_index1);
            if (s0 == kNoSlot || s1 == kNoSlot || s0 == s1) continue;
            Pair p;
            const bool flip = s0 > s1;
            p.a = flip ? s1 : s0;
            p.b = flip ? s0 : s1;
            p.ga = colliders[p.a]->gen;
            p.gb = colliders[p.b]->gen;
            p.kind = trigger ? 0 : 1;
            if (!trigger) {
                // Bullet's normal points from body 1 to body 0.
                const btVector3 at = pt.getPositionWorldOnB();
                // The velocity at the contact includes spin, hence the arm from the centre of
                // mass. Objects that are not rigid bodies count as still.
                const btVector3 v0 = b0 ? b0->getVelocityInLocalPoint(at - b0->getCenterOfMassPosition()) : btVector3(0, 0, 0);
                const btVector3 v1 = b1 ? b1->getVelocityInLocalPoint(at - b1->getCenterOfMassPosition()) : btVector3(0, 0, 0);
                p.point = to_glm(at);
                // Stored from a's point of view: the normal points from b to a, and the relative
                // velocity is b's minus a's. When the slots were swapped, body 0 is b, so both
                // change sign.
                p.normal = to_glm(pt.m_normalWorldOnB) * (flip ? -1.0f : 1.0f);
                p.relative = to_glm(v1 - v0) * (flip ? -1.0f : 1.0f);
            }
            cur.push_back(p);
            // Points of a compound can belong to different children, so there all of them are
            // looked at.
            if (!h0->compound && !h1->compound) break; // one point names the pair
        }
    }
    // merge_pairs needs this order, and unique only drops neighbours. Several points of one pair
    // leave a single entry.
    std::sort(cur.begin(), cur.end());
    cur.erase(std::unique(cur.begin(), cur.end(), [](const Pair& x, const Pair& y) { return x.same(y); }), cur.end());
}

// Walks two sorted lists in step: with prev holding A, B and cur holding B, C, A ends, B goes on
// and C begins.
void Physics::Impl::merge_pairs() {
    exits.clear();
    enters.clear();
    stays.clear();
    // A step ends at most the pairs of the last one and begins or keeps at most its own: with room
    // for as many as the pair lists, the event lists grow only when those do, not whenever more
    // pairs than ever before end or begin in one step.
    exits.reserve(prev.capacity());
    enters.reserve(cur.capacity());
    stays.reserve(cur.capacity());
    for (const Pair& p : prev)
        if (!p.gone) --colliders[p.a]->pair_count, --colliders[p.b]->pair_count;
    size_t i = 0, j = 0;
    while (i < prev.size() || j < cur.size()) {
        // A gone pair is passed over, so if the same two slots touch again it begins anew.
        if (i < prev.size() && prev[i].gone) {
            ++i;
            continue;
        }
        const bool only_prev = j == cur.size() || (i < prev.size() && prev[i] < cur[j]);
        const bool only_cur = !only_prev && (i == prev.size() || cur[j] < prev[i]);
        if (only_prev) {
            // An exit is only queued for a pair whose enter was marked as delivered.
            if (prev[i].entered) exits.push_back(prev[i]);
            ++i;
        } else if (only_cur) {
            cur[j].entered = false;
            // enters and stays hold indices into cur, which after the swap below are indices into
            // prev. exits holds copies, as its pairs drop out of both lists.
            enters.push_back(static_cast<std::uint32_t>(j));
            ++j;
        } else {
            cur[j].entered = prev[i].entered;
            // A pair that goes on without its enter marked is queued as an enter again. Only
            // triggers get stays.
            if (!cur[j].entered)
                enters.push_back(static_cast<std::uint32_t>(j));
            else if (cur[j].kind == 0)
                stays.push_back(static_cast<std::uint32_t>(j));
            ++i, ++j;
        }
    }
    for (const Pair& p : cur) ++colliders[p.a]->pair_count, ++colliders[p.b]->pair_count;
    std::swap(prev, cur);
    cur.clear();
}

namespace {

// Calls `call` on the live components of `o`, stopping when `other` is gone meanwhile.
template <class Call>
void deliver_to(GameObject* o, const Collider& other, const Call& call) {
    if (!o || !o->alive() || !o->active_in_hierarchy()) return;
    auto& comps = o->components();
    // The count is taken first, so components added by a hook are not called for this event; the
    // second bound covers a list that shrank.
    const size_t n = comps.size();
    for (size_t i = 0; i < n && i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!c->alive() || !c->is_active_and_enabled()) continue;
        call(*c);
        if (!other.alive()) return;
    }
}

} // namespace

void Physics::Impl::send(const Pair& p, int event) {
    ColliderRec& ra = *colliders[p.a];
    ColliderRec& rb = *colliders[p.b];
    // A freed slot raises its generation, so an event that names an earlier user of the slot is
    // dropped here.
    if (ra.gen != p.ga || rb.gen != p.gb || !ra.collider || !rb.collider) return;
    Collider* a = ra.collider;
    Collider* b = rb.collider;
    // Each side: the collider's object, and the object of the rigid body carrying it if that is
    // another (a parent).
    auto side = [&](ColliderRec& self, Collider& me, Collider& other, const auto& call) {
        if (!me.alive() || !other.alive()) return;
        GameObject* body_object = self.body_object.get();
        deliver_to(&me.game_object(), other, call);
        // The first delivery may have destroyed this collider, so it is checked again before the
        // body's object hears of it.
        if (body_object && me.alive()) deliver_to(body_object, other, call);
    };
    if (p.kind == 0) {
        auto hook = [event](Collider& other) {
            return [event, &other](Component& c) {
                if (event == kEnter) Hooks::trigger_enter(c, other);
                else if (event == kStay) Hooks::trigger_stay(c, other);
                else Hooks::trigger_exit(c, other);
            };
        };
        side(ra, *a, *b, hook(*b));
        side(rb, *b, *a, hook(*a));
        return;
    }
    auto make = [](Collider& other, const glm::vec3& point, const glm::vec3& normal, const glm::vec3& rel) {
        Collision c;
        c.other = &other.game_object();
        c.collider = &other;
        c.rigidbody = other.attached_rigidbody();
        c.point = point;
        c.normal = normal;
        c.relative_velocity = rel;
        return c;
    };
    auto hook = [event](const Collision& col) {
        return [event, &col](Component& c) {
            if (event == kEnter) Hooks::collision_enter(c, col);
            else Hooks::collision_exit(c, col);
        };
    };
    if (a->alive() && b->alive()) {
        const Collision for_a = make(*b, p.point, p.normal, p.relative);
        side(ra, *a, *b, hook(for_a));
    }
    // Checked again after a's hooks have run, since make reads from the other collider. b gets the
    // same point with normal and velocity reversed.
    if (a->alive() && b->alive()) {
        const Collision for_b = make(*a, p.point, -p.normal, -p.relative);
        side(rb, *b, *a, hook(for_b));
    }
}

} // namespace cw
