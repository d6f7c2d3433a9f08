// Input bindings: the handlers a component keeps on events of the actions it references, declared
// once, as a member after the references they use:
//
//   InputActionRef Grip;
//   InputBindings input_{*this, {{Grip, &InputAction::started, &BacktoMenu::GripStarted},
//                                {Grip, &InputAction::canceled, &BacktoMenu::GripCanceled}}};
//
// They connect when the component goes live and disconnect when it stops, destroyed included (the
// component-part hook of core/component.h), so on_enable and on_disable name no listener. Each
// connection is the token its event handed out. The action a reference names is taken when the
// bindings connect; a reference without one connects nothing. Connecting while connected, or
// disconnecting while not, does nothing. Connecting may allocate (the event's list); an event
// calls a handler without allocating.
#pragma once

#include <deque>
#include <initializer_list>

#include "core/component.h"
#include "engine/input/input_actions.h"

namespace cw {

class InputBindings final : public ComponentPart {
public:
    // while_live: connected exactly while the component is live. by_hand: only connect() and
    // disconnect() do it (a component that listens also while disabled); destroying the bindings
    // still disconnects them.
    enum class Mode { while_live, by_hand };

    // One binding: a handler of the component on one event of a referenced action.
    template <class T>
    struct On {
        InputActionRef& action;
        ActionEvent InputAction::*event;
        void (T::*handler)(const CallbackContext&);
    };

    template <class T>
    InputBindings(T& owner, std::initializer_list<On<T>> bindings, Mode mode = Mode::while_live)
        : InputBindings(static_cast<Component&>(owner), mode) {
        for (const On<T>& on : bindings)
            add(on.action, on.event, [&owner, handler = on.handler](const CallbackContext& c) { (owner.*handler)(c); });
    }
    // Bindings filled with add(), for helpers that are parts of a component (ButtonChord).
    explicit InputBindings(Component& owner, Mode mode = Mode::while_live);
    ~InputBindings();

    // Adds a binding; while the bindings are connected it connects at once.
    void add(InputActionRef& action, ActionEvent InputAction::*event, ActionEvent::Fn handler);

    void connect();
    void disconnect();
    bool connected() const { return connected_; }

private:
    void owner_live(bool live) override;

    struct Slot {
        InputActionRef* action;
        ActionEvent InputAction::*event;
        ActionEvent::Fn handler;
        ActionEvent* connected_to = nullptr;
        ListenerId token = 0;
    };
    void connect_slot(Slot& slot);
    // A deque keeps each slot in place as bindings are added, so a listener holds its slot.
    std::deque<Slot> slots_;
    Mode mode_;
    bool connected_ = false;
};

} // namespace cw
