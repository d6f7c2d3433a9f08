/*
 * Overrides the y of an object by reading its position, replacing that one component and writing
 * the whole back, so x and z survive. The components differ in timing: two write every frame,
 * FixCameraHeight_Mall on its first frame and on entering a zone, FixCameraHeight_OneSpot on its
 * first frame and after a teleport. They also differ in space: the camera and its offset are set
 * locally, relative to their parent, the controller and the OneSpot object in world coordinates.
 */
#include "game/player/height_keeping.h"

#include <fmt/format.h>

#include "core/log.h"
#include "engine/physics/physics.h"
#include "game/player/teleport_and_escalators.h"

namespace cw {

// Tags must match exactly, including case. The empty result keeps "not a floor zone" distinct from
// a floor whose height is 0.
std::optional<float> mall_floor_height(std::string_view tag, float lowest, float lower, float upper) {
    if (tag == "LowestLevel") return lowest;
    if (tag == "LowerLevel") return lower;
    if (tag == "UpperLevel") return upper;
    return std::nullopt;
}

// MaintainCameraHeight -----------------------------------------------------------------------------

void MaintainCameraHeight::on_update() {
    GameObject* offset = cameraOffset.get();
    if (!offset) return;
    glm::vec3 p = offset->local_position();
    p.y = fixedHeight;
    offset->set_local_position(p);
}

// AdjustControllerHeight ---------------------------------------------------------------------------

void AdjustControllerHeight::on_start() {
    if (!rightControllerTransform) {
        log::error("Bitte weise den Transform des rechten Controllers im Inspector zu.");
        // ready_ stays false, so on_update never places anything, even if a transform is assigned
        // later.
        return;
    }
    ready_ = true;
    AdjustController();
}

void AdjustControllerHeight::on_update() {
    if (ready_) AdjustController();
}

void AdjustControllerHeight::AdjustController() {
    GameObject* controller = rightControllerTransform.get();
    if (!controller) return; // destroyed since the first frame
    glm::vec3 p = controller->position();
    p.y = fixedHeight;
    controller->set_position(p);
    log::info(fmt::format("Neue Position des Controllers: ({:.2f}, {:.2f}, {:.2f})", p.x, p.y, p.z));
}

// FixCameraHeight_Mall -----------------------------------------------------------------------------

void FixCameraHeight_Mall::on_start() { AdjustHeight(heightAdjustmentUpper); }

void FixCameraHeight_Mall::on_trigger_enter(Collider& other) {
    // With the default heights, entering a "LowerLevel" zone puts the camera at local y -7.1; a
    // collider with another tag changes nothing.
    if (auto h = mall_floor_height(other.tag(), heightAdjustmentLowest, heightAdjustmentLower, heightAdjustmentUpper))
        AdjustHeight(*h);
}

void FixCameraHeight_Mall::AdjustHeight(float newHeight) {
    GameObject* camera = vrCamera.get();
    if (!camera) {
        log::warning("FixCameraHeight_Mall auf \"" + game_object().path() + "\": keine Kamera (vrCamera) gesetzt");
        return;
    }
    glm::vec3 p = camera->local_position();
    p.y = newHeight;
    camera->set_local_position(p);
    log::info("Adjusted XR Origin height to: " + format_float(newHeight));
}

// FixCameraHeight_OneSpot --------------------------------------------------------------------------

void FixCameraHeight_OneSpot::on_enable() {
    if (TeleportationProvider* provider = teleportationProviderOne.get()) {
        // `this` is passed as the listener's owner, which is the key on_disable uses to remove it.
        provider->endLocomotion.add([this] { OnTeleportEnd(); }, this);
        bound_ = provider;
    }
}

void FixCameraHeight_OneSpot::on_disable() {
    // Removal goes through bound_ rather than teleportationProviderOne, because that public field
    // may have been pointed at another provider since on_enable.
    if (TeleportationProvider* provider = bound_.get()) provider->endLocomotion.remove_owner(this);
    bound_.reset();
}

void FixCameraHeight_OneSpot::on_start() { SetFixedHeight(); }

void FixCameraHeight_OneSpot::OnTeleportEnd() { SetFixedHeight(); }

void FixCameraHeight_OneSpot::SetFixedHeight() {
    GameObject& self = game_object();
    glm::vec3 p = self.position();
    p.y = fixedHeight;
    self.set_position(p);
}

} // namespace cw
