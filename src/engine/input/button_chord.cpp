/*
 * Subscribes to each button's start and cancel actions, writes the held state and press time
 * through to the owner's fields, and answers chord queries from them. The chord keeps no copy of
 * that state, so the referenced fields must outlive it.
 */
#include "engine/input/button_chord.h"

#include <cmath>
#include <utility>

#include "core/world.h"

namespace cw {

namespace {
// A frame time's rounding, far below any real gap between two presses.
constexpr double kTimeTolerance = 1e-6;
} // namespace

bool chord_fires(bool first_held, bool second_held, double first_time, double second_time, double window) {
    // With a window of 0.5, presses at 1.0 and 1.5000004 still count.
    return first_held && second_held && std::abs(first_time - second_time) <= window + kTimeTolerance;
}

ButtonChord::ButtonChord(Component& owner, std::initializer_list<Button> buttons, std::function<void(int)> pressed)
    : owner_(owner), buttons_(buttons), pressed_(std::move(pressed)), bindings_(owner) {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const int b = static_cast<int>(i);
        // The callbacks capture this, so the chord must stay at its address while bound.
        bindings_.add(buttons_[i].action, &InputAction::started, [this, b](const CallbackContext&) { press(b); });
        bindings_.add(buttons_[i].action, &InputAction::canceled,
                      [this, b](const CallbackContext&) { buttons_[static_cast<size_t>(b)].held = false; });
    }
}

void ButtonChord::press(int button) {
    Button& b = buttons_[static_cast<size_t>(button)];
    b.held = true;
    // Stored before the handler runs, so within() called there sees this press.
    if (b.pressed_at) *b.pressed_at = owner_.world().clock().time();
    pressed_(button);
}

bool ButtonChord::all_held() const {
    for (const Button& b : buttons_)
        if (!b.held) return false;
    return true;
}

bool ButtonChord::within(double window) const {
    if (!all_held()) return false;
    // Every pair is compared, not just neighbours: times 0, 0.3 and 0.6 fail a 0.4 window through
    // the first and last.
    for (size_t i = 0; i < buttons_.size(); ++i)
        for (size_t j = i + 1; j < buttons_.size(); ++j)
            if (buttons_[i].pressed_at && buttons_[j].pressed_at &&
                !chord_fires(true, true, *buttons_[i].pressed_at, *buttons_[j].pressed_at, window))
                return false;
    return true;
}

} // namespace cw
