/*
 * Turns button presses, UI clicks, a held key and zone contacts into changes of counters, a
 * countdown and the visibility of scene objects. Input arrives either through bound callbacks or
 * through `PerformedPoll`, which compares an action with what the previous frame saw. The method
 * that changes a count also writes its label, so the two stay together. No time passes here: the
 * components set fields of a `Timer`, whose own update does the counting. An empty reference skips
 * just its own step, and the steps after it still run.
 */
#include "game/counting/counters.h"

#include <string>

#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/media/audio.h"
#include "engine/ui/ui.h"
#include "game/counting/timers.h"
#include "scene/scene_values.h"

namespace cw {

namespace {

void set_active(const ObjectRef& ref, bool active) {
    if (GameObject* o = ref.get()) o->set_active(active);
}

void set_label(const Handle<Text>& label, int count) {
    // A 32-bit count fits the string's own buffer: no allocation.
    if (Text* t = label.get()) t->text = std::to_string(count);
}

} // namespace

bool counter_decrease(int& counter) {
    // Testing before the decrement also leaves a negative count from the scene as it is: -3 stays
    // -3 and returns false, so the caller does not rewrite the label.
    if (counter < 1) return false;
    --counter;
    return true;
}

// A count of 7 becomes 0 with both held and stays 7 with one or none.
int car_count_reset(int count, bool trigger_held, bool grip_held) { return trigger_held && grip_held ? 0 : count; }

// PerformedPoll -----------------------------------------------------------------------------------

void PerformedPoll::reset(const InputAction* action) {
    // A button already held when polling starts is not a new press.
    last_ = action ? action->value() : glm::vec4(0.0f);
    was_pressed_ = action && action->is_pressed();
}

bool PerformedPoll::poll(const InputAction* action) {
    if (!action) return false;
    bool performed = false;
    if (action->type() == ActionType::button) {
        const bool pressed = action->is_pressed();
        // Only the change from up to down counts: down, down, up, down over four frames gives
        // true, false, false, true.
        performed = pressed && !was_pressed_;
        was_pressed_ = pressed;
    } else {
        const glm::vec4 v = action->value();
        // Moving from 0 to 0.5 to 0.8 reports twice and resting at 0.8 reports nothing. The return
        // to 0 is stored without a report, so the same push counts again afterwards.
        performed = v != last_ && v != glm::vec4(0.0f);
        last_ = v;
    }
    return performed;
}

// ActivateCounterMode -----------------------------------------------------------------------------

void ActivateCounterMode::on_start() {
    // The lookup replaces whatever the scene stored in these two fields.
    MyScript = game_object().get_component<Timer>();
    sounddata = game_object().get_component<AudioSource>();
    if (!MyScript) log::warning("ActivateCounterMode on " + game_object().path() + ": no Timer on this object");
}

void ActivateCounterMode::APressed(const CallbackContext&) {
    if (AudioSource* sound = sounddata.get()) sound->Play();
    if (Timer* timer = MyScript.get()) timer->timerIsRunning = true; // from where it stands
    set_active(StartText, false);
}

void ActivateCounterMode::BPressed(const CallbackContext&) {
    if (Timer* timer = MyScript.get()) timer->ResetCountdown();
}

// CounterController -------------------------------------------------------------------------------

void CounterController::on_enable() {
    // Taken at each enabling, so input that is already held then does not change the count.
    increase_.reset(increaseAction.action);
    decrease_.reset(decreaseAction.action);
}

void CounterController::on_start() { show(); }

void CounterController::on_update() {
    // Increase goes first: at 0, with both performed in one frame, the count goes to 1 and back to
    // 0. The other way round the decrease would be refused and 1 would remain.
    if (increase_.poll(increaseAction.action) && add_to_count(*this, "counter", counter, 1, count_reported_)) show();
    if (decrease_.poll(decreaseAction.action) && counter_decrease(counter)) show();
}

void CounterController::show() { set_label(counterText, counter); }

// CarCounter --------------------------------------------------------------------------------------

void CarCounter::Pressed(int button) {
    // The press is counted before the chord is tested: at 4, pressing the trigger with the grip
    // held gives 5, then 0.
    count(button == 0 ? +1 : -1);
    CheckForZero();
}

void CarCounter::CheckForZero() {
    if (!chord_.all_held()) return;
    autoanzahl = car_count_reset(autoanzahl, triggerButtonPressed, gripButtonPressed);
    show();
}

void CarCounter::count(int step) {
    // The label is written at every press, as it stands.
    add_to_count(*this, "autoanzahl", autoanzahl, step, count_reported_);
    show();
}

void CarCounter::show() { set_label(autoanzahlText, autoanzahl); }

// CounterActivateAndReset -------------------------------------------------------------------------

void CounterActivateAndReset::StartTimer() {
    // Leaves `timeRemaining` alone, unlike `Timer::StartTimer`, so a stopped count goes on from
    // where it stood.
    if (Timer* timer = timerSkript.get()) timer->timerIsRunning = true;
    else log::warning("CounterActivateAndReset on " + game_object().path() + ": no timerSkript");
}

void CounterActivateAndReset::ResetCounting() {
    if (Timer* timer = timerSkript.get()) {
        // A timer left running would overwrite the label below at its next update.
        timer->timerIsRunning = false;
        timer->timeRemaining = kCountingSeconds;
        // One minute digit here; the running countdown's next label has two again.
        if (Text* label = timer->timeText.get()) label->text = "2:00";
    } else {
        log::warning("CounterActivateAndReset on " + game_object().path() + ": no timerSkript");
    }
    // Setting the controller's field does not refresh its label, which it writes only at its start
    // and when its own polling changes the count. The text is therefore set here.
    if (Text* label = counterText.get()) label->text = "0";
    if (CounterController* counter = controllerSkript.get()) counter->counter = 0;
}

// CountActivator ----------------------------------------------------------------------------------

void CountActivator::on_update() {
    if (!world().input().key(Key::t)) return;
    set_active(textfeld, true);
    set_active(textfeldBeginnen, false);
}

// ChairCarCounter, detectTrain --------------------------------------------------------------------

void ChairCarCounter::on_start() { set_active(otherGameobject, false); }

// The collider is not looked at: whatever enters sets the same three states, and a second entry
// sets them again.
void ChairCarCounter::on_trigger_enter(Collider&) {
    log::info("REIN");
    set_active(lampe, false);
    set_active(aufgabenText, true);
    set_active(otherGameobject, true);
}

void ChairCarCounter::on_collision_exit(const Collision&) {
    log::info("RAUS");
    set_active(lampe, true);
    set_active(aufgabenText, false);
    set_active(otherGameobject, false);
}

void detectTrain::on_trigger_enter(Collider&) {
    log::info("IN");
    set_active(trainBlocker, true);
}

void detectTrain::on_collision_exit(const Collision&) {
    set_active(trainBlocker, false);
    log::info("OUT");
}

} // namespace cw
