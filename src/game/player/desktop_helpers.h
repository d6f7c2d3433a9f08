// Helpers of the desktop variants, where the player walks with W, A, S, D (or the arrow keys) and
// looks with the mouse through the first-person controller: the body's walking animation,
// mouse-sensitivity keys and slider, a zoom key, the cursor's lock and image, a camera that turns
// towards a target, and a controller button that ends the running dialogue.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "engine/input/input_actions.h"
#include "engine/input/input_bindings.h"
#include "engine/render/images.h"

namespace cw {

class Animator;
class Camera;
class Collider;
class FirstPersonController;
class Slider;

// What the sensitivity keys do this frame: the equals key raises a sensitivity of at most 9 by
// one, otherwise the minus key lowers one of at least 2 by one; a press beyond the bounds does
// nothing. Whole-number sensitivities thus stay within 1..10.
enum class SensitivityStep { None, Plus, Minus };
SensitivityStep sensitivity_step(float sensitivity, bool equals_down, bool minus_down);

// One press of the zoom key: closes 5 % of the gap between the field of view and 40 degrees.
float zoomed_field_of_view(float field_of_view);

// A cursor image's hotspot: the middle of the texture, halves rounded down to whole pixels
// (sizes are never negative).
glm::ivec2 cursor_hotspot(int width, int height);

// `from` turned towards `to` by at most `max_radians`, keeping the length of `from`; never past
// `to`. A zero `to` leaves `from` as it is.
glm::vec3 rotate_towards(const glm::vec3& from, const glm::vec3& to, float max_radians);

// Plays "walk" while any of W, A, S, D or the arrow keys is held and "idle1" in a frame in which
// one is released, on the animator of the same object (found on the first frame). Releasing one
// key while another is held ends that frame on "idle1" and returns to "walk" the next.
class AnimateWalkingKeyDown : public Component {
public:
    Handle<Animator> m_Animator; // run-time

protected:
    void on_start() override;
    void on_update() override;
};

// Turns its own object towards `target` at no more than `speed` radians per second, looking along
// the turned direction with world up.
class cameraRotateToPlayer : public Component {
public:
    ObjectRef target;
    float speed = 1.0f;

protected:
    void on_update() override;
};

// Copies the slider's value into the mouse sensitivity of the first-person controller on the same
// object, every frame, and logs it.
class SlideValueSetter : public Component {
public:
    Handle<Slider> avatarSlider;
    Handle<FirstPersonController> MyScript; // replaced on the first frame by the one on this object

protected:
    void on_start() override;
    void on_update() override;
};

// The equals and minus keys of the main row raise and lower the mouse sensitivity of the
// first-person controller on the same object by one, within 1..10.
class MouseSensiKeypress : public Component {
public:
    Handle<FirstPersonController> MyScript; // replaced on the first frame by the one on this object

protected:
    void on_start() override;
    void on_update() override;
};

// The "f" key zooms the camera on the same object towards 40 degrees, one step a press; nothing
// zooms back.
class changeFOV : public Component {
public:
    Handle<Camera> myCam; // replaced on the first frame by the camera on this object

protected:
    void on_start() override;
    void on_update() override;
};

// Locks the cursor when the left mouse button goes down.
class LockCursor : public Component {
protected:
    void on_update() override;
};

// While anything is inside this object's trigger volume the cursor is free and visible, drawn as
// `kasten` by software with its hotspot in the texture's middle; leaving locks and hides it again
// (the image stays).
class enableCursorOnTrigger : public Component {
public:
    TextureRef kasten;

protected:
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
};

// The grip button ("performed") ends every running conversation and hides `cubeToDisappear`. This
// component enables its action when enabled and disables it when disabled.
class JoystickToArrowKey : public Component {
public:
    InputActionRef gripButtonAction;
    ObjectRef cubeToDisappear;

    void PerformGripButtonAction();

protected:
    void on_enable() override;
    void on_disable() override;

private:
    void OnGripButtonPressed(const CallbackContext&);
    InputBindings input_{*this, {{gripButtonAction, &InputAction::performed, &JoystickToArrowKey::OnGripButtonPressed}}};
};

} // namespace cw
