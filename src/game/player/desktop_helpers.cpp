/*
 * Small player components that poll the frame's input, or react to trigger and action events, and
 * write the outcome to an animator, a camera, the cursor or the conversation engine. The
 * arithmetic sits in free functions that work on plain values and touch no engine state.
 * Components that need a neighbour on their own object look it up in on_start, warn once if it is
 * missing and then do nothing in on_update. SlideValueSetter and MouseSensiKeypress write the same
 * mouseSensitivity, and the slider does so every frame, so with both on one object a key step
 * lasts only until the next copy.
 */
#include "game/player/desktop_helpers.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/animation.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"
#include "packages/conversation/conversation.h"
#include "packages/first_person/first_person.h"

namespace cw {

SensitivityStep sensitivity_step(float sensitivity, bool equals_down, bool minus_down) {
    // The equals key is tested first, so with both keys down at 5 the result is Plus. At 9.5 this
    // test fails: equals alone gives None, and with minus also down the next test returns Minus.
    if (equals_down && sensitivity <= 9.0f) return SensitivityStep::Plus;
    if (minus_down && sensitivity >= 2.0f) return SensitivityStep::Minus;
    return SensitivityStep::None;
}

// From 60 one step gives 60 + (40 - 60) * 0.05 = 59, the next 58.05, so steps shrink as the gap
// closes. A view narrower than 40 widens instead: 20 becomes 21.
float zoomed_field_of_view(float field_of_view) { return field_of_view + (40.0f - field_of_view) * 0.05f; }

glm::ivec2 cursor_hotspot(int width, int height) { return {width / 2, height / 2}; }

glm::vec3 rotate_towards(const glm::vec3& from, const glm::vec3& to, float max_radians) {
    float from_length = glm::length(from);
    float to_length = glm::length(to);
    // Vectors this short have no usable direction, and dividing by their length would give
    // infinities or NaN.
    if (from_length < 1e-6f || to_length < 1e-6f) return from;
    glm::vec3 a = from / from_length;
    glm::vec3 b = to / to_length;
    // Rounding can put the dot product of two unit vectors slightly outside -1..1, where acos
    // returns NaN.
    float angle = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
    // The target is within reach of this step, so the result takes its direction exactly instead
    // of swinging past it.
    if (angle <= max_radians) return b * from_length;
    glm::vec3 axis = glm::cross(a, b);
    // For unit vectors the squared cross product is the squared sine of the angle. Near zero it
    // gives no axis to normalise.
    if (glm::dot(axis, axis) < 1e-12f) {
        // Opposite directions: any axis at right angles to `from` will do; prefer turning about up.
        axis = glm::cross(a, glm::vec3(0, 1, 0));
        // When `from` is itself vertical, its cross product with up vanishes too; the x axis is
        // then certain to be at right angles to it.
        if (glm::dot(axis, axis) < 1e-12f) axis = glm::cross(a, glm::vec3(1, 0, 0));
    }
    // A positive turn about a × b carries a towards b. With 90° between them and a limit of 0.1,
    // the result lies 0.1 radians from `from`.
    return glm::angleAxis(max_radians, glm::normalize(axis)) * a * from_length;
}

// AnimateWalkingKeyDown ---------------------------------------------------------------------------

void AnimateWalkingKeyDown::on_start() {
    m_Animator = game_object().get_component<Animator>();
    if (!m_Animator) log::warning("AnimateWalkingKeyDown: no Animator on " + game_object().path());
}

void AnimateWalkingKeyDown::on_update() {
    Animator* animator = m_Animator.get();
    if (!animator) return;
    const Input& in = world().input();
    static constexpr Key kWalkKeys[] = {Key::w, Key::a, Key::s, Key::d, Key::up, Key::left, Key::down, Key::right};
    bool held = false, released = false;
    // All eight keys are gathered before anything is played, so the order of the table has no
    // influence on which clip wins.
    for (Key k : kWalkKeys) held |= in.key(k), released |= in.key_up(k);
    if (held) animator->play("walk");
    // A release wins over a key still held: that frame ends on "idle1".
    if (released) animator->play("idle1");
}

// cameraRotateToPlayer ----------------------------------------------------------------------------

void cameraRotateToPlayer::on_update() {
    GameObject* t = target.get();
    if (!t) return;
    GameObject& self = game_object();
    // The limit scales with the frame time, so the turning rate does not depend on the frame rate:
    // speed 1 and a 0.02 s frame allow 0.02 radians.
    glm::vec3 dir = rotate_towards(self.forward(), t->position() - self.position(),
                                   speed * static_cast<float>(world().clock().delta_time()));
    // Looking straight up or down has no heading to keep; the rotation stays.
    if (glm::length(glm::cross(dir, glm::vec3(0, 1, 0))) < 1e-6f) return;
    // quatLookAtLH expects a unit direction that is not parallel to up, hence the normalising here
    // and the check before it.
    self.set_rotation(glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0, 1, 0)));
}

// Sensitivity -------------------------------------------------------------------------------------

void SlideValueSetter::on_start() {
    MyScript = game_object().get_component<FirstPersonController>();
    if (!MyScript) log::warning("SlideValueSetter: no FirstPersonController on " + game_object().path());
    if (!avatarSlider) log::warning("SlideValueSetter: no avatarSlider set on " + game_object().path());
}

void SlideValueSetter::on_update() {
    FirstPersonController* controller = MyScript.get();
    Slider* slider = avatarSlider.get();
    // Both handles are resolved again each frame; if either yields nothing, the sensitivity keeps
    // its last value.
    if (!controller || !slider) return;
    controller->mouseSensitivity = slider->value;
    log::info("Slider" + format_float(slider->value));
}

void MouseSensiKeypress::on_start() {
    MyScript = game_object().get_component<FirstPersonController>();
    if (!MyScript) log::warning("MouseSensiKeypress: no FirstPersonController on " + game_object().path());
}

void MouseSensiKeypress::on_update() {
    FirstPersonController* controller = MyScript.get();
    if (!controller) return;
    const Input& in = world().input();
    // The step is chosen from the value before the change, so one frame moves the sensitivity by
    // one at most.
    switch (sensitivity_step(controller->mouseSensitivity, in.key_down(Key::equals), in.key_down(Key::minus))) {
    case SensitivityStep::Plus:
        controller->mouseSensitivity += 1.0f;
        log::info("Plus key was pressed");
        break;
    case SensitivityStep::Minus:
        controller->mouseSensitivity -= 1.0f;
        log::info("Minus key was pressed");
        break;
    case SensitivityStep::None:
        break;
    }
}

// changeFOV ---------------------------------------------------------------------------------------

void changeFOV::on_start() {
    myCam = game_object().get_component<Camera>();
    if (!myCam) log::warning("changeFOV: no Camera on " + game_object().path());
}

void changeFOV::on_update() {
    if (!world().input().key_down(Key::f)) return;
    if (Camera* cam = myCam.get()) cam->fieldOfView = zoomed_field_of_view(cam->fieldOfView);
}

// Cursor ------------------------------------------------------------------------------------------

void LockCursor::on_update() {
    if (world().input().mouse_button_down(0)) world().input().set_cursor_lock(CursorLockMode::Locked);
}

void enableCursorOnTrigger::on_trigger_enter(Collider&) {
    Input& in = world().input();
    in.set_cursor_lock(CursorLockMode::None);
    in.set_cursor_visible(true);
    // The hotspot follows from the texture's size: 64 by 48 pixels gives (32, 24), a width of 33
    // gives 16.
    in.set_cursor_image(kasten.name, cursor_hotspot(kasten.width, kasten.height), CursorMode::ForceSoftware);
}

void enableCursorOnTrigger::on_trigger_exit(Collider&) {
    Input& in = world().input();
    in.set_cursor_lock(CursorLockMode::Locked);
    in.set_cursor_visible(false);
}

// JoystickToArrowKey ------------------------------------------------------------------------------

void JoystickToArrowKey::on_enable() {
    // The action is optional; without one the component can still be enabled, and
    // PerformGripButtonAction can still be called directly.
    if (gripButtonAction) gripButtonAction->enable();
}

void JoystickToArrowKey::on_disable() {
    if (gripButtonAction) gripButtonAction->disable();
}

void JoystickToArrowKey::OnGripButtonPressed(const CallbackContext&) {
    log::info("Gripbutton gedrückt!");
    PerformGripButtonAction();
}

// Kept apart from the input handler and free of arguments, so it can also run without a button
// event. Conversations stop even if no cube is set, and nothing in this class shows the cube
// again.
void JoystickToArrowKey::PerformGripButtonAction() {
    world().service<ConversationEngine>().stop_all_conversations();
    if (GameObject* cube = cubeToDisappear.get()) cube->set_active(false);
}

} // namespace cw
