// Player rigs and switching between them: the walking rig, the counting rig and the wheelchair rig
// are trees of scene objects; switching activates one tree and deactivates another, so each rig's
// button bindings are live only while its tree is active. Also the wheelchair's own motion: rolling
// with the stick relative to the view (through the rig's CharacterController, with gravity; moved
// directly only on a rig without one), and turning the wheelchair model with the head.
//
// The switching components must sit outside the trees they switch (a component inside a tree it
// deactivates loses its own bindings with it).
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "engine/input/input_actions.h"
#include "engine/input/input_bindings.h"

namespace cw {

class Camera;
class CharacterController;
class Collider;
class XRController;

// The wheelchair's step in one frame: forward along the flattened view, sideways along the
// flattened right axis, both scaled by the stick's deflection (half deflection, half speed), then
// by speed and frame time. The head's pitch does not slow it. A stick at rest gives no step.
glm::vec3 wheelchair_step(glm::vec2 stick, const glm::vec3& camera_forward, const glm::vec3& camera_right,
                          float speed, float dt);
// A direction with its y dropped and normalised; the zero vector when it is (nearly) vertical.
glm::vec3 flatten_direction(const glm::vec3& direction);
// The rotation that looks along `direction` (+z forward) with world up.
glm::quat look_rotation(const glm::vec3& direction);

// Two rigs, one live: the first frame leaves `playerRig1` on; each "performed" of `switchAction`
// flips to the other. Both rigs are switched off before the chosen one is switched on.
class WheelChairPlayerActivate : public Component {
public:
    ObjectRef playerRig1;
    ObjectRef playerRig2;
    InputActionRef switchAction;
    ObjectRef activeRig; // run-time

    void SetActiveRig(GameObject* newActiveRig);

protected:
    void on_start() override;

private:
    void OnSwitchAction(const CallbackContext&);
    InputBindings input_{*this, {{switchAction, &InputAction::performed, &WheelChairPlayerActivate::OnSwitchAction}}};
};

// The wheelchair zone: shows the prompt `canvasText` while the headset's or the wheelchair's own
// collider is inside this object's trigger volume (the colliders themselves, not a tag).
class ActivateWheelchair : public Component {
public:
    Handle<Collider> vrCameraCollider;
    Handle<Collider> rollstuhlCollider;
    ObjectRef canvasText;

protected:
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

private:
    bool is_ours(const Collider& other) const;
};

// Into the wheelchair camera with button A (only while the zone's prompt is shown) and back to the
// main camera when button B is released. In the wheelchair the right controller's ray line and
// model are hidden. Expects `cameraMain` and `cameraWheelchair` to be the two rig trees,
// `wheelchairStartTransform` the seat pose, `controllerRight` the object with the ray's line
// visual and `xrController` the right controller whose model object is hidden.
class ChangeCamera : public Component {
public:
    InputActionRef ButtonA;
    InputActionRef ButtonB;
    ObjectRef cameraMain;
    ObjectRef cameraWheelchair;
    ObjectRef wheelchairStartTransform;
    ObjectRef controllerRight;
    Handle<XRController> xrController;
    Handle<ActivateWheelchair> activateWheelchair;

private:
    void ClickA(const CallbackContext&);
    void ClickB(const CallbackContext&);
    void show_right_controller(bool shown);
    InputBindings input_{*this, {{ButtonA, &InputAction::started, &ChangeCamera::ClickA},
                                 {ButtonB, &InputAction::canceled, &ChangeCamera::ClickB}}};
};

// Rolls its own object with the current stick value of `moveAction` (read every frame, no
// handlers; the scene's input set-up enables the action), relative to the main camera's heading.
// It rolls through the CharacterController on its object, as FirstPersonController walks: the
// step and a fall that gravity builds up go to CharacterController::Move, so walls, houses and the
// district's boundary walls stop it (it slides along them), it follows the ground and falls off
// an edge, and with the stick at rest it still settles onto the ground. A controller that is not
// live (disabled) leaves it standing. Fallback: only on an object without a CharacterController
// it moves the object directly, with no collisions and at the height it has.
class WheelchairMovement : public Component {
public:
    float speed = 2.0f; // m/s at full deflection
    InputActionRef moveAction;

    // Through the controller: the vertical speed that gravity has built up (m/s along y, negative
    // while falling, 0 on the ground) and whether the last move ended on the ground.
    float vertical_speed() const { return vertical_speed_; }
    bool grounded() const { return grounded_; }

protected:
    void on_enable() override;
    void on_update() override;

private:
    CharacterController* controller(); // the cached one on this object, else looked up again
    Handle<Camera> camera_; // the main camera, looked up again after a rig switch
    Handle<CharacterController> controller_;
    float vertical_speed_ = 0;
    bool grounded_ = false;
};

// Turns its own object to the head's heading (the camera's forward, flattened), every frame.
class RotateWheelchair : public Component {
public:
    ObjectRef cameraTransform;

protected:
    void on_update() override;
};

// Desktop: the frame in which "r" goes down swaps `avatar1` for `avatar2` and hides `arrows`, once
// and for good; the first frame shows `avatar1` only.
class changePlayer : public Component {
public:
    ObjectRef avatar1;
    ObjectRef avatar2;
    ObjectRef arrows;

protected:
    void on_start() override;
    void on_update() override;
};

// The four objects of the desktop wheelchair switch, in the order they are changed.
struct WheelchairSwitchObjects {
    GameObject* avatar1;          // the walking player
    GameObject* wheelchairPlayer; // the wheelchair rig
    GameObject* wheelchairModel;  // the wheelchair standing in the world
    GameObject* playerDisabler;   // active only in wheelchair mode
};
// Wheelchair mode on (or off): walking player and standing wheelchair off (on), wheelchair rig and
// disabler on (off). Missing objects are skipped.
void set_wheelchair_mode(const WheelchairSwitchObjects& objects, bool wheelchair);

// Desktop: "r" went down: into the wheelchair rig. The scene keeps only one of this and
// `ActivateMainPlayerAgain` active at a time.
class ActivateWheelchairPlayer : public Component {
public:
    ObjectRef avatar1;
    ObjectRef wheelchairPlayer;
    ObjectRef wheelchairModel;
    ObjectRef playerDisabler;

protected:
    void on_update() override;
};

// Desktop: "r" went down: back to the walking player.
class ActivateMainPlayerAgain : public Component {
public:
    ObjectRef avatar1;
    ObjectRef wheelchairPlayer;
    ObjectRef wheelchairModel;
    ObjectRef playerDisabler;

protected:
    void on_update() override;
};

// The counting zone (a trigger volume): while a "Player" collider is inside, the lamp marker is
// off and the prompt and the rig switcher (which carries `ChangeToCounterAvatar`) are on.
class ActivateCounterAvatar : public Component {
public:
    ObjectRef lampe;
    ObjectRef aktiviereZaehlungText;
    ObjectRef avatarSwitcherCounter;

protected:
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
};

// Button A ("started"): from the main rig into the counting rig, with the start prompt shown.
class ChangeToCounterAvatar : public Component {
public:
    ObjectRef mainAvatar;
    ObjectRef CounterAvatar;
    ObjectRef texfeldBeginnen;
    InputActionRef Abutton;

private:
    void AButtonPressed(const CallbackContext&);
    InputBindings input_{*this, {{Abutton, &InputAction::started, &ChangeToCounterAvatar::AButtonPressed}}};
};

// The secondary button ("started"): from the counting rig back to the main rig, hides the time-up
// text and resets the counting countdown: the component on this component's own object that is a
// CountingCountdown (the counting exercise's Timer), found on the first frame. Without one, a
// warning and no reset.
class BackToMainavatar : public Component {
public:
    ObjectRef mainAvatar;
    ObjectRef CounterAvatar;
    ObjectRef zeitAbgelaufenText;
    InputActionRef Secondary;
    Handle<Component> MyScript; // replaced on the first frame by the countdown on this object

protected:
    void on_start() override;

private:
    void SecondaryStarted(const CallbackContext&);
    InputBindings input_{*this, {{Secondary, &InputAction::started, &BackToMainavatar::SecondaryStarted}}};
};

} // namespace cw
