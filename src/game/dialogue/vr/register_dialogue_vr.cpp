/*
 * Describes six VR dialogue components to the type registry, one chain of calls per type:
 * component gives the class its name string, field adds a data member and operation adds a method.
 * CW_MEMBER names the class and the member, so a member renamed or removed in its class has to be
 * changed here too.
 */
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
        .field(CW_MEMBER(DialogueManagerVR, AButton))
        .field(CW_MEMBER(DialogueManagerVR, BButton))
        .operation(CW_MEMBER(DialogueManagerVR, ContinueDialogue))
        .operation(CW_MEMBER(DialogueManagerVR, GoBackDialogue));
    registry.component<DialogueJoystickNavigation>("DialogueJoystickNavigation")
        .field(CW_MEMBER(DialogueJoystickNavigation, moveAction))
        .field(CW_MEMBER(DialogueJoystickNavigation, submitAction))
        .field(CW_MEMBER(DialogueJoystickNavigation, canNavigate))
        .field(CW_MEMBER(DialogueJoystickNavigation, navigationDelay))
        .operation(CW_MEMBER(DialogueJoystickNavigation, SubmitSelection))
        .operation(CW_MEMBER(DialogueJoystickNavigation, ResetNavigation));
    registry.component<DialogueCanvasController>("DialogueCanvasController")
        .field(CW_MEMBER(DialogueCanvasController, cameraTransform))
        .field(CW_MEMBER(DialogueCanvasController, dialogueCanvas))
        .field(CW_MEMBER(DialogueCanvasController, distanceFromCamera))
        .field(CW_MEMBER(DialogueCanvasController, offset))
        .field(CW_MEMBER(DialogueCanvasController, smoothSpeed))
        .field(CW_MEMBER(DialogueCanvasController, teleportationProvider))
        .field(CW_MEMBER(DialogueCanvasController, desiredPosition))
        .operation(CW_MEMBER(DialogueCanvasController, OnTeleport));
    // Fields only: this type offers no operation.
    registry.component<MoveDialoguePanel>("MoveDialoguePanel")
        .field(CW_MEMBER(MoveDialoguePanel, lookAtCamera))
        .field(CW_MEMBER(MoveDialoguePanel, flip))
        .field(CW_MEMBER(MoveDialoguePanel, offset));
    // WaitForDialogue is public but not offered as an operation; on_start is what starts it.
    // timeToWait is an int, so the delay can be set in whole seconds only.
    registry.component<TriggerDialogueAfterTime>("TriggerDialogueAfterTime")
        .field(CW_MEMBER(TriggerDialogueAfterTime, dialogueTrigger))
        .field(CW_MEMBER(TriggerDialogueAfterTime, timeToWait));
    // The key is fixed in on_update, which leaves the object reference as the one thing to set.
    registry.component<ActivateQaA>("ActivateQaA").field(CW_MEMBER(ActivateQaA, QaAModel));
}

} // namespace cw
