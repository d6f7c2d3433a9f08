/*
 * Makes the player's movement, height and teleport components known to the type registry, so that
 * scene data can create them by name, set their fields and call their operations. Each chain
 * starts with component(), which records how to create the type, and then adds entries that tie a
 * quoted name to a C++ member. The member's type decides how a field is read, printed and copied.
 * No component is created or run here.
 */
#include "player/register_player.h"

#include "platform/reflect_build.h"
#include "platform/xr_codec.h"
#include "player/height_keeping.h"
#include "player/locomotion.h"
#include "player/teleport_and_escalators.h"

namespace cw {

// The quoted names are what scene data is matched against, so renaming a C++ member needs no scene
// change as long as its string stays the same. A field name given twice in one chain keeps its
// first entry.
void register_player(TypeRegistry& registry) {
    // Stick locomotion and the controller follower.
    registry.component<StickMovement>("StickMovement")
        .field("walkingSpeedKmh", &StickMovement::walkingSpeedKmh)
        .field("walkingSpeed", &StickMovement::walkingSpeed)
        .field("moveAction", &StickMovement::moveAction)
        .field("lookAction", &StickMovement::lookAction)
        .field("moveInput", &StickMovement::moveInput)
        .field("characterController", &StickMovement::characterController)
        .field("headsetRotation", &StickMovement::headsetRotation)
        .operation("SetFixedHeight", &StickMovement::SetFixedHeight);
    // An operation must be a member function that takes nothing and returns nothing, so that it
    // can be called by name alone.
    registry.component<ControllerMovement>("ControllerMovement")
        .field("cameraTransform", &ControllerMovement::cameraTransform)
        .field("controllerCharacteristics", &ControllerMovement::controllerCharacteristics)
        .operation("TryInitialize", &ControllerMovement::TryInitialize);

    // Height keepers.
    registry.component<MaintainCameraHeight>("MaintainCameraHeight")
        .field("cameraOffset", &MaintainCameraHeight::cameraOffset)
        .field("fixedHeight", &MaintainCameraHeight::fixedHeight);
    // Field names belong to their type: this fixedHeight is separate from the one of
    // MaintainCameraHeight, and setting one leaves the other alone.
    registry.component<AdjustControllerHeight>("AdjustControllerHeight")
        .field("rightControllerTransform", &AdjustControllerHeight::rightControllerTransform)
        .field("fixedHeight", &AdjustControllerHeight::fixedHeight)
        .operation("AdjustController", &AdjustControllerHeight::AdjustController);
    registry.component<FixCameraHeight_Mall>("FixCameraHeight_Mall")
        .field("xrOriginTransform", &FixCameraHeight_Mall::xrOriginTransform)
        .field("vrCamera", &FixCameraHeight_Mall::vrCamera)
        .field("heightAdjustmentLowest", &FixCameraHeight_Mall::heightAdjustmentLowest)
        .field("heightAdjustmentLower", &FixCameraHeight_Mall::heightAdjustmentLower)
        .field("heightAdjustmentUpper", &FixCameraHeight_Mall::heightAdjustmentUpper);
    registry.component<FixCameraHeight_OneSpot>("FixCameraHeight_OneSpot")
        .field("rayInteractor", &FixCameraHeight_OneSpot::rayInteractor)
        .field("teleportationProviderOne", &FixCameraHeight_OneSpot::teleportationProviderOne)
        .field("fixedHeight", &FixCameraHeight_OneSpot::fixedHeight)
        .operation("SetFixedHeight", &FixCameraHeight_OneSpot::SetFixedHeight);
    // Registered apart from FixCameraHeight_OneSpot although the names match: a field added to one
    // chain is not added to the other.
    registry.component<FixCameraHeight_OneSpot_SC>("FixCameraHeight_OneSpot_SC")
        .field("rayInteractor", &FixCameraHeight_OneSpot_SC::rayInteractor)
        .field("teleportationProviderOne", &FixCameraHeight_OneSpot_SC::teleportationProviderOne)
        .field("fixedHeight", &FixCameraHeight_OneSpot_SC::fixedHeight)
        .operation("SetFixedHeight", &FixCameraHeight_OneSpot_SC::SetFixedHeight);

    // Teleport, elevator and escalators.
    registry.component<MovementTeleport>("MovementTeleport")
        .field("TeleportSelect", &MovementTeleport::TeleportSelect)
        .field("rayInteractor", &MovementTeleport::rayInteractor)
        .field("teleportationProvider", &MovementTeleport::teleportationProvider);
    registry.component<MovementTeleportSmartCity>("MovementTeleportSmartCity")
        .field("TeleportSelect", &MovementTeleportSmartCity::TeleportSelect)
        .field("rayInteractor", &MovementTeleportSmartCity::rayInteractor)
        .field("teleportationProvider", &MovementTeleportSmartCity::teleportationProvider);
    // isMoving is a field like speed, so a copy of the component takes over its current value:
    // copied while it is true, the copy starts with true as well.
    registry.component<elevatorRide>("elevatorRide")
        .field("escalatorTop", &elevatorRide::escalatorTop)
        .field("escalatorBottom", &elevatorRide::escalatorBottom)
        .field("speed", &elevatorRide::speed)
        .field("isMoving", &elevatorRide::isMoving);
    registry.component<Escalator>("Escalator")
        .field("xrOriginTransform", &Escalator::xrOriginTransform)
        .field("vrCamera", &Escalator::vrCamera)
        .field("upPosition", &Escalator::upPosition)
        .field("downPosition", &Escalator::downPosition);
}

} // namespace cw
