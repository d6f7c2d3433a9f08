// The physics world: colliders and bodies kept in step with the scene, the fixed step, the pair
// bookkeeping behind trigger and collision events, and ray casts.
//
// Every live collider has a record (a slot). A collider that is not part of a dynamic body has a
// Bullet collision object of its own: static when nothing carries it, kinematic when a rigid body
// or a character controller does. The solid colliders on a dynamic body's object are the children
// of that body's compound shape. Events are keyed by collider slots, so rebuilding a collider's
// Bullet objects (a new shape, a rigid body added) does not end its overlaps.
#include "engine/physics/physics.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "core/log.h"
#include "core/reflect.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_impl.h"

namespace cw {

namespace {

constexpr float kContactSlop = 0.01f; // solid colliders this close count as touching
constexpr float kFarRay = 1.0e5f;     // "no maximum" for rays
constexpr float kBroadphaseMargin = 0.25f;

float max_abs(const glm::vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

btTransform make_transform(const glm::vec3& p, const glm::quat& q) { return btTransform(to_bt(q), to_bt(p)); }

} // namespace

void world_pose(const GameObject& o, glm::vec3& pos, glm::quat& rot, glm::vec3& scale) {
    pos = o.local_position();
    rot = o.local_rotation();
    scale = o.local_scale();
    const GameObject* p = o.parent();
    if (!p) return;
    for (; p; p = p->parent()) {
        pos = p->local_position() + p->local_rotation() * (p->local_scale() * pos);
        rot = p->local_rotation() * rot;
        scale = p->local_scale() * scale;
    }
    rot = glm::normalize(rot);
}

Rigidbody* Physics::Impl::live_body_in_parent(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        for (auto& c : p->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()))
                if (rb->alive() && rb->is_active_and_enabled() && !rb->duplicate_ && rb->slot_ != kNoSlot) return rb;
    return nullptr;
}

bool pair_wanted(const PhysObj& a, const PhysObj& b) {
    if ((a.flags | b.flags) & kNoShape) return false;
    if (a.object == b.object) return false;
    if (a.body_key && a.body_key == b.body_key) return false;
    if ((a.flags | b.flags) & kTrigger) return ((a.flags | b.flags) & kHasBody) != 0;
    return ((a.flags | b.flags) & kDynamic) != 0;
}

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
    if (btGjkEpaSolver2::Distance(s0, t0, s1, t1, guess, res)) return res.distance < s0->getMargin() + s1->getMargin();
    if (res.status == btGjkEpaSolver2::sResults::Penetrating) return true;
    return btGjkEpaSolver2::Penetration(s0, t0, s1, t1, guess, res);
}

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

// Records ---------------------------------------------------------------------------------------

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
    free_bodies.push_back(slot);
}

// Shapes ----------------------------------------------------------------------------------------

std::string Physics::Impl::mesh_name(const MeshCollider& m) const {
    if (!m.mesh.empty()) return m.mesh;
    // The mesh a renderer on the same object draws.
    for (auto& c : m.game_object().components()) {
        if (c->type_name() != "MeshRenderer") continue;
        const TypeInfo* t = m.world().types().find("MeshRenderer");
        bool found = false;
        std::string name = t ? print_field(*t, *c, "mesh", &found) : std::string();
        if (found) {
            for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return name;
        }
    }
    return "box";
}

ShapeKey Physics::Impl::shape_key(const ColliderRec& r, const glm::vec3& scale) const {
    ShapeKey k;
    const glm::vec3 s = glm::abs(scale);
    auto put = [&k](int i, const glm::vec3& v) { k.v[i] = v.x, k.v[i + 1] = v.y, k.v[i + 2] = v.z; };
    k.kind = static_cast<int>(r.type);
    switch (r.type) {
    case ShapeType::Character: {
        auto* cc = static_cast<const CharacterController*>(r.collider);
        k.v[0] = std::abs(cc->radius) * std::max(s.x, s.z);
        k.v[1] = std::abs(cc->height) * s.y;
        put(4, cc->center * scale);
        break;
    }
    case ShapeType::Box: {
        auto* box = static_cast<const BoxCollider*>(r.collider);
        put(0, glm::abs(box->size * scale) * 0.5f);
        put(4, box->center * scale);
        break;
    }
    case ShapeType::Sphere: {
        auto* sph = static_cast<const SphereCollider*>(r.collider);
        k.v[0] = std::abs(sph->radius) * max_abs(scale);
        put(4, sph->center * scale);
        break;
    }
    case ShapeType::Capsule: {
        auto* cap = static_cast<const CapsuleCollider*>(r.collider);
        k.v[0] = std::abs(cap->radius) * std::max(s.x, s.z);
        k.v[1] = std::abs(cap->height) * s.y;
        put(4, cap->center * scale);
        break;
    }
    case ShapeType::Mesh: {
        auto* mesh = static_cast<const MeshCollider*>(r.collider);
        put(0, s);
        k.v[3] = mesh->convex ? 1.0f : 0.0f;
        k.mesh = mesh_name(*mesh);
        break;
    }
    }
    return k;
}

// The shape of `r` at `scale` is the one it was built with (no strings made for the check).
bool Physics::Impl::same_shape(const ColliderRec& r, const glm::vec3& scale) const {
    if (r.type != ShapeType::Mesh) return shape_key(r, scale) == r.key;
    auto* mesh = static_cast<const MeshCollider*>(r.collider);
    const glm::vec3 s = glm::abs(scale);
    return r.key.v[0] == s.x && r.key.v[1] == s.y && r.key.v[2] == s.z &&
           r.key.v[3] == (mesh->convex ? 1.0f : 0.0f) && (mesh->mesh.empty() || mesh->mesh == r.key.mesh);
}

MeshData* Physics::Impl::mesh(const std::string& name) {
    auto it = meshes.find(name);
    if (it != meshes.end()) return &it->second;
    std::vector<glm::vec3> tris;
    if (!primitive_mesh(name, tris)) return nullptr;
    MeshData& m = meshes[name];
    m.triangles = std::make_unique<btTriangleMesh>();
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
        m.triangles->addTriangle(to_bt(tris[i]), to_bt(tris[i + 1]), to_bt(tris[i + 2]), true);
    m.bvh = std::make_unique<btBvhTriangleMeshShape>(m.triangles.get(), true);
    for (const glm::vec3& v : tris) m.vertices.push_back(to_bt(v));
    return &m;
}

std::unique_ptr<btCollisionShape> Physics::Impl::make_shape(const ShapeKey& k, bool convex_only) {
    constexpr float kMin = 1e-4f;
    switch (k.kind) {
    case 0: {
        btVector3 half(std::max(k.v[0], kMin), std::max(k.v[1], kMin), std::max(k.v[2], kMin));
        auto box = std::make_unique<btBoxShape>(half);
        // The margin lies inside the box; keep it well below the thinnest side.
        box->setMargin(std::min(0.04f, 0.25f * std::min({half.x(), half.y(), half.z()})));
        return box;
    }
    case 1: return std::make_unique<btSphereShape>(std::max(k.v[0], kMin));
    case 2:
    case 4: {
        const float r = std::max(k.v[0], kMin);
        return std::make_unique<btCapsuleShape>(r, std::max(0.0f, k.v[1] - 2 * r));
    }
    case 3: {
        MeshData* m = mesh(k.mesh);
        if (!m) {
            log::warning("MeshCollider: no primitive mesh \"" + k.mesh + "\"; using a box");
            m = mesh("box");
        }
        btVector3 scale(std::max(k.v[0], kMin), std::max(k.v[1], kMin), std::max(k.v[2], kMin));
        if (convex_only || k.v[3] != 0) {
            auto hull = std::make_unique<btConvexHullShape>(&m->vertices[0].x(), static_cast<int>(m->vertices.size()),
                                                            static_cast<int>(sizeof(btVector3)));
            hull->optimizeConvexHull();
            hull->setLocalScaling(scale);
            return hull;
        }
        return std::make_unique<btScaledBvhTriangleMeshShape>(m->bvh.get(), scale);
    }
    default: return std::make_unique<btSphereShape>(kMin);
    }
}

// Rebuilding ------------------------------------------------------------------------------------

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
    r.shape = make_shape(r.key, joins);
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
    if (!b.rb || !b.wanted) return;
    Rigidbody& rb = *b.rb;
    GameObject& o = rb.game_object();
    b.dynamic = !rb.isKinematic;
    b.mass = rb.mass;
    b.gravity = rb.useGravity;
    if (!b.dynamic) return; // a kinematic body's colliders follow its object on their own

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
    // Rigid bodies whose switches changed since they were built.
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
    // Colliders: changed fields rebuild, moved objects move.
    glm::vec3 pos, scale;
    glm::quat rot;
    for (auto& rp : colliders) {
        ColliderRec& r = *rp;
        if (!r.collider || !r.wanted || r.dirty) continue;
        world_pose(r.collider->game_object(), pos, rot, scale);
        const bool trigger = !r.character && r.collider->isTrigger;
        if (trigger != r.trigger || !same_shape(r, scale)) {
            mark_dirty(r);
            continue;
        }
        if (r.body != kNoSlot) {
            // A child of its body's object that moved against the body reshapes the body.
            BodyRec& b = *bodies[r.body];
            const GameObject& body_object = b.rb->game_object();
            if (&r.collider->game_object() == &body_object || b.dirty) continue;
            glm::vec3 bp, bs;
            glm::quat bq;
            world_pose(body_object, bp, bq, bs);
            const glm::quat to_body = glm::inverse(bq);
            if (glm::length(to_body * (pos - bp) - r.pos) > 1e-5f ||
                std::abs(glm::dot(glm::normalize(to_body * rot), r.rot)) < 1 - 1e-6f)
                mark_dirty(b);
            continue;
        }
        if (!r.object || !r.object->getBroadphaseHandle()) continue; // not in the world
        if (pos == r.pos && rot == r.rot) continue;
        r.pos = pos;
        r.rot = rot;
        r.object->setWorldTransform(make_transform(pos + rot * r.offset, r.character ? glm::quat(1, 0, 0, 0) : rot));
        if (!for_step || !r.object->isActive()) dynamics.updateSingleAabb(r.object.get());
    }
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
    // Dynamic bodies whose objects were placed by hand since the last step jump there.
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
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

void Physics::Impl::collect_pairs() {
    cur.clear();
    for (auto [s0, s1] : trigger_hits) {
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
        if (!h0 || !h1 || !pair_wanted(*h0, *h1)) continue;
        const bool trigger = ((h0->flags | h1->flags) & kTrigger) != 0;
        const btRigidBody* b0 = btRigidBody::upcast(o0);
        const btRigidBody* b1 = btRigidBody::upcast(o1);
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            const float d = pt.getDistance();
            if (trigger ? d >= 0 : d > kContactSlop) continue;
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
                const btVector3 v0 = b0 ? b0->getVelocityInLocalPoint(at - b0->getCenterOfMassPosition()) : btVector3(0, 0, 0);
                const btVector3 v1 = b1 ? b1->getVelocityInLocalPoint(at - b1->getCenterOfMassPosition()) : btVector3(0, 0, 0);
                p.point = to_glm(at);
                p.normal = to_glm(pt.m_normalWorldOnB) * (flip ? -1.0f : 1.0f);
                p.relative = to_glm(v1 - v0) * (flip ? -1.0f : 1.0f);
            }
            cur.push_back(p);
            if (!h0->compound && !h1->compound) break; // one point names the pair
        }
    }
    std::sort(cur.begin(), cur.end());
    cur.erase(std::unique(cur.begin(), cur.end(), [](const Pair& x, const Pair& y) { return x.same(y); }), cur.end());
}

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
        if (i < prev.size() && prev[i].gone) {
            ++i;
            continue;
        }
        const bool only_prev = j == cur.size() || (i < prev.size() && prev[i] < cur[j]);
        const bool only_cur = !only_prev && (i == prev.size() || cur[j] < prev[i]);
        if (only_prev) {
            if (prev[i].entered) exits.push_back(prev[i]);
            ++i;
        } else if (only_cur) {
            cur[j].entered = false;
            enters.push_back(static_cast<std::uint32_t>(j));
            ++j;
        } else {
            cur[j].entered = prev[i].entered;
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

enum Event { kEnter = 0, kStay = 1, kExit = 2 };

// Calls `call` on the live components of `o`, stopping when `other` is gone meanwhile.
template <class Call>
void deliver_to(GameObject* o, const Collider& other, const Call& call) {
    if (!o || !o->alive() || !o->active_in_hierarchy()) return;
    auto& comps = o->components();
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
    if (ra.gen != p.ga || rb.gen != p.gb || !ra.collider || !rb.collider) return;
    Collider* a = ra.collider;
    Collider* b = rb.collider;
    // Each side: the collider's object, and the object of the rigid body carrying it if that is
    // another (a parent).
    auto side = [&](ColliderRec& self, Collider& me, Collider& other, const auto& call) {
        if (!me.alive() || !other.alive()) return;
        GameObject* body_object = self.body_object.get();
        deliver_to(&me.game_object(), other, call);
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
    if (a->alive() && b->alive()) {
        const Collision for_b = make(*a, p.point, -p.normal, -p.relative);
        side(rb, *b, *a, hook(for_b));
    }
}

// Physics ---------------------------------------------------------------------------------------

Physics::Physics(World& world) : world_(world), impl_(std::make_unique<Impl>()) {
    impl_->dynamics.setGravity(to_bt(gravity_));
}

Physics::~Physics() = default;

void Physics::set_gravity(const glm::vec3& g) {
    gravity_ = g;
    impl_->dynamics.setGravity(to_bt(g));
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
        const float lin = 1.0f / (1.0f + std::max(0.0f, b.rb->drag) * dt);
        const float ang = 1.0f / (1.0f + std::max(0.0f, b.rb->angularDrag) * dt);
        if (lin != 1.0f) b.body->setLinearVelocity(b.body->getLinearVelocity() * lin);
        if (ang != 1.0f) b.body->setAngularVelocity(b.body->getAngularVelocity() * ang);
    }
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
    im.collect_pairs();
    im.merge_pairs();
}

void Physics::deliver_events() {
    Impl& im = *impl_;
    im.delivering = true;
    im.exit_work.clear();
    std::swap(im.exit_work, im.pending_exits);
    for (const Pair& p : im.exit_work) im.send(p, kExit);
    for (const Pair& p : im.exits) im.send(p, kExit);
    for (std::uint32_t i : im.enters) {
        if (im.prev[i].gone) continue;
        im.prev[i].entered = true;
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

Rigidbody* Physics::add_rigidbody(GameObject& object) {
    for (auto& c : object.components())
        if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->alive() && !rb->duplicate_) return rb;
    return object.add_component<Rigidbody>();
}

// Ray casts -------------------------------------------------------------------------------------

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
        const int child = h->compound && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = im.collider_at(*h, child);
        if (!c) return m_closestHitFraction;
        RaycastHit hit;
        hit.collider = c;
        btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0) n.normalize();
        hit.normal = to_glm(n);
        hit.point = to_glm(from.lerp(to, r.m_hitFraction));
        hit.distance = static_cast<float>((to - from).length() * r.m_hitFraction);
        m_collisionObject = r.m_collisionObject;
        if (all) {
            out->push_back(hit);
            return m_closestHitFraction; // keep looking
        }
        m_closestHitFraction = r.m_hitFraction;
        best = hit;
        return r.m_hitFraction;
    }
};

bool ray_ends(const glm::vec3& origin, const glm::vec3& direction, float max_distance, btVector3& from, btVector3& to) {
    const float len = glm::length(direction);
    if (!(len > 0) || !std::isfinite(len) || !(max_distance > 0)) return false;
    const float reach = std::isfinite(max_distance) ? max_distance : kFarRay;
    from = to_bt(origin);
    to = to_bt(origin + direction / len * reach);
    return true;
}

} // namespace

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
    hits.clear();
    btVector3 from, to;
    if (!ray_ends(origin, direction, max_distance, from, to)) return 0;
    sync_transforms();
    RayCallback cb(*impl_, hit_triggers, true, from, to);
    cb.out = &hits;
    impl_->dynamics.rayTest(from, to, cb);
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits.size();
}

// Components ------------------------------------------------------------------------------------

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
    im.leave(slot_, false);
    if (dynamic_cast<CharacterController*>(this)) im.mark_subtree_dirty(game_object());
}

void Collider::on_destroy() {
    if (slot_ == kNoSlot) return;
    Physics::Impl& im = *world().physics().impl_;
    im.leave(slot_, true);
    im.free_collider(slot_);
    slot_ = kNoSlot;
}

Rigidbody* Collider::attached_rigidbody() const { return Physics::Impl::live_body_in_parent(game_object()); }

bool Collider::in_physics_world() const {
    return slot_ != kNoSlot && world().physics().impl_->colliders[slot_]->wanted;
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
    if (duplicate_) return;
    Physics::Impl& im = *world().physics().impl_;
    if (slot_ == kNoSlot) {
        slot_ = im.add_body(*this);
    } else {
        im.bodies[slot_]->wanted = true;
        im.mark_dirty(*im.bodies[slot_]);
    }
    im.mark_subtree_dirty(game_object());
}

void Rigidbody::on_disable() {
    if (slot_ == kNoSlot) return;
    Physics::Impl& im = *world().physics().impl_;
    BodyRec& b = *im.bodies[slot_];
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
    const float m = std::max(mass, 1e-4f);
    // Everything is turned into a force over the next step or a velocity change now.
    switch (mode) {
    case ForceMode::Force: rec.pending_force += f; break;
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
    glm::vec3 centre = game_object().position();
    if (btRigidBody* b = Physics::Impl::live_bullet_body(*this)) centre = to_glm(b->getCenterOfMassPosition());
    add_torque(glm::cross(point - centre, f), mode);
}

} // namespace cw
