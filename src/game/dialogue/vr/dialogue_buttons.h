// Controller adapters for the conversation engine's question-and-answer dialogues: the A and B
// buttons choose responses, the thumbstick moves the selection among the response buttons and
// the submit button presses the selected one. They expect the engine's standard dialogue UI,
// whose response buttons are selectable controls joined up and down.
#pragma once

#include <vector>

#include "core/component.h"
#include "core/game_object.h"
#include "engine/input/input_actions.h"
#include "engine/input/input_bindings.h"

namespace cw {

class Selectable;

// A ("started" of `AButton`) confirms the current response, or the first one; B ("started" of
// `BButton`) always takes the last response of the menu. Without a running conversation both do
// nothing.
class DialogueManagerVR : public Component {
public:
    InputActionRef AButton;
    InputActionRef BButton;

    void ContinueDialogue();
    void GoBackDialogue();

private:
    void OnAButtonPressed(const CallbackContext&);
    void OnBButtonPressed(const CallbackContext&);
    InputBindings input_{*this, {{AButton, &InputAction::started, &DialogueManagerVR::OnAButtonPressed},
                                 {BButton, &InputAction::started, &DialogueManagerVR::OnBButtonPressed}}};
};

// Stick up or down (beyond 0.5) moves the UI selection one control, then pauses for
// `navigationDelay` seconds, so a held stick steps once at once and then once per pause; a press
// of `submitAction` submits the selected control, pause or not.
class DialogueJoystickNavigation : public Component {
public:
    InputActionRef moveAction;   // a two-component stick value; y is read
    InputActionRef submitAction; // a button
    bool canNavigate = true;     // false during the pause after a step
    float navigationDelay = 0.2f;

    // -1 up, +1 down. With nothing selected the first selectable control is selected and the
    // step goes on from it.
    void NavigateUI(int direction);
    void SubmitSelection();
    // Selects the first enabled selectable control and returns its object; none: nullptr.
    GameObject* FindFirstSelectable();
    void ResetNavigation();

protected:
    void on_disable() override;
    void on_update() override;

private:
    void OnSubmitStarted(const CallbackContext&);
    InputBindings input_{*this, {{submitAction, &InputAction::started, &DialogueJoystickNavigation::OnSubmitStarted}}};

    bool submitPressed_ = false; // a press of submitAction came in this frame's input phase
    double resumeAt_ = 0;        // game time at which the pause after a step ends
    std::vector<Selectable*> selectables_; // reused by FindFirstSelectable
};

} // namespace cw
