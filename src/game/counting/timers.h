// The counting exercise's countdowns: `Timer`, the two-minute count of the counting rig shown as
// minutes and seconds, and `TimerZaehlungAutos`, a seconds countdown for the car-counting task.
#pragma once

#include <string>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "game/shared/countdown.h"

namespace cw {

class AudioSource;
class Text;

// The length of the counting exercise and the label of a reset countdown.
inline constexpr float kCountingSeconds = CountingCountdown::kSeconds;
inline constexpr const char* kCountingResetLabel = CountingCountdown::kResetLabel;

// What the countdown shows for `seconds` left: the next whole second as minutes and seconds, each
// with at least two digits ("{0:00}:{1:00}"). 119.99 shows 02:00, 59.5 01:00, 0.3 00:01 and
// anything in (-1, 0] 00:00. Short enough to stay in the string's own buffer (no allocation).
std::string timer_display(float seconds);

// The seconds countdown's label: "00:" and the seconds, with a 0 before a single digit once the
// count has stepped ("00:09"); the first frame shows the starting value as it is ("00:0" for 0).
std::string seconds_label(int seconds, bool stepped);

// The two-minute countdown. Runs while `timerIsRunning`: each frame takes the frame time off
// `timeRemaining` and shows it in `timeText`; the frame after it reaches zero it stops, clears the
// label, plays the audio source on its own object and shows `zeitAbgelaufenText`. The counting
// components start, stop and reset it through its fields, UI buttons through its operations, the
// walking rig through CountingCountdown.
class Timer : public Component, public CountingCountdown {
public:
    float timeRemaining = kCountingSeconds;
    bool timerIsRunning = false;
    Handle<Text> timeText;
    ObjectRef zeitAbgelaufenText;
    Handle<AudioSource> sounddata; // replaced on the first frame by the source on this object

    // From the full two minutes.
    void StartTimer();
    // Holds the count and the label where they are.
    void StopTimer();
    // The full two minutes, stopped, the label showing "02:00".
    void ResetCountdown() override;

protected:
    void on_start() override;
    void on_update() override;

private:
    void time_up();
    bool warned_no_label_ = false;
};

// Counts `secondsLeft` down to zero once, one step a second, into the Text on `textDisplay`
// (looked up each time the label is written). Starts by itself on the first frame.
class TimerZaehlungAutos : public Component {
public:
    ObjectRef textDisplay;
    int secondsLeft = 30;
    bool takingAway = false; // a one-second step is under way

protected:
    void on_start() override;
    void on_update() override;

private:
    Routine TimerTake();
    void show(bool stepped);
    bool warned_ = false;
};

} // namespace cw
