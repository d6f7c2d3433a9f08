/*
 * Describes the player components to the type registry, one chained entry per type. An entry pairs
 * the C++ type with a name string, spelled like the type, and lists chosen members as fields and,
 * for some types, argument-free methods as operations. Private run-time state is not listed. The
 * lists are written by hand, so a member added to a component does not appear here by itself.
 */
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

// The first entry, StickMovement, lists both speeds, but on_start recomputes walkingSpeed from
// walkingSpeedKmh: 4 km/h becomes about 1.11 m/s whatever was stored. Its fixedHeight is const and
// is not listed.
void register_player(TypeRegistry& registry) {
    // Stick locomotion and the controller follower.
    registry.component<StickMovement>("StickMovement")
        .field(CW_MEMBER(StickMovement, walkingSpeedKmh))
        .field(CW_MEMBER(StickMovement, walkingSpeed))
        .field(CW_MEMBER(StickMovement, moveAction))
        .field(CW_MEMBER(StickMovement, lookAction))
        .field(CW_MEMBER(StickMovement, moveInput))
        .field(CW_MEMBER(StickMovement, characterController))
        .field(CW_MEMBER(StickMovement, headsetRotation))
        .operation(CW_MEMBER(StickMovement, SetFixedHeight));
    // The `controller` pointer is left out because it refers to a device that TryInitialize finds
    // at run time. As an operation, TryInitialize can repeat that search on request.
    registry.component<ControllerMovement>("ControllerMovement")
        .field(CW_MEMBER(ControllerMovement, cameraTransform))
        .field(CW_MEMBER(ControllerMovement, controllerCharacteristics))
        .operation(CW_MEMBER(ControllerMovement, TryInitialize));

    // Height keepers.
    registry.component<MaintainCameraHeight>("MaintainCameraHeight")
        .field(CW_MEMBER(MaintainCameraHeight, cameraOffset))
        .field(CW_MEMBER(MaintainCameraHeight, fixedHeight));
    // ready_ is not listed, since on_start derives it from whether rightControllerTransform is
    // set. AdjustController does not consult ready_ but checks the transform itself, so calling it
    // as an operation is fine without one.
    registry.component<AdjustControllerHeight>("AdjustControllerHeight")
        .field(CW_MEMBER(AdjustControllerHeight, rightControllerTransform))
        .field(CW_MEMBER(AdjustControllerHeight, fixedHeight))
        .operation(CW_MEMBER(AdjustControllerHeight, AdjustController));
    // The three heights are fields, so a scene can replace the defaults. AdjustHeight takes an
    // argument and is not among the operations, which all take none.
    registry.component<FixCameraHeight_Mall>("FixCameraHeight_Mall")
        .field(CW_MEMBER(FixCameraHeight_Mall, xrOriginTransform))
        .field(CW_MEMBER(FixCameraHeight_Mall, vrCamera))
        .field(CW_MEMBER(FixCameraHeight_Mall, heightAdjustmentLowest))
        .field(CW_MEMBER(FixCameraHeight_Mall, heightAdjustmentLower))
        .field(CW_MEMBER(FixCameraHeight_Mall, heightAdjustmentUpper));
    // teleportationProviderOne is read in on_enable, so it has to be set before then; a later
    // change counts only from the next enabling. bound_ records the live subscription and stays
    // unlisted.
    registry.component<FixCameraHeight_OneSpot>("FixCameraHeight_OneSpot")
        .field(CW_MEMBER(FixCameraHeight_OneSpot, rayInteractor))
        .field(CW_MEMBER(FixCameraHeight_OneSpot, teleportationProviderOne))
        .field(CW_MEMBER(FixCameraHeight_OneSpot, fixedHeight))
        .operation(CW_MEMBER(FixCameraHeight_OneSpot, SetFixedHeight));
    // Repeats the base class's fields and operation under the derived type, so a change to the
    // list above has to be made here too. Without a stored value fixedHeight starts at 100 here,
    // against 1.299999 in the base.
    registry.component<FixCameraHeight_OneSpot_SC>("FixCameraHeight_OneSpot_SC")
        .field(CW_MEMBER(FixCameraHeight_OneSpot_SC, rayInteractor))
        .field(CW_MEMBER(FixCameraHeight_OneSpot_SC, teleportationProviderOne))
        .field(CW_MEMBER(FixCameraHeight_OneSpot_SC, fixedHeight))
        .operation(CW_MEMBER(FixCameraHeight_OneSpot_SC, SetFixedHeight));

    // Teleport, elevator and escalators.
    registry.component<MovementTeleport>("MovementTeleport")
        .field(CW_MEMBER(MovementTeleport, TeleportSelect))
        .field(CW_MEMBER(MovementTeleport, rayInteractor))
        .field(CW_MEMBER(MovementTeleport, teleportationProvider));
    // Carries the same three field names as MovementTeleport, but as an entry of its own, so the
    // two lists are maintained separately.
    registry.component<MovementTeleportSmartCity>("MovementTeleportSmartCity")
        .field(CW_MEMBER(MovementTeleportSmartCity, TeleportSelect))
        .field(CW_MEMBER(MovementTeleportSmartCity, rayInteractor))
        .field(CW_MEMBER(MovementTeleportSmartCity, teleportationProvider));
    // escalatorTop and escalatorBottom belong to elevatorRide despite their names; Escalator below
    // uses upPosition and downPosition.
    registry.component<elevatorRide>("elevatorRide")
        .field(CW_MEMBER(elevatorRide, escalatorTop))
        .field(CW_MEMBER(elevatorRide, escalatorBottom))
        .field(CW_MEMBER(elevatorRide, speed))
        .field(CW_MEMBER(elevatorRide, isMoving));
    // xrOriginTransform and vrCamera are named as in FixCameraHeight_Mall, yet they are separate
    // references and have to be set on each component.
    registry.component<Escalator>("Escalator")
        .field(CW_MEMBER(Escalator, xrOriginTransform))
        .field(CW_MEMBER(Escalator, vrCamera))
        .field(CW_MEMBER(Escalator, upPosition))
        .field(CW_MEMBER(Escalator, downPosition));
    // A type distinct from Escalator; the two names differ in more than case and share no fields.
    registry.component<escalator_control>("escalator_control")
        .field(CW_MEMBER(escalator_control, handrailMat))
        .field(CW_MEMBER(escalator_control, speed))
        .field(CW_MEMBER(escalator_control, forward))
        .field(CW_MEMBER(escalator_control, vecOffset))
        .field(CW_MEMBER(escalator_control, elevatorAnim));

    // Rig switching and the wheelchair.
    registry.component<WheelChairPlayerActivate>("WheelChairPlayerActivate")
        .field(CW_MEMBER(WheelChairPlayerActivate, playerRig1))
        .field(CW_MEMBER(WheelChairPlayerActivate, playerRig2))
        .field(CW_MEMBER(WheelChairPlayerActivate, switchAction))
        .field(CW_MEMBER(WheelChairPlayerActivate, activeRig));
    // WheelChairPlayerActivate, ActivateWheelchair and ActivateWheelchairPlayer are three
    // different types with different fields, so check the full name before extending a list.
    registry.component<ActivateWheelchair>("ActivateWheelchair")
        .field(CW_MEMBER(ActivateWheelchair, vrCameraCollider))
        .field(CW_MEMBER(ActivateWheelchair, rollstuhlCollider))
        .field(CW_MEMBER(ActivateWheelchair, canvasText));
    // The field activateWheelchair differs from the type name ActivateWheelchair only in its first
    // letter; here it is a member of ChangeCamera.
    registry.component<ChangeCamera>("ChangeCamera")
        .field(CW_MEMBER(ChangeCamera, ButtonA))
        .field(CW_MEMBER(ChangeCamera, ButtonB))
        .field(CW_MEMBER(ChangeCamera, cameraMain))
        .field(CW_MEMBER(ChangeCamera, cameraWheelchair))
        .field(CW_MEMBER(ChangeCamera, wheelchairStartTransform))
        .field(CW_MEMBER(ChangeCamera, controllerRight))
        .field(CW_MEMBER(ChangeCamera, xrController))
        .field(CW_MEMBER(ChangeCamera, activateWheelchair));
    // Has a single `speed` field, unlike StickMovement with its km/h and m/s pair, so no
    // conversion can be assumed from this list.
    registry.component<WheelchairMovement>("WheelchairMovement")
        .field(CW_MEMBER(WheelchairMovement, speed))
        .field(CW_MEMBER(WheelchairMovement, moveAction));
    registry.component<RotateWheelchair>("RotateWheelchair")
        .field(CW_MEMBER(RotateWheelchair, cameraTransform));
    // avatar1 also occurs in the next two entries; each component holds its own reference.
    registry.component<changePlayer>("changePlayer")
        .field(CW_MEMBER(changePlayer, avatar1))
        .field(CW_MEMBER(changePlayer, avatar2))
        .field(CW_MEMBER(changePlayer, arrows));
    registry.component<ActivateWheelchairPlayer>("ActivateWheelchairPlayer")
        .field(CW_MEMBER(ActivateWheelchairPlayer, avatar1))
        .field(CW_MEMBER(ActivateWheelchairPlayer, wheelchairPlayer))
        .field(CW_MEMBER(ActivateWheelchairPlayer, wheelchairModel))
        .field(CW_MEMBER(ActivateWheelchairPlayer, playerDisabler));
    // Lists the same four names as ActivateWheelchairPlayer. Nothing is shared through the
    // registry, so both components need their references set.
    registry.component<ActivateMainPlayerAgain>("ActivateMainPlayerAgain")
        .field(CW_MEMBER(ActivateMainPlayerAgain, avatar1))
        .field(CW_MEMBER(ActivateMainPlayerAgain, wheelchairPlayer))
        .field(CW_MEMBER(ActivateMainPlayerAgain, wheelchairModel))
        .field(CW_MEMBER(ActivateMainPlayerAgain, playerDisabler));

    // The counting rig's way in and out.
    registry.component<ActivateCounterAvatar>("ActivateCounterAvatar")
        .field(CW_MEMBER(ActivateCounterAvatar, lampe))
        .field(CW_MEMBER(ActivateCounterAvatar, aktiviereZaehlungText))
        .field(CW_MEMBER(ActivateCounterAvatar, avatarSwitcherCounter));
    // CounterAvatar is written with a capital, mainAvatar without; the field names follow the
    // members exactly.
    registry.component<ChangeToCounterAvatar>("ChangeToCounterAvatar")
        .field(CW_MEMBER(ChangeToCounterAvatar, mainAvatar))
        .field(CW_MEMBER(ChangeToCounterAvatar, CounterAvatar))
        .field(CW_MEMBER(ChangeToCounterAvatar, texfeldBeginnen))
        .field(CW_MEMBER(ChangeToCounterAvatar, Abutton));
    // Names the same two avatars as ChangeToCounterAvatar, again as separate references. MyScript
    // recurs in the sensitivity helpers below, where it holds a FirstPersonController.
    registry.component<BackToMainavatar>("BackToMainavatar")
        .field(CW_MEMBER(BackToMainavatar, mainAvatar))
        .field(CW_MEMBER(BackToMainavatar, CounterAvatar))
        .field(CW_MEMBER(BackToMainavatar, zeitAbgelaufenText))
        .field(CW_MEMBER(BackToMainavatar, Secondary))
        .field(CW_MEMBER(BackToMainavatar, MyScript));

    // Desktop camera, cursor and key helpers.
    registry.component<AnimateWalkingKeyDown>("AnimateWalkingKeyDown")
        .field(CW_MEMBER(AnimateWalkingKeyDown, m_Animator));
    // Without a target on_update returns at once, so an unset reference leaves the object's
    // rotation alone.
    registry.component<cameraRotateToPlayer>("cameraRotateToPlayer")
        .field(CW_MEMBER(cameraRotateToPlayer, target))
        .field(CW_MEMBER(cameraRotateToPlayer, speed));
    // Only avatarSlider has to be supplied: on_start merely warns when it is missing, whereas it
    // overwrites MyScript with the controller on the same object.
    registry.component<SlideValueSetter>("SlideValueSetter")
        .field(CW_MEMBER(SlideValueSetter, avatarSlider))
        .field(CW_MEMBER(SlideValueSetter, MyScript));
    // A stored MyScript has no lasting effect, as on_start looks the controller up again.
    registry.component<MouseSensiKeypress>("MouseSensiKeypress")
        .field(CW_MEMBER(MouseSensiKeypress, MyScript));
    // myCam is likewise replaced in on_start, so the component has to sit on the camera's own
    // object.
    registry.component<changeFOV>("changeFOV").field(CW_MEMBER(changeFOV, myCam));
    // Has no fields to list, but the type still needs its entry to be known to the registry.
    registry.component<LockCursor>("LockCursor");
    // The texture supplies the cursor's name and, through its width and height, the hotspot.
    registry.component<enableCursorOnTrigger>("enableCursorOnTrigger")
        .field(CW_MEMBER(enableCursorOnTrigger, kasten));
    // input_ is not listed: it is built with the component and takes its action from
    // gripButtonAction. The operation has the same effect as the button, without needing a
    // callback context.
    registry.component<JoystickToArrowKey>("JoystickToArrowKey")
        .field(CW_MEMBER(JoystickToArrowKey, gripButtonAction))
        .field(CW_MEMBER(JoystickToArrowKey, cubeToDisappear))
        .operation(CW_MEMBER(JoystickToArrowKey, PerformGripButtonAction));
}

} // namespace cw
