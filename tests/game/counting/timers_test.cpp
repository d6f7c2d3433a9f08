// Countdowns: the display rule, the two-minute Timer's running frames, its single time-up step and
// its stop, and the seconds countdown's steps and labels.
#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/media/audio.h"
#include "engine/ui/ui.h"
#include "game/counting/timers.h"

namespace cw {
namespace {

// Checks the countdown's text rule by itself, then runs the two countdown components in a stepped
// world. Time passes only through the frames a test steps, so expected labels follow from frame
// counts, normally at 1/72 s each. The seconds countdown borrows the label of the timer fixture,
// whose own timer stays idle there and does not write to it.
TEST(TimerDisplay, ShowsTheNextWholeSecondAsMinutesAndSeconds) {
    struct Case {
        float seconds;
        const char* shown;
    };
    // The text shows the whole seconds of the value plus one: 59.5 becomes 60.5 and gives 01:00,
    // 120 becomes 121 and gives 02:01. Exactly 0 thus still shows 00:01, and 00:00 needs a value
    // below zero or NaN. The upper clamp shows 166666 * 60 + 40 = 10,000,000 seconds.
    for (const Case& c : {Case{119.99f, "02:00"}, Case{120.0f, "02:01"}, Case{60.0f, "01:01"},
                          Case{59.5f, "01:00"}, Case{58.99f, "00:59"}, Case{9.2f, "00:10"},
                          Case{0.3f, "00:01"}, Case{0.0f, "00:01"}, Case{-0.02f, "00:00"}, Case{-0.99f, "00:00"},
                          // Scene values that are no countdown: clamped, never undefined digits.
                          Case{-30.0f, "00:00"}, Case{std::nanf(""), "00:00"}, Case{1e30f, "166666:40"}})
        EXPECT_EQ(timer_display(c.seconds), c.shown) << c.seconds;
}

struct TimerTest : ::testing::Test {
    TimerTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;
    Timer* timer = nullptr;
    Text* label = nullptr;
    GameObject* time_up = nullptr;
    AudioSource* sound = nullptr;

    void SetUp() override {
        label = world.create_object("Label")->add_component<Text>();
        label->text = "02:00";
        time_up = world.create_object("Zeit abgelaufen");
        time_up->set_active(false);
        GameObject* rig = world.create_object("Rig");
        sound = rig->add_component<AudioSource>();
        timer = rig->add_component<Timer>();
        timer->timeText = label;
        timer->zeitAbgelaufenText = time_up;
        world.step(1.0 / 72); // first frame: the timer finds the sound
    }
    void frames(int n, double dt = 1.0 / 72) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
    size_t time_up_lines() {
        size_t n = 0;
        for (auto& line : logs.lines()) n += line.text == "Zeit ist abgelaufen";
        return n;
    }
};

TEST_F(TimerTest, AFreshCountShowsTwoMinutesAfterItsFirstFrameForAnyFrameTimeBelowASecond) {
    for (double dt : {1.0 / 72, 1.0 / 30, 0.5, 0.99}) {
        // Puts the time back to 120 in every pass, so nothing carries over from the frame time
        // before.
        timer->StartTimer();
        frames(1, dt);
        // Even the longest frame leaves 120 - 0.99 = 119.01 s, which still rounds up to two
        // minutes.
        EXPECT_EQ(label->text, "02:00") << dt;
        EXPECT_FLOAT_EQ(timer->timeRemaining, 120.0f - float(dt));
    }
}

TEST_F(TimerTest, TheFrameBelowZeroShowsZeroAndTheNextRunsTheTimeUpStepOnce) {
    EXPECT_EQ(timer->sounddata.get(), sound);
    // A frame takes about 0.0139 s, so the first one ends near -0.004.
    timer->timeRemaining = 0.01f;
    // The flag is set directly because StartTimer would put the time back to 120.
    timer->timerIsRunning = true;
    frames(1);
    EXPECT_EQ(label->text, "00:00");
    EXPECT_TRUE(timer->timerIsRunning);
    EXPECT_LT(timer->timeRemaining, 0.0f);
    // The frame that crosses zero still counts as a running one; the time-up step waits for a
    // frame that begins with no time left.
    EXPECT_EQ(time_up_lines(), 0u);
    EXPECT_FALSE(time_up->active_self());

    frames(1);
    EXPECT_EQ(time_up_lines(), 1u);
    EXPECT_EQ(label->text, "");
    EXPECT_FALSE(timer->timerIsRunning);
    EXPECT_EQ(timer->timeRemaining, 0.0f);
    EXPECT_TRUE(sound->is_playing());
    EXPECT_TRUE(time_up->active_self());

    frames(30);
    EXPECT_EQ(time_up_lines(), 1u);
    EXPECT_EQ(label->text, "");
}

// Zero already means no time left, so one frame is enough here, without the extra frame that
// crosses zero.
TEST_F(TimerTest, SettingTheFlagWithNoTimeLeftExpiresInTheNextFrame) {
    timer->timeRemaining = 0;
    timer->timerIsRunning = true;
    frames(1);
    EXPECT_EQ(time_up_lines(), 1u);
    EXPECT_FALSE(timer->timerIsRunning);
}

TEST_F(TimerTest, StopFreezesTheLabelAndTheFlagContinuesFromTheTimeLeft) {
    timer->StartTimer();
    frames(72 * 10); // ten seconds
    // A copy, so the later comparison is with the text at the moment of stopping.
    const std::string shown = label->text;
    // About 110 s are left and the display adds one: 111 s is 01:51.
    EXPECT_EQ(shown, "01:51");
    timer->StopTimer();
    const float left = timer->timeRemaining;
    frames(72 * 3);
    EXPECT_EQ(label->text, shown);
    EXPECT_EQ(timer->timeRemaining, left);
    // Resumes from the time left, which StartTimer would overwrite.
    timer->timerIsRunning = true;
    frames(72);
    EXPECT_EQ(label->text, "01:50");
    // 72 separate float subtractions do not add up to exactly one second, hence the tolerance.
    EXPECT_NEAR(timer->timeRemaining, left - 1.0f, 1e-3);
}

TEST_F(TimerTest, MissingLabelAndTimeUpObjectAreWarningsNotCrashes) {
    timer->timeText = nullptr;
    timer->zeitAbgelaufenText = nullptr;
    timer->timeRemaining = 0.01f;
    timer->timerIsRunning = true;
    frames(5);
    EXPECT_FALSE(timer->timerIsRunning);
    EXPECT_EQ(time_up_lines(), 1u);
    // The label is wanted twice, when the time drops below zero and when the time-up step clears
    // it, yet it is warned about once.
    EXPECT_EQ(logs.count(LogLevel::warning), 2u); // the label once, the time-up object once
}

// The seconds countdown.
struct SecondsTest : TimerTest {
    // The object stays inactive until the start value is set, because the first label is made from
    // it. textDisplay takes the object that carries the Text, not the Text itself.
    TimerZaehlungAutos* countdown(int from) {
        GameObject* o = world.create_object("Countdown");
        o->set_active(false);
        auto* c = o->add_component<TimerZaehlungAutos>();
        c->textDisplay = &label->game_object();
        c->secondsLeft = from;
        o->set_active(true);
        return c;
    }
};

TEST_F(SecondsTest, CountsDownOneStepASecondFromThirty) {
    auto* c = countdown(30);
    frames(1);
    EXPECT_EQ(label->text, "00:30");
    // True while a one-second step is under way; the number changes when the step ends.
    EXPECT_TRUE(c->takingAway);
    frames(72);
    EXPECT_EQ(label->text, "00:29");
    EXPECT_EQ(c->secondsLeft, 29);
    // A step starts in the frame after the last one ended: 73 frames of 1/72 s each.
    frames(72);
    EXPECT_EQ(label->text, "00:29");
    frames(1);
    EXPECT_EQ(label->text, "00:28");
    // 00:10 is followed by 00:09 with the leading zero.
    frames(73 * 18);
    // 18 steps from 28.
    EXPECT_EQ(label->text, "00:10");
    frames(73);
    EXPECT_EQ(label->text, "00:09");
    // Down to zero, then nothing more.
    frames(73 * 9);
    EXPECT_EQ(label->text, "00:00");
    EXPECT_EQ(c->secondsLeft, 0);
    EXPECT_FALSE(c->takingAway);
    frames(72 * 3);
    EXPECT_EQ(label->text, "00:00");
    EXPECT_EQ(c->secondsLeft, 0);
}

TEST_F(SecondsTest, FromZeroShowsTheBareZeroAndNeverCounts) {
    auto* c = countdown(0);
    frames(72 * 2);
    // The starting label is not padded, and with nothing to count no step ever rewrites it.
    EXPECT_EQ(label->text, "00:0");
    EXPECT_FALSE(c->takingAway);
    EXPECT_EQ(c->secondsLeft, 0);
}

TEST(SecondsLabel, AddsTheLeadingZeroOnlyToStepsBelowTen) {
    // The flag separates the starting label (false), which puts the number after "00:" as it is,
    // from the label of a step (true), which pads to two digits.
    EXPECT_EQ(seconds_label(30, false), "00:30");
    EXPECT_EQ(seconds_label(5, false), "00:5");
    EXPECT_EQ(seconds_label(10, true), "00:10");
    EXPECT_EQ(seconds_label(9, true), "00:09");
    EXPECT_EQ(seconds_label(0, true), "00:00");
}

} // namespace
} // namespace cw
