#include "game/dialogue/vr/register_dialogue_vr.h"

#include "engine/ui/ui.h"
#include "game/dialogue/vr/dialogue_buttons.h"
#include "game/dialogue/vr/dialogue_canvas.h"
#include "game/dialogue/vr/qa_activation.h"
#include "packages/xr/xr.h"
#include "scene/reflect_build.h"

namespace cw {

void register_dialogue_vr(TypeRegistry& registry) {
    registry.component<DialogueManagerVR>("DialogueManagerVR")
        .field("AButton", &DialogueManagerVR::AButton)
        .field("BButton", &DialogueManagerVR::BButton)
        .operation("ContinueDialogue", &DialogueManagerVR::ContinueDialogue)
        .operation("GoBackDialogue", &DialogueManagerVR::GoBackDialogue);
    registry.component<DialogueJoystickNavigation>("DialogueJoystickNavigation")
        .field("moveAction", &DialogueJoystickNavigation::moveAction)
        .field("submitAction", &DialogueJoystickNavigation::submitAction)
        .field("canNavigate", &DialogueJoystickNavigation::canNavigate)
        .field("navigationDelay", &DialogueJoystickNavigation::navigationDelay)
        .operation("SubmitSelection", &DialogueJoystickNavigation::SubmitSelection)
        .operation("ResetNavigation", &DialogueJoystickNavigation::ResetNavigation);
    registry.component<DialogueCanvasController>("DialogueCanvasController")
        .field("cameraTransform", &DialogueCanvasController::cameraTransform)
        .field("dialogueCanvas", &DialogueCanvasController::dialogueCanvas)
        .field("distanceFromCamera", &DialogueCanvasController::distanceFromCamera)
        .field("offset", &DialogueCanvasController::offset)
        .field("smoothSpeed", &DialogueCanvasController::smoothSpeed)
        .field("teleportationProvider", &DialogueCanvasController::teleportationProvider)
        .field("desiredPosition", &DialogueCanvasController::desiredPosition)
        .operation("OnTeleport", &DialogueCanvasController::OnTeleport);
    registry.component<MoveDialoguePanel>("MoveDialoguePanel")
        .field("lookAtCamera", &MoveDialoguePanel::lookAtCamera)
        .field("flip", &MoveDialoguePanel::flip)
        .field("offset", &MoveDialoguePanel::offset);
    registry.component<TriggerDialogueAfterTime>("TriggerDialogueAfterTime")
        .field("dialogueTrigger", &TriggerDialogueAfterTime::dialogueTrigger)
        .field("timeToWait", &TriggerDialogueAfterTime::timeToWait);
    registry.component<ActivateQaA>("ActivateQaA").field("QaAModel", &ActivateQaA::QaAModel);
}

} // namespace cw
