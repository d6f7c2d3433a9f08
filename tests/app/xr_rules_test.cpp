// The headset front end's rules without a runtime: OpenXR's poses in the engine's axes, the eyes'
// view and projection, the snap turn and the turned tracking space, xr-head's pose and the mirror.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/runner/headless.h"
#include "app/runner/script.h"
#include "app/xr/xr_rules.h"
#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/reflect.h"
#include "core/world.h"
#include "engine/input/input_actions.h"
#include "engine/physics/physics.h"
#include "packages/xr/xr.h"

namespace cw {
namespace {

constexpr float kPi = 3.14159265358979f;

// A rotation in OpenXR's axes about a unit axis, and a vector turned by it (OpenXR's own maths,
// right-handed), to hold the conversion against.
XrQuaternionf xr_rotation(glm::vec3 axis, float angle) {
    const glm::quat q = glm::angleAxis(angle, axis); // glm is right-handed, as OpenXR is
    return {q.x, q.y, q.z, q.w};
}
XrVector3f xr_turned(const XrQuaternionf& q, XrVector3f v) {
    const glm::vec3 r = glm::quat(q.w, q.x, q.y, q.z) * glm::vec3(v.x, v.y, v.z);
    return {r.x, r.y, r.z};
}

void expect_near(glm::vec3 got, glm::vec3 want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance) << "x";
    EXPECT_NEAR(got.y, want.y, tolerance) << "y";
    EXPECT_NEAR(got.z, want.z, tolerance) << "z";
}

TEST(XrRules, PosesInTheEnginesAxesTurnAndPointAsInOpenXr) {
    // Converting commutes with turning: what a rotation does to a vector in OpenXR's space, the
    // converted rotation does to the converted vector. Forward is -z there and +z here.
    const struct {
        glm::vec3 axis;
        float angle;
    } rotations[] = {{{0, 1, 0}, 0.5f * kPi},
                     {{1, 0, 0}, 0.3f},
                     {{0, 0, 1}, -0.7f},
                     {glm::normalize(glm::vec3(1, 2, -1)), 2.0f}};
    const XrVector3f vectors[] = {{0, 0, -1}, {1, 0, 0}, {0.3f, -1.2f, 2.5f}};
    for (const auto& r : rotations)
        for (const XrVector3f& v : vectors) {
            const XrQuaternionf q = xr_rotation(r.axis, r.angle);
            expect_near(engine_rotation(q) * engine_position(v), engine_position(xr_turned(q, v)));
        }
    expect_near(engine_position({0, 0, -1}), {0, 0, 1});
    // OpenXR's positive turn about up is to the left, seen from above: the engine's forward goes
    // to -x; looking up lifts it.
    expect_near(engine_rotation(xr_rotation({0, 1, 0}, 0.5f * kPi)) * glm::vec3(0, 0, 1), {-1, 0, 0});
    EXPECT_GT((engine_rotation(xr_rotation({1, 0, 0}, 0.3f)) * glm::vec3(0, 0, 1)).y, 0.2f);
    // And back again.
    const XrPosef p{xr_rotation(glm::normalize(glm::vec3(1, 2, -1)), 2.0f), {0.3f, 1.6f, -0.4f}};
    const XrPosef back = openxr_pose(engine_pose(p));
    EXPECT_NEAR(back.position.z, -0.4f, 1e-6f);
    EXPECT_NEAR(back.orientation.x, p.orientation.x, 1e-6f);
    EXPECT_NEAR(back.orientation.z, p.orientation.z, 1e-6f);
    EXPECT_NEAR(back.orientation.w, p.orientation.w, 1e-6f);
}

TEST(XrRules, AnEyeLooksAlongItsPoseFromTheRigsTrackingSpace) {
    // A rig at (100, 0, 50) turned 90 degrees to the right: its forward is the world's +x. The
    // left eye stands 1.6 m up and 3.2 cm to the left in the rig's space, looking ahead.
    const glm::mat4 rig = glm::translate(glm::mat4(1.0f), glm::vec3(100, 0, 50)) *
                          glm::mat4_cast(glm::angleAxis(0.5f * kPi, glm::vec3(0, 1, 0)));
    const EnginePose eye{{-0.032f, 1.6f, 0.0f}, glm::quat(1, 0, 0, 0)};
    const glm::mat4 view = eye_view(rig, eye);
    // The eye itself is the origin of its space; 10 m ahead of it lies on -z (OpenGL's eye space).
    const glm::vec3 eye_world = glm::vec3(rig * glm::vec4(eye.position, 1.0f));
    expect_near(eye_world, {100.0f, 1.6f, 50.032f}, 1e-4f);
    expect_near(glm::vec3(view * glm::vec4(eye_world, 1.0f)), {0, 0, 0}, 1e-4f);
    expect_near(glm::vec3(view * glm::vec4(eye_world + glm::vec3(10, 0, 0), 1.0f)), {0, 0, -10}, 1e-4f);
    // Up stays up, the rig's right (the world's -z) is the eye's +x.
    expect_near(glm::vec3(view * glm::vec4(eye_world + glm::vec3(0, 2, 0), 1.0f)), {0, 2, 0}, 1e-4f);
    expect_near(glm::vec3(view * glm::vec4(eye_world + glm::vec3(0, 0, -1), 1.0f)), {1, 0, 0}, 1e-4f);
}

TEST(XrRules, AnEyesProjectionPutsItsFieldOfViewsEdgesOnTheImagesEdges) {
    // The left eye of a headset whose eyes see further outward: left 0.80, right 0.70 rad.
    const XrFovf fov{-0.80f, 0.70f, 0.75f, -0.75f};
    const glm::mat4 p = eye_projection(fov, 0.3f, 1000.0f);
    const auto ndc = [&](glm::vec3 v) {
        const glm::vec4 c = p * glm::vec4(v, 1.0f);
        return glm::vec3(c) / c.w;
    };
    const float d = 20.0f;
    EXPECT_NEAR(ndc({std::tan(-0.80f) * d, 0, -d}).x, -1.0f, 1e-4f);
    EXPECT_NEAR(ndc({std::tan(0.70f) * d, 0, -d}).x, 1.0f, 1e-4f);
    EXPECT_NEAR(ndc({0, std::tan(0.75f) * d, -d}).y, 1.0f, 1e-4f);
    EXPECT_NEAR(ndc({0, std::tan(-0.75f) * d, -d}).y, -1.0f, 1e-4f);
    // Straight ahead lies right of the image's middle: more of the picture is on the outer side.
    EXPECT_GT(ndc({0, 0, -d}).x, 0.02f);
    // The main camera's clip planes bound the depth.
    EXPECT_NEAR(ndc({0, 0, -0.3f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(ndc({0, 0, -1000.0f}).z, 1.0f, 1e-3f);
}

TEST(XrRules, TheRightStickTurnsOnceAPushAndOnlyAfterComingBack) {
    const struct {
        float x;
        float turn;
    } steps[] = {
        {0.0f, 0},   {0.5f, 0},    {0.75f, 0}, // up to 0.75 nothing
        {0.76f, 30}, {1.0f, 0},    {0.5f, 0},  // one turn a push, however long it is held
        {0.25f, 0},  {0.9f, 0},                // 0.25 does not re-arm yet
        {0.24f, 0},  {-0.8f, -30},             // below it does; a push to the left turns left
        {0.8f, 0},                             // straight across to the right: not re-armed
        {0.0f, 0},   {0.8f, 30},
    };
    SnapTurn snap;
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(snap.update(steps[i].x), steps[i].turn) << "step " << i << ", stick x " << steps[i].x;
    // A push in progress is forgotten when the input goes away.
    snap.reset();
    EXPECT_EQ(snap.update(0.9f), 30.0f);
}

TEST(XrRules, TurningTheTrackingSpaceKeepsTheHeadInPlaceAndTurnsWhatItSees) {
    TrackingTurn turn;
    const EnginePose head{{0.5f, 1.6f, 0.2f}, glm::quat(1, 0, 0, 0)};
    const EnginePose hand{{0.5f, 1.6f, 0.6f}, glm::quat(1, 0, 0, 0)}; // 0.4 m ahead of the head
    turn.turn(30.0f, turn.apply(head).position);
    EnginePose h = turn.apply(head);
    expect_near(h.position, head.position);
    expect_near(h.rotation * glm::vec3(0, 0, 1), {0.5f, 0, std::sqrt(3.0f) / 2}); // to the right
    expect_near(turn.apply(hand).position, head.position + 0.4f * glm::vec3(0.5f, 0, std::sqrt(3.0f) / 2));
    // A second turn about where the head is then adds up; the head still stays.
    turn.turn(60.0f, turn.apply(head).position);
    h = turn.apply(head);
    expect_near(h.position, head.position);
    expect_near(h.rotation * glm::vec3(0, 0, 1), {1, 0, 0});
    // A head that moved on after a turn moves along the turned space.
    const EnginePose stepped{{0.5f, 1.6f, 1.2f}, glm::quat(1, 0, 0, 0)}; // 1 m ahead in the room
    expect_near(turn.apply(stepped).position, head.position + glm::vec3(1, 0, 0));
}

TEST(XrRules, AScriptsHeadYawTurnsLeftForPositiveDegrees) {
    const XrPosef p = head_pose(90.0, {0.1f, 1.5f, -0.2f});
    const XrVector3f forward = xr_turned(p.orientation, {0, 0, -1});
    EXPECT_NEAR(forward.x, -1.0f, 1e-6f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-6f);
    EXPECT_EQ(p.position.y, 1.5f);
    expect_near(engine_rotation(head_pose(-45.0, {}).orientation) * glm::vec3(0, 0, 1),
                {std::sqrt(0.5f), 0, std::sqrt(0.5f)}); // negative: to the right
}

TEST(XrRules, TheMirrorIsAsLargeAsFitsAndCentred) {
    const struct {
        int w, h, ww, wh;
        PixelRect want;
    } cases[] = {
        {640, 640, 1280, 720, {280, 0, 720, 720}},   // a square eye: bars at the sides
        {1280, 720, 1280, 720, {0, 0, 1280, 720}},   // the window's own shape
        {1600, 400, 1280, 720, {0, 200, 1280, 320}}, // wide: bars above and below
        {640, 480, 333, 333, {0, 41, 333, 250}},     // odd sizes round to whole pixels
        {0, 640, 1280, 720, {0, 0, 0, 0}},           // nothing to show
        {640, 640, 0, 0, {0, 0, 0, 0}},              // a minimised window
    };
    for (const auto& c : cases) {
        const PixelRect r = letterbox(c.w, c.h, c.ww, c.wh);
        EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h << " in " << c.ww << "x" << c.wh;
        EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h << " in " << c.ww << "x" << c.wh;
        EXPECT_EQ(r.width, c.want.width) << c.w << "x" << c.h << " in " << c.ww << "x" << c.wh;
        EXPECT_EQ(r.height, c.want.height) << c.w << "x" << c.h << " in " << c.ww << "x" << c.wh;
    }
}

TEST(XrScript, HeadsetCommandsAreCheckedWhenReadAndRefusedOutsideAHeadsetRun) {
    std::vector<ScriptCommand> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script("xr-button /user/hand/right/input/a/click 1\n"
                             "xr-axis /user/hand/right/input/trigger/value 0.5\n"
                             "xr-stick /user/hand/left/input/thumbstick -0.25 1\n"
                             "xr-head 90\n"
                             "xr-head -45 0.2 1.5 -0.3\n",
                             commands, error))
        << error.message;
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[0].verb, ScriptVerb::xr_button);
    EXPECT_EQ(commands[0].numbers[0], 1.0);
    EXPECT_EQ(commands[1].numbers[0], 0.5);
    EXPECT_EQ(commands[2].numbers[0], -0.25);
    EXPECT_EQ(commands[2].numbers[1], 1.0);
    EXPECT_EQ(commands[3].verb, ScriptVerb::xr_head);
    EXPECT_EQ(commands[4].numbers, (std::array<double, 4>{-45.0, 0.2, 1.5, -0.3}));

    const struct {
        const char* line;
        const char* message;
    } bad[] = {
        {"xr-button /user/hand/right/input/a/click 2", "'xr-button' takes PATH 0|1, not '2'"},
        {"xr-button /user/hand/right/input/a/click", "'xr-button' takes PATH 0|1"},
        {"xr-axis /user/hand/right/input/trigger/value 1.5",
         "'xr-axis' takes PATH VALUE, each a number from -1 to 1, not '1.5'"},
        {"xr-stick /user/hand/left/input/thumbstick 0", "'xr-stick' takes PATH X Y"},
        {"xr-stick /user/hand/left/input/thumbstick 0 nan",
         "'xr-stick' takes PATH X Y, each a number from -1 to 1, not 'nan'"},
        {"xr-head 400", "'xr-head' takes YAW_DEGREES [X Y Z], the yaw a number from -360 to 360, not '400'"},
        {"xr-head 90 0 1.6", "'xr-head' takes YAW_DEGREES [X Y Z]"},
        {"xr-head 90 0 200 0",
         "'xr-head' takes YAW_DEGREES [X Y Z], each of X Y Z a number from -100 to 100 m, not '200'"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(parse_script(b.line, commands, error)) << b.line;
        EXPECT_EQ(error.message, b.message) << b.line;
    }

    // Without a headset (headless here, the plain window alike) a command that is well formed
    // still ends the run: there is nothing to play it on.
    ASSERT_TRUE(parse_script("frames 1\nxr-head 90\nframes 1\n", commands, error));
    World world(TypeRegistry::shared());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_script(world, commands, 1.0 / 72.0), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "script error at line 2: 'xr-head' plays headset input: only a --xr run takes it\n");
    EXPECT_EQ(world.clock().frame_count(), 1u);
}

// With the head tracked at floor level (a headset's stage) the rig's camera offset object stands
// on the floor under the rig's root, whatever the rig authored, so the tracked head height is the
// eye height over that floor.
TEST(XrFloor, ATrackedHeadSeesFromItsOwnHeightOverTheFloorUnderTheRig) {
    World world{fixture::game_types()};
    log::set_stdout_enabled(false);
    world.clock().set_fixed_frame_time(1.0 / 72);
    world.actions().add("HeadRotation", ActionType::pass_through);
    world.actions().add("HeadPosition", ActionType::pass_through).set_override({0.0f, 1.6f, 0.0f, 0.0f});
    world.service<XRInput>().set_floor_level_tracking(true);
    const auto floor = [&](const char* name, glm::vec3 top, glm::vec3 size) {
        GameObject* o = world.create_object(name);
        o->set_position(top - glm::vec3(0, size.y / 2, 0));
        o->add_component<BoxCollider>()->size = size;
    };
    floor("Street", {0, 0, 0}, {20, 1, 20});
    floor("Lower floor", {30, -8.7f, 0}, {20, 1, 20});
    const auto rig = [&](const char* name, glm::vec3 at, float camera_y_offset) {
        GameObject* root = world.create_object(name);
        root->set_active(false);
        root->set_position(at);
        root->add_component<BoxCollider>()->size = {0.6f, 2.0f, 0.6f}; // its own body is no floor
        GameObject* offset = world.create_object("Camera Offset", root);
        GameObject* camera = world.create_object("Main Camera", offset);
        auto* origin = root->add_component<XROrigin>();
        origin->cameraFloorOffsetObject = offset;
        origin->cameraObject = camera;
        origin->cameraYOffset = camera_y_offset;
        root->set_active(true);
        return camera;
    };
    // A walker holds its root at eye height (1.3 m); a counting rig stands on the street.
    GameObject* walker = rig("Walker", {0, 1.3f, 0}, 0.0f);
    GameObject* counter = rig("Counter", {5, 0, 5}, 1.3f);
    world.step(1.0 / 72);
    EXPECT_NEAR(walker->parent()->local_position().y, -1.3f, 1e-4f);
    EXPECT_NEAR(walker->position().y, 1.6f, 1e-4f);
    EXPECT_NEAR(counter->parent()->local_position().y, 0.0f, 1e-4f);
    EXPECT_NEAR(counter->position().y, 1.6f, 1e-4f);
    // Over the lower floor the eye goes down with it; over nothing it stays as it was.
    walker->parent()->parent()->set_position({30, 1.3f, 0});
    world.step(1.0 / 72);
    EXPECT_NEAR(walker->position().y, -8.7f + 1.6f, 1e-4f);
    walker->parent()->parent()->set_position({100, 1.3f, 0});
    world.step(1.0 / 72);
    EXPECT_NEAR(walker->position().y, -8.7f + 1.6f, 1e-4f);

    // Untracked at floor level (the desktop, a head-relative space) the rig's own offset holds.
    world.service<XRInput>().set_floor_level_tracking(false);
    GameObject* desk = rig("Desk", {-5, 0, 5}, 1.3f);
    world.step(1.0 / 72);
    EXPECT_NEAR(desk->parent()->local_position().y, 1.3f, 1e-4f);
    log::set_stdout_enabled(true);
}

} // namespace
} // namespace cw
