// Desktop helpers: the sensitivity bounds (9.5 and 10), the zoom step (59 after one press, about
// 51.97 after ten), the cursor hotspot and its trigger volume, the walking animation when one key
// is released while another is held (letters and arrows alike), the walking keys' direction, the
// bounded camera turn, and the grip button that enables its
// own action and ends the conversations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "engine/physics/physics.h"
#include "engine/render/animation.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"
#include "game/player/desktop_helpers.h"
#include "packages/conversation/conversation.h"
#include "packages/first_person/first_person.h"

namespace cw {
namespace {

// Checks the desktop player's helpers, partly as plain functions with exact numbers and partly as
// components in a stepped world. The function tests cover the sensitivity step, the zoom, the
// hotspot, the walking direction and the bounded turn. The world tests share a fixture whose key
// helpers queue input and step a frame, since components see a key change only then. All timing
// rests on this step of a 72nd of a second.
constexpr float kDt = 1.0f / 72;

struct DesktopTest : ::testing::Test {
    DesktopTest() { log::set_stdout_enabled(false); }
    World world;
    LogCapture logs;

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(kDt);
    }
    // Leaves the key in its new state, so keys can overlap; tap presses and releases in two
    // separate frames.
    void key(Key k, bool down) {
        world.input().queue_key(k, down);
        frames(1);
    }
    void tap(Key k) {
        key(k, true);
        key(k, false);
    }
};

TEST(SensitivityRule, KeysKeepWholeNumbersWithinOneToTen) {
    struct Case {
        float sensitivity;
        bool equals, minus;
        SensitivityStep step;
    };
    // A step is taken only if the result stays within 1 to 10: 9.0 may go to 10.0, but 9.5 would
    // reach 10.5 and is refused. Likewise 2.0 may go to 1.0, while 1.5 would end at 0.5.
    const Case cases[] = {
        {9.0f, true, false, SensitivityStep::Plus},
        {9.5f, true, false, SensitivityStep::None},
        {10.0f, true, false, SensitivityStep::None},
        {9.5f, false, true, SensitivityStep::Minus},
        {2.0f, false, true, SensitivityStep::Minus},
        {1.5f, false, true, SensitivityStep::None},
        {1.0f, false, true, SensitivityStep::None},
        {5.0f, true, true, SensitivityStep::Plus},   // equals first, and only one step a frame
        {10.0f, true, true, SensitivityStep::Minus}, // equals refused, so minus is looked at
        {5.0f, false, false, SensitivityStep::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sensitivity_step(c.sensitivity, c.equals, c.minus), c.step)
            << c.sensitivity << " " << c.equals << c.minus;
}

TEST_F(DesktopTest, SensitivityKeysAndTheSliderThatOverridesThem) {
    GameObject* player = world.create_object("Player");
    auto* fpc = player->add_component<FirstPersonController>();
    player->add_component<MouseSensiKeypress>();
    // An uneven value shows that a refused step leaves it alone instead of clamping to 10, and
    // that minus takes off exactly 1: 9.5 becomes 8.5.
    fpc->mouseSensitivity = 9.5f;
    frames(1);

    tap(Key::equals);
    EXPECT_EQ(fpc->mouseSensitivity, 9.5f);
    EXPECT_FALSE(logs.contains("Plus key was pressed"));
    tap(Key::minus);
    EXPECT_EQ(fpc->mouseSensitivity, 8.5f);
    EXPECT_TRUE(logs.contains("Minus key was pressed"));
    fpc->mouseSensitivity = 9.0f;
    tap(Key::equals);
    EXPECT_EQ(fpc->mouseSensitivity, 10.0f);
    EXPECT_TRUE(logs.contains("Plus key was pressed"));
    key(Key::equals, true); // held: one step per press, not per frame
    frames(5);
    key(Key::equals, false);
    EXPECT_EQ(fpc->mouseSensitivity, 10.0f);

    // A slider on the same player writes its value every frame, whatever the keys did.
    GameObject* ui = world.create_object("Slider");
    auto* slider = ui->add_component<Slider>();
    slider->value = 3.0f;
    auto* setter = player->add_component<SlideValueSetter>();
    setter->avatarSlider = slider;
    frames(1);
    // The test sets only the slider; the setter finds the controller on its own object.
    EXPECT_EQ(setter->MyScript.get(), fpc);
    EXPECT_EQ(fpc->mouseSensitivity, 3.0f);
    EXPECT_TRUE(logs.contains("Slider3"));
    tap(Key::minus);
    // The minus key alone would give 2, but the slider's 3 is written again before the frame is
    // over.
    EXPECT_EQ(fpc->mouseSensitivity, 3.0f);
}

TEST_F(DesktopTest, ZoomKeyClosesFivePercentOfTheGapToForty) {
    // The gap is 60 - 40 = 20 and 5 % of it is 1, hence 59. At 40 there is no gap left, so the
    // value stays.
    EXPECT_FLOAT_EQ(zoomed_field_of_view(60.0f), 59.0f);
    EXPECT_FLOAT_EQ(zoomed_field_of_view(40.0f), 40.0f);

    GameObject* o = world.create_object("Camera");
    auto* cam = o->add_component<Camera>();
    o->add_component<changeFOV>();
    frames(1);
    tap(Key::f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 59.0f);
    key(Key::f, true);
    frames(3); // held down: still one press
    key(Key::f, false);
    // The second press works on the smaller gap: 59 - 0.05 × 19 = 58.05.
    EXPECT_FLOAT_EQ(cam->fieldOfView, 58.05f);
    // Eight more presses make ten in all with the tap and the held press above.
    for (int i = 0; i < 8; ++i) tap(Key::f);
    EXPECT_NEAR(cam->fieldOfView, 51.97f, 0.005f); // 40 + 20 × 0.95^10
}

TEST_F(DesktopTest, CursorLocksOnClickAndIsFreeInsideTheTriggerVolume) {
    // Half of each side in whole numbers, rounded down: 33 gives 16, and a side of 1 gives 0.
    EXPECT_EQ(cursor_hotspot(33, 20), glm::ivec2(16, 10));
    EXPECT_EQ(cursor_hotspot(1, 0), glm::ivec2(0, 0));

    world.create_object("Lock")->add_component<LockCursor>();
    GameObject* box = world.create_object("Kasten");
    box->add_component<BoxCollider>()->isTrigger = true;
    box->add_component<enableCursorOnTrigger>()->kasten = TextureRef{"textures/kasten.png", 33, 20};
    GameObject* body = world.create_object("Body");
    // Starts outside the trigger volume, which sits at the origin, so that moving to the origin
    // later counts as entering.
    body->set_position({0, 0, 5});
    body->add_component<SphereCollider>();
    // Kinematic, so the body goes where set_position puts it and gravity does not move it between
    // checks.
    body->add_component<Rigidbody>()->isKinematic = true;
    frames(1);
    Input& in = world.input();

    in.queue_mouse_button(0, true);
    frames(1);
    EXPECT_EQ(in.cursor_lock(), CursorLockMode::Locked);
    in.queue_mouse_button(0, false);

    body->set_position({0, 0, 0});
    // Gives physics time to notice the new position and report the overlap to the trigger.
    frames(3);
    EXPECT_EQ(in.cursor_lock(), CursorLockMode::None);
    EXPECT_TRUE(in.cursor_visible());
    EXPECT_EQ(in.cursor_image(), "textures/kasten.png");
    EXPECT_EQ(in.cursor_hotspot(), glm::ivec2(16, 10));
    EXPECT_EQ(in.cursor_mode(), CursorMode::ForceSoftware);

    body->set_position({0, 0, 5});
    frames(3);
    // Leaving locks and hides the cursor by itself; the mouse button was released long before.
    EXPECT_EQ(in.cursor_lock(), CursorLockMode::Locked);
    EXPECT_FALSE(in.cursor_visible());
    EXPECT_EQ(in.cursor_image(), "textures/kasten.png") << "the image is not reset";
}

TEST_F(DesktopTest, ReleasingOneKeyWhileAnotherIsHeldIdlesForOneFrame) {
    GameObject* body = world.create_object("Body");
    auto* animator = body->add_component<Animator>();
    body->add_component<AnimateWalkingKeyDown>();
    animator->play("idle1");
    frames(1);

    key(Key::w, true);
    EXPECT_EQ(animator->current_state(), "walk");
    key(Key::d, true);
    EXPECT_EQ(animator->current_state(), "walk");
    key(Key::w, false);
    // A release always plays idle first, without asking whether another key is down. D is still
    // held, so the following frame starts walking again.
    EXPECT_EQ(animator->current_state(), "idle1");
    frames(1);
    EXPECT_EQ(animator->current_state(), "walk");
    key(Key::d, false);
    EXPECT_EQ(animator->current_state(), "idle1");
    // With no key held nothing restarts the walk, so idle has to last.
    frames(3);
    EXPECT_EQ(animator->current_state(), "idle1");
    key(Key::s, true);
    key(Key::s, false);
    EXPECT_EQ(animator->current_state(), "idle1");
    // The arrow keys walk as the letters do.
    key(Key::up, true);
    EXPECT_EQ(animator->current_state(), "walk");
    key(Key::up, false);
    EXPECT_EQ(animator->current_state(), "idle1");
}

// W, A, S, D and the arrows are the same four directions: a letter with its arrow counts once.
TEST(WalkKeys, LettersAndArrowsGiveTheSameDirection) {
    // Diagonals are scaled to length 1, so each component is 1/√2 and walking diagonally is no
    // faster.
    const float d = 1 / std::sqrt(2.0f);
    const struct {
        std::vector<Key> held;
        glm::vec3 direction;
    } cases[] = {
        {{Key::w}, {0, 0, 1}},
        {{Key::up}, {0, 0, 1}},
        {{Key::w, Key::up}, {0, 0, 1}},
        {{Key::down, Key::left}, {-d, 0, -d}},
        {{Key::right, Key::s}, {d, 0, -d}},
        {{Key::d, Key::right, Key::a}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        // A fresh Input for each case, so no key stays held from the one before.
        Input in;
        for (Key k : c.held) in.queue_key(k, true);
        // Queued keys become held only when a frame begins; without this walk_input would see
        // none.
        in.begin_frame();
        const glm::vec3 v = FirstPersonController::walk_input(in);
        EXPECT_NEAR(glm::length(v - c.direction), 0, 1e-5f) << key_name(c.held[0]) << " and " << c.held.size() - 1
                                                             << " more";
    }
}

TEST(RotateTowards, TurnsAtMostTheStepKeepsTheLengthNeverOvershoots) {
    const glm::vec3 from(0, 0, 2);
    // The target is 10 long but only its direction matters: the result keeps the length 2 of the
    // start vector.
    glm::vec3 r = rotate_towards(from, {10, 0, 0}, 0.5f);
    EXPECT_NEAR(glm::length(r), 2.0f, 1e-5f);
    EXPECT_NEAR(std::acos(glm::dot(glm::normalize(r), glm::vec3(0, 0, 1))), 0.5f, 1e-5f);
    EXPECT_GT(r.x, 0.0f);
    // The angle is a quarter turn, about 1.571, so a step of 3.0 ends on the target's direction,
    // at (2, 0, 0).
    glm::vec3 done = rotate_towards(from, {10, 0, 0}, 3.0f);
    EXPECT_NEAR(glm::distance(done, glm::vec3(2, 0, 0)), 0.0f, 1e-5f);
    // Opposite vectors have no unique axis to turn around, since their cross product is zero, yet
    // the step limit must still hold.
    glm::vec3 back = rotate_towards(from, {0, 0, -1}, 0.25f); // opposite: still a bounded turn
    EXPECT_NEAR(glm::length(back), 2.0f, 1e-5f);
    EXPECT_NEAR(std::acos(glm::dot(glm::normalize(back), glm::vec3(0, 0, 1))), 0.25f, 1e-4f);
    // A zero target has no direction, so the vector comes back unchanged.
    EXPECT_EQ(rotate_towards(from, {0, 0, 0}, 1.0f), from);
}

TEST_F(DesktopTest, CameraFollowsItsTargetAtTheTurnRate) {
    GameObject* cam = world.create_object("Cam");
    auto* turn = cam->add_component<cameraRotateToPlayer>();
    GameObject* target = world.create_object("Target");
    target->set_position({10, 0, 0}); // 90 degrees to the right
    turn->target = target;
    turn->speed = 1.0f;
    frames(36); // half a second: half a radian
    float angle = std::acos(glm::dot(cam->forward(), glm::vec3(0, 0, 1)));
    EXPECT_NEAR(angle, 0.5f, 1e-3f);
    EXPECT_GT(cam->forward().x, 0.0f);
    // Two more seconds allow 2 radians where only about 1.07 remain, so the camera must stop at
    // the target and not swing past it.
    frames(144);
    EXPECT_NEAR(cam->forward().x, 1.0f, 1e-5f);
    // The turn adds no roll: up stays up.
    EXPECT_NEAR(cam->up().y, 1.0f, 1e-5f);
}

TEST_F(DesktopTest, GripButtonSwitchesItsActionAndEndsTheConversations) {
    InputAction& grip = world.actions().add("Grip", ActionType::button);
    // Starts disabled, so that finding it enabled later proves the component did it.
    grip.disable();
    GameObject* cube = world.create_object("Cube");
    GameObject* o = world.create_object("Grip");
    auto* j = o->add_component<JoystickToArrowKey>();
    // Switched off while the action is assigned, so that switching it on again runs the enabling
    // step with the action already in place.
    o->set_active(false);
    j->gripButtonAction = {"Grip", &grip};
    j->cubeToDisappear = cube;
    o->set_active(true);
    EXPECT_TRUE(grip.enabled());

    // The dialogue database is loaded from the source tree's assets, so the root must be set
    // before load_database.
    world.assets().set_root(CITYWALK_SOURCE_DIR "/assets");
    auto& engine = world.service<ConversationEngine>();
    ASSERT_TRUE(engine.load_database("dialogue/stadtplaner"));
    ASSERT_TRUE(engine.start_conversation("Stadtplaner", world.create_object("Spieler"), world.create_object("Planer")));
    // An x of 1 stands for the pressed button; the next frame delivers it to the component.
    grip.set_override({1, 0, 0, 0});
    frames(1);
    EXPECT_TRUE(logs.contains("Gripbutton gedrückt!"));
    EXPECT_FALSE(engine.is_conversation_active());
    EXPECT_FALSE(cube->active_self());

    o->set_active(false);
    EXPECT_FALSE(grip.enabled());
    // Switching off also removes the component's callback, so later presses do not reach an
    // inactive object.
    EXPECT_EQ(grip.performed.size(), 0u);
}

} // namespace
} // namespace cw
