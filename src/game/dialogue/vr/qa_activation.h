// Bringing up the question-and-answer character: after a delay (TriggerDialogueAfterTime) or with
// the key "q" (ActivateQaA). The character's object carries a dialogue trigger that starts its
// conversation when the object is activated.
#pragma once

#include "core/component.h"
#include "core/game_object.h"

namespace cw {

// Activates `dialogueTrigger` `timeToWait` whole seconds after its first frame (0: the next frame).
class TriggerDialogueAfterTime : public Component {
public:
    ObjectRef dialogueTrigger;
    int timeToWait = 5;

    Routine WaitForDialogue();

protected:
    void on_start() override;
};

// Hides `QaAModel` on its first frame and shows it in each frame in which the key "q" goes down;
// it never hides it again.
class ActivateQaA : public Component {
public:
    ObjectRef QaAModel;

protected:
    void on_start() override;
    void on_update() override;
};

} // namespace cw
