#include "game/player/register_player.h"

#include "engine/physics/physics.h"
#include "engine/render/animation.h"
#include "engine/render/images.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"
#include "game/player/desktop_helpers.h"
#include "game/player/height_keeping.h"
#include "game/player/locomotion.h"
#include "game/player/rig_switching.h"
#include "game/player/teleport_and_escalators.h"
#include "packages/first_person/first_person.h"
#include "packages/xr/xr.h"
#include "packages/xr/xr_codec.h"
#include "scene/reflect_build.h"

namespace cw {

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
    registry.component<ControllerMovement>("ControllerMovement")
        .field("cameraTransform", &ControllerMovement::cameraTransform)
        .field("controllerCharacteristics", &ControllerMovement::controllerCharacteristics)
        .operation("TryInitialize", &ControllerMovement::TryInitialize);

    // Height keepers.
    registry.component<MaintainCameraHeight>("MaintainCameraHeight")
        .field("cameraOffset", &MaintainCameraHeight::cameraOffset)
        .field("fixedHeight", &MaintainCameraHeight::fixedHeight);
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
    registry.component<escalator_control>("escalator_control")
        .field("handrailMat", &escalator_control::handrailMat)
        .field("speed", &escalator_control::speed)
        .field("forward", &escalator_control::forward)
        .field("vecOffset", &escalator_control::vecOffset)
        .field("elevatorAnim", &escalator_control::elevatorAnim);

    // Rig switching and the wheelchair.
    registry.component<WheelChairPlayerActivate>("WheelChairPlayerActivate")
        .field("playerRig1", &WheelChairPlayerActivate::playerRig1)
        .field("playerRig2", &WheelChairPlayerActivate::playerRig2)
        .field("switchAction", &WheelChairPlayerActivate::switchAction)
        .field("activeRig", &WheelChairPlayerActivate::activeRig);
    registry.component<ActivateWheelchair>("ActivateWheelchair")
        .field("vrCameraCollider", &ActivateWheelchair::vrCameraCollider)
        .field("rollstuhlCollider", &ActivateWheelchair::rollstuhlCollider)
        .field("canvasText", &ActivateWheelchair::canvasText);
    registry.component<ChangeCamera>("ChangeCamera")
        .field("ButtonA", &ChangeCamera::ButtonA)
        .field("ButtonB", &ChangeCamera::ButtonB)
        .field("cameraMain", &ChangeCamera::cameraMain)
        .field("cameraWheelchair", &ChangeCamera::cameraWheelchair)
        .field("wheelchairStartTransform", &ChangeCamera::wheelchairStartTransform)
        .field("controllerRight", &ChangeCamera::controllerRight)
        .field("xrController", &ChangeCamera::xrController)
        .field("activateWheelchair", &ChangeCamera::activateWheelchair);
    registry.component<WheelchairMovement>("WheelchairMovement")
        .field("speed", &WheelchairMovement::speed)
        .field("moveAction", &WheelchairMovement::moveAction);
    registry.component<RotateWheelchair>("RotateWheelchair")
        .field("cameraTransform", &RotateWheelchair::cameraTransform);
    registry.component<changePlayer>("changePlayer")
        .field("avatar1", &changePlayer::avatar1)
        .field("avatar2", &changePlayer::avatar2)
        .field("arrows", &changePlayer::arrows);
    registry.component<ActivateWheelchairPlayer>("ActivateWheelchairPlayer")
        .field("avatar1", &ActivateWheelchairPlayer::avatar1)
        .field("wheelchairPlayer", &ActivateWheelchairPlayer::wheelchairPlayer)
        .field("wheelchairModel", &ActivateWheelchairPlayer::wheelchairModel)
        .field("playerDisabler", &ActivateWheelchairPlayer::playerDisabler);
    registry.component<ActivateMainPlayerAgain>("ActivateMainPlayerAgain")
        .field("avatar1", &ActivateMainPlayerAgain::avatar1)
        .field("wheelchairPlayer", &ActivateMainPlayerAgain::wheelchairPlayer)
        .field("wheelchairModel", &ActivateMainPlayerAgain::wheelchairModel)
        .field("playerDisabler", &ActivateMainPlayerAgain::playerDisabler);

    // The counting rig's way in and out.
    registry.component<ActivateCounterAvatar>("ActivateCounterAvatar")
        .field("lampe", &ActivateCounterAvatar::lampe)
        .field("aktiviereZaehlungText", &ActivateCounterAvatar::aktiviereZaehlungText)
        .field("avatarSwitcherCounter", &ActivateCounterAvatar::avatarSwitcherCounter);
    registry.component<ChangeToCounterAvatar>("ChangeToCounterAvatar")
        .field("mainAvatar", &ChangeToCounterAvatar::mainAvatar)
        .field("CounterAvatar", &ChangeToCounterAvatar::CounterAvatar)
        .field("texfeldBeginnen", &ChangeToCounterAvatar::texfeldBeginnen)
        .field("Abutton", &ChangeToCounterAvatar::Abutton);
    registry.component<BackToMainavatar>("BackToMainavatar")
        .field("mainAvatar", &BackToMainavatar::mainAvatar)
        .field("CounterAvatar", &BackToMainavatar::CounterAvatar)
        .field("zeitAbgelaufenText", &BackToMainavatar::zeitAbgelaufenText)
        .field("Secondary", &BackToMainavatar::Secondary)
        .field("MyScript", &BackToMainavatar::MyScript);

    // Desktop camera, cursor and key helpers.
    registry.component<AnimateWalkingKeyDown>("AnimateWalkingKeyDown")
        .field("m_Animator", &AnimateWalkingKeyDown::m_Animator);
    registry.component<cameraRotateToPlayer>("cameraRotateToPlayer")
        .field("target", &cameraRotateToPlayer::target)
        .field("speed", &cameraRotateToPlayer::speed);
    registry.component<SlideValueSetter>("SlideValueSetter")
        .field("avatarSlider", &SlideValueSetter::avatarSlider)
        .field("MyScript", &SlideValueSetter::MyScript);
    registry.component<MouseSensiKeypress>("MouseSensiKeypress").field("MyScript", &MouseSensiKeypress::MyScript);
    registry.component<changeFOV>("changeFOV").field("myCam", &changeFOV::myCam);
    registry.component<LockCursor>("LockCursor");
    registry.component<enableCursorOnTrigger>("enableCursorOnTrigger").field("kasten", &enableCursorOnTrigger::kasten);
    registry.component<JoystickToArrowKey>("JoystickToArrowKey")
        .field("gripButtonAction", &JoystickToArrowKey::gripButtonAction)
        .field("cubeToDisappear", &JoystickToArrowKey::cubeToDisappear)
        .operation("PerformGripButtonAction", &JoystickToArrowKey::PerformGripButtonAction);
}

} // namespace cw
