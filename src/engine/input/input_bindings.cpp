#include "engine/input/input_bindings.h"

#include <utility>

namespace cw {

InputBindings::InputBindings(Component& owner, Mode mode) : ComponentPart(owner), mode_(mode) {}

// A binding never outlives its connection: the event would call into a freed component.
InputBindings::~InputBindings() { disconnect(); }

void InputBindings::add(InputActionRef& action, ActionEvent InputAction::*event, ActionEvent::Fn handler) {
    slots_.push_back(Slot{&action, event, std::move(handler)});
    if (connected_) connect_slot(slots_.back());
}

void InputBindings::connect() {
    if (connected_) return;
    connected_ = true;
    for (Slot& s : slots_) connect_slot(s);
}

void InputBindings::connect_slot(Slot& s) {
    if (!s.action->action) return;
    s.connected_to = &(s.action->action->*s.event);
    // One pointer fits the function's own buffer: the listener itself allocates nothing.
    s.token = s.connected_to->add([slot = &s](const CallbackContext& c) { slot->handler(c); });
}

void InputBindings::disconnect() {
    if (!connected_) return;
    connected_ = false;
    // The event it was connected to, even if the reference names another action since.
    for (Slot& s : slots_)
        if (s.connected_to) {
            s.connected_to->remove(s.token);
            s.connected_to = nullptr;
            s.token = 0;
        }
}

void InputBindings::owner_live(bool live) {
    if (mode_ != Mode::while_live) return;
    if (live)
        connect();
    else
        disconnect();
}

} // namespace cw
