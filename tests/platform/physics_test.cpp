// Physics: trigger and collision event sequences from both sides, what deactivation and destruction
// inside a trigger produce, rigid-body forces, the character controller, ray casts, scene fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/scene_fixture.h"
#include "frame/scene_loaders.h"
#include "platform/collision.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/world.h"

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
