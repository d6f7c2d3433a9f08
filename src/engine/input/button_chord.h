// Button chords: buttons held together. While its component is live, a button's press ("started")
// sets the button's held flag and the game time of the press, then calls the component's handler;
// its release ("canceled") clears the flag and keeps the time. The flags and times are the
// component's own fields (scene fields the runner prints), which the chord points at; a button
// without a time field is not timed. When to act on the buttons (all held, within a window, one
// of them with another held) stays the component's rule:
//
//   ButtonChord chord_{*this, {{Grip, gripButtonPressed, &gripButtonPressedTime},
//                              {Primary, primaryButtonPressed, &primaryButtonPressedTime}},
//                      &BacktoMenuMobility::CheckForMenu};
//   void CheckForMenu() { if (chord_.within(timeWindow)) ... }
#pragma once

#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "engine/input/input_bindings.h"

namespace cw {

// The timed chord rule: both buttons held, and their latest presses at most `window` seconds
// apart (a difference of exactly the window counts). The comparison allows a microsecond for the
// rounding of frame times (36 frames of 1/72 s are 0.5 s).
bool chord_fires(bool first_held, bool second_held, double first_time, double second_time, double window);

class ButtonChord {
public:
    struct Button {
        InputActionRef& action;
        bool& held;
        double* pressed_at = nullptr;
    };

    // `pressed` runs after each press, with the flag and time already set.
    template <class T>
    ButtonChord(T& owner, std::initializer_list<Button> buttons, std::type_identity_t<void (T::*)()> pressed)
        : ButtonChord(static_cast<Component&>(owner), buttons, [&owner, pressed](int) { (owner.*pressed)(); }) {}
    // The same, told which button (its place in the list) was pressed.
    template <class T>
    ButtonChord(T& owner, std::initializer_list<Button> buttons, std::type_identity_t<void (T::*)(int)> pressed)
        : ButtonChord(static_cast<Component&>(owner), buttons, [&owner, pressed](int b) { (owner.*pressed)(b); }) {}
    ButtonChord(Component& owner, std::initializer_list<Button> buttons, std::function<void(int)> pressed);

    bool all_held() const;
    // All held, and every two timed buttons' latest presses within `window` (chord_fires).
    bool within(double window) const;

private:
    void press(int button);

    Component& owner_;
    std::vector<Button> buttons_;
    std::function<void(int)> pressed_;
    InputBindings bindings_;
};

} // namespace cw
