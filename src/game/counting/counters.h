// The counting exercise on and around the counting rig: the countdown's start and reset buttons,
// the two counters with their labels, the UI buttons' start and reset, the desktop key that shows
// the counting field, and two zones that switch prompts and a blocker.
//
// `ActivateCounterMode` finds the `Timer` and the audio source on its own object on its first
// frame, so the timer, this component and the rig's way back share one object of the counting rig.
#pragma once

#include <glm/vec4.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "engine/input/button_chord.h"
#include "engine/input/input_actions.h"
#include "engine/input/input_bindings.h"

namespace cw {

class AudioSource;
class Collider;
class Text;
class Timer;

// The counters' rules. A `CounterController` never goes below zero: a decrease at 0 is refused
// (false) and the label keeps its text. A `CarCounter` has no lower bound. Neither counts past
// the range of int: a count from the scene at its end stays there, with one error line.
bool counter_decrease(int& counter);
// With both buttons held, a press ends at 0, whatever the count.
int car_count_reset(int count, bool trigger_held, bool grip_held);

// Whether an action was performed since the last poll: a button that went down, or a value (a
// stick) that changed to a value off its rest. Polled once a frame, so one press counts once.
class PerformedPoll {
public:
    void reset(const InputAction* action);
    bool poll(const InputAction* action);

private:
    glm::vec4 last_{0.0f};
    bool was_pressed_ = false;
};

// Button A ("started") plays the rig's sound, sets the countdown running from where it stands and
// hides the start prompt `StartText`; button B ("started") resets the countdown to two minutes,
// stopped, "02:00".
class ActivateCounterMode : public Component {
public:
    Handle<Timer> MyScript;          // the Timer on this object, found on the first frame
    Handle<AudioSource> sounddata;   // the audio source on this object, found on the first frame
    InputActionRef AButton;
    InputActionRef BButton;
    ObjectRef StartText;

protected:
    void on_start() override;

private:
    void APressed(const CallbackContext&);
    void BPressed(const CallbackContext&);
    InputBindings input_{*this, {{AButton, &InputAction::started, &ActivateCounterMode::APressed},
                                 {BButton, &InputAction::started, &ActivateCounterMode::BPressed}}};
};

// A count polled from two actions each frame: `increaseAction` adds one, then `decreaseAction`
// takes one off (never below zero). `counterText` shows the count from the first frame on.
class CounterController : public Component {
public:
    Handle<Text> counterText;
    InputActionRef increaseAction;
    InputActionRef decreaseAction;
    int counter = 0;

protected:
    void on_enable() override;
    void on_start() override;
    void on_update() override;

private:
    void show();
    PerformedPoll increase_, decrease_;
    bool count_reported_ = false;
};

// The car count: the trigger adds a car, the grip takes one off (down to negative counts); holding
// one and pressing the other resets to 0. The label changes only at a press, so it shows its
// scene text until the first one.
class CarCounter : public Component {
public:
    int autoanzahl = 0;
    Handle<Text> autoanzahlText;
    InputActionRef Trigger;
    InputActionRef Grip;
    bool triggerButtonPressed = false; // mirror the buttons while this component is enabled
    bool gripButtonPressed = false;

    void CheckForZero();

private:
    void Pressed(int button); // 0 the trigger, 1 the grip
    void count(int step);
    void show();
    bool count_reported_ = false;
    ButtonChord chord_{*this, {{Trigger, triggerButtonPressed}, {Grip, gripButtonPressed}}, &CarCounter::Pressed};
};

// Targets of two UI buttons: start the countdown, and reset the countdown and a counter.
class CounterActivateAndReset : public Component {
public:
    Handle<Timer> timerSkript;
    Handle<Text> counterText;
    Handle<CounterController> controllerSkript;

    void StartTimer();
    // Countdown stopped at two minutes showing "2:00" (one minute digit), the counter at 0.
    void ResetCounting();
};

// Desktop: while "t" is held, the counting field `textfeld` is shown and the prompt
// `textfeldBeginnen` hidden.
class CountActivator : public Component {
public:
    ObjectRef textfeld;
    ObjectRef textfeldBeginnen;

protected:
    void on_update() override;
};

// A zone (trigger volume): anything entering it hides the lamp and shows the task text and a
// further object; the end of a collision with it switches them back.
class ChairCarCounter : public Component {
public:
    ObjectRef lampe;
    ObjectRef aufgabenText;
    ObjectRef otherGameobject;

protected:
    void on_start() override;
    void on_trigger_enter(Collider& other) override;
    void on_collision_exit(const Collision& collision) override;
};

// A zone (trigger volume) that switches `trainBlocker` on when anything enters it and off when a
// collision with it ends.
class detectTrain : public Component {
public:
    ObjectRef trainBlocker;

protected:
    void on_trigger_enter(Collider& other) override;
    void on_collision_exit(const Collision& collision) override;
};

} // namespace cw
