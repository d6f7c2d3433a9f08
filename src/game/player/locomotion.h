// Walking with the thumbstick at a fixed eye height, and an object that follows a tracked
// controller.
#pragma once

#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/handle.h"
#include "engine/input/input_actions.h"
#include "engine/input/input_bindings.h"
#include "packages/xr/xr.h"

namespace cw {

class CharacterController;

inline constexpr float kKmhToMs = 0.2777778f;
// The walking rig's eye height; deliberately a hair below 1.3.
inline constexpr float kWalkingEyeHeight = 1.299999f;

// One frame's move of the stick walk: the stick (x sideways, y forward) seen through the full
// headset rotation, normalised as a 3D vector, its vertical part dropped, scaled by speed × dt.
// Looking down therefore shrinks the step (45° down: 0.707 of it; straight down: none), while the
// stick's deflection never scales it. The vertical part pulls `current_y` back to `fixed_height`.
glm::vec3 stick_step(const glm::quat& headset, glm::vec2 stick, float speed, float dt, float current_y,
                     float fixed_height);

// Thumbstick walking. Sits on the rig object, which must also carry a CharacterController (the
// move slides along colliders). `moveAction` is the stick (a 2D value), `lookAction` the headset
// orientation (a rotation). There is no gravity: every move also pulls the rig to `fixedHeight`.
class StickMovement : public Component {
public:
    float walkingSpeedKmh = 4;
    float walkingSpeed = 0; // m/s, computed from walkingSpeedKmh on the first frame
    InputActionRef moveAction;
    InputActionRef lookAction;
    glm::vec2 moveInput{0.0f};
    Handle<CharacterController> characterController;
    glm::quat headsetRotation{1.0f, 0.0f, 0.0f, 0.0f};
    const float fixedHeight = kWalkingEyeHeight;

    // Puts the rig at y = fixedHeight, keeping x and z (a placement, not a move).
    void SetFixedHeight();

    void OnMove(const CallbackContext& context);
    void OnMoveCanceled(const CallbackContext& context);
    void OnLook(const CallbackContext& context);
    void OnLookCanceled(const CallbackContext& context);

protected:
    // The handlers are registered on the first frame and kept for the component's whole life,
    // also while it is disabled; they go with the component.
    void on_start() override;
    void on_update() override;
    void on_destroy() override;

private:
    InputBindings input_{*this,
                         {{moveAction, &InputAction::performed, &StickMovement::OnMove},
                          {moveAction, &InputAction::canceled, &StickMovement::OnMoveCanceled},
                          {lookAction, &InputAction::performed, &StickMovement::OnLook},
                          {lookAction, &InputAction::canceled, &StickMovement::OnLookCanceled}},
                         InputBindings::Mode::by_hand};
};

// Makes its object follow a tracked controller: the device's pose, which is relative to the rig's
// camera offset, is carried into the world through `cameraTransform` (the camera offset object).
// Until a device with all of `controllerCharacteristics` is connected it searches again every
// frame and does nothing else; a frame whose pose cannot be read leaves the object where it is.
class ControllerMovement : public Component {
public:
    ObjectRef cameraTransform;
    InputDeviceCharacteristics controllerCharacteristics = None;
    XRInputDevice* controller = nullptr; // owned by the world's XR input, which outlives the scene

    void TryInitialize();

protected:
    void on_start() override;
    void on_update() override;

private:
    std::vector<XRInputDevice*> found_; // reused by the search
};

} // namespace cw
