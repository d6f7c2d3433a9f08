// Parcel props: two pizza entries 4 s apart, the approach with t 0 and negative, a station hit by
// anything, the drone holding at its last waypoint, a second drop reusing the parcel's body, and
// the cargo bikes' draws.
#include <gtest/gtest.h>

#include <set>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"
#include "game/props/parcels.h"

namespace cw {
namespace {

// Half-second frames are the default, so waits are counted in twos: 10 s is 20 frames. A test that
// needs a single physics step passes its own dt.
struct ParcelTest : ::testing::Test {
    ParcelTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;
    void frames(int n, double dt = 0.5) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
    // The tests hand this collider straight to the trigger hooks, so its position doesn't matter;
    // the tag on its object is what tells one visitor from another.
    Collider* body(const char* name, const char* tag) {
        GameObject* o = world.create_object(name);
        o->set_tag(tag);
        return o->add_component<SphereCollider>();
    }
};

TEST_F(ParcelTest, EachWheelchairEntryHidesThePizzaTenSecondsLater) {
    GameObject* spot = world.create_object("Pizzeria");
    auto* detector = spot->add_component<PizzaDetector>();
    GameObject* pizza = world.create_object("Pizza");
    pizza->set_active(false);
    detector->pizzaObject = pizza;
    Collider* walker = body("Fussgaenger", "Player");
    Collider* chair = body("Rollstuhl", "PlayerWC");
    frames(1);

    Hooks::trigger_enter(*detector, *walker);
    EXPECT_FALSE(pizza->active_self());
    Hooks::trigger_enter(*detector, *chair); // at 0.5 s
    EXPECT_TRUE(pizza->active_self());
    frames(8);
    // The second wait runs beside the first: entries at 0.5 s and 4.5 s hide the pizza at 10.5 s
    // and 14.5 s. A re-entry that restarted the wait would leave it visible at 10.5 s.
    Hooks::trigger_enter(*detector, *chair); // at 4.5 s
    frames(11);                              // 10 s
    EXPECT_TRUE(pizza->active_self());
    frames(1);                               // 10.5 s: the first routine hides it
    EXPECT_FALSE(pizza->active_self());
    // Without this the pizza would already be hidden and the second routine would leave no trace.
    pizza->set_active(true);                 // shown again meanwhile
    frames(7);                               // 14 s
    EXPECT_TRUE(pizza->active_self());
    frames(2);                               // 15 s: the second routine hides it too
    EXPECT_FALSE(pizza->active_self());
}

TEST_F(ParcelTest, TheApproachCoversAFractionOfTheRestClampedToZeroAndOne) {
    const glm::vec3 from{0, 0, 0}, to{10, 0, -4};
    struct Case {
        float t;
        glm::vec3 expected;
    };
    for (const Case& c : {Case{0, from}, Case{-0.5f, from}, Case{0.25f, {2.5f, 0, -1}}, Case{1, to}, Case{3, to}})
        EXPECT_EQ(approach(from, to, c.t), c.expected) << c.t;

    GameObject* target = world.create_object("Paket");
    target->set_position(to);
    GameObject* still = world.create_object("Greifer");
    auto* move = still->add_component<MoveToPackage>();
    move->target = target;
    // Clamped to 0, a negative t covers none of the way, however many steps run in these 2 s.
    move->t = -1;
    frames(4);
    EXPECT_EQ(still->position(), from);
    move->t = 0.5f;
    // Each step covers half of what is left, so a second one would already reach (7.5, 0, -3). The
    // default 0.5 s frame would run many steps.
    frames(1, 0.02); // one physics step
    EXPECT_EQ(still->position(), glm::vec3(5, 0, -2));
}

TEST_F(ParcelTest, AStationHitByAnythingHidesTheParcelAndRecordsTheDelivery) {
    GameObject* parcel = world.create_object("Paket");
    auto* own = parcel->add_component<MeshRenderer>();
    GameObject* label = world.create_object("Etikett", parcel);
    auto* label_ren = label->add_component<MeshRenderer>();
    GameObject* hidden = world.create_object("Schleife", parcel);
    auto* hidden_ren = hidden->add_component<MeshRenderer>();
    // Has to be inactive before the first frame, when the checker gathers its renderers: the
    // parcel's own and the label's make 2, the bow's is left out.
    hidden->set_active(false);
    GameObject* station = world.create_object("Paketstation");
    auto* record = station->add_component<PaketAbgabeBool>();
    record->paketAbgegeben = true; // reset on the first frame
    auto* checker = station->add_component<PaketStationChecker>();
    checker->paket = parcel;
    frames(1);
    EXPECT_FALSE(record->paketAbgegeben);
    EXPECT_EQ(checker->paketRender.size(), 2u);

    GameObject* ball = world.create_object("Ball"); // not the parcel
    Collision hit;
    hit.other = ball;
    Hooks::collision_enter(*checker, hit);
    EXPECT_TRUE(record->paketAbgegeben);
    EXPECT_FALSE(own->enabled());
    EXPECT_FALSE(label_ren->enabled());
    EXPECT_TRUE(hidden_ren->enabled()); // it was not active on the first frame
}

TEST_F(ParcelTest, TheDroneFliesItsWaypointsOnceAndStaysAtTheLast) {
    GameObject* drone = world.create_object("Drohne");
    auto* fly = drone->add_component<DroneWaypoint>();
    fly->speed = 4;
    for (glm::vec3 p : {glm::vec3(0, 5, 0), glm::vec3(6, 5, 0), glm::vec3(6, 5, 8)}) {
        GameObject* wp = world.create_object("Wegpunkt");
        wp->set_position(p);
        fly->waypoints.push_back(wp);
    }
    // 4 m/s makes 2 m per half-second frame. The third frame has 1 m left, less than its reach, so
    // the drone is set on the waypoint and doesn't overshoot to 6.
    frames(2); // 4 m toward the first, 5 m away
    EXPECT_EQ(drone->position(), glm::vec3(0, 4, 0));
    frames(1); // within reach: placed on it
    EXPECT_EQ(drone->position(), glm::vec3(0, 5, 0));
    // The remaining 6 + 8 = 14 m take about 7 frames; the rest of the 40 show that current stays
    // at 2 and doesn't run past the list.
    frames(40);
    EXPECT_EQ(fly->current, 2);
    EXPECT_EQ(drone->position(), glm::vec3(6, 5, 8));
    EXPECT_EQ(logs.count(LogLevel::warning) + logs.count(LogLevel::error), 0u);
}

TEST_F(ParcelTest, DropsGiveTheParcelOneBody) {
    GameObject* parcel = world.create_object("Paket");
    parcel->add_component<BoxCollider>();
    parcel->set_position({0, 10, 0});
    GameObject* zone = world.create_object("Abwurf");
    auto* drop = zone->add_component<LetPackageFall>();
    drop->package = parcel;
    auto* key = zone->add_component<PackageFall>();
    key->package = parcel;
    Collider* drone = body("Drohne", "Untagged");
    frames(1);

    Hooks::trigger_enter(*drop, *drone);
    Rigidbody* rb = drop->rb.get();
    ASSERT_NE(rb, nullptr);
    // A value other than 1, so that the check below shows the second drop resetting the mass on
    // the same body.
    rb->mass = 3;
    Hooks::trigger_enter(*drop, *drone);
    EXPECT_EQ(drop->rb.get(), rb);
    EXPECT_FLOAT_EQ(rb->mass, 1.0f);
    EXPECT_FLOAT_EQ(rb->angularDrag, 0.0f);
    world.input().queue_key(Key::p, true);
    frames(3); // P held: the body is asked for again and again
    std::vector<Rigidbody*> bodies;
    parcel->get_components<Rigidbody>(bodies);
    EXPECT_EQ(bodies.size(), 1u);
    EXPECT_LT(parcel->position().y, 10.0f); // it falls
    size_t collisions = 0;
    // Counts only lines whose whole text matches: one for each of the two trigger entries, none
    // from holding P.
    for (auto& line : logs.lines()) collisions += line.text == "Collision";
    EXPECT_EQ(collisions, 2u);
    EXPECT_EQ(logs.count(LogLevel::warning), 0u);
}

TEST_F(ParcelTest, CargoBikesDrawAnyLoadAndABrightFullySaturatedColour) {
    std::set<int> drawn;
    for (int i = 0; i < 60; ++i) {
        GameObject* bike = world.create_object("Lastenrad");
        bike->add_component<MeshRenderer>()->set_shared_material(nullptr);
        auto* loads = bike->add_component<RandomLadungCargo>();
        for (int k = 0; k < 3; ++k) {
            GameObject* load = world.create_object("Ladung", bike);
            load->set_active(false);
            loads->cargoBikeLadung.push_back(load);
        }
        frames(1);
        drawn.insert(loads->index);
        EXPECT_TRUE(loads->ladung->active_self());
    }
    // The last load can be drawn too. With even odds, 60 bikes miss one of three loads with a
    // chance of about 3 x (2/3)^60, under one in ten billion.
    EXPECT_EQ(drawn, (std::set<int>{0, 1, 2}));

    // With an empty list there is nothing to draw, so ladung stays null and the frame must still
    // run through.
    auto* empty = world.create_object("Leeres Rad")->add_component<RandomLadungCargo>();
    frames(1);
    EXPECT_FALSE(empty->ladung);

    for (int i = 0; i < 40; ++i) {
        auto shared = std::make_shared<Material>();
        GameObject* bike = world.create_object("Farbrad");
        auto* ren = bike->add_component<MeshRenderer>();
        ren->set_shared_material(shared.get());
        bike->add_component<CargoBikeRandomColor>();
        frames(1);
        const glm::vec4 c = ren->material()->get_color();
        // In HSV the highest channel equals the value and the lowest is value x (1 - saturation).
        // So hi checks a value from 0.5 to 1, and lo = 0 checks full saturation whatever the hue.
        const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
        EXPECT_GE(hi, 0.5f);
        EXPECT_LE(hi, 1.0f);
        EXPECT_NEAR(lo, 0.0f, 1e-6f);
        EXPECT_EQ(c.a, 1.0f);
        EXPECT_EQ(shared->get_color(), glm::vec4(1.0f));
    }
    // Hue runs from 0 to 1, not in degrees: 1/3 is green, and value 0.5 halves it.
    EXPECT_EQ(hsv_to_rgb(0, 1, 1), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(hsv_to_rgb(1.0f / 3, 1, 0.5f), glm::vec4(0, 0.5f, 0, 1));
}

} // namespace
} // namespace cw
