// Walk cycles and rolling wheels: limbs and wheels follow how far their figure or vehicle moved,
// on a pedestrian agent walking a path and on objects moved by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "packages/crowd/crowd.h"
#include "packages/crowd/walk_cycle.h"

namespace cw {
namespace {

constexpr double kFrame = 1.0 / 50;

// Degrees a limb is turned about x from its rest rotation (positive: counter-clockwise about +x).
float swing_of(const GameObject& limb, const glm::quat& rest) {
    const glm::quat q = glm::inverse(rest) * limb.local_rotation();
    return glm::degrees(2.0f * std::atan2(q.x, q.w));
}

struct WalkCycleTest : ::testing::Test {
    WalkCycleTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;

    struct Figure {
        GameObject* root;
        GameObject* legs[2];
        GameObject* arms[2];
        WalkCycle* cycle;
    };
    // A figure with its limbs at their joints; `rest` is every limb's authored rotation.
    Figure figure(glm::vec3 at, glm::quat rest = glm::quat(1, 0, 0, 0)) {
        Figure f{};
        f.root = world.create_object("Figur");
        f.root->set_position(at);
        const char* names[4] = {"Bein links", "Bein rechts", "Arm links", "Arm rechts"};
        const glm::vec3 joints[4] = {{-0.1f, 0.92f, 0}, {0.1f, 0.92f, 0}, {-0.21f, 1.42f, 0}, {0.21f, 1.42f, 0}};
        GameObject* limbs[4];
        for (int i = 0; i < 4; ++i) {
            limbs[i] = world.create_object(names[i], f.root);
            limbs[i]->set_local_position(joints[i]);
            limbs[i]->set_local_rotation(rest);
        }
        f.legs[0] = limbs[0], f.legs[1] = limbs[1], f.arms[0] = limbs[2], f.arms[1] = limbs[3];
        f.cycle = f.root->add_component<WalkCycle>();
        f.cycle->legLeft = limbs[0], f.cycle->legRight = limbs[1];
        f.cycle->armLeft = limbs[2], f.cycle->armRight = limbs[3];
        GameObject* torso = world.create_object("Rumpf", f.root);
        f.cycle->body = {torso, limbs[0], limbs[1], limbs[2], limbs[3]};
        return f;
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.step(kFrame);
    }
};

TEST_F(WalkCycleTest, AWalkerOnItsPathSwingsItsLegsInOppositePhaseWithItsFeetOnTheGround) {
    GameObject* path_object = world.create_object("Weg");
    auto* path = path_object->add_component<CrowdPath>();
    path->points = {{0, 0, 0}, {40, 0, 0}};
    path->loop = false;
    Figure f = figure({0, 0, 0});
    auto* agent = f.root->add_component<Passersby>();
    agent->path = path;
    agent->walkSpeed = 1.4f;

    float most_forward = 0, most_back = 0;
    int sign_changes = 0;
    float previous = 0;
    frames(25); // past the start, into full swing
    for (int i = 0; i < 150; ++i) { // 3 s: 4.2 m, three strides
        frames();
        const glm::quat rest(1, 0, 0, 0);
        const float left = swing_of(*f.legs[0], rest), right = swing_of(*f.legs[1], rest);
        ASSERT_NEAR(left, -right, 0.01f) << "frame " << i;
        // each arm swings against the leg on its side, by the arms' share
        ASSERT_NEAR(swing_of(*f.arms[0], rest), -left * f.cycle->armShare, 0.01f) << "frame " << i;
        ASSERT_NEAR(swing_of(*f.arms[1], rest), left * f.cycle->armShare, 0.01f) << "frame " << i;
        // The hips sink as the legs spread, so both soles stay on the ground.
        for (GameObject* leg : f.legs)
            ASSERT_NEAR((leg->position() + leg->rotation() * glm::vec3(0, -0.92f, 0)).y, 0.0f, 1e-3f) << "frame " << i;
        most_forward = std::min(most_forward, left);
        most_back = std::max(most_back, left);
        if (i > 0 && (left > 0) != (previous > 0)) ++sign_changes;
        previous = left;
    }
    EXPECT_GT(f.root->position().x, 4.0f); // the agent really walked
    EXPECT_NEAR(most_forward, -f.cycle->maxSwing, 1.0f);
    EXPECT_NEAR(most_back, f.cycle->maxSwing, 1.0f);
    EXPECT_GE(sign_changes, 5); // three strides: six passes through the rest pose
    EXPECT_LE(sign_changes, 7);
}

TEST_F(WalkCycleTest, AStandingFigureKeepsItsLimbsAtTheirAuthoredRest) {
    // A rider's legs are authored bent forward; standing still they stay exactly so.
    const glm::quat bent = glm::angleAxis(glm::radians(-70.0f), glm::vec3(1, 0, 0));
    Figure f = figure({5, 0, 5}, bent);
    frames(100);
    for (GameObject* limb : {f.legs[0], f.legs[1], f.arms[0], f.arms[1]}) {
        const glm::quat q = limb->local_rotation();
        EXPECT_NEAR(std::abs(glm::dot(q, bent)), 1.0f, 1e-6f) << limb->name();
    }
    EXPECT_EQ(f.cycle->amplitude, 0.0f);
    EXPECT_EQ(f.legs[0]->local_position(), glm::vec3(-0.1f, 0.92f, 0)); // nothing sinks
    EXPECT_EQ(logs.count(LogLevel::warning), 0u);
}

TEST_F(WalkCycleTest, StoppingSettlesToRestAndAPlacementIsNoStep) {
    Figure f = figure({0, 0, 0});
    frames();
    for (int i = 0; i < 50; ++i) { // 1 s at 1.4 m/s, moved by hand
        f.root->set_position(f.root->position() + glm::vec3(0, 0, 1.4f * float(kFrame)));
        frames();
    }
    EXPECT_GT(f.cycle->amplitude, 20.0f);
    frames(int(f.cycle->settle / kFrame) + 2);
    EXPECT_EQ(f.cycle->amplitude, 0.0f);
    EXPECT_EQ(swing_of(*f.legs[0], glm::quat(1, 0, 0, 0)), 0.0f);

    // A spawn or reset puts the figure somewhere else at once: that is no stride.
    const float phase = f.cycle->phase;
    f.root->set_position({100, 0, 100});
    frames(2);
    EXPECT_EQ(f.cycle->phase, phase);
    EXPECT_EQ(f.cycle->amplitude, 0.0f);
}

TEST_F(WalkCycleTest, WheelsRollWithTheDistanceDrivenForwardOrBackAndRestWhileStanding) {
    GameObject* car = world.create_object("Auto");
    car->set_rotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))); // drives along +x
    GameObject* wheel = world.create_object("Rad", car);
    wheel->set_local_position({0.8f, 0.32f, 1.3f});
    auto* rolling = car->add_component<RollingWheels>();
    rolling->wheels = {wheel};
    rolling->radius = 0.32f;
    frames(5);
    EXPECT_EQ(rolling->angle, 0.0f);

    // 0.5 m forward in 10 frames: 0.5 / 0.32 radians, the wheel's top turned towards the front.
    for (int i = 0; i < 10; ++i) {
        car->set_position(car->position() + glm::vec3(0.05f, 0, 0));
        frames();
    }
    const float expected = glm::degrees(0.5f / 0.32f);
    EXPECT_NEAR(rolling->angle, expected, 0.05f);
    const glm::vec3 top = wheel->local_rotation() * glm::vec3(0, 1, 0);
    EXPECT_GT(top.z, 0.9f);
    frames(20);
    EXPECT_NEAR(rolling->angle, expected, 0.05f); // standing: no turn

    for (int i = 0; i < 10; ++i) { // back the same way
        car->set_position(car->position() - glm::vec3(0.05f, 0, 0));
        frames();
    }
    EXPECT_NEAR(rolling->angle, 0.0f, 0.05f);
    car->set_position({300, 0, 0}); // a reset to the route's start
    frames();
    EXPECT_NEAR(rolling->angle, 0.0f, 0.05f);
}

TEST_F(WalkCycleTest, AMissingLimbOrWheelIsOneWarningAndTheRestMoves) {
    Figure f = figure({0, 0, 0});
    f.cycle->armRight = nullptr;
    GameObject* bike = world.create_object("Fahrrad");
    auto* rolling = bike->add_component<RollingWheels>();
    rolling->wheels = {nullptr};
    frames();
    for (int i = 0; i < 30; ++i) {
        f.root->set_position(f.root->position() + glm::vec3(0, 0, 0.03f));
        bike->set_position(bike->position() + glm::vec3(0, 0, 0.03f));
        frames();
    }
    EXPECT_EQ(logs.count(LogLevel::warning), 2u);
    EXPECT_TRUE(logs.contains("/Figur: WalkCycle has no armRight"));
    EXPECT_TRUE(logs.contains("/Fahrrad: RollingWheels has an empty wheel"));
    EXPECT_NE(swing_of(*f.legs[0], glm::quat(1, 0, 0, 0)), 0.0f);
}

} // namespace
} // namespace cw
