// Counter mode and counters: the countdown's A and B buttons (and A after expiry), the polled
// counter's lower bound and same-frame presses, the car counter's missing lower bound and its
// held-button reset, the UI buttons' start and "2:00" reset, the desktop key and the two zones.
#include <gtest/gtest.h>

#include <string>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "engine/media/audio.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/counting/counters.h"
#include "game/counting/timers.h"

namespace cw {
namespace {

// Drives the counting components through whole world frames and checks their labels, flags and log
// lines. The base fixture owns the world and a log capture, and input reaches a component by
// overriding an action and stepping the frame that delivers it. The derived fixtures wire their
// components on an inactive object, switch it on and step once, so a test starts after the first
// frame. Time moves with the stepped frames, so each tap also costs a running countdown two of
// them.
struct CountingTest : ::testing::Test {
    CountingTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;

    // Looks the action up before adding it, so asking twice for one name gives the same action.
    // set() and tap() look actions up by name, so a name has to pass through here before they can
    // use it.
    InputActionRef action(const char* name) {
        InputAction* a = world.actions().find(name);
        if (!a) a = &world.actions().add(name, ActionType::button);
        return {name, a};
    }
    Text* label(const char* name, const char* text) {
        Text* t = world.create_object(name)->add_component<Text>();
        t->text = text;
        return t;
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 72);
    }
    // Delivered in the next frame's input phase; that frame is stepped.
    void set(const char* name, float value) {
        // The result of find is used unchecked: the name must already be registered.
        world.actions().find(name)->set_override({value, 0, 0, 0});
        frames();
    }
    // A press frame followed by a release frame, 2/72 s in all.
    void tap(const char* name) { set(name, 1), set(name, 0); }
    // Compares whole texts, so a line that merely contains the wanted text is not counted.
    size_t lines(const char* text) {
        size_t n = 0;
        for (auto& line : logs.lines()) n += line.text == text;
        return n;
    }
};

// The counting rig's control object: Timer, ActivateCounterMode and the audio source together.
struct CounterModeTest : CountingTest {
    GameObject* rig;
    Timer* timer;
    ActivateCounterMode* mode;
    AudioSource* sound;
    Text* time_label;
    GameObject* start_text;
    GameObject* time_up;

    void SetUp() override {
        time_label = label("Zeit", "02:00");
        start_text = world.create_object("Beginnen");
        time_up = world.create_object("Zeit abgelaufen");
        time_up->set_active(false);
        rig = world.create_object("Zaehl Rig");
        // Inactive until every field below is set, so the components do not run half wired.
        rig->set_active(false);
        sound = rig->add_component<AudioSource>();
        timer = rig->add_component<Timer>();
        timer->timeText = time_label;
        timer->zeitAbgelaufenText = time_up;
        mode = rig->add_component<ActivateCounterMode>();
        mode->AButton = action("A");
        mode->BButton = action("B");
        mode->StartText = start_text;
        rig->set_active(true);
        // Neither the timer nor the sound is handed to the mode; after this frame it has found
        // both on its own object.
        frames();
    }
};

TEST_F(CounterModeTest, APlaysStartsFromWhereTheCountStandsAndHidesThePrompt) {
    EXPECT_EQ(mode->MyScript.get(), timer);
    EXPECT_EQ(mode->sounddata.get(), sound);
    timer->timeRemaining = 50;
    set("A", 1);
    EXPECT_TRUE(sound->is_playing());
    EXPECT_TRUE(timer->timerIsRunning);
    EXPECT_FALSE(start_text->active_self());
    frames();
    EXPECT_LT(timer->timeRemaining, 50.0f); // not put back to two minutes
    // Slightly less than 50 s is left, and the display rounds up to the next whole second.
    EXPECT_EQ(time_label->text, "00:50");
}

TEST_F(CounterModeTest, BStopsAndResetsToTwoMinutes) {
    tap("A");
    // Five seconds go by so that 120 below can come from the reset alone and not from a count that
    // has hardly moved.
    frames(72 * 5);
    tap("B");
    EXPECT_FALSE(timer->timerIsRunning);
    EXPECT_EQ(timer->timeRemaining, 120.0f);
    EXPECT_EQ(time_label->text, "02:00");
    frames(10);
    EXPECT_EQ(time_label->text, "02:00");
}

TEST_F(CounterModeTest, AAfterTheTimeIsUpExpiresAgainAtOnceUntilBResets) {
    // Less than one frame of 1/72 s (about 0.0139 s), so the first running frame takes the time
    // below zero and a later one runs the time-up step.
    timer->timeRemaining = 0.01f;
    tap("A");
    frames(3);
    EXPECT_EQ(lines("Zeit ist abgelaufen"), 1u);
    // Running again with nothing left: the press frame's every-frame step expires it again.
    set("A", 1);
    EXPECT_EQ(lines("Zeit ist abgelaufen"), 2u);
    EXPECT_EQ(time_label->text, "");
    EXPECT_FALSE(timer->timerIsRunning);
    set("A", 0);
    // B puts the time back to 120, so the next A counts down again and the log stays at two lines.
    tap("B");
    tap("A");
    frames();
    EXPECT_EQ(time_label->text, "02:00");
    EXPECT_EQ(lines("Zeit ist abgelaufen"), 2u);
}

TEST_F(CounterModeTest, ADisabledRigDoesNotAnswerItsButtons) {
    rig->set_active(false);
    tap("A");
    EXPECT_FALSE(timer->timerIsRunning);
    // The prompt still showing proves that the press was ignored as a whole, not just that the
    // timer stayed off.
    EXPECT_TRUE(start_text->active_self());
}

TEST_F(CounterModeTest, TheUiResetShowsOneMinuteDigitAndTheStartShowsTwoAgain) {
    GameObject* counter_object = world.create_object("Counter");
    auto* counter = counter_object->add_component<CounterController>();
    Text* count_label = label("Anzahl", "7");
    // Number and label are set separately, because the reset has to clear both: the count in the
    // controller and the text given to the buttons.
    counter->counter = 7;
    auto* buttons = world.create_object("Buttons")->add_component<CounterActivateAndReset>();
    buttons->timerSkript = timer;
    buttons->counterText = count_label;
    buttons->controllerSkript = counter;

    buttons->StartTimer();
    frames(72 * 3);
    buttons->ResetCounting();
    EXPECT_FALSE(timer->timerIsRunning);
    EXPECT_EQ(timer->timeRemaining, 120.0f);
    // The reset writes this text itself, with one minute digit, while a running frame writes two.
    EXPECT_EQ(time_label->text, "2:00");
    EXPECT_EQ(count_label->text, "0");
    EXPECT_EQ(counter->counter, 0);
    // A stopped timer leaves the label alone, so the short form stays until the next start.
    frames(5);
    EXPECT_EQ(time_label->text, "2:00");
    buttons->StartTimer();
    frames();
    // The first running frame leaves 120 - 1/72 s, which the timer's own format shows with two
    // minute digits.
    EXPECT_EQ(time_label->text, "02:00");
}

// The polled counter.
struct CounterControllerTest : CountingTest {
    CounterController* counter;
    Text* shown;
    void SetUp() override {
        // Text that is no number, so the "0" expected after the first frame must have been written
        // by the component.
        shown = label("Anzahl", "scene text");
        GameObject* o = world.create_object("Counter");
        o->set_active(false);
        counter = o->add_component<CounterController>();
        counter->counterText = shown;
        counter->increaseAction = action("Up");
        counter->decreaseAction = action("Down");
        o->set_active(true);
        frames();
    }
};

TEST_F(CounterControllerTest, ShowsTheCountFromTheFirstFrameAndCountsEachPressOnce) {
    EXPECT_EQ(shown->text, "0");
    set("Up", 1);
    frames(10); // held: still one
    set("Up", 0);
    tap("Up");
    tap("Up");
    tap("Down");
    // One held press and two taps up, one tap down: 1 + 2 - 1 = 2.
    EXPECT_EQ(counter->counter, 2);
    EXPECT_EQ(shown->text, "2");
}

TEST_F(CounterControllerTest, NeverGoesBelowZeroAndLeavesTheLabelAlone) {
    // A marker that a label write would replace: a decrease refused at zero must not rewrite the
    // label either.
    shown->text = "untouched";
    tap("Down");
    EXPECT_EQ(counter->counter, 0);
    EXPECT_EQ(shown->text, "untouched");
}

TEST_F(CounterControllerTest, AnIncreaseAndADecreaseInOneFrameCancel) {
    // Zero is the telling start: a decrease handled first would be refused there, and the increase
    // would then leave 1. The increase therefore has to come first.
    for (int start : {0, 3}) {
        counter->counter = start;
        // Both overrides are set before the one step. Calling set() twice would step in between
        // and spread the presses over two frames.
        world.actions().find("Up")->set_override({1, 0, 0, 0});
        world.actions().find("Down")->set_override({1, 0, 0, 0});
        frames();
        EXPECT_EQ(counter->counter, start) << start;
        // In the pass from 3 the label still reads "0" beforehand, so this also shows that it is
        // rewritten although the count ends where it began.
        EXPECT_EQ(shown->text, std::to_string(start));
        set("Up", 0), set("Down", 0);
    }
}

// The car counter.
struct CarCounterTest : CountingTest {
    CarCounter* cars;
    Text* shown;
    void SetUp() override {
        shown = label("Autos", "Autos: -");
        GameObject* o = world.create_object("CarCounter");
        o->set_active(false);
        cars = o->add_component<CarCounter>();
        cars->autoanzahlText = shown;
        cars->Trigger = action("Trigger");
        cars->Grip = action("Grip");
        o->set_active(true);
        frames();
    }
};

TEST_F(CarCounterTest, CountsWithTheTriggerAndGoesBelowZeroWithTheGrip) {
    frames(5);
    EXPECT_EQ(shown->text, "Autos: -"); // the scene text until the first press
    tap("Grip");
    EXPECT_EQ(cars->autoanzahl, -1);
    EXPECT_EQ(shown->text, "-1");
    tap("Trigger");
    EXPECT_EQ(shown->text, "0");
    tap("Trigger"), tap("Trigger");
    EXPECT_EQ(shown->text, "2");
    // Each tap ends with a release frame, which clears the flag of its button.
    EXPECT_FALSE(cars->triggerButtonPressed);
    EXPECT_FALSE(cars->gripButtonPressed);
}

TEST_F(CarCounterTest, HoldingOneButtonAndPressingTheOtherResetsWhateverTheCount) {
    for (int i = 0; i < 5; ++i) tap("Trigger");
    set("Trigger", 1); // held: 6
    EXPECT_TRUE(cars->triggerButtonPressed);
    // The grip first takes 6 to 5; then both flags are up and the count goes to 0.
    tap("Grip");
    EXPECT_EQ(cars->autoanzahl, 0);
    EXPECT_EQ(shown->text, "0");
    tap("Grip"); // still held trigger: -1 and back to 0
    EXPECT_EQ(shown->text, "0");
    set("Trigger", 0);

    // The same from the other side: the held grip takes 9 to 8, the trigger brings it to 9 again,
    // and both held give 0.
    cars->autoanzahl = 9;
    set("Grip", 1);
    tap("Trigger");
    EXPECT_EQ(cars->autoanzahl, 0);
    set("Grip", 0);
    // With neither button held, counting goes on normally from the reset value.
    tap("Trigger");
    EXPECT_EQ(shown->text, "1");
}

TEST_F(CarCounterTest, AReleaseWhileDisabledIsMissedAndTheFlagStays) {
    set("Trigger", 1);
    // The flags follow press and release as the enabled component receives them. A release during
    // this gap does not reach it, and enabling it again does not compare the flag with the button.
    cars->set_enabled(false);
    set("Trigger", 0);
    cars->set_enabled(true);
    EXPECT_TRUE(cars->triggerButtonPressed);
    tap("Grip"); // counts as both held
    EXPECT_EQ(cars->autoanzahl, 0);
    EXPECT_EQ(shown->text, "0");
}

TEST_F(CountingTest, CountActivatorShowsTheFieldWhileTHeld) {
    GameObject* field = world.create_object("Feld");
    field->set_active(false);
    GameObject* prompt = world.create_object("Beginnen");
    auto* activator = world.create_object("Keys")->add_component<CountActivator>();
    activator->textfeld = field;
    activator->textfeldBeginnen = prompt;
    world.input().queue_key(Key::t, true);
    frames();
    EXPECT_TRUE(field->active_self());
    EXPECT_FALSE(prompt->active_self());
    world.input().queue_key(Key::t, false);
    frames();
    // Hidden by hand while T is up: if it is still hidden two frames later, the component sets it
    // only while the key is down.
    field->set_active(false);
    frames(2);
    EXPECT_FALSE(field->active_self()); // released: nothing more
}

// A zone with a trigger volume and a kinematic body (a car, tagged "Car") that drives into it.
TEST_F(CountingTest, ZonesReactToAnyColliderAndSwitchBackWhenACollisionEnds) {
    // The starting states are chosen against the expected ones: lamp on, task and blocker off, so
    // each check after the entry sees a real change.
    GameObject* lamp = world.create_object("Lampe");
    GameObject* task = world.create_object("Aufgabe");
    task->set_active(false);
    GameObject* other = world.create_object("Weiteres");
    GameObject* blocker = world.create_object("Blocker");
    blocker->set_active(false);

    GameObject* zone = world.create_object("Zone");
    zone->set_active(false);
    zone->add_component<BoxCollider>()->isTrigger = true;
    auto* chair = zone->add_component<ChairCarCounter>();
    chair->lampe = lamp, chair->aufgabenText = task, chair->otherGameobject = other;
    auto* train = zone->add_component<detectTrain>();
    train->trainBlocker = blocker;
    zone->set_active(true);

    GameObject* car = world.create_object("Auto");
    car->set_tag("Car");
    // Starts away from the zone at the origin, so the first frames pass without an overlap.
    car->set_position({10, 0, 0});
    car->add_component<BoxCollider>();
    car->add_component<Rigidbody>()->isKinematic = true;
    frames(2);
    EXPECT_FALSE(other->active_self()); // the first frame hides it

    car->set_position({0, 0, 0});
    frames(3);
    EXPECT_EQ(lines("REIN"), 1u);
    // "REIN" ends in "IN" but does not count here, because lines() matches the whole text. Each
    // component therefore logged its own line once.
    EXPECT_EQ(lines("IN"), 1u);
    EXPECT_FALSE(lamp->active_self());
    EXPECT_TRUE(task->active_self());
    EXPECT_TRUE(other->active_self());
    EXPECT_TRUE(blocker->active_self());

    // Leaving the trigger volume is not what they wait for.
    car->set_position({10, 0, 0});
    frames(3);
    EXPECT_TRUE(task->active_self());
    EXPECT_TRUE(blocker->active_self());

    // The zone's collider is a trigger, so driving the car out does not switch things back. The
    // collision end is built by hand and passed straight to both hooks.
    Collision ended;
    ended.other = car;
    // Drops the entry lines so that indexes 0 and 1 below are the two exit lines, in call order.
    logs.clear();
    Hooks::collision_exit(*chair, ended);
    Hooks::collision_exit(*train, ended);
    EXPECT_TRUE(lamp->active_self());
    EXPECT_FALSE(task->active_self());
    EXPECT_FALSE(other->active_self());
    EXPECT_FALSE(blocker->active_self());
    // An ASSERT, because the next lines index into the list and must not run if it is shorter.
    ASSERT_EQ(logs.lines().size(), 2u);
    EXPECT_EQ(logs.lines()[0].text, "RAUS");
    EXPECT_EQ(logs.lines()[1].text, "OUT");
}

} // namespace
} // namespace cw
