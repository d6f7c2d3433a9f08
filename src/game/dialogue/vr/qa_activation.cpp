/*
 * Both components only set the active state of a referenced object, one from a routine started in
 * on_start, the other by polling the keyboard in on_update. An unset reference is logged, not
 * treated as an error.
 */
#include "game/dialogue/vr/qa_activation.h"

#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"

namespace cw {

void TriggerDialogueAfterTime::on_start() { start_routine(WaitForDialogue()); }

Routine TriggerDialogueAfterTime::WaitForDialogue() {
    // A wait never ends in the frame it began, so 0 seconds is the next frame.
    co_await wait_seconds(timeToWait);
    // Read after the wait, so a reference changed in the meantime counts.
    if (GameObject* trigger = dialogueTrigger.get()) trigger->set_active(true);
    else log::warning("TriggerDialogueAfterTime auf \"" + game_object().path() + "\": kein Dialog-Trigger (dialogueTrigger) gesetzt");
}

void ActivateQaA::on_start() {
    if (GameObject* model = QaAModel.get()) model->set_active(false);
    else log::warning("ActivateQaA auf \"" + game_object().path() + "\": keine Figur (QaAModel) gesetzt");
}

void ActivateQaA::on_update() {
    if (!world().input().key_down(Key::q)) return;
    // Silent when unset, because on_start has already warned.
    if (GameObject* model = QaAModel.get()) model->set_active(true);
}

} // namespace cw
