#include "game/counting/timers.h"

#include <cmath>

#include <fmt/format.h>

#include "core/log.h"
#include "core/world.h"
#include "engine/media/audio.h"
#include "engine/ui/ui.h"

namespace cw {

std::string timer_display(float seconds) {
    // The added second makes a fresh two-minute count read 02:00 rather than 01:59, and the last
    // second read 00:01.
    float u = seconds + 1.0f;
    // A scene's time that is no number, below zero or beyond any countdown shows clamped instead
    // of turning into garbage digits.
    constexpr float kLongest = 1e7f;
    if (!(u >= 0.0f)) u = 0.0f;
    if (u > kLongest) u = kLongest;
    const int minutes = static_cast<int>(std::floor(u / 60.0f));
    const int secs = static_cast<int>(std::floor(std::fmod(u, 60.0f)));
    return fmt::format("{:02}:{:02}", minutes, secs);
}

std::string seconds_label(int seconds, bool stepped) {
    return (stepped && seconds < 10 ? "00:0" : "00:") + std::to_string(seconds);
}

// Timer -------------------------------------------------------------------------------------------

void Timer::StartTimer() {
    timeRemaining = kCountingSeconds;
    timerIsRunning = true;
}

void Timer::StopTimer() { timerIsRunning = false; }

void Timer::ResetCountdown() {
    timeRemaining = kCountingSeconds;
    timerIsRunning = false;
    if (Text* label = timeText.get()) label->text = kCountingResetLabel;
}

void Timer::on_start() { sounddata = game_object().get_component<AudioSource>(); }

void Timer::on_update() {
    if (!timerIsRunning) return;
    if (timeRemaining <= 0) return time_up();
    timeRemaining -= world().clock().delta_time();
    // Shown even when it has just dropped below zero: that frame reads 00:00.
    if (Text* label = timeText.get()) {
        label->text = timer_display(timeRemaining);
    } else if (!warned_no_label_) {
        warned_no_label_ = true;
        log::warning("Timer on " + game_object().path() + ": no timeText to show the time in");
    }
}

void Timer::time_up() {
    log::info("Zeit ist abgelaufen");
    timeRemaining = 0;
    timerIsRunning = false;
    if (Text* label = timeText.get()) label->text.clear();
    if (AudioSource* sound = sounddata.get()) sound->Play();
    else log::warning("Timer on " + game_object().path() + ": no AudioSource on this object to play");
    if (GameObject* text = zeitAbgelaufenText.get()) text->set_active(true);
    else log::warning("Timer on " + game_object().path() + ": no zeitAbgelaufenText to show");
}

// TimerZaehlungAutos ------------------------------------------------------------------------------

void TimerZaehlungAutos::on_start() { show(false); }

void TimerZaehlungAutos::on_update() {
    // A step starts in the frame after the previous one ended, so one runs at a time.
    if (!takingAway && secondsLeft > 0) start_routine(TimerTake());
}

Routine TimerZaehlungAutos::TimerTake() {
    takingAway = true;
    co_await wait_seconds(1.0);
    secondsLeft -= 1;
    show(true);
    takingAway = false;
}

void TimerZaehlungAutos::show(bool stepped) {
    Text* label = textDisplay ? textDisplay->get_component<Text>() : nullptr;
    if (label) {
        label->text = seconds_label(secondsLeft, stepped);
    } else if (!warned_) {
        warned_ = true;
        log::warning("TimerZaehlungAutos on " + game_object().path() + ": no Text on textDisplay");
    }
}

} // namespace cw
