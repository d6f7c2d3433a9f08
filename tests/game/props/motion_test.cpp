// Motion and small world behaviours: the clock's carry and its one-second-per-frame limit, the
// date gate, the feeder's route draw, facing the camera once, the blink colours, and the per-frame
// and per-second turns.
#include <gtest/gtest.h>

#include <set>

#include <glm/gtc/quaternion.hpp>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"
#include "game/props/motion.h"

namespace cw {
namespace {

// frames has no default step because the tests depend on the exact dt, for clock seconds as well
// as for turns per frame.
struct MotionTest : ::testing::Test {
    MotionTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;
    void frames(int n, double dt) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
};

// The angle about local z of a hand, 0..360.
float z_angle(const GameObject& hand) {
    const glm::quat q = hand.local_rotation();
    // A turn of a about z alone is stored as z = sin(a/2), w = cos(a/2), so this recovers a,
    // between -360 and 360. The loops bring it into range: -6 becomes 354.
    float a = glm::degrees(2.0f * std::atan2(q.z, q.w));
    while (a < 0) a += 360.0f;
    while (a >= 360.0f) a -= 360.0f;
    return a;
}

struct ClockRig {
    props::Clock* clock;
    GameObject *sec, *min, *hour;
};
// The clock is never given its hands, so their names and their place under the face are its only
// link to them. Set the local start before calling this: the hour is already read before the first
// frame.
ClockRig make_clock(World& world) {
    GameObject* face = world.create_object("Wanduhr");
    GameObject* sec = world.create_object("rotation_axis_pointer_seconds", face);
    GameObject* min = world.create_object("rotation_axis_pointer_minutes", face);
    GameObject* hour = world.create_object("rotation_axis_pointer_hour", face);
    return {face->add_component<props::Clock>(), sec, min, hour};
}

TEST_F(MotionTest, TheClockCarriesFrom10_59_59To11_00_00AndTurnsItsHands) {
    world.clock().set_local_start({2026, 5, 4, 10, 59, 59});
    ClockRig rig = make_clock(world);
    EXPECT_EQ(rig.clock->hour, 10);
    EXPECT_EQ(rig.clock->minutes, 59);
    // 0.75 s falls short of a second, so the hand stays at 59 x 6 = 354 degrees. The fourth
    // quarter makes exactly 1.0 and all three fields carry together, putting the hour hand at 11 x
    // 30 = 330.
    frames(3, 0.25);
    EXPECT_EQ(rig.clock->seconds, 59);
    EXPECT_NEAR(z_angle(*rig.sec), 354.0f, 1e-3f);
    frames(1, 0.25);
    EXPECT_EQ(rig.clock->hour, 11);
    EXPECT_EQ(rig.clock->minutes, 0);
    EXPECT_EQ(rig.clock->seconds, 0);
    EXPECT_NEAR(z_angle(*rig.hour), 330.0f, 1e-3f);
    EXPECT_NEAR(z_angle(*rig.min), 0.0f, 1e-3f);
}

TEST_F(MotionTest, AFastClockMovesOneSecondPerFrameAndPilesTheRestUp) {
    world.clock().set_local_start({2026, 5, 4, 23, 59, 0});
    ClockRig rig = make_clock(world);
    // A frame of 1/30 s now gains 2 clock seconds, but seconds advances by one. The surplus stays
    // in msecs, which counts seconds here.
    rig.clock->clockSpeed = 60;
    frames(30, 1.0 / 30);
    EXPECT_EQ(rig.clock->seconds, 30);
    EXPECT_NEAR(rig.clock->msecs, 30.0f, 1e-3f); // 30 x 2 gained, 30 x 1 used
    frames(30, 1.0 / 30);
    EXPECT_EQ(rig.clock->hour, 0); // 23:59:59 -> 00:00:00
    EXPECT_EQ(rig.clock->minutes, 0);
    EXPECT_EQ(rig.clock->seconds, 0);
}

TEST_F(MotionTest, TheDateGateOpensOnlyOnItsDay) {
    struct Case {
        int month, day, zielTag, zielMonat;
        bool shown;
    };
    for (const Case& c : {Case{9, 20, 20, 9, true}, Case{9, 21, 20, 9, false}, Case{8, 20, 20, 9, false},
                          Case{12, 24, 24, 12, true}}) {
        World w{fixture::game_types()};
        w.clock().set_local_start({2026, c.month, c.day, 8, 0, 0});
        GameObject* target = w.create_object("Geburtstagstorte");
        // Hidden beforehand, so a false case shows that the gate left the target alone, not that
        // it hides one.
        target->set_active(false);
        auto* gate = w.create_object("Datum")->add_component<DatumPruefung>();
        gate->zielGameObject = target;
        gate->zielTag = c.zielTag;
        gate->zielMonat = c.zielMonat;
        w.step(0.1);
        EXPECT_EQ(target->active_self(), c.shown) << c.month << "-" << c.day;
    }
}

TEST_F(MotionTest, TheFeederNeverOpensTheLastRouteAndDoesNothingWithoutRoutes) {
    GameObject* zone = world.create_object("Zulauf");
    auto* collider = zone->add_component<BoxCollider>();
    auto* spawner = zone->add_component<ZulaufSpawner>();
    GameObject* feeder = world.create_object("Zulaeufer");
    std::vector<GameObject*> routes;
    for (const char* name : {"Route A", "Route B", "Route C"}) {
        routes.push_back(world.create_object(name));
        routes.back()->set_active(false);
        spawner->AITrafficRoutes.push_back(routes.back());
    }
    spawner->zulaufer = feeder;
    world.step(0.1);
    std::set<int> drawn;
    for (int i = 0; i < 200; ++i) {
        Hooks::trigger_enter(*spawner, *collider);
        drawn.insert(spawner->random);
    }
    // Index 2 must never come up. If 0 and 1 are equally likely, 200 draws miss one of them with a
    // chance of 1 in 2^199.
    EXPECT_EQ(drawn, (std::set<int>{0, 1}));
    EXPECT_TRUE(routes[0]->active_self());
    EXPECT_TRUE(routes[1]->active_self());
    EXPECT_FALSE(routes[2]->active_self());
    EXPECT_FALSE(feeder->active_self());

    spawner->AITrafficRoutes.resize(1);
    Hooks::trigger_enter(*spawner, *collider);
    EXPECT_EQ(spawner->random, 0);

    spawner->AITrafficRoutes.clear();
    // Earlier entries switched the feeder off; it has to be on again for an entry without effect
    // to show.
    feeder->set_active(true);
    Hooks::trigger_enter(*spawner, *collider);
    EXPECT_TRUE(feeder->active_self());
    EXPECT_TRUE(logs.contains("ZulaufSpawner on /Zulauf: no AITrafficRoutes"));
}

TEST_F(MotionTest, LookAtCameraFacesOnceOrKeepsFacing) {
    GameObject* cam = world.create_object("Main Camera");
    cam->set_tag("MainCamera");
    cam->add_component<Camera>();
    cam->set_position({0, 0, -10});
    GameObject* once = world.create_object("Schild einmal");
    once->add_component<LookAtCamera>()->lookOnlyOnAwake = true;
    GameObject* always = world.create_object("Schild immer");
    always->add_component<LookAtCamera>();
    world.step(0.1);
    // Both signs stand at the origin with the camera at z = -10, so facing it means forward (0, 0,
    // -1). After the move to x = 10 only the second should turn to (1, 0, 0).
    for (GameObject* o : {once, always}) {
        EXPECT_NEAR(o->forward().z, -1.0f, 1e-5f) << o->name();
    }
    cam->set_position({10, 0, 0});
    frames(2, 0.1);
    EXPECT_NEAR(once->forward().z, -1.0f, 1e-5f);
    EXPECT_NEAR(always->forward().x, 1.0f, 1e-5f);
}

TEST_F(MotionTest, TheBlinkRunsFromStartToEndColourAndBackEachSecondOnItsOwnMaterial) {
    const glm::vec4 start{0.5f, 0.5f, 0.5f, 1.0f}, end{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(blink_color(start, end, 1, 0.0), start);
    EXPECT_EQ(blink_color(start, end, 1, 0.5), glm::vec4(0.75f, 0.75f, 0.75f, 1.0f));
    EXPECT_EQ(blink_color(start, end, 2, 0.5), end);

    auto shared = std::make_shared<Material>();
    GameObject* lamp = world.create_object("Knopf");
    auto* ren = lamp->add_component<MeshRenderer>();
    ren->set_shared_material(shared.get());
    lamp->add_component<InteractionObjectBlink>();
    // Whole-second steps land on the wave's ends: end colour at 1 s, start at 2 s. No colours are
    // set on the component, so its defaults must equal start and end.
    world.step(1.0);
    EXPECT_EQ(ren->material()->get_color(), end);
    world.step(1.0);
    EXPECT_EQ(ren->material()->get_color(), start);
    EXPECT_EQ(shared->get_color(), glm::vec4(1.0f)); // the shared material stays white
}

TEST_F(MotionTest, WheelsTurnPerFrameAndTheSmoothRotationPerSecond) {
    GameObject* wheel = world.create_object("Rad");
    world.create_object("Achse")->add_component<WheelRotate>()->wheel = wheel;
    GameObject* turner = world.create_object("Dreher");
    turner->add_component<GlobalSmoothRotation>();
    // Uneven frames tell the two rules apart: 20 frames of 1 degree make 20, while 1.0 + 0.1 = 1.1
    // s at 50 degrees per second make 55.
    frames(10, 0.1);
    frames(10, 0.01);
    const glm::quat wheel_expected = glm::angleAxis(glm::radians(20.0f), glm::vec3(1, 0, 0));
    // A quaternion and its negative are the same turn, hence abs. The dot is the cosine of half
    // the angle between them, so 1e-5 allows about half a degree, less than one wheel frame.
    EXPECT_NEAR(std::abs(glm::dot(wheel->rotation(), wheel_expected)), 1.0f, 1e-5f);
    const glm::quat turn_expected = glm::angleAxis(glm::radians(55.0f), glm::vec3(0, 1, 0));
    EXPECT_NEAR(std::abs(glm::dot(turner->rotation(), turn_expected)), 1.0f, 1e-5f);
}

TEST_F(MotionTest, CirclingKeepsItsHeightAroundTheFirstFramePosition) {
    GameObject* bird = world.create_object("Vogel");
    bird->set_position({10, 3, 20});
    auto* circle = bird->add_component<CircleMovement>();
    circle->amplitude = 2;
    frames(36, 1.0 / 36); // one second, several physics steps
    // Read from the clock, since 36 summed frames may not give exactly 1. Near g = 1 the bird is
    // at about (11.68, 3, 21.08).
    const double g = world.clock().time();
    EXPECT_NEAR(bird->position().x, 10 + 2 * std::sin(g), 1e-4);
    EXPECT_NEAR(bird->position().y, 3, 1e-6);
    EXPECT_NEAR(bird->position().z, 20 + 2 * std::cos(g), 1e-4);
}

} // namespace
} // namespace cw
