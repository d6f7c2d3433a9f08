#include "game/dialogue/vr/dialogue_buttons.h"

#include <string>

#include "core/log.h"
#include "core/world.h"
#include "engine/ui/ui.h"
#include "packages/conversation/conversation.h"

namespace cw {

// DialogueManagerVR ------------------------------------------------------------------------------

void DialogueManagerVR::OnAButtonPressed(const CallbackContext&) { ContinueDialogue(); }
void DialogueManagerVR::OnBButtonPressed(const CallbackContext&) { GoBackDialogue(); }

void DialogueManagerVR::ContinueDialogue() {
    if (ConversationController* c = world().service<ConversationEngine>().current_controller())
        c->choose_current_response();
}

void DialogueManagerVR::GoBackDialogue() {
    if (ConversationController* c = world().service<ConversationEngine>().current_controller())
        c->choose_last_response();
}

// DialogueJoystickNavigation ---------------------------------------------------------------------

void DialogueJoystickNavigation::on_disable() { submitPressed_ = false; }

void DialogueJoystickNavigation::OnSubmitStarted(const CallbackContext&) { submitPressed_ = true; }

void DialogueJoystickNavigation::on_update() {
    // The pause is timed here rather than by a routine, so a held stick allocates nothing; the
    // step that ends the pause comes in the same frame.
    if (!canNavigate && world().clock().time() + 1e-7 >= resumeAt_) ResetNavigation();

    const float y = moveAction ? moveAction->value().y : 0.0f;
    if (canNavigate) {
        if (y > 0.5f) NavigateUI(-1);
        else if (y < -0.5f) NavigateUI(+1);
    }

    // Submitting is not held back by the pause.
    if (submitPressed_) {
        submitPressed_ = false;
        SubmitSelection();
    }
}

void DialogueJoystickNavigation::NavigateUI(int direction) {
    UiSystem& ui = world().ui();
    bool have = ui.selected() != nullptr;
    if (!have) have = FindFirstSelectable() != nullptr; // selects it, and the step goes on from it
    if (have) {
        const bool moved = direction < 0 ? ui.navigate_up() : ui.navigate_down();
        if (moved && ui.selected()) log::info("Navigiere zur Antwort: " + ui.selected()->game_object().name());
    }
    canNavigate = false;
    resumeAt_ = world().clock().time() + navigationDelay;
}

void DialogueJoystickNavigation::SubmitSelection() {
    UiSystem& ui = world().ui();
    Selectable* s = ui.selected();
    if (!s) return;
    // The name before the submit: choosing a response rebuilds the menu.
    std::string name = s->game_object().name();
    ui.submit();
    log::info("Antwort ausgewählt: " + name);
}

GameObject* DialogueJoystickNavigation::FindFirstSelectable() {
    UiSystem& ui = world().ui();
    ui.selectables(selectables_);
    if (selectables_.empty()) return nullptr;
    Selectable* first = selectables_.front();
    selectables_.clear(); // keep no pointers past this call
    ui.set_selected(first);
    return &first->game_object();
}

void DialogueJoystickNavigation::ResetNavigation() { canNavigate = true; }

} // namespace cw
