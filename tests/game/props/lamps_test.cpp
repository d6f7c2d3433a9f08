// Street lamps and spotlights: L twice leaves every light as it was while O flips only its own,
// the motion lamp's triangle wave at whole seconds, its intensity following what is inside and
// its glow freezing when nothing is, and the head-zone spotlight ignoring other colliders.
#include <gtest/gtest.h>

#include <memory>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"
#include "game/props/lamps.h"

namespace cw {
namespace {

struct LampTest : ::testing::Test {
    LampTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 72);
    }
    void tap(Key key) {
        world.input().queue_key(key, true);
        frames();
        world.input().queue_key(key, false);
        frames();
    }
    template <class Switch>
    Light* switched_light(const char* name, bool on) {
        GameObject* o = world.create_object(name);
        Light* light = o->add_component<Light>();
        light->set_enabled(on);
        o->add_component<Switch>();
        return light;
    }
    // A body that moves by its transform, as cars and pedestrians do.
    GameObject* mover(const char* name, glm::vec3 at) {
        GameObject* o = world.create_object(name);
        o->set_position(at);
        o->add_component<BoxCollider>();
        o->add_component<Rigidbody>()->isKinematic = true;
        return o;
    }
};

TEST_F(LampTest, KeySwitchesFlipTheirOwnLight) {
    Light* lamp = switched_light<LaterneOnOff>("Laterne", true);
    Light* spot = switched_light<SpotlightOnOff>("Spot", false); // opposite to the lamp
    Light* other = switched_light<LightOff>("Licht", true);
    GameObject* dark = world.create_object("Ohne Licht");
    dark->add_component<LaterneOnOff>();
    frames();
    EXPECT_EQ(logs.count(LogLevel::warning), 1u); // the switch without a light

    tap(Key::l);
    EXPECT_FALSE(lamp->enabled());
    EXPECT_TRUE(spot->enabled()); // still opposite
    EXPECT_TRUE(other->enabled());
    tap(Key::l);
    EXPECT_TRUE(lamp->enabled());
    EXPECT_FALSE(spot->enabled());
    EXPECT_TRUE(other->enabled());

    tap(Key::o);
    EXPECT_TRUE(lamp->enabled());
    EXPECT_FALSE(spot->enabled());
    EXPECT_FALSE(other->enabled());

    // Held down it flips once.
    world.input().queue_key(Key::o, true);
    frames(5);
    EXPECT_TRUE(other->enabled());
}

TEST(MotionLampGlow, IsATriangleWaveOfTwoSeconds) {
    struct Case {
        double t;
        float glow;
    } cases[] = {{0, 0}, {0.5, 1}, {1, 2}, {1.5, 1}, {2, 0}, {3, 2}, {4, 0}, {5, 2}, {1001, 2}, {1002, 0}};
    for (auto [t, glow] : cases) EXPECT_FLOAT_EQ(motion_lamp_glow(t, 2.0f), glow) << "t = " << t;
    EXPECT_FLOAT_EQ(motion_lamp_glow(3, 5.0f), 5.0f);
}

struct MotionLampTest : LampTest {
    std::shared_ptr<Material> glow = std::make_shared<Material>();
    Light* light = nullptr;
    LaterneBewegungsmelder* lamp = nullptr;

    MotionLampTest() {
        GameObject* o = world.create_object("Laterne");
        o->set_active(false);
        light = o->add_component<Light>();
        o->add_component<SphereCollider>()->isTrigger = true;
        lamp = o->add_component<LaterneBewegungsmelder>();
        lamp->spotLight = light;
        lamp->targetMaterial = glow.get();
        o->set_active(true);
    }
    float emission() { return glow->get_color("_EmissionColor").r; }
};

TEST_F(MotionLampTest, BurnsBrightWhileAnythingIsInsideAndPulsesAtWholeSeconds) {
    // Frames of one whole second: every step of a frame sees a whole game time.
    GameObject* car = mover("Auto", {10, 0, 0});
    world.step(1.0);
    EXPECT_TRUE(glow->is_keyword_enabled("_EMISSION"));
    EXPECT_FLOAT_EQ(light->intensity, 1.0f);

    car->set_position({0, 0, 0});
    for (int i = 0; i < 4; ++i) {
        world.step(1.0);
        const double t = world.clock().time();
        EXPECT_FLOAT_EQ(light->intensity, 6.0f);
        EXPECT_FLOAT_EQ(emission(), static_cast<long>(t) % 2 == 1 ? 2.0f : 0.0f) << "t = " << t;
    }
    const Color c = glow->get_color("_EmissionColor");
    EXPECT_EQ(c, Color(c.r, c.r, c.r, c.r));

    // Leaving sets the lamp back; the glow stays where it was.
    world.step(0.5); // half a second off the whole: the wave is at half its peak
    const float frozen = emission();
    EXPECT_FLOAT_EQ(frozen, 1.0f);
    car->set_position({10, 0, 0});
    world.step(0.5);
    EXPECT_FLOAT_EQ(light->intensity, 1.0f);
    frames(40);
    EXPECT_FLOAT_EQ(emission(), frozen);
}

TEST_F(MotionLampTest, WithTwoInsideTheFirstToLeaveDimsItUntilTheNextStay) {
    GameObject* car = mover("Auto", {0, 0, 0});
    GameObject* walker = mover("Fussgaenger", {0.2f, 0, 0});
    walker->set_tag("People");
    frames(3);
    EXPECT_FLOAT_EQ(light->intensity, 6.0f);
    car->set_position({10, 0, 0});
    // The exit and the walker's stay come in the same step, in either order; by the following
    // step the walker's stay has set it back.
    frames(4);
    EXPECT_FLOAT_EQ(light->intensity, 6.0f);
    walker->set_position({10, 0, 0});
    frames(3);
    EXPECT_FLOAT_EQ(light->intensity, 1.0f);
}

TEST_F(LampTest, HeadZoneSwitchesTheSpotlightOnlyForTheHead) {
    GameObject* spotlight = world.create_object("Spot");
    spotlight->add_component<Light>();
    GameObject* head = mover("Kopf", {10, 0, 0});
    GameObject* car = mover("Auto", {-10, 0, 0});
    car->set_tag("Player"); // not even the player's other colliders count

    GameObject* zone = world.create_object("Zone");
    zone->set_active(false);
    zone->add_component<BoxCollider>()->isTrigger = true;
    auto* deactivate = zone->add_component<DeactivateSpotlight>();
    deactivate->lampe = spotlight;
    deactivate->vrCameraCollider = head->get_component<Collider>();
    zone->set_active(true);
    frames(2);

    car->set_position({0, 0, 0});
    frames(3);
    EXPECT_TRUE(spotlight->active_self());
    head->set_position({0, 0, 0});
    frames(3);
    EXPECT_FALSE(spotlight->active_self());
    car->set_position({-10, 0, 0});
    frames(3);
    EXPECT_FALSE(spotlight->active_self());
    head->set_position({10, 0, 0});
    frames(3);
    EXPECT_TRUE(spotlight->active_self());
}

} // namespace
} // namespace cw
