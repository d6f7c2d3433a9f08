/*
 * Walks the rig by thumbstick and places an object at a tracked controller's pose. In
 * StickMovement the action events only store the latest stick and headset values; on_update turns
 * them into one Move per frame, so a stick held still keeps the rig walking without new events.
 * ControllerMovement polls its device instead.
 */
#include "game/player/locomotion.h"

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"

namespace cw {

glm::vec3 stick_step(const glm::quat& headset, glm::vec2 stick, float speed, float dt, float current_y,
                     float fixed_height) {
    glm::vec3 d = headset * glm::vec3(stick.x, 0.0f, stick.y);
    const float length = glm::length(d);
    // A centred stick gives a zero vector, which must not be divided by its length.
    d = length > 1e-5f ? d / length : glm::vec3(0.0f);
    // The vertical part is not scaled by dt: at height 1.5 with 1.3 wanted, the whole -0.2 is
    // asked for in one frame.
    return {d.x * speed * dt, fixed_height - current_y, d.z * speed * dt};
}

void StickMovement::on_start() {
    walkingSpeed = walkingSpeedKmh * kKmhToMs;
    characterController = game_object().get_component<CharacterController>();
    if (!characterController) {
        log::error("StickMovement auf \"" + game_object().path() + "\": CharacterController-Komponente nicht gefunden!");
        return;
    }
    log::info("Kamera go");
    // Connected only once the CharacterController is found, so without one no handler is
    // registered.
    input_.connect();
    SetFixedHeight();
}

// Now rather than when the component is freed at the end of the frame, so that no later event of
// this input phase reaches it.
void StickMovement::on_destroy() { input_.disconnect(); }

void StickMovement::SetFixedHeight() {
    CharacterController* cc = characterController.get();
    if (!cc) return;
    GameObject& rig = cc->game_object();
    glm::vec3 p = rig.position();
    p.y = fixedHeight;
    rig.set_position(p);
}

void StickMovement::on_update() {
    CharacterController* cc = characterController.get();
    if (!cc) return;
    const float y = cc->game_object().position().y;
    cc->Move(stick_step(headsetRotation, moveInput, walkingSpeed, world().clock().delta_time(), y, fixedHeight));
}

void StickMovement::OnMove(const CallbackContext& context) { moveInput = context.read_vec2(); }
void StickMovement::OnMoveCanceled(const CallbackContext&) { moveInput = glm::vec2(0.0f); }
void StickMovement::OnLook(const CallbackContext& context) { headsetRotation = context.read_quat(); }
// Empty, so the last headset rotation stays in use, whereas a cancelled stick is set to zero.
void StickMovement::OnLookCanceled(const CallbackContext&) {}

} // namespace cw

namespace cw {

void ControllerMovement::on_start() {
    if (!cameraTransform)
        log::warning("ControllerMovement auf \"" + game_object().path() + "\": cameraTransform ist nicht gesetzt");
    TryInitialize();
}

void ControllerMovement::TryInitialize() {
    world().service<XRInput>().devices_with_characteristics(controllerCharacteristics, found_);
    // The first match wins; an empty result leaves `controller` as it was.
    if (!found_.empty()) controller = found_.front();
}

void ControllerMovement::on_update() {
    if (!controller || !controller->is_valid()) {
        // Cleared before the search so that a failed one cannot leave the invalid device in place.
        // A device found here is first followed on the next frame.
        controller = nullptr;
        TryInitialize();
        return;
    }
    GameObject* space = cameraTransform.get();
    if (!space) return;
    glm::vec3 position;
    glm::quat rotation;
    // Both halves are read before either is applied, so the object never gets a new position with
    // an old rotation.
    if (!controller->try_get_position(position) || !controller->try_get_rotation(rotation)) return;
    game_object().set_position(space->transform_point(position));
    // The space's rotation goes on the left: the device's rotation is relative to it.
    game_object().set_rotation(space->rotation() * rotation);
}

} // namespace cw
