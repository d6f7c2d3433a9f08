/*
 * Switches the player between rigs by flipping the active flags of scene object trees, driven by
 * button callbacks, trigger events and polled desktop keys, and moves and turns the wheelchair.
 * References are resolved at the moment of use. The wheelchair zone and the camera switch share no
 * field: the active flag of the zone's prompt object carries the state between them. For motion,
 * the stick and the main camera's axes go through wheelchair_step, and the result goes to the
 * CharacterController together with a fall speed kept from frame to frame.
 */
#include "game/player/rig_switching.h"

#include "game/shared/countdown.h"

#include <string>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"
#include "packages/xr/xr.h"

namespace cw {

namespace {

// An unset reference, or one whose object is gone, is skipped, so a partly wired component still
// switches its remaining objects.
void set_active(const ObjectRef& ref, bool active) {
    if (GameObject* o = ref.get()) o->set_active(active);
}

} // namespace

glm::vec3 flatten_direction(const glm::vec3& direction) {
    glm::vec3 flat(direction.x, 0.0f, direction.z);
    float length = glm::length(flat);
    // The threshold keeps a near-zero length out of the division. For example (0.6, -0.8, 0) has a
    // flat length of 0.6 and gives (1, 0, 0), a full-length heading despite the downward look.
    return length > 1e-5f ? flat / length : glm::vec3(0.0f);
}

// The direction must be neither zero nor parallel to world up: the first cannot be normalised and
// the second leaves no right axis. RotateWheelchair tests for both before it calls this.
glm::quat look_rotation(const glm::vec3& direction) {
    // Left-handed look-at: +z forward, +y up, as the scene's axes.
    return glm::quatLookAtLH(glm::normalize(direction), glm::vec3(0, 1, 0));
}

glm::vec3 wheelchair_step(glm::vec2 stick, const glm::vec3& camera_forward, const glm::vec3& camera_right,
                          float speed, float dt) {
    if (glm::dot(stick, stick) < 1e-10f) return glm::vec3(0.0f);
    glm::vec3 f = flatten_direction(camera_forward);
    glm::vec3 r = flatten_direction(camera_right);
    // The sum is not normalised, so the stick's length carries through to the step. Stick (0, 0.5)
    // at speed 2 and dt 0.02 gives 0.5 * 2 * 0.02 = 0.02 m along the heading.
    return (f * stick.y + r * stick.x) * speed * dt;
}

// WheelChairPlayerActivate ------------------------------------------------------------------------

void WheelChairPlayerActivate::on_start() { SetActiveRig(playerRig1.get()); }

// Null is accepted: both rigs end up off and activeRig is empty.
void WheelChairPlayerActivate::SetActiveRig(GameObject* newActiveRig) {
    // Both off first, even when the chosen one is already on: a rig that something else switched
    // on is always left off.
    set_active(playerRig1, false);
    set_active(playerRig2, false);
    if (newActiveRig) newActiveRig->set_active(true);
    activeRig = newActiveRig;
}

// Whatever is active other than playerRig1 leads to playerRig1, so after SetActiveRig(nullptr) the
// next press brings the first rig back, provided it is set.
void WheelChairPlayerActivate::OnSwitchAction(const CallbackContext&) {
    SetActiveRig(activeRig.get() == playerRig1.get() ? playerRig2.get() : playerRig1.get());
}

// ActivateWheelchair ------------------------------------------------------------------------------

bool ActivateWheelchair::is_ours(const Collider& other) const {
    // Compares addresses, so an unset handle matches nothing: the address of a reference is not
    // null.
    return &other == vrCameraCollider.get() || &other == rollstuhlCollider.get();
}

void ActivateWheelchair::on_trigger_enter(Collider& other) {
    if (is_ours(other)) set_active(canvasText, true);
}

void ActivateWheelchair::on_trigger_exit(Collider& other) {
    if (is_ours(other)) set_active(canvasText, false);
}

// ChangeCamera ------------------------------------------------------------------------------------

void ChangeCamera::show_right_controller(bool shown) {
    if (GameObject* right = controllerRight.get()) {
        // Only the line visual is disabled, not its object, so the object's other components keep
        // their state.
        if (auto* line = right->get_component<XRInteractorLineVisual>())
            line->set_enabled(shown);
        else
            log::warning("ChangeCamera: no XRInteractorLineVisual on " + right->path());
    }
    // The model parent holds the controller's model; the controller makes one on its first frame.
    // A controller that hides its model keeps it hidden when the rig comes back.
    if (XRController* controller = xrController.get())
        if (GameObject* model = controller->modelParent.get())
            model->set_active(shown && !controller->hideControllerModel);
}

void ChangeCamera::ClickA(const CallbackContext&) {
    ActivateWheelchair* zone = activateWheelchair.get();
    // Only while the player stands at the wheelchair (the prompt's own flag).
    if (!zone || !zone->canvasText || !zone->canvasText->active_self()) return;
    set_active(cameraMain, false);
    show_right_controller(false);
    GameObject* seat = wheelchairStartTransform.get();
    if (GameObject* rig = cameraWheelchair.get()) {
        // The pose is set before activation, so the rig is already at the seat when it comes on.
        // Without a seat it comes on where it stands. Pressing A again while the prompt is still
        // shown puts the rig back at the seat.
        if (seat) {
            rig->set_position(seat->position());
            rig->set_rotation(seat->rotation());
        }
        rig->set_active(true);
    }
}

// Does not check which rig is active; in the main rig it just sets the same states again. No pose
// is written, so the main rig returns where it was left.
void ChangeCamera::ClickB(const CallbackContext&) {
    set_active(cameraMain, true);
    show_right_controller(true);
    set_active(cameraWheelchair, false);
}

// WheelchairMovement ------------------------------------------------------------------------------


CharacterController* WheelchairMovement::controller() {
    // Looked up again only while there is none: a rig without one costs a scan of its components.
    if (!controller_) controller_ = game_object().get_component<CharacterController>();
    return controller_.get();
}

void WheelchairMovement::on_enable() {
    // Back in the chair: no fall left over from the last time.
    vertical_speed_ = 0;
    grounded_ = false;
}

void WheelchairMovement::on_update() {
    glm::vec2 stick(0.0f);
    if (moveAction) {
        glm::vec4 value = moveAction->value();
        stick = glm::vec2(value.x, value.y);
    }
    // Uses the same limit as wheelchair_step, a deflection of 1e-5 squared, so the camera is
    // looked up only when there is a step to compute.
    const bool rolling = glm::dot(stick, stick) >= 1e-10f;
    const float dt = world().clock().delta_time();
    CharacterController* cc = controller();
    if (!cc) {
        // No controller: the direct move, through everything and at the same height.
        if (!rolling) return;
        Camera* cam = Camera::main_cached(world(), camera_); // it changes when rigs switch
        if (!cam) return;
        GameObject& view = cam->game_object();
        game_object().translate(wheelchair_step(stick, view.forward(), view.right(), speed, dt), true);
        return;
    }
    // Without elapsed time or a live controller the fall speed is left untouched too, so no
    // gravity builds up meanwhile.
    if (!cc->is_active_and_enabled() || dt <= 0) return;
    // Stays zero when the stick rests or no main camera is found; the move below still runs, so
    // gravity keeps acting.
    glm::vec3 step(0.0f);
    if (rolling)
        if (Camera* cam = Camera::main_cached(world(), camera_)) {
            GameObject& view = cam->game_object();
            step = wheelchair_step(stick, view.forward(), view.right(), speed, dt);
        }
    // Gravity as the desktop player has it: the fall speed grows until the ground stops it.
    cc->move_falling(step, vertical_speed_, grounded_, dt);
}

// RotateWheelchair --------------------------------------------------------------------------------

void RotateWheelchair::on_update() {
    GameObject* cam = cameraTransform.get();
    if (!cam) return;
    glm::vec3 f = cam->forward();
    glm::vec3 flat(f.x, 0.0f, f.z);
    // Looking straight up or down gives no heading, so the last rotation is kept. The vector need
    // not have unit length here, because look_rotation normalises it.
    if (glm::dot(flat, flat) < 1e-10f) return;
    game_object().set_rotation(look_rotation(flat));
}

// Desktop switching -------------------------------------------------------------------------------

void changePlayer::on_start() {
    set_active(avatar1, true);
    set_active(avatar2, false);
}

void changePlayer::on_update() {
    if (!world().input().key_down(Key::r)) return;
    set_active(avatar1, false);
    set_active(avatar2, true);
    set_active(arrows, false);
}

// Writes all four states on each call without reading the current ones, so repeating a mode
// changes nothing and a half-switched scene is brought back in line.
void set_wheelchair_mode(const WheelchairSwitchObjects& o, bool wheelchair) {
    if (o.avatar1) o.avatar1->set_active(!wheelchair);
    if (o.wheelchairPlayer) o.wheelchairPlayer->set_active(wheelchair);
    if (o.wheelchairModel) o.wheelchairModel->set_active(!wheelchair);
    if (o.playerDisabler) o.playerDisabler->set_active(wheelchair);
}

// Listens to the same key as ActivateMainPlayerAgain, and neither checks the current mode. If both
// ran in one frame, the later update would decide the result.
void ActivateWheelchairPlayer::on_update() {
    if (!world().input().key_down(Key::r)) return;
    set_wheelchair_mode({avatar1.get(), wheelchairPlayer.get(), wheelchairModel.get(), playerDisabler.get()}, true);
}

void ActivateMainPlayerAgain::on_update() {
    if (!world().input().key_down(Key::r)) return;
    set_wheelchair_mode({avatar1.get(), wheelchairPlayer.get(), wheelchairModel.get(), playerDisabler.get()}, false);
}

// Counting rig ------------------------------------------------------------------------------------

void ActivateCounterAvatar::on_trigger_enter(Collider& other) {
    if (other.tag() != "Player") return;
    set_active(lampe, false);
    set_active(aktiviereZaehlungText, true);
    // Activating this object makes its button binding live, which ties the switch into the
    // counting rig to standing in the zone.
    set_active(avatarSwitcherCounter, true);
}

void ActivateCounterAvatar::on_trigger_exit(Collider& other) {
    if (other.tag() != "Player") return;
    set_active(lampe, true);
    set_active(aktiviereZaehlungText, false);
    set_active(avatarSwitcherCounter, false);
}

void ChangeToCounterAvatar::AButtonPressed(const CallbackContext&) {
    set_active(mainAvatar, false);
    set_active(CounterAvatar, true);
    set_active(texfeldBeginnen, true);
}

// BackToMainavatar --------------------------------------------------------------------------------


void BackToMainavatar::on_start() {
    // Cleared first so that a reference assigned beforehand does not survive when the search finds
    // nothing.
    MyScript = nullptr;
    // The first living match in component order wins; components no longer alive but still listed
    // are passed over.
    for (auto& c : game_object().components())
        if (c->alive() && dynamic_cast<CountingCountdown*>(c.get())) {
            MyScript = c.get();
            break;
        }
    if (!MyScript)
        log::warning("BackToMainavatar: no Timer on " + game_object().path() + "; leaving the counting rig resets no countdown");
}

void BackToMainavatar::SecondaryStarted(const CallbackContext&) {
    set_active(mainAvatar, true);
    set_active(CounterAvatar, false);
    set_active(zeitAbgelaufenText, false);
    // The handle holds a plain Component, so the cast is repeated here. Casting null yields null,
    // which covers both a countdown never found and one destroyed since.
    if (auto* countdown = dynamic_cast<CountingCountdown*>(MyScript.get())) countdown->ResetCountdown();
}

} // namespace cw
