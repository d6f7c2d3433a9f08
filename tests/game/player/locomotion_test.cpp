// Stick walking (the step's independence from the stick's deflection, its shrinking with the head's
// pitch, the fixed eye height on the first frame and while walking) and the height keepers (the
// mall floors' camera heights, the controller held at height, the missing-reference paths).
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/input/input_actions.h"
#include "engine/physics/physics.h"
#include "game/player/height_keeping.h"
#include "game/player/locomotion.h"

namespace cw {
namespace {

// One frame lasts 1/72 s, so 72 calls of world.step make one second and 72 * kSpeed * kDt is one
// second's walk.
constexpr float kDt = 1.0f / 72;
// 4 km/h is about 1.11 m/s. It has to match the default of walker(), because the expected
// distances are computed from this constant.
constexpr float kSpeed = 4 * kKmhToMs;

// With +z ahead, a positive angle about +x tips the view towards -y: at 90 degrees (0, 0, 1)
// becomes (0, -1, 0). Negative angles look up.
glm::quat pitch_down(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0)); }

TEST(StickStep, FullSpeedForAnyDeflectionShrinkingWithPitch) {
    struct Case {
        const char* what;
        glm::quat head;
        glm::vec2 stick;
        glm::vec3 step; // in units of speed × dt
    };
    // About 0.7071, used for two things: each component of the normalised diagonal stick, and the
    // cosine of 45 degrees that is left of a forward step when the head is pitched.
    const float h = std::sqrt(0.5f);
    // The quaternions are written w first, so {1, 0, 0, 0} is a head looking straight along +z.
    // The flattened forward vector is not normalised again, which is why pitch shortens the step
    // down to zero at 90 degrees. The sideways vector lies on the pitch axis and keeps its full
    // length.
    const Case cases[] = {
        {"full forward", {1, 0, 0, 0}, {0, 1}, {0, 0, 1}},
        {"a tenth forward walks as fast", {1, 0, 0, 0}, {0, 0.1f}, {0, 0, 1}},
        {"diagonal, normalised", {1, 0, 0, 0}, {0.3f, 0.3f}, {h, 0, h}},
        {"backwards", {1, 0, 0, 0}, {0, -0.5f}, {0, 0, -1}},
        {"45 degrees down", pitch_down(45), {0, 1}, {0, 0, h}},
        {"straight down", pitch_down(90), {0, 1}, {0, 0, 0}},
        {"straight up", pitch_down(-90), {0, 1}, {0, 0, 0}},
        {"sideways while looking down", pitch_down(90), {1, 0}, {1, 0, 0}},
        {"turned left by 90 degrees", glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0)), {0, 1}, {-1, 0, 0}},
        {"at rest", {1, 0, 0, 0}, {0, 0}, {0, 0, 0}},
        {"below the threshold", {1, 0, 0, 0}, {0, 1e-6f}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Passing the fixed height as the current height too leaves no gap to close, so the y
        // check below sees only what the stick and the head contribute.
        const glm::vec3 step = stick_step(c.head, c.stick, kSpeed, kDt, kWalkingEyeHeight, kWalkingEyeHeight);
        const glm::vec3 expected = c.step * (kSpeed * kDt);
        EXPECT_NEAR(step.x, expected.x, 1e-6f) << c.what;
        EXPECT_NEAR(step.y, 0.0f, 1e-6f) << c.what;
        EXPECT_NEAR(step.z, expected.z, 1e-6f) << c.what;
    }
}

// The vertical part is the whole gap to the fixed height, not scaled by speed or dt, so a single
// step closes it. The second call shows that it applies with the stick at rest as well.
TEST(StickStep, VerticalPartPullsBackToTheFixedHeight) {
    EXPECT_FLOAT_EQ(stick_step({1, 0, 0, 0}, {0, 1}, kSpeed, kDt, 5.0f, kWalkingEyeHeight).y, kWalkingEyeHeight - 5.0f);
    EXPECT_FLOAT_EQ(stick_step({1, 0, 0, 0}, {0, 0}, kSpeed, kDt, 0.5f, kWalkingEyeHeight).y, kWalkingEyeHeight - 0.5f);
}

// A walking rig (character controller and StickMovement) with its stick and head actions.
struct WalkTest : ::testing::Test {
    // The world must be declared before the references and the rig pointer below, since their
    // initialisers call into it.
    World world{fixture::game_types()};
    LogCapture logs;
    InputAction& move = world.actions().add("TestMove", ActionType::value);
    InputAction& look = world.actions().add("TestLook", ActionType::pass_through);
    GameObject* rig = world.create_object("Rig");

    WalkTest() { log::set_stdout_enabled(false); }

    // Builds the component and fills its fields before any frame is stepped. The speed in km/h is
    // given here; the tests then find the converted value in walkingSpeed after the first frame.
    StickMovement* walker(float kmh = 4, bool with_controller = true) {
        // The start height of 5 differs from the eye height, so the first frame's correction shows
        // up in the position.
        rig->set_position({10, 5, -3});
        if (with_controller) rig->add_component<CharacterController>();
        auto* s = rig->add_component<StickMovement>();
        s->walkingSpeedKmh = kmh;
        s->moveAction = {"TestMove", &move};
        s->lookAction = {"TestLook", &look};
        return s;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(kDt);
    }
};

TEST_F(WalkTest, FirstFramePutsTheRigAtEyeHeightAndWalkingKeepsIt) {
    StickMovement* s = walker();
    frames(1);
    // 0.2777778 is 1 / 3.6, so 4 km/h becomes about 1.111 m/s.
    EXPECT_FLOAT_EQ(s->walkingSpeed, 4 * 0.2777778f);
    EXPECT_EQ(rig->position(), glm::vec3(10, kWalkingEyeHeight, -3));
    EXPECT_TRUE(logs.contains("Kamera go"));

    move.set_override({0, 0.2f, 0, 0}); // a light push: full speed all the same
    frames(72);
    const glm::vec3 p = rig->position();
    // 72 steps of 1.111 / 72 m add up to about 1.111 m, taking z from -3 to about -1.889.
    EXPECT_NEAR(p.z, -3 + 72 * kSpeed * kDt, 1e-3f); // the first frame's input lands in the second frame
    EXPECT_NEAR(p.x, 10, 1e-5f);
    EXPECT_NEAR(p.y, kWalkingEyeHeight, 1e-5f);

    move.set_override({0, 0, 0, 0}); // released: stops at once
    frames(1);
    const float stopped = rig->position().z;
    frames(10);
    EXPECT_FLOAT_EQ(rig->position().z, stopped);
}

TEST_F(WalkTest, LookingStraightDownStopsForwardWalking) {
    walker();
    frames(1);
    const glm::quat down = pitch_down(90);
    // The override carries the rotation as x, y, z, w, whereas the glm constructor takes w first.
    look.set_override({down.x, down.y, down.z, down.w});
    move.set_override({0, 1, 0, 0});
    frames(20);
    // Level walking would cover about 0.31 m in these 20 frames. The small tolerance allows for a
    // cosine of 90 degrees that is not exactly zero in float.
    EXPECT_NEAR(rig->position().z, -3, 1e-4f);
    EXPECT_NEAR(rig->position().x, 10, 1e-4f);
}

TEST_F(WalkTest, SpeedZeroStandsAndNegativeWalksBackwards) {
    StickMovement* s = walker(0);
    frames(1);
    move.set_override({0, 1, 0, 0});
    frames(20);
    EXPECT_NEAR(rig->position().z, -3, 1e-5f);

    // Set in m/s, past the km/h field. Ten frames at -2 m/s move the rig about 0.28 m back, to
    // roughly z -3.28.
    s->walkingSpeed = -2;
    frames(10);
    EXPECT_LT(rig->position().z, -3.2f);
}

TEST_F(WalkTest, WithoutCharacterControllerNothingMoves) {
    walker(4, false);
    move.set_override({0, 1, 0, 0});
    frames(20);
    // Even the height correction is missing: y is still 5, not the eye height.
    EXPECT_EQ(rig->position(), glm::vec3(10, 5, -3));
    // One error for 20 frames, so the missing controller is not reported anew in each frame.
    EXPECT_EQ(logs.count(LogLevel::error), 1u);
    EXPECT_TRUE(logs.contains("-Komponente nicht gefunden!"));
    EXPECT_FALSE(logs.contains("Kamera go"));
    EXPECT_EQ(move.performed.size(), 0u);
}

TEST_F(WalkTest, HandlersOutliveDisablingAndGoWithTheComponent) {
    StickMovement* s = walker();
    frames(1);
    s->set_enabled(false);
    move.set_override({0.5f, 0, 0, 0});
    frames(1);
    EXPECT_EQ(s->moveInput, glm::vec2(0.5f, 0)); // still listening while disabled
    EXPECT_EQ(rig->position().x, 10);            // but not walking

    world.destroy(s);
    frames(1);
    EXPECT_EQ(move.performed.size(), 0u);
    EXPECT_EQ(move.canceled.size(), 0u);
    // Letting go of the stick would reach a leftover handler, which would then run on a destroyed
    // component.
    move.set_override({0, 0, 0, 0});
    frames(1); // nothing left to call
}

TEST(MallFloorHeight, TagsChooseTheFloor) {
    EXPECT_EQ(mall_floor_height("LowestLevel", -8.1f, -7.1f, 1.6f), -8.1f);
    EXPECT_EQ(mall_floor_height("LowerLevel", -8.1f, -7.1f, 1.6f), -7.1f);
    EXPECT_EQ(mall_floor_height("UpperLevel", -8.1f, -7.1f, 1.6f), 1.6f);
    EXPECT_EQ(mall_floor_height("Untagged", -8.1f, -7.1f, 1.6f), std::nullopt);
    // Tags are compared with their case. No value means that the tag names no floor, which is
    // different from a height of 0.
    EXPECT_EQ(mall_floor_height("lowestlevel", -8.1f, -7.1f, 1.6f), std::nullopt);
}

// A rig with a character controller and a camera child, walked into trigger zones.
struct MallTest : ::testing::Test {
    World world{fixture::game_types()};
    LogCapture logs;
    GameObject* rig = world.create_object("XR Origin");
    GameObject* camera = world.create_object("Main Camera", rig);
    FixCameraHeight_Mall* keeper = nullptr;

    MallTest() {
        log::set_stdout_enabled(false);
        // Nonzero x and z reveal a keeper that overwrites more than the camera's height.
        camera->set_local_position({0.3f, 0.0f, -0.2f});
        rig->add_component<CharacterController>();
        keeper = rig->add_component<FixCameraHeight_Mall>();
        keeper->vrCamera = camera;
    }
    void zone(const std::string& tag, glm::vec3 at) {
        GameObject* z = world.create_object("Zone " + tag);
        z->set_tag(tag);
        z->set_position(at);
        z->add_component<BoxCollider>()->isTrigger = true;
    }
    // Places the rig directly at the spot, then steps three frames so that the trigger events and
    // the height change can take effect.
    void walk_to(glm::vec3 at) {
        rig->set_position(at);
        for (int i = 0; i < 3; ++i) world.step(1.0 / 72);
    }
};

TEST_F(MallTest, UpperFloorOnTheFirstFrameThenTheZonesFloor) {
    zone("LowestLevel", {10, 0, 0});
    zone("Untagged", {20, 0, 0});
    zone("LowerLevel", {30, 0, 0});
    walk_to({-10, 0, 0});
    // The rig stands outside the zones here, so 1.6 is the starting height and not a zone's
    // answer.
    EXPECT_EQ(camera->local_position(), glm::vec3(0.3f, 1.6f, -0.2f));
    EXPECT_TRUE(logs.contains("Adjusted XR Origin height to: 1.6"));

    walk_to({10, 0, 0});
    EXPECT_EQ(camera->local_position(), glm::vec3(0.3f, -8.1f, -0.2f));
    EXPECT_TRUE(logs.contains("Adjusted XR Origin height to: -8.1"));
    EXPECT_EQ(rig->position(), glm::vec3(10, 0, 0)); // the rig stays; only the camera moves

    walk_to({20, 0, 0}); // leaving a zone and entering an untagged one keep the height
    EXPECT_FLOAT_EQ(camera->local_position().y, -8.1f);

    walk_to({30, 0, 0});
    EXPECT_FLOAT_EQ(camera->local_position().y, -7.1f);
}

TEST(HeightKeepers, CameraOffsetAndControllerHeldAtHeight) {
    World world{fixture::game_types()};
    LogCapture logs;
    log::set_stdout_enabled(false);
    GameObject* rig = world.create_object("Rig");
    // A raised rig separates local from world height: the offset at local 1.6 is at world 4.6,
    // while the hand has to end at world 1.6.
    rig->set_position({0, 3, 0});
    GameObject* offset = world.create_object("Camera Offset", rig);
    GameObject* hand = world.create_object("Right Controller", offset);
    offset->set_local_position({1, 0.2f, 2});
    auto* maintain = rig->add_component<MaintainCameraHeight>();
    maintain->cameraOffset = offset;
    // The hand hangs below the offset, so the offset must be settled first within the frame.
    // Raising it from 0.2 to 1.6 after the hand was placed would carry the hand up to 3.0.
    auto* adjust = rig->add_component<AdjustControllerHeight>();
    adjust->rightControllerTransform = hand;
    world.step(1.0 / 72);
    EXPECT_EQ(offset->local_position(), glm::vec3(1, 1.6f, 2));
    EXPECT_NEAR(hand->position().y, 1.6f, 1e-5f); // world height, whatever the rig's
    EXPECT_TRUE(logs.contains("Neue Position des Controllers: (1.00, 1.60, 2.00)"));

    offset->set_local_position({1, 0.5f, 2}); // the headset moved it
    world.step(1.0 / 72);
    // The height is restored on a later frame too, so the keeper does more than set it once at the
    // start.
    EXPECT_FLOAT_EQ(offset->local_position().y, 1.6f);
}

TEST(HeightKeepers, ControllerKeeperWithoutTransformComplainsOnce) {
    World world{fixture::game_types()};
    LogCapture logs;
    log::set_stdout_enabled(false);
    world.create_object("Rig")->add_component<AdjustControllerHeight>();
    for (int i = 0; i < 5; ++i) world.step(1.0 / 72);
    // ASSERT rather than EXPECT, because the next checks index the first line and need it to
    // exist.
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(logs.lines()[0].level, LogLevel::error);
    EXPECT_EQ(logs.lines()[0].text, "Bitte weise den Transform des rechten Controllers im Inspector zu.");
}

} // namespace
} // namespace cw
