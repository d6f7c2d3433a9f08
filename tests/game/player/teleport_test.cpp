// Teleports (misses, any hit, the smart city's areas, the height restored after a teleport), the
// elevator's height ratio at its markers, the escalator landings and the handrail's offset.
#include <gtest/gtest.h>

#include <cmath>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/input/input_actions.h"
#include "engine/physics/physics.h"
#include "engine/render/animation.h"
#include "engine/render/rendering.h"
#include "game/player/height_keeping.h"
#include "game/player/teleport_and_escalators.h"
#include "packages/xr/xr.h"

namespace cw {
namespace {

constexpr double kDt = 1.0 / 72;

// A rig (XR origin with a teleportation provider and its height keeper) standing on a ground
// area, a house without an area to the north and a raised platform area to the east; the right
// hand's ray and the teleport button.
template <class Teleport>
struct TeleportScene {
    World world{fixture::game_types()};
    LogCapture logs;
    InputAction& select = world.actions().add("TestSelect", ActionType::button);
    GameObject* rig = world.create_object("XR Origin");
    GameObject* hand = world.create_object("Right Controller", rig);
    GameObject* ground = box("Ground", {0, -0.5f, 0}, {100, 1, 100}, true);
    GameObject* house = box("House", {0, 5, 20}, {10, 10, 2}, false);
    GameObject* platform = box("Platform", {20, 1, 0}, {4, 2, 4}, true);
    FixCameraHeight_OneSpot* keeper = nullptr;

    TeleportScene() {
        log::set_stdout_enabled(false);
        rig->set_active(false); // enabled once its references are set, as a scene load does
        rig->add_component<XROrigin>();
        auto* provider = rig->add_component<TeleportationProvider>();
        keeper = rig->add_component<FixCameraHeight_OneSpot>();
        keeper->teleportationProviderOne = provider;
        hand->set_local_position({0, 1, 0});
        auto* ray = hand->add_component<XRRayInteractor>();
        auto* teleport = rig->add_component<Teleport>();
        teleport->TeleportSelect = {"TestSelect", &select};
        teleport->rayInteractor = ray;
        teleport->teleportationProvider = provider;
        rig->set_active(true);
        world.step(kDt);
    }
    GameObject* box(const std::string& name, glm::vec3 at, glm::vec3 size, bool area) {
        GameObject* o = world.create_object(name);
        o->set_position(at);
        o->add_component<BoxCollider>()->size = size;
        if (area) o->add_component<TeleportationArea>();
        return o;
    }
    // Points the ray at `target` and presses the button.
    void press_towards(glm::vec3 target) {
        hand->look_at(target);
        select.set_override({1, 0, 0, 0});
        world.step(kDt);
        select.set_override({0, 0, 0, 0});
        world.step(kDt);
    }
};

TEST(MovementTeleport, AnyHitIsADestinationAndTheSkyIsNone) {
    TeleportScene<MovementTeleport> s;
    EXPECT_FLOAT_EQ(s.rig->position().y, 1.299999f); // the height keeper's first frame

    s.press_towards({0, 30, 5}); // the sky
    EXPECT_EQ(s.rig->position(), glm::vec3(0, 1.299999f, 0));

    s.press_towards({0, 2, 19}); // the house wall: no area, but a hit
    EXPECT_NEAR(s.rig->position().z, 19, 1e-3f);
    EXPECT_FLOAT_EQ(s.rig->position().y, 1.299999f);
}

TEST(MovementTeleport, HeightRestoredAfterTeleportOntoRaisedPlatform) {
    TeleportScene<MovementTeleport> s;
    s.press_towards({20, 2, 0}); // the platform's top, 2 m up
    EXPECT_NEAR(s.rig->position().x, 20, 0.05f); // a grazing ray meets the top just short of its aim
    EXPECT_FLOAT_EQ(s.rig->position().y, 1.299999f);

    s.keeper->set_enabled(false); // a disabled keeper no longer hears the provider
    s.press_towards({19, 2, 0});
    EXPECT_NEAR(s.rig->position().y, 2, 1e-3f);
}

TEST(MovementTeleportSmartCity, OnlyActiveTeleportAreasAreDestinations) {
    TeleportScene<MovementTeleportSmartCity> s;
    s.press_towards({0, 2, 19}); // the house wall
    EXPECT_EQ(s.rig->position(), glm::vec3(0, 1.299999f, 0));

    s.press_towards({0, 0, 8}); // the ground area
    EXPECT_NEAR(s.rig->position().z, 8, 1e-3f);

    s.rig->set_position({0, 1.299999f, 0});
    s.press_towards({0, 30, 5}); // the sky
    EXPECT_EQ(s.rig->position(), glm::vec3(0, 1.299999f, 0));
}

TEST(MovementTeleportSmartCity, AreaTestNeedsTheAreaActiveInTheHierarchy) {
    World world{fixture::game_types()};
    GameObject* parent = world.create_object("Areas");
    GameObject* area = world.create_object("Area", parent);
    Collider* c = area->add_component<BoxCollider>();
    EXPECT_FALSE(is_teleport_area(*c));
    area->add_component<TeleportationArea>();
    EXPECT_TRUE(is_teleport_area(*c));
    parent->set_active(false);
    EXPECT_FALSE(is_teleport_area(*c));
}

TEST(ElevatorRide, HeightFollowsTheDistanceFromTheTopMarker) {
    const glm::vec3 top{2, 10, 3}, bottom{2, 0, 3};
    struct Case {
        glm::vec3 player, expected;
    };
    const Case cases[] = {
        {top, {2, 0, 3}},             // at the top: the bottom's height
        {bottom, {2, 10, 3}},         // at the bottom: the top's height
        {{2, 7.5f, 3}, {2, 2.5f, 3}}, // a quarter down
        {{5, 10, 7}, {2, 5, 3}},      // off the axis: pinned to it, 5 m from the top
        {{2, 30, 3}, {2, 20, 3}},     // unclamped beyond the shaft
    };
    for (const Case& c : cases) {
        const glm::vec3 p = elevator_position(c.player, top, bottom);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-5f);
    }
    EXPECT_EQ(elevator_position({1, 2, 3}, top, top), glm::vec3(1, 2, 3)); // no shaft, no ride
}

TEST(ElevatorRide, PlayerEnteringTheShaftIsPutOnItsAxis) {
    World world{fixture::game_types()};
    GameObject* top = world.create_object("Top");
    top->set_position({0, 10, 0});
    GameObject* bottom = world.create_object("Bottom");
    bottom->set_position({0, 0, 0});
    GameObject* shaft = world.create_object("Shaft");
    shaft->set_position({0, 5, 0});
    auto* box = shaft->add_component<BoxCollider>();
    box->size = {4, 12, 4};
    box->isTrigger = true;
    auto* ride = shaft->add_component<elevatorRide>();
    ride->escalatorTop = top;
    ride->escalatorBottom = bottom;
    GameObject* visitor = world.create_object("Visitor"); // untagged: no ride
    visitor->set_position({0.5f, 1, 0});
    visitor->add_component<CharacterController>();
    for (int i = 0; i < 5; ++i) world.step(kDt);
    EXPECT_FALSE(ride->isMoving);

    GameObject* player = world.create_object("Player");
    player->set_tag("Player");
    player->set_position({1, 10, 0}); // at the top, a metre off the axis
    player->add_component<CharacterController>();
    for (int i = 0; i < 3; ++i) world.step(kDt); // one physics step enters, the next rides
    EXPECT_TRUE(ride->isMoving);
    EXPECT_EQ(player->position().x, 0);
    EXPECT_EQ(player->position().z, 0);
}

TEST(Escalator, LandingForTheZoneTag) {
    EXPECT_EQ(escalator_landing("EscalatorUp", kEscalatorUpLanding, kEscalatorDownLanding), kEscalatorUpLanding);
    EXPECT_EQ(escalator_landing("EscalatorDown", kEscalatorUpLanding, kEscalatorDownLanding), kEscalatorDownLanding);
    EXPECT_EQ(escalator_landing("Player", kEscalatorUpLanding, kEscalatorDownLanding), std::nullopt);
}

TEST(Escalator, DownZonePutsTheCameraAtTheLowerLandingWhereverThePlayerIs) {
    World world{fixture::game_types()};
    LogCapture logs;
    log::set_stdout_enabled(false);
    GameObject* rig = world.create_object("XR Origin");
    rig->set_position({40, 0, 40});
    GameObject* camera = world.create_object("Main Camera", rig);
    camera->set_local_position({0, 1.6f, 0});
    rig->add_component<CharacterController>();
    rig->add_component<Escalator>()->vrCamera = camera;
    GameObject* zone = world.create_object("Rolltreppe");
    zone->set_tag("EscalatorDown");
    zone->set_position({40, 0, 40});
    zone->add_component<BoxCollider>()->isTrigger = true;
    for (int i = 0; i < 3; ++i) world.step(kDt);
    const glm::vec3 p = camera->position();
    EXPECT_NEAR(p.x, -3.236023f, 1e-4f);
    EXPECT_NEAR(p.y, -11.5f, 1e-4f);
    EXPECT_NEAR(p.z, 5.535004f, 1e-4f);
    EXPECT_TRUE(logs.contains("Adjusted VR Camera position to: (-3.24, -11.50, 5.54)"));
}

TEST(Handrail, OffsetRunsAndWraps) {
    float forward = 0, backward = 0;
    for (int i = 0; i < 6 * 72; ++i) {
        forward = handrail_offset_step(forward, 1.0f / 72, 0.25f, true);
        backward = handrail_offset_step(backward, 1.0f / 72, 0.25f, false);
    }
    EXPECT_NEAR(forward, -0.5f, 1e-4f); // 6 s at a quarter width per second
    EXPECT_NEAR(backward, 0.5f, 1e-4f);
    EXPECT_NEAR(handrail_offset_step(-0.99f, 0.1f, 0.2f, true), -0.01f, 1e-5f); // truncating remainder
    EXPECT_NEAR(handrail_offset_step(0.99f, 0.1f, 0.2f, false), 0.01f, 1e-5f);
    EXPECT_NEAR(handrail_offset_step(0.5f, 0.1f, 1.0f, true), 0.4f, 1e-6f); // direction switched mid-run
}

TEST(Handrail, MaterialOffsetAfterSixSecondsAndTheReverseParameter) {
    World world{fixture::game_types()};
    auto material = std::make_shared<Material>();
    GameObject* escalator = world.create_object("Rolltreppe");
    auto* anim = escalator->add_component<Animator>();
    anim->set_bool("reverse", true);
    auto* control = escalator->add_component<escalator_control>();
    control->handrailMat = material.get();
    for (int i = 0; i < 6 * 72; ++i) world.step(kDt);
    for (const char* slot : {"_MainTex", "_BumpMap", "_SpecGlossMap"}) {
        EXPECT_NEAR(material->texture_offset(slot).x, -0.5f, 1e-4f) << slot;
        EXPECT_EQ(material->texture_offset(slot).y, 0) << slot;
    }
    EXPECT_FALSE(anim->get_bool("reverse"));

    control->forward = false; // the parameter follows in the same frame
    world.step(kDt);
    EXPECT_TRUE(anim->get_bool("reverse"));
    EXPECT_NEAR(material->texture_offset("_MainTex").x, -0.5f + 0.25f / 72, 1e-4f);
}

} // namespace
} // namespace cw
