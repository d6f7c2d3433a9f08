// XR toolkit: devices selected by flags with poses from the pose actions, the rig origin and its
// camera, controllers following their devices with their models, the ray interactor against real
// colliders, the line visual, and teleports carried out in the provider's frame step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/reflect.h"
#include "core/world.h"
#include "engine/input/input_actions.h"
#include "engine/input/input_bindings.h"
#include "engine/physics/physics.h"
#include "packages/xr/xr.h"

namespace cw {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Runs the XR toolkit without a headset: tests put values on input actions, step the world and
// compare the resulting poses, ray hits, lines and rig positions. An overridden action takes
// effect in the next frame's input phase, from there reaches the devices, and then the camera and
// controllers that follow them. Teleport requests are queued and carried out in the provider's
// step, so tests run a frame between a request and its checks. The fixture holds the world, its
// pose actions, the captured log and a rig that tests build when they need one. This constant is
// the length of the frames it steps.
constexpr double kDt = 1.0 / 72;

// Actions carry x, y, z, w, whereas the glm constructor takes w first: the identity, written
// glm::quat(1, 0, 0, 0), becomes (0, 0, 0, 1) here.
glm::vec4 as_action_value(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
// A positive angle turns +z towards +x, so yaw(90) applied to forward gives (1, 0, 0).
glm::quat yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }
// A positive angle tips forward downwards: pitch(-90) points +z straight up, which the ray test
// uses to aim at the sky.
glm::quat pitch(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0)); }

MATCHER_P(Near, expected, "") {
    return glm::length(arg - expected) < 1e-4f;
}
// The dot product of unit quaternions is the cosine of half the angle between them, so this limit
// allows about half a degree. The absolute value accepts a quaternion and its negative as the same
// rotation.
MATCHER_P(SameRotation, expected, "") {
    return std::abs(glm::dot(arg, expected)) > 1.0f - 1e-5f;
}

// A world with the repository's four pose actions and a rig built in code:
//   XR Origin (XROrigin, TeleportationProvider) / Camera Offset / {Main Camera, Right Controller}
struct XrWorld : ::testing::Test {
    World world{fixture::game_types()};
    LogCapture logs;
    InputAction* head_rotation = nullptr;
    InputAction* head_position = nullptr;
    InputAction* left_pose = nullptr;
    InputAction* right_pose = nullptr;

    GameObject* rig = nullptr;
    GameObject* offset = nullptr;
    GameObject* camera = nullptr;
    GameObject* hand = nullptr;
    XROrigin* origin = nullptr;
    XRController* controller = nullptr;
    TeleportationProvider* provider = nullptr;

    // The four actions are added before a test first asks for the XR service. A device whose
    // action is missing when the service binds is not valid, and an action added later needs
    // another bind_actions call.
    XrWorld() {
        log::set_stdout_enabled(false);
        world.clock().set_fixed_frame_time(kDt);
        head_rotation = &world.actions().add("HeadRotation", ActionType::pass_through);
        head_position = &world.actions().add("HeadPosition", ActionType::pass_through);
        left_pose = &world.actions().add("LeftHandPose", ActionType::pass_through);
        right_pose = &world.actions().add("RightHandPose", ActionType::pass_through);
    }

    // Standard output is switched off for the whole process, so it has to be turned on again for
    // the tests that follow.
    ~XrWorld() override { log::set_stdout_enabled(true); }

    XRInput& xr() { return world.service<XRInput>(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(kDt);
    }

    // Built inactive and activated once its fields are set, as a scene load does.
    void build_rig(glm::vec3 at = {0, 0, 0}, glm::quat rotation = glm::quat(1, 0, 0, 0)) {
        rig = world.create_object("XR Origin");
        // While the rig is inactive, its components' creation and enabling hooks are held back.
        // The origin's object references are thus in place before any hook could read them.
        rig->set_active(false);
        rig->set_position(at);
        rig->set_rotation(rotation);
        offset = world.create_object("Camera Offset", rig);
        camera = world.create_object("Main Camera", offset);
        hand = world.create_object("Right Controller", offset);
        origin = rig->add_component<XROrigin>();
        origin->cameraFloorOffsetObject = offset;
        origin->cameraObject = camera;
        provider = rig->add_component<TeleportationProvider>();
        // Its characteristics are left at the default, Right together with Controller, which is
        // why this object follows the right hand.
        controller = hand->add_component<XRController>();
        rig->set_active(true);
    }

    // The position is the centre of the box, so the face towards the origin lies half the depth
    // nearer: a box of depth 1 at z = 8 is hit at 7.5.
    BoxCollider* box(const std::string& name, glm::vec3 at, glm::vec3 size = {1, 1, 1}, bool trigger = false) {
        GameObject* o = world.create_object(name);
        o->set_position(at);
        auto* c = o->add_component<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return c;
    }
};

// Devices ----------------------------------------------------------------------------------------

TEST_F(XrWorld, DevicesAreSelectedByHavingAllTheFlags) {
    struct Case {
        std::uint32_t flags;
        std::vector<std::string> names;
    };
    const std::string head = "XR Head", left = "XR Controller Left", right = "XR Controller Right";
    const Case cases[] = {
        {HeadMounted, {head}},
        {HeadMounted | TrackedDevice, {head}},
        {Left | Controller, {left}},
        {Right | Controller | TrackedDevice | HeldInHand, {right}},
        {Controller, {left, right}},
        {TrackedDevice, {head, left, right}},
        {None, {head, left, right}},
        {Left | Right, {}},
        {HeadMounted | Controller, {}},
    };
    // Starts with an entry on purpose: a call that appended instead of clearing would leave the
    // head in front of the expected names.
    std::vector<XRInputDevice*> out{&xr().head()}; // cleared by the call
    for (const Case& c : cases) {
        xr().devices_with_characteristics(c.flags, out);
        std::vector<std::string> names;
        for (XRInputDevice* d : out) names.push_back(d->name);
        EXPECT_THAT(names, ElementsAreArray(c.names)) << characteristics_to_string(c.flags);
    }
}

TEST(XrDevices, WithoutItsPoseActionADeviceIsNotValidAndNotListed) {
    World world{fixture::game_types()};
    // Only the head's action exists, so the head is valid while both hands are left out of the
    // list and refuse to give a pose.
    world.actions().add("HeadRotation", ActionType::pass_through);
    XRInput& xr = world.service<XRInput>();
    std::vector<XRInputDevice*> out;
    xr.devices_with_characteristics(Controller, out);
    EXPECT_TRUE(out.empty());
    glm::quat r;
    EXPECT_FALSE(xr.right_hand().try_get_rotation(r));
    EXPECT_TRUE(xr.head().is_valid());

    // An action set loaded later is picked up by bind_actions.
    world.actions().add("RightHandPose", ActionType::pass_through);
    // Binding again is what makes the new action count. The left hand still has none, so the list
    // then holds the right hand alone.
    xr.bind_actions();
    xr.devices_with_characteristics(Controller, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], &xr.right_hand());
}

TEST_F(XrWorld, PosesComeFromThePoseActionsOnceTheyReport) {
    XRInputDevice& head = xr().head();
    XRInputDevice& right = xr().right_hand();
    glm::quat r;
    glm::vec3 p;
    // Nothing reported yet: identity rotations, no head position, hands at their offset.
    ASSERT_TRUE(head.try_get_rotation(r));
    EXPECT_THAT(r, SameRotation(glm::quat(1, 0, 0, 0)));
    // The head reports no position at all until its action does, whereas a hand always has its
    // offset to fall back on here.
    EXPECT_FALSE(head.try_get_position(p));
    ASSERT_TRUE(right.try_get_position(p));
    EXPECT_THAT(p, Near(XRInput::kRightHandOffset));

    // Heading and pitch are combined so that the hand check below can tell them apart: a hand
    // turned with the full head rotation would end up at a different height.
    const glm::quat head_turn = yaw(90) * pitch(30);
    const glm::quat hand_turn = yaw(-20) * pitch(10);
    head_rotation->set_override(as_action_value(head_turn));
    head_position->set_override({0.1f, 0.2f, -0.3f, 0});
    right_pose->set_override(as_action_value(hand_turn));
    EXPECT_TRUE(right.try_get_rotation(r));
    EXPECT_THAT(r, SameRotation(glm::quat(1, 0, 0, 0))) << "an override takes effect in the input phase";
    frames(1);

    ASSERT_TRUE(head.try_get_rotation(r));
    EXPECT_THAT(r, SameRotation(head_turn));
    ASSERT_TRUE(head.try_get_position(p));
    EXPECT_THAT(p, Near(glm::vec3(0.1f, 0.2f, -0.3f)));
    ASSERT_TRUE(right.try_get_rotation(r));
    EXPECT_THAT(r, SameRotation(hand_turn));
    // The hand stays in front of the body: turned with the head's heading, not its pitch.
    ASSERT_TRUE(right.try_get_position(p));
    // The offset is turned by the heading and added to the head's position. A turn of 90 degrees
    // takes an offset (a, b, c) to (c, b, -a), so its height stays the same.
    EXPECT_THAT(p, Near(glm::vec3(0.1f, 0.2f, -0.3f) + yaw(90) * XRInput::kRightHandOffset));
    glm::vec3 left_p;
    ASSERT_TRUE(xr().left_hand().try_get_position(left_p));
    EXPECT_THAT(left_p, Near(glm::vec3(0.1f, 0.2f, -0.3f) + yaw(90) * XRInput::kLeftHandOffset));
}

TEST_F(XrWorld, AHandPositionActionWinsOverTheOffsetOnceItReports) {
    // This action is not among the fixture's four, so the service has to bind again to pick it up.
    // Being bound is not enough to replace the offset; that happens once the action has a value.
    InputAction& pos = world.actions().add(XRInput::kLeftHandPositionAction, ActionType::pass_through);
    xr().bind_actions();
    glm::vec3 p;
    ASSERT_TRUE(xr().left_hand().try_get_position(p));
    EXPECT_THAT(p, Near(XRInput::kLeftHandOffset));
    pos.set_override({-0.3f, 1.1f, 0.4f, 0});
    frames(1);
    ASSERT_TRUE(xr().left_hand().try_get_position(p));
    // The reported value is used as it stands, without the hand offset added to it.
    EXPECT_THAT(p, Near(glm::vec3(-0.3f, 1.1f, 0.4f)));
}

// Rig and controllers ------------------------------------------------------------------------------

TEST_F(XrWorld, OriginLiftsTheOffsetAndTheCameraFollowsTheHead) {
    build_rig();
    camera->set_local_position({0, 0.25f, 0}); // a height keeper's placement
    // Checked before any frame has run: activating the rig is enough to lift the offset object.
    EXPECT_FLOAT_EQ(offset->local_position().y, 1.36144f);

    head_rotation->set_override(as_action_value(yaw(45) * pitch(-20)));
    // With a rotation alone, the origin writes the camera's rotation and leaves its position
    // untouched, so a height set by someone else survives.
    frames(1);
    EXPECT_THAT(camera->local_rotation(), SameRotation(yaw(45) * pitch(-20)));
    EXPECT_THAT(camera->local_position(), Near(glm::vec3(0, 0.25f, 0))) << "no positional tracking yet";

    head_position->set_override({0.2f, 0.1f, 0, 0});
    // Once the head reports a position, it replaces the earlier placement entirely: the height
    // goes from 0.25 to 0.1 instead of adding up.
    frames(1);
    EXPECT_THAT(camera->local_position(), Near(glm::vec3(0.2f, 0.1f, 0)));
}

TEST_F(XrWorld, ControllerFollowsItsDeviceInTheRigsLocalSpace) {
    // The rig is moved and turned so that local and world poses differ; writing the device pose in
    // world space would pass with a rig at the origin.
    build_rig({100, 0, 50}, yaw(180));
    frames(1);
    EXPECT_EQ(controller->device(), &xr().right_hand());
    EXPECT_THAT(hand->local_position(), Near(XRInput::kRightHandOffset));
    // In the world the hand sits in front of the rig, which faces -z.
    EXPECT_THAT(hand->position(), Near(glm::vec3(100, 1.36144f, 50) + yaw(180) * XRInput::kRightHandOffset));

    right_pose->set_override(as_action_value(pitch(-30)));
    frames(1);
    EXPECT_THAT(hand->local_rotation(), SameRotation(pitch(-30)));
    EXPECT_THAT(hand->rotation(), SameRotation(yaw(180) * pitch(-30)));

    // Switching tracking off freezes the last pose: the hand stays at -30 degrees and neither
    // follows the new value nor returns to the identity.
    controller->enableInputTracking = false;
    right_pose->set_override(as_action_value(pitch(40)));
    frames(1);
    EXPECT_THAT(hand->local_rotation(), SameRotation(pitch(-30)));
}

TEST_F(XrWorld, ControllerPutsItsModelUnderAModelParentThatHidingDeactivates) {
    GameObject* prefab = world.create_object("Controller Model");
    world.create_object("Grip", prefab);
    // A copied object keeps its template's flag, so the controller has to switch its copy on; the
    // check of the model's own flag below covers this.
    prefab->set_active(false);
    rig = world.create_object("Rig");
    rig->set_active(false);
    auto* c = rig->add_component<XRController>();
    c->controllerCharacteristics = Left | Controller;
    c->modelPrefab = prefab;
    c->hideControllerModel = true;
    rig->set_active(true);
    frames(1);

    ASSERT_TRUE(c->model);
    ASSERT_TRUE(c->modelParent);
    EXPECT_EQ(c->model->parent(), c->modelParent.get());
    EXPECT_EQ(c->modelParent->parent(), rig);
    EXPECT_TRUE(c->model->active_self());
    EXPECT_NE(c->model->find_child("Grip"), nullptr);
    // Hiding works on the parent made for the model: the model's own flag stays true while it is
    // inactive in the hierarchy. Showing it again needs just the parent's flag.
    EXPECT_FALSE(c->model->active_in_hierarchy());
    EXPECT_EQ(c->device(), &xr().left_hand());

    c->set_hide_controller_model(false);
    EXPECT_TRUE(c->model->active_in_hierarchy());
    EXPECT_FALSE(prefab->active_self()) << "the template stays as it was";

    // Hands tracked from a later frame on (a browser's VR session starting) show the model the
    // scene hides; when the tracking ends the scene's choice is back.
    c->set_hide_controller_model(true);
    // Tracked hands outrank the hide setting without changing it. The controller applies this in
    // its frame step, which is why a frame runs before each check.
    xr().set_hands_tracked(true);
    frames(1);
    EXPECT_TRUE(c->model->active_in_hierarchy());
    xr().set_hands_tracked(false);
    frames(1);
    EXPECT_FALSE(c->model->active_in_hierarchy());
}

TEST(XrScene, ControllerCharacteristicsReadAListOfFlagNames) {
    // The components are read from a scene here, to cover how fields are parsed: the scene text is
    // written, built and then opened.
    fixture::SceneWorld s;
    s.folder.scene("Rig", R"({"objects": [
        {"name": "Hand", "components": [{"type": "XRController", "controllerCharacteristics": ["Left", "Controller"]}]},
        {"name": "Bad", "components": [{"type": "XRController", "controllerCharacteristics": ["Left", "Foot"]}]},
        {"name": "Area", "components": [{"type": "TeleportationArea", "matchOrientation": "TargetUp"}]}]})");
    s.folder.build({"Rig"});
    ASSERT_TRUE(s.open("Rig"));
    auto* hand = s.at<XRController>("/Hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(hand->controllerCharacteristics), Left | Controller);
    const TypeInfo* type = s.world.types().find("XRController");
    ASSERT_NE(type, nullptr);
    // Printing turns the flags back into the list form that the scene uses.
    EXPECT_EQ(print_field(*type, *hand, "controllerCharacteristics", nullptr), "[Left, Controller]");
    EXPECT_TRUE(s.logs.contains("field \"controllerCharacteristics\": unknown characteristic \"Foot\""));
    // One unknown name rejects the whole list. Keeping the part that was understood would have
    // left Left alone, but the value is still the default, Right with Controller.
    EXPECT_EQ(static_cast<std::uint32_t>(s.at<XRController>("/Bad")->controllerCharacteristics), Right | Controller)
        << "a bad value keeps the default";
    EXPECT_EQ(s.at<TeleportationArea>("/Area")->matchOrientation, MatchOrientation::TargetUp);
}

// Ray interactor and line visual ---------------------------------------------------------------------

TEST_F(XrWorld, RayReportsTheNearestSolidColliderOutsideItsRig) {
    build_rig();
    // A part of the rig's own body, a trigger and two walls lie ahead of the hand along +z.
    GameObject* shield = world.create_object("Shield", rig);
    shield->set_local_position({0.2f, 0.9f, 1.5f});
    shield->add_component<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    // The zone's near face is at z = 2.5, ahead of both walls, so a ray that counted triggers
    // would stop there instead of at 7.5.
    box("Zone", {0, 1, 3}, {4, 4, 1}, true);
    BoxCollider* near_wall = box("Near", {0, 1, 8}, {10, 10, 1});
    box("Far", {0, 1, 12}, {10, 10, 1});
    GameObject* pointer = world.create_object("Pointer", hand);
    auto* ray = pointer->add_component<XRRayInteractor>();
    frames(1);

    RaycastHit hit;
    ASSERT_TRUE(ray->TryGetCurrent3DRaycastHit(hit));
    EXPECT_EQ(hit.collider, near_wall);
    EXPECT_NEAR(hit.point.z, 7.5f, 1e-3f);
    // The ray runs straight along +z, so the distance is simply the difference in z between the
    // wall's face and the ray's origin.
    EXPECT_NEAR(hit.distance, 7.5f - ray->ray_origin().z, 1e-3f);

    struct Case {
        const char* what;
        glm::quat hand_pose;
        float max_distance;
        std::int32_t mask;
        bool interaction;
        bool hits;
    };
    // Each row changes one thing from the first, which hits. A mask of -1 has every layer bit set,
    // and ~1 clears bit 0, the default layer on which the walls lie.
    const Case cases[] = {
        {"ahead", glm::quat(1, 0, 0, 0), 30, -1, true, true},
        {"at the sky", pitch(-90), 30, -1, true, false},
        {"behind: nothing there", yaw(180), 30, -1, true, false},
        {"wall beyond the reach", glm::quat(1, 0, 0, 0), 5, -1, true, false},
        {"mask without the default layer", glm::quat(1, 0, 0, 0), 30, ~1, true, false},
        {"interaction off", glm::quat(1, 0, 0, 0), 30, -1, false, false},
    };
    for (const Case& c : cases) {
        right_pose->set_override(as_action_value(c.hand_pose));
        ray->maxRaycastDistance = c.max_distance;
        ray->raycastMask = c.mask;
        ray->enableInteraction = c.interaction;
        // The frame carries the overridden hand pose through the controller to the pointer, which
        // hangs under the hand.
        frames(1);
        EXPECT_EQ(ray->TryGetCurrent3DRaycastHit(hit), c.hits) << c.what;
    }

    // The last case left interaction off, so everything is put back to the state that hits before
    // the checks on enabling.
    ray->enableInteraction = true;
    ray->raycastMask = -1;
    ray->maxRaycastDistance = 30;
    right_pose->set_override(as_action_value(glm::quat(1, 0, 0, 0)));
    frames(1);
    ray->set_enabled(false);
    EXPECT_FALSE(ray->TryGetCurrent3DRaycastHit(hit)) << "a disabled interactor";
    ray->set_enabled(true);
    // No frame runs between this change and the query, so the answer has to reflect the scene at
    // the time of the call: the nearer wall is gone and the ray reaches the farther one.
    near_wall->game_object().set_active(false);
    ASSERT_TRUE(ray->TryGetCurrent3DRaycastHit(hit));
    EXPECT_EQ(hit.collider->name(), "Far");
}

TEST_F(XrWorld, LineVisualRunsToTheHitOrTheFullLengthAndItsEnabledFlagSwitchesIt) {
    // A depth of 1 puts the wall's near face at z = 9.5, where the line has to end.
    box("Wall", {0, 0, 10}, {40, 40, 1});
    GameObject* pointer = world.create_object("Pointer");
    pointer->set_position({0, 1, 0});
    auto* ray = pointer->add_component<XRRayInteractor>();
    auto* line = pointer->add_component<XRInteractorLineVisual>();
    frames(1);
    ASSERT_TRUE(line->visible());
    EXPECT_TRUE(line->line_hits());
    EXPECT_THAT(line->line_start(), Near(glm::vec3(0, 1, 0)));
    EXPECT_THAT(line->line_end(), Near(glm::vec3(0, 1, 9.5f)));
    EXPECT_EQ(line->line_color(), line->validColorGradient);

    // Nothing stands behind the pointer, so the line runs its full length of 30 from z = 0 to -30
    // and takes the colour for a miss.
    pointer->set_rotation(yaw(180));
    frames(1);
    EXPECT_FALSE(line->line_hits());
    EXPECT_THAT(line->line_end(), Near(glm::vec3(0, 1, -30)));
    EXPECT_EQ(line->line_color(), line->invalidColorGradient);

    line->set_enabled(false);
    // Turned back to the wall while the line is off: the end point keeps its old value of -30
    // until the line is enabled again and a frame has run.
    pointer->set_rotation(glm::quat(1, 0, 0, 0));
    frames(1);
    EXPECT_FALSE(line->visible());
    EXPECT_THAT(line->line_end(), Near(glm::vec3(0, 1, -30))) << "a switched-off line is not worked out";
    line->set_enabled(true);
    frames(1);
    EXPECT_TRUE(line->visible());
    EXPECT_THAT(line->line_end(), Near(glm::vec3(0, 1, 9.5f)));

    // The line component stays enabled here; it also depends on the state of the interactor beside
    // it.
    ray->enableInteraction = false;
    frames(1);
    EXPECT_FALSE(line->visible()) << "no line for an interactor that does not interact";
}

// The line takes its ray from an interactor on the same object. Without one it stays invisible
// over several frames, and the message names the object by its path.
TEST_F(XrWorld, LineVisualWithoutAnInteractorLogsAndDrawsNothing) {
    GameObject* o = world.create_object("Lonely");
    auto* line = o->add_component<XRInteractorLineVisual>();
    frames(2);
    EXPECT_FALSE(line->visible());
    EXPECT_TRUE(logs.contains("XRInteractorLineVisual on /Lonely: no XRRayInteractor on the object"));
}

// Teleportation -----------------------------------------------------------------------------------

// Queues a teleport onto its destination when the select action starts, as the player's teleport
// components do in the input phase, and counts the provider's end-of-locomotion events.
class TeleportProbe : public Component {
public:
    InputActionRef select;
    TeleportationProvider* provider = nullptr;
    glm::vec3 destination{0.0f};
    int ends = 0;
    glm::vec3 rig_at_end{0.0f};

    void Select(const CallbackContext&) {
        // The rotation is a zero quaternion, which describes no rotation. With this mode the rig
        // is levelled and keeps its own facing, so the value must not enter the result.
        provider->QueueTeleportRequest({destination, glm::quat(0, 0, 0, 0), world().clock().time(),
                                        MatchOrientation::WorldSpaceUp});
    }

protected:
    void on_enable() override {
        // The provider is used without a check, so it must be set before the object is activated.
        // Passing this object as owner lets the disable hook remove the listener, which would
        // otherwise hold a pointer to a component no longer listening.
        provider->endLocomotion.add(
            [this] {
                ++ends;
                // The provider sits on the rig itself, so this records where the rig stands at the
                // moment the event is raised.
                rig_at_end = provider->game_object().position();
            },
            this);
    }
    void on_disable() override {
        provider->endLocomotion.remove_owner(this);
    }

private:
    // The action reference is still empty when this member is built and is filled in by the test
    // before activation, so the binding has to read it later. Declaring it after the reference
    // makes sure the reference is constructed first.
    InputBindings input_{*this, {{select, &InputAction::started, &TeleportProbe::Select}}};
};

TEST_F(XrWorld, TeleportMovesTheCameraFloorPointThereLevelsTheRigAndKeepsItsFacing) {
    // A tilted, turned rig whose camera stands off its centre.
    build_rig({5, 3, 5}, yaw(90) * glm::angleAxis(glm::radians(15.0f), glm::vec3(0, 0, 1)));
    // Off the rig's centre, so that moving the rig's origin to the destination and moving the
    // camera there give different results.
    camera->set_local_position({0.4f, 0.3f, -0.2f});
    head_rotation->set_override(as_action_value(yaw(30)));
    InputAction& select = world.actions().add("TeleportSelect", ActionType::button);
    GameObject* o = world.create_object("Teleporter");
    // Held inactive until the action and the provider are set, because the enable hook uses the
    // provider.
    o->set_active(false);
    auto* probe = o->add_component<TeleportProbe>();
    probe->select = {"TeleportSelect", &select};
    probe->provider = provider;
    probe->destination = {-20, 0.5f, 40};
    o->set_active(true);
    frames(1);
    const glm::vec3 facing_before = rig->forward(); // rolled only, so it lies flat
    ASSERT_THAT(facing_before, Near(glm::vec3(1, 0, 0)));

    select.set_override({1, 0, 0, 0});
    frames(1); // queued in the input phase, carried out in the provider's step of the same frame
    EXPECT_EQ(probe->ends, 1);
    EXPECT_THAT(rig->up(), Near(glm::vec3(0, 1, 0)));
    const glm::vec3 cam = camera->position();
    // The camera's floor point lands on the destination, not the rig's origin. With the rig level
    // and turned 90 degrees, the camera stands (-0.2, -0.4) from it in x and z, so the rig itself
    // comes to x = -19.8 and z = 40.4.
    EXPECT_NEAR(cam.x, -20, 1e-4f);
    EXPECT_NEAR(cam.z, 40, 1e-4f);
    EXPECT_NEAR(rig->position().y, 0.5f, 1e-4f) << "the rig's floor is on the destination";
    // Destination height, lift of the offset object and the camera's own local height: 0.5 +
    // 1.36144 + 0.3 = 2.16144.
    EXPECT_NEAR(cam.y, 0.5f + 1.36144f + 0.3f, 1e-4f);
    EXPECT_THAT(probe->rig_at_end, Near(rig->position())) << "listeners see the moved rig";
    EXPECT_THAT(rig->forward(), Near(facing_before));
    // The rig's 90 degrees plus the head's 30 give 120.
    EXPECT_THAT(camera->forward(), Near(yaw(120) * glm::vec3(0, 0, 1))) << "the head keeps its turn in the rig";

    // The action is still held during these frames; its started event does not come again, so no
    // second request is queued.
    frames(3);
    EXPECT_EQ(probe->ends, 1) << "one request, one end of locomotion";
    EXPECT_FALSE(provider->has_pending_request());

    // A disabled listener hears no more.
    o->set_active(false);
    select.set_override({0, 0, 0, 0});
    frames(1);
    // Queued directly, since the probe no longer reacts to the action. The camera's new x shows
    // that the teleport took place while the count of ends stayed the same.
    provider->QueueTeleportRequest({{1, 0, 1}, glm::quat(0, 0, 0, 0), 0, MatchOrientation::WorldSpaceUp});
    frames(1);
    EXPECT_EQ(probe->ends, 1);
    EXPECT_NEAR(camera->position().x, 1, 1e-4f);
}

TEST_F(XrWorld, TwoRequestsInOneFrameMoveOnceToTheLatest) {
    build_rig();
    int ends = 0;
    provider->endLocomotion.add([&] { ++ends; });
    frames(1);
    EXPECT_TRUE(provider->QueueTeleportRequest({{10, 0, 0}, {}, 0, MatchOrientation::WorldSpaceUp}));
    // Both calls report success, yet the later request replaces the earlier one: there is one move
    // and one end event, not two in a row.
    EXPECT_TRUE(provider->QueueTeleportRequest({{0, 0, 10}, {}, 0, MatchOrientation::WorldSpaceUp}));
    EXPECT_THAT(rig->position(), Near(glm::vec3(0))) << "nothing moves before the provider's step";
    frames(1);
    // The camera stands over the rig's origin here, so the rig's position equals the destination.
    EXPECT_THAT(rig->position(), Near(glm::vec3(0, 0, 10)));
    EXPECT_EQ(ends, 1);
}

TEST_F(XrWorld, OrientationModesTurnTheRigAsAsked) {
    struct Case {
        MatchOrientation mode;
        glm::quat destination_rotation;
        glm::vec3 up;                 // the rig's up afterwards
        // A zero vector cannot be a direction, so it serves as the mark for rows that do not check
        // the heading.
        glm::vec3 flat_camera_forward; // the camera's forward on the rig's floor plane, or zero to skip
    };
    const glm::quat tilt = glm::angleAxis(glm::radians(20.0f), glm::vec3(1, 0, 0));
    const glm::quat start = yaw(90) * glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 0, 1));
    // The start is turned to +x and rolled. Without matching, the roll remains; levelling removes
    // it and keeps +x; the target's up is taken over in the third row; the last also takes the
    // target's forward, which for yaw(-90) is -x.
    const Case cases[] = {
        {MatchOrientation::None, {}, start * glm::vec3(0, 1, 0), glm::vec3(0)},
        {MatchOrientation::WorldSpaceUp, glm::quat(0, 0, 0, 0), {0, 1, 0}, {1, 0, 0}},
        {MatchOrientation::TargetUp, tilt, tilt * glm::vec3(0, 1, 0), glm::vec3(0)},
        {MatchOrientation::TargetUpAndForward, yaw(-90), {0, 1, 0}, {-1, 0, 0}},
    };
    build_rig({0, 0, 0}, start);
    frames(1);
    for (const Case& c : cases) {
        // The previous case moved and turned the rig, so each one starts again from the same pose.
        rig->set_position({0, 0, 0});
        rig->set_rotation(start);
        provider->QueueTeleportRequest({{3, 1, 4}, c.destination_rotation, 0, c.mode});
        frames(1);
        const glm::vec3 up = rig->up();
        EXPECT_THAT(up, Near(c.up)) << static_cast<int>(c.mode);
        const glm::vec3 floor = origin->camera_floor_point();
        EXPECT_THAT(floor, Near(glm::vec3(3, 1, 4))) << static_cast<int>(c.mode);
        if (c.flat_camera_forward != glm::vec3(0)) {
            // Takes away the part of the camera's forward that runs along the rig's up, leaving
            // its direction on the rig's floor plane; normalising makes it comparable with a unit
            // vector.
            glm::vec3 f = camera->forward() - up * glm::dot(camera->forward(), up);
            EXPECT_THAT(glm::normalize(f), Near(c.flat_camera_forward)) << static_cast<int>(c.mode);
        }
    }
}

TEST_F(XrWorld, RequestsToAnInactiveProviderOrFromAnInactiveAreaAreRefused) {
    build_rig();
    // The box is 1 high and centred at -0.5, so its top lies at height 0.
    BoxCollider* floor = box("Floor", {0, -0.5f, 20}, {10, 1, 10});
    auto* area = floor->game_object().add_component<TeleportationArea>();
    area->teleportationProvider = provider;
    EXPECT_EQ(TeleportationArea::of(*floor), area);
    frames(1);

    ASSERT_TRUE(area->RequestTeleport({2, 0, 20}));
    frames(1);
    EXPECT_NEAR(camera->position().x, 2, 1e-4f);
    EXPECT_NEAR(camera->position().z, 20, 1e-4f);

    floor->game_object().set_active(false);
    // The refusal is visible in the return value, and the area is what refuses: its provider is
    // still enabled at this point.
    EXPECT_FALSE(area->RequestTeleport({0, 0, 0}));
    provider->set_enabled(false);
    EXPECT_FALSE(provider->QueueTeleportRequest({{0, 0, 0}, {}, 0, MatchOrientation::WorldSpaceUp}));
    EXPECT_TRUE(logs.contains("TeleportationProvider on /XR Origin is not active: teleport request dropped"));
    provider->set_enabled(true);
    // A refused request is dropped, not kept for later: after the provider is enabled again and a
    // frame has run, the camera is still at z = 20 instead of 0.
    frames(1);
    EXPECT_NEAR(camera->position().z, 20, 1e-4f);
}

TEST_F(XrWorld, AProviderWithoutARigLogsAndMovesNothing) {
    GameObject* o = world.create_object("Provider");
    auto* p = o->add_component<TeleportationProvider>();
    int ends = 0;
    p->endLocomotion.add([&] { ++ends; });
    frames(1);
    // The provider is active, so the request is accepted; the missing origin shows up when the
    // step tries to carry it out. That step logs it and raises no end event, so listeners are not
    // told of a move that did not happen.
    EXPECT_TRUE(p->QueueTeleportRequest({{1, 2, 3}, {}, 0, MatchOrientation::WorldSpaceUp}));
    frames(1);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(logs.contains("TeleportationProvider on /Provider: no XR origin to move"));
    EXPECT_THAT(o->position(), Near(glm::vec3(0)));
}

} // namespace
} // namespace cw
