// Physics: trigger and collision event sequences from both sides, what deactivation and destruction
// inside a trigger produce, rigid-body forces, the character controller, ray casts, scene fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "game/frame/scene_loaders.h"

namespace cw {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records every trigger and collision event as "Self event Other".
class Probe : public Component {
public:
    std::vector<std::string>* out = nullptr;
    std::function<void(const std::string& event, Collider& other)> action;
    Collision last;

protected:
    void rec(const std::string& event, Collider& other) {
        if (out) out->push_back(game_object().name() + " " + event + " " + other.name());
        if (action) action(event, other);
    }
    void on_trigger_enter(Collider& c) override { rec("enter", c); }
    void on_trigger_stay(Collider& c) override { rec("stay", c); }
    void on_trigger_exit(Collider& c) override { rec("exit", c); }
    void on_collision_enter(const Collision& c) override {
        last = c;
        rec("hit", *c.collider);
    }
    void on_collision_exit(const Collision& c) override {
        last = c;
        rec("unhit", *c.collider);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() { log::set_stdout_enabled(false); }

    World world;
    LogCapture logs;
    std::vector<std::string> events;

    GameObject* object(const std::string& name, glm::vec3 at) {
        GameObject* o = world.create_object(name);
        o->set_position(at);
        o->add_component<Probe>()->out = &events;
        return o;
    }
    // A static trigger box, 2 m across.
    GameObject* zone(const std::string& name = "Zone", glm::vec3 at = glm::vec3(0.0f)) {
        GameObject* o = object(name, at);
        auto* box = o->add_component<BoxCollider>();
        box->size = glm::vec3(2.0f);
        box->isTrigger = true;
        return o;
    }
    Rigidbody* body(GameObject* o, bool kinematic, bool gravity = false) {
        auto* rb = o->add_component<Rigidbody>();
        rb->isKinematic = kinematic;
        rb->useGravity = gravity;
        return rb;
    }
    void steps(int n = 1) {
        for (int i = 0; i < n; ++i) world.step(0.02);
    }
    std::vector<std::string> take() { return std::exchange(events, {}); }
};

// Trigger events: the same walk in, rest and walk out for every kind of mover, seen from both sides.
TEST_F(PhysicsTest, TriggerSequenceFromBothSidesForEveryMover) {
    enum Mover { Kinematic, Dynamic, Character, KinematicSphereChild };
    for (Mover kind : {Kinematic, Dynamic, Character, KinematicSphereChild}) {
        SCOPED_TRACE(kind);
        World w; // each case in a world of its own
        GameObject* z = w.create_object("Zone");
        z->add_component<Probe>()->out = &events;
        auto* box = z->add_component<BoxCollider>();
        box->size = glm::vec3(2.0f);
        box->isTrigger = true;
        GameObject* m = w.create_object("Mover");
        m->set_position({-5, 0, 0});
        m->add_component<Probe>()->out = &events;
        CharacterController* cc = nullptr;
        GameObject* moved = m;
        switch (kind) {
        case Kinematic: m->add_component<SphereCollider>(), m->add_component<Rigidbody>()->isKinematic = true; break;
        case Dynamic: {
            m->add_component<BoxCollider>()->size = glm::vec3(0.5f);
            auto* rb = m->add_component<Rigidbody>();
            rb->useGravity = false;
            break;
        }
        case Character: cc = m->add_component<CharacterController>(); break;
        case KinematicSphereChild: {
            // The collider sits on a child; the body on the parent hears the events too.
            m->add_component<Rigidbody>()->isKinematic = true;
            GameObject* child = w.create_object("Wheel", m);
            child->add_component<SphereCollider>()->radius = 0.25f;
            break;
        }
        }
        auto run = [&w](int n) {
            for (int i = 0; i < n; ++i) w.step(0.02);
        };
        auto go = [&](glm::vec3 to) {
            if (cc)
                cc->Move(to - moved->position());
            else
                moved->set_position(to);
        };
        run(1);
        EXPECT_THAT(take(), IsEmpty());
        go({0, 0, 0});
        run(3);
        const std::string other = kind == KinematicSphereChild ? "Wheel" : "Mover";
        std::vector<std::string> want = {"Zone enter " + other, "Mover enter Zone", "Zone stay " + other,
                                         "Mover stay Zone", "Zone stay " + other, "Mover stay Zone"};
        EXPECT_EQ(take(), want);
        go({5, 0, 0});
        run(2);
        EXPECT_THAT(take(), ElementsAre("Zone exit " + other, "Mover exit Zone"));
    }
}

// Who hears what: trigger events need a body on one side; collisions need a dynamic body.
TEST_F(PhysicsTest, EventRulesByBodyKind) {
    struct Case {
        const char* name;
        bool trigger;        // the zone is a trigger
        int body;            // the mover's body: 0 none, 1 kinematic, 2 dynamic
        bool expect_trigger; // trigger enter seen
        bool expect_hit;     // collision enter seen
    };
    const Case cases[] = {
        {"static collider moved into a trigger", true, 0, false, false},
        {"kinematic body into a trigger", true, 1, true, false},
        {"dynamic body into a trigger", true, 2, true, false},
        {"kinematic body against a solid box", false, 1, false, false},
        {"dynamic body against a solid box", false, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        std::vector<std::string> seen;
        GameObject* z = w.create_object("Zone");
        z->add_component<Probe>()->out = &seen;
        auto* zb = z->add_component<BoxCollider>();
        zb->size = glm::vec3(2.0f);
        zb->isTrigger = c.trigger;
        GameObject* m = w.create_object("Mover");
        m->set_position({-5, 0, 0});
        m->add_component<Probe>()->out = &seen;
        m->add_component<BoxCollider>()->size = glm::vec3(0.5f);
        if (c.body) {
            auto* rb = m->add_component<Rigidbody>();
            rb->isKinematic = c.body == 1;
            rb->useGravity = false;
        }
        w.step(0.02);
        m->set_position({-1.1f, 0, 0}); // overlapping the zone's face by 0.15 m
        w.step(0.02);
        bool trig = false, hit = false;
        for (auto& s : seen) {
            trig = trig || s == "Zone enter Mover";
            hit = hit || s == "Zone hit Mover";
        }
        EXPECT_EQ(trig, c.expect_trigger);
        EXPECT_EQ(hit, c.expect_hit);
    }
}

// A dynamic body falls under gravity onto the ground: collision enter on both sides with the
// contact filled in, exit when it is lifted off again.
TEST_F(PhysicsTest, FallingBodyHitsTheGroundAndLeavesIt) {
    GameObject* ground = object("Ground", {0, -0.5f, 0});
    ground->add_component<BoxCollider>()->size = {20, 1, 20};
    GameObject* crate = object("Crate", {0, 2, 0});
    crate->add_component<BoxCollider>();
    Rigidbody* rb = body(crate, false, true);
    steps(10);
    EXPECT_LT(crate->position().y, 2.0f);          // it falls
    EXPECT_LT(rb->velocity().y, -1.0f);
    EXPECT_THAT(take(), IsEmpty());
    steps(60);
    EXPECT_NEAR(crate->position().y, 0.5f, 0.05f); // resting on the ground
    EXPECT_THAT(take(), ElementsAre("Ground hit Crate", "Crate hit Ground"));
    Probe* gp = ground->get_component<Probe>();
    EXPECT_EQ(gp->last.other.get(), crate);
    EXPECT_EQ(gp->last.rigidbody.get(), rb);
    EXPECT_NEAR(gp->last.point.y, 0.0f, 0.05f);
    EXPECT_LT(gp->last.normal.y, -0.9f); // from the crate towards the ground
    EXPECT_GT(crate->get_component<Probe>()->last.normal.y, 0.9f);
    // Lifted away by hand (and held there): the contact ends.
    rb->useGravity = false;
    rb->set_velocity({0, 0, 0});
    crate->set_position({0, 5, 0});
    steps(2);
    EXPECT_THAT(take(), ElementsAre("Ground unhit Crate", "Crate unhit Ground"));
    EXPECT_NEAR(crate->position().y, 5.0f, 1e-3f);
}

} // namespace
} // namespace cw

namespace cw {
namespace {

// Leaving a trigger without moving: deactivation and disabling hand out an exit with the collider
// that still exists; destruction ends the overlap silently on both sides.
TEST_F(PhysicsTest, DeactivationAndDestructionInsideATrigger) {
    struct Case {
        const char* name;
        std::function<void(World&, GameObject* zone, GameObject* mover)> act;
        std::vector<std::string> next_step; // the events of the step after the act
    };
    const Case cases[] = {
        {"mover deactivated", [](World&, GameObject*, GameObject* m) { m->set_active(false); },
         {"Zone exit Mover"}},
        {"mover's collider disabled", [](World&, GameObject*, GameObject* m) { m->get_component<BoxCollider>()->set_enabled(false); },
         {"Zone exit Mover", "Mover exit Zone"}},
        {"zone deactivated", [](World&, GameObject* z, GameObject*) { z->set_active(false); }, {"Mover exit Zone"}},
        // The step of that frame still sees it; then nothing.
        {"mover destroyed at the end of the frame", [](World& w, GameObject*, GameObject* m) { w.destroy(m); },
         {"Zone stay Mover", "Mover stay Zone"}},
        {"mover destroyed at once", [](World& w, GameObject*, GameObject* m) { w.destroy_immediate(m); }, {}},
        {"zone destroyed at once", [](World& w, GameObject* z, GameObject*) { w.destroy_immediate(z); }, {}},
        {"mover deactivated and activated again", [](World&, GameObject*, GameObject* m) {
             m->set_active(false);
             m->set_active(true);
         },
         {"Zone exit Mover", "Mover exit Zone", "Zone enter Mover", "Mover enter Zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        std::vector<std::string> seen;
        GameObject* z = w.create_object("Zone");
        z->add_component<Probe>()->out = &seen;
        auto* zb = z->add_component<BoxCollider>();
        zb->size = glm::vec3(2.0f);
        zb->isTrigger = true;
        GameObject* m = w.create_object("Mover");
        m->add_component<Probe>()->out = &seen;
        m->add_component<BoxCollider>()->size = glm::vec3(0.5f);
        m->add_component<Rigidbody>()->isKinematic = true;
        w.step(0.02);
        w.step(0.02);
        ASSERT_THAT(seen, ElementsAre("Zone enter Mover", "Mover enter Zone", "Zone stay Mover", "Mover stay Zone"));
        seen.clear();
        c.act(w, z, m);
        w.step(0.02);
        EXPECT_EQ(seen, c.next_step);
        seen.clear();
        w.step(0.02);
        for (const std::string& s : seen) EXPECT_NE(s.find("stay"), std::string::npos) << s; // nothing else
    }
}

// A handler that destroys the other side at once: the rest of that step's events for it are
// dropped, so no one is handed a destroyed object.
TEST_F(PhysicsTest, HandlerDestroyingTheOtherSideStopsItsEvents) {
    GameObject* z = zone();
    GameObject* a = object("A", {0, 0, 0});
    a->add_component<SphereCollider>()->radius = 0.2f;
    body(a, true);
    GameObject* b = object("B", {0.5f, 0, 0});
    b->add_component<SphereCollider>()->radius = 0.2f;
    body(b, true);
    z->get_component<Probe>()->action = [this](const std::string& event, Collider& other) {
        if (event == "enter" && other.name() == "A") world.destroy_immediate(&other.game_object());
    };
    steps(1);
    auto seen = take();
    // B's pair goes on; A hears nothing after the zone's handler destroyed it.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "Zone enter A"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "A enter Zone"), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "Zone enter B"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "B enter Zone"), 1);
    steps(1);
    EXPECT_THAT(take(), ElementsAre("Zone stay B", "B stay Zone"));
}

// A rigid body added to a resting collider turns its overlap into trigger events; removing the
// body ends them with an exit.
TEST_F(PhysicsTest, RigidbodyAddedAndRemovedAtRunTime) {
    zone();
    GameObject* crate = object("Crate", {0.5f, 0, 0});
    crate->add_component<BoxCollider>()->size = glm::vec3(0.5f);
    steps(2);
    EXPECT_THAT(take(), IsEmpty()); // two static colliders
    Rigidbody* rb = world.physics().add_rigidbody(*crate);
    rb->isKinematic = true;
    EXPECT_EQ(world.physics().add_rigidbody(*crate), rb);
    steps(2);
    EXPECT_THAT(take(), ElementsAre("Zone enter Crate", "Crate enter Zone", "Zone stay Crate", "Crate stay Zone"));
    // A second body is refused and removed at the end of the frame.
    crate->add_component<Rigidbody>();
    EXPECT_TRUE(logs.contains("at most one Rigidbody"));
    steps(1);
    std::vector<Rigidbody*> bodies;
    crate->get_components(bodies);
    EXPECT_EQ(bodies.size(), 1u);
    take();
    world.destroy(rb); // at the end of the next frame: its step still sees the body
    steps(2);
    EXPECT_THAT(take(), ElementsAre("Zone stay Crate", "Crate stay Zone", "Zone exit Crate", "Crate exit Zone"));
    steps(1);
    EXPECT_THAT(take(), IsEmpty());
}

// The colliders of a dynamic body's children shape the body too: it rests on its child's box,
// and the collision names the child's collider while the body's object hears it as well.
TEST_F(PhysicsTest, DynamicBodyRestsOnItsChildColliders) {
    GameObject* ground = object("Ground", {0, -0.5f, 0});
    ground->add_component<BoxCollider>()->size = {20, 1, 20};
    GameObject* cart = object("Cart", {0, 3, 0});
    body(cart, false, true);
    GameObject* wheel = world.create_object("Wheel", cart);
    wheel->set_local_position({0, -1, 0});
    wheel->add_component<Probe>()->out = &events;
    wheel->add_component<BoxCollider>()->size = glm::vec3(0.5f);
    steps(100);
    EXPECT_NEAR(wheel->position().y, 0.25f, 0.05f);
    EXPECT_NEAR(cart->position().y, 1.25f, 0.05f);
    EXPECT_THAT(take(), ElementsAre("Ground hit Wheel", "Wheel hit Ground", "Cart hit Ground"));
    // The child moved against its body: the body takes the new shape.
    wheel->set_local_position({0, -0.5f, 0});
    steps(50);
    EXPECT_NEAR(cart->position().y, 0.75f, 0.05f);
}

// Forces: a plain force acts over one step and is divided by the mass; the other modes as named.
TEST_F(PhysicsTest, ForcesScaleWithMass) {
    struct Case {
        ForceMode mode;
        float mass;
        float expect_vx; // after one step of 0.02 s, with a push of 10 N (or its kin)
    };
    const Case cases[] = {
        {ForceMode::Force, 1, 0.2f},          {ForceMode::Force, 2, 0.1f},
        {ForceMode::Acceleration, 2, 0.2f},   {ForceMode::Impulse, 1, 10.0f},
        {ForceMode::Impulse, 4, 2.5f},        {ForceMode::VelocityChange, 4, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 100 + static_cast<int>(c.mass));
        World w;
        GameObject* o = w.create_object("Ball");
        o->add_component<SphereCollider>();
        auto* rb = o->add_component<Rigidbody>();
        rb->mass = c.mass;
        rb->useGravity = false;
        rb->angularDrag = 0;
        rb->add_force({10, 0, 0}, c.mode); // before the body is built: kept for its first step
        w.step(0.02);
        EXPECT_NEAR(rb->velocity().x, c.expect_vx, 1e-4f);
        w.step(0.02); // the force was for one step only
        EXPECT_NEAR(rb->velocity().x, c.expect_vx, 1e-4f);
        EXPECT_NEAR(o->position().x, c.expect_vx * 0.04f, 1e-4f);
    }
}

TEST_F(PhysicsTest, GravityDragKinematicAndCentreOfMass) {
    GameObject* falling = object("Falling", {0, 100, 0});
    falling->add_component<SphereCollider>();
    Rigidbody* f = body(falling, false, true);
    GameObject* floating = object("Floating", {10, 100, 0});
    floating->add_component<SphereCollider>();
    Rigidbody* fl = body(floating, false, false);
    GameObject* braked = object("Braked", {20, 100, 0});
    braked->add_component<SphereCollider>();
    Rigidbody* br = body(braked, false, false);
    br->drag = 5;
    br->set_velocity({10, 0, 0});
    GameObject* held = object("Held", {30, 100, 0});
    held->add_component<SphereCollider>();
    Rigidbody* h = body(held, true, true);
    // Counter gravity at the centre of mass, every step: the body hangs still.
    GameObject* hover = object("Hover", {40, 100, 0});
    hover->add_component<SphereCollider>();
    Rigidbody* hv = body(hover, false, true);
    hv->mass = 3;
    for (int i = 0; i < 50; ++i) {
        hv->add_force({0, 9.81f * hv->mass, 0});
        h->add_force({0, 100, 0});
        steps(1);
    }
    EXPECT_NEAR(f->velocity().y, -9.81f, 1e-3f); // one second of free fall
    EXPECT_NEAR(falling->position().y, 100 - 0.5f * 9.81f * 1.02f, 0.05f);
    EXPECT_EQ(fl->velocity(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(floating->position().y, 100);
    EXPECT_NEAR(br->velocity().x, 10 * std::pow(1 / (1 + 5 * 0.02f), 50), 1e-3f);
    EXPECT_EQ(held->position(), glm::vec3(30, 100, 0)); // kinematic: forces and gravity do nothing
    EXPECT_NEAR(hover->position().y, 100, 1e-3f);
    EXPECT_NEAR(glm::length(hv->angular_velocity()), 0, 1e-6f);
    // A push off the centre also turns the body.
    hv->add_force_at_position({0, 0, 10}, hover->position() + glm::vec3(1, 0, 0), ForceMode::Impulse);
    EXPECT_GT(std::abs(hv->angular_velocity().y), 0.1f);
}

// The character controller stops a skin short of a wall, however far it is asked to go, and
// slides along it when it meets it at an angle; triggers do not stop it.
TEST_F(PhysicsTest, CharacterControllerStopsAtWallsAndSlides) {
    GameObject* wall = object("Wall", {3, 0, 0});
    wall->add_component<BoxCollider>()->size = {1, 4, 20}; // its face at x = 2.5
    GameObject* rig = object("Rig", {0, 0, 0});
    auto* cc = rig->add_component<CharacterController>();
    cc->radius = 0.5f;
    steps(1);
    const float stop = 2.5f - 0.5f;
    EXPECT_EQ(cc->Move({50, 0, 0}), CollidedSides);
    EXPECT_LE(rig->position().x, stop);
    EXPECT_GT(rig->position().x, stop - 0.05f);
    EXPECT_NEAR(rig->position().z, 0, 1e-4f);
    cc->Move({1, 0, 0}); // pressed against the wall: no further
    EXPECT_LE(rig->position().x, stop);
    // At 45 degrees into the wall: the x part is blocked, the z part slides on.
    cc->Move({2, 0, 2});
    EXPECT_LE(rig->position().x, stop);
    EXPECT_NEAR(rig->position().z, 2, 0.05f);
    // Back off and walk along: nothing in the way.
    EXPECT_EQ(cc->Move({-1, 0, 3}), CollidedNone);
    EXPECT_NEAR(rig->position().x, stop - 1, 0.05f);
    EXPECT_NEAR(rig->position().z, 5, 0.05f);
    EXPECT_THAT(take(), IsEmpty()); // a controller is no dynamic body: no collision events
    // Down onto a floor: grounded.
    GameObject* floor = object("Floor", {0, -1.5f, 0});
    floor->add_component<BoxCollider>()->size = {40, 1, 40}; // its top at y = -1
    EXPECT_EQ(cc->Move({0, -5, 0}), CollidedBelow);
    EXPECT_TRUE(cc->is_grounded());
    EXPECT_NEAR(rig->position().y, -1 + 1, 0.05f); // the capsule's foot on the floor
}

TEST_F(PhysicsTest, CharacterControllerWalksThroughTriggers) {
    zone("Gate", {2, 0, 0});
    GameObject* rig = object("Rig", {0, 0, 0});
    auto* cc = rig->add_component<CharacterController>();
    steps(1);
    cc->Move({2, 0, 0});
    EXPECT_NEAR(rig->position().x, 2, 1e-4f);
    steps(1);
    EXPECT_THAT(take(), ElementsAre("Gate enter Rig", "Rig enter Gate"));
    cc->Move({3, 0, 0});
    steps(1);
    EXPECT_THAT(take(), ElementsAre("Gate exit Rig", "Rig exit Gate"));
}

// Ray casts: hits and misses, the nearest of several, triggers only when asked, and colliders
// seen where their objects are now (no step in between).
TEST_F(PhysicsTest, RaycastsHitTheNearestCollider) {
    GameObject* near_box = object("Near", {0, 0, 5});
    near_box->add_component<BoxCollider>(); // front face at z = 4.5
    GameObject* far_box = object("Far", {0, 0, 10});
    far_box->add_component<BoxCollider>()->size = {4, 4, 4};
    GameObject* ghost = object("Ghost", {0, 0, 2});
    auto* gb = ghost->add_component<BoxCollider>();
    gb->isTrigger = true;
    GameObject* ball = object("Ball", {5, 0, 0});
    auto* sphere = ball->add_component<SphereCollider>();
    sphere->center = {0, 1, 0};
    ball->set_local_scale(glm::vec3(2.0f)); // radius 1, centre at y = 2

    Physics& physics = world.physics();
    struct Case {
        const char* name;
        glm::vec3 origin, dir;
        float max;
        bool triggers;
        const char* hit; // nullptr: a miss
        float distance;
        glm::vec3 normal;
    };
    const Case cases[] = {
        {"nearest of several", {0, 0, 0}, {0, 0, 1}, Physics::kInfinity, false, "Near", 4.5f, {0, 0, -1}},
        {"direction need not be unit", {0, 0, 0}, {0, 0, 7}, Physics::kInfinity, false, "Near", 4.5f, {0, 0, -1}},
        {"triggers when asked", {0, 0, 0}, {0, 0, 1}, Physics::kInfinity, true, "Ghost", 1.5f, {0, 0, -1}},
        {"too short", {0, 0, 0}, {0, 0, 1}, 4.0f, false, nullptr, 0, {}},
        {"just long enough", {0, 0, 0}, {0, 0, 1}, 4.6f, false, "Near", 4.5f, {0, 0, -1}},
        {"pointing away", {0, 0, 0}, {0, 0, -1}, Physics::kInfinity, false, nullptr, 0, {}},
        {"beside everything", {0, 3, 0}, {0, 0, 1}, Physics::kInfinity, false, nullptr, 0, {}},
        {"from behind", {0, 0, 20}, {0, 0, -1}, Physics::kInfinity, false, "Far", 8.0f, {0, 0, 1}},
        {"scaled sphere with a centre", {5, 10, 0}, {0, -1, 0}, Physics::kInfinity, false, "Ball", 7.0f, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool got = physics.raycast(c.origin, c.dir, hit, c.max, c.triggers);
        ASSERT_EQ(got, c.hit != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.collider->name(), c.hit);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(glm::length(hit.point - (c.origin + glm::normalize(c.dir) * c.distance)), 0, 1e-3f);
        EXPECT_NEAR(glm::length(hit.normal - c.normal), 0, 1e-3f);
    }
    std::vector<RaycastHit> all;
    ASSERT_EQ(physics.raycast_all({0, 0, 0}, {0, 0, 1}, all, Physics::kInfinity, true), 3u);
    EXPECT_EQ(all[0].collider->name(), "Ghost");
    EXPECT_EQ(all[1].collider->name(), "Near");
    EXPECT_EQ(all[2].collider->name(), "Far");
    // Moved, disabled, deactivated: seen at once.
    near_box->set_position({0, 0, 3});
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    near_box->get_component<BoxCollider>()->set_enabled(false);
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->name(), "Far");
    far_box->set_active(false);
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}));
}

// A collider is seen where its object is after any change above it, both by the next step and by a
// query right away: a ray finds it at the new place and no longer at the old one.
TEST_F(PhysicsTest, CollidersFollowTheirParents) {
    struct Chain {
        GameObject *grand, *parent, *child, *other;
    };
    struct Case {
        const char* name;
        void (*act)(const Chain&);
        glm::vec3 origin, dir; // a ray that meets the box at its new place
        float distance;
    };
    // A 1 m box on Child at local (0, 0, 5) under Parent under Grand, all at the origin: a ray
    // from the origin along +z meets it at 4.5 m.
    const Case cases[] = {
        {"parent moved", [](const Chain& c) { c.parent->set_position({10, 0, 0}); }, {10, 0, 0}, {0, 0, 1}, 4.5f},
        {"grandparent moved", [](const Chain& c) { c.grand->set_position({0, 10, 0}); }, {0, 10, 0}, {0, 0, 1}, 4.5f},
        {"parent turned", [](const Chain& c) { c.parent->set_euler_angles({0, 90, 0}); }, {0, 0, 0}, {1, 0, 0}, 4.5f},
        {"grandparent rescaled", [](const Chain& c) { c.grand->set_local_scale(glm::vec3(2)); }, {0, 0, 0}, {0, 0, 1}, 9.0f},
        {"child put under another object", [](const Chain& c) { c.child->set_parent(c.other, false); }, {0, 0, 0}, {0, 0, -1}, 14.5f},
    };
    for (bool through_step : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (through_step ? ", then a step" : ", a query at once"));
            World w;
            Chain c;
            c.grand = w.create_object("Grand");
            c.parent = w.create_object("Parent", c.grand);
            c.child = w.create_object("Child", c.parent);
            c.child->set_local_position({0, 0, 5});
            c.child->add_component<BoxCollider>();
            c.other = w.create_object("Other");
            c.other->set_position({0, 0, -20});
            w.step(0.02);
            RaycastHit hit;
            ASSERT_TRUE(w.physics().raycast({0, 0, 0}, {0, 0, 1}, hit));
            ASSERT_NEAR(hit.distance, 4.5f, 1e-3f);
            k.act(c);
            if (through_step) w.step(0.02);
            EXPECT_FALSE(w.physics().raycast({0, 0, 0}, {0, 0, 1}, 6.0f)) << "still at the old place";
            ASSERT_TRUE(w.physics().raycast(k.origin, k.dir, hit));
            EXPECT_NEAR(hit.distance, k.distance, 1e-3f);
        }
    }
}

BoxCollider* add_box(GameObject& o) {
    auto* b = o.add_component<BoxCollider>();
    b->size = glm::vec3(2.0f);
    b->isTrigger = true;
    return b;
}

// A collider added, enabled, activated, rescaled or changed between two steps is seen: by a ray at
// once, and by the next step's overlaps (a kinematic sphere waits at `visitor`).
TEST_F(PhysicsTest, CollidersAddedEnabledOrChangedBetweenStepsAreSeen) {
    struct Case {
        const char* name;
        void (*prepare)(GameObject&); // before the first step
        void (*change)(GameObject&);  // between the steps
        float visitor;                // the sphere's z
        float distance;               // of a ray from the origin along +z; negative: a miss
        size_t overlaps;
    };
    // The target's trigger box (add_box) is 2 m across at z = 5, from 4 to 6; the visitor's sphere
    // has a radius of 0.25 m, so at z = 6.4 it is just outside.
    const Case cases[] = {
        {"added", [](GameObject&) {}, [](GameObject& o) { add_box(o); }, 5.0f, 4.0f, 1},
        {"enabled", [](GameObject& o) { add_box(o)->set_enabled(false); },
         [](GameObject& o) { o.get_component<BoxCollider>()->set_enabled(true); }, 5.0f, 4.0f, 1},
        {"its object activated",
         [](GameObject& o) {
             add_box(o);
             o.set_active(false);
         },
         [](GameObject& o) { o.set_active(true); }, 5.0f, 4.0f, 1},
        {"rescaled", [](GameObject& o) { add_box(o); }, [](GameObject& o) { o.set_local_scale(glm::vec3(1.5f)); }, 6.4f, 3.5f, 1},
        {"a larger size",
         [](GameObject& o) { add_box(o); },
         [](GameObject& o) {
             auto* b = o.get_component<BoxCollider>();
             b->size = glm::vec3(3.0f);
             b->fields_changed();
         },
         6.4f, 3.5f, 1},
        {"a new centre",
         [](GameObject& o) { add_box(o); },
         [](GameObject& o) {
             auto* b = o.get_component<BoxCollider>();
             b->center = {0, 0, 1};
             b->fields_changed();
         },
         6.4f, 5.0f, 1},
        {"disabled", [](GameObject& o) { add_box(o); }, [](GameObject& o) { o.get_component<BoxCollider>()->set_enabled(false); },
         5.0f, -1, 0},
    };
    for (bool through_step : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (through_step ? ", then a step" : ", a query at once"));
            World w;
            GameObject* target = w.create_object("Target");
            target->set_position({0, 0, 5});
            k.prepare(*target);
            GameObject* visitor = w.create_object("Visitor");
            visitor->set_position({0.6f, 0, k.visitor}); // beside the ray
            visitor->add_component<SphereCollider>()->radius = 0.25f;
            visitor->add_component<Rigidbody>()->isKinematic = true;
            w.step(0.02);
            k.change(*target);
            if (through_step) w.step(0.02);
            RaycastHit hit;
            const bool got = w.physics().raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, true);
            ASSERT_EQ(got, k.distance >= 0);
            if (got) EXPECT_NEAR(hit.distance, k.distance, 1e-3f);
            if (!through_step) w.step(0.02);
            EXPECT_EQ(w.physics().overlapping_pairs(), k.overlaps);
        }
    }
}

// Mesh colliders from the primitive meshes: surfaces where the meshes are, one-sided planes.
TEST_F(PhysicsTest, MeshCollidersFromPrimitiveMeshes) {
    struct Case {
        const char* mesh;
        glm::vec3 scale;
        glm::vec3 origin, dir;
        float distance; // negative: a miss
    };
    const Case cases[] = {
        {"plane", {1, 1, 1}, {2, 5, 2}, {0, -1, 0}, 5.0f},
        {"plane", {1, 1, 1}, {2, -5, 2}, {0, 1, 0}, -1},   // from below: its back
        {"plane", {1, 1, 1}, {6, 5, 0}, {0, -1, 0}, -1},   // beside its 10 m square
        {"box", {2, 2, 2}, {0, 5, 0}, {0, -1, 0}, 4.0f},
        {"sphere", {1, 1, 1}, {0, 0, -5}, {0, 0, 1}, 4.5f},
        {"cylinder", {1, 1, 1}, {0, 5, 0}, {0, -1, 0}, 4.0f},
        {"capsule", {1, 1, 1}, {-5, 0, 0}, {1, 0, 0}, 4.5f},
        {"quad", {1, 1, 1}, {0, 0, -5}, {0, 0, 1}, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mesh) + " from " + std::to_string(c.origin.y));
        World w;
        GameObject* o = w.create_object("Mesh");
        o->set_local_scale(c.scale);
        o->add_component<MeshCollider>()->mesh = c.mesh;
        RaycastHit hit;
        const bool got = w.physics().raycast(c.origin, c.dir, hit);
        ASSERT_EQ(got, c.distance >= 0);
        if (got) {
            EXPECT_NEAR(hit.distance, c.distance, 0.02f);
        }
    }
}

// A scene file sets the fields; a dynamic body falling onto a collision loader loads the scene.
TEST(PhysicsScene, FieldsFromSceneFilesAndLoadSceneOnCollision) {
    fixture::SceneWorld s;
    s.folder.empty_scene("Ziel");
    s.folder.scene("Case", R"({"objects": [
        {"name": "Tor", "position": [0, -0.5, 0], "components": [
            {"type": "BoxCollider", "size": [10, 1, 10], "center": [0, 0, 0]},
            {"type": "LoadSceneOnCollision", "sceneName": "Ziel"}]},
        {"name": "Kiste", "position": [0, 3, 0], "components": [
            {"type": "SphereCollider", "radius": 0.25, "isTrigger": false},
            {"type": "Rigidbody", "mass": 2.5, "drag": 0.1, "angularDrag": 0.2, "useGravity": true,
             "isKinematic": false}]},
        {"name": "Zone", "position": [20, 0, 0], "components": [
            {"type": "CapsuleCollider", "radius": 0.3, "height": 1.5, "isTrigger": true},
            {"type": "MeshCollider", "mesh": "quad", "convex": true, "enabled": false},
            {"type": "CharacterController", "radius": 0.4, "height": 1.8, "skinWidth": 0.02}]}]})");
    s.folder.build({"Case", "Ziel"});
    ASSERT_TRUE(s.open("Case"));
    EXPECT_TRUE(s.logs.lines().empty()) << s.logs.lines().front().text;
    auto* box = s.at<BoxCollider>("/Tor");
    EXPECT_EQ(box->size, glm::vec3(10, 1, 10));
    auto* rb = s.at<Rigidbody>("/Kiste");
    EXPECT_FLOAT_EQ(rb->mass, 2.5f);
    EXPECT_FLOAT_EQ(rb->drag, 0.1f);
    EXPECT_FLOAT_EQ(rb->angularDrag, 0.2f);
    EXPECT_FLOAT_EQ(s.at<SphereCollider>("/Kiste")->radius, 0.25f);
    auto* cap = s.at<CapsuleCollider>("/Zone");
    EXPECT_TRUE(cap->isTrigger);
    EXPECT_FLOAT_EQ(cap->height, 1.5f);
    auto* mesh = s.at<MeshCollider>("/Zone");
    EXPECT_EQ(mesh->mesh, "quad");
    EXPECT_TRUE(mesh->convex);
    EXPECT_FALSE(mesh->enabled());
    EXPECT_FALSE(mesh->in_physics_world());
    EXPECT_FLOAT_EQ(s.at<CharacterController>("/Zone")->skinWidth, 0.02f);
    // Defaults of a component that sets nothing.
    const BoxCollider fresh_box;
    EXPECT_EQ(fresh_box.size, glm::vec3(1.0f));
    const Rigidbody fresh_body;
    EXPECT_TRUE(fresh_body.useGravity);
    EXPECT_FALSE(fresh_body.isKinematic);
    // About 0.7 s of fall: the load happens at the end of the frame of the contact.
    for (int i = 0; i < 72 && s.scene() == "Case"; ++i) s.frames(1);
    EXPECT_EQ(s.scene(), "Ziel");
}

} // namespace
} // namespace cw
