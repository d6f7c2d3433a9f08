// Keyboard, mouse and key names; input actions: button, value and pass-through events, the
// listeners and component bindings, overrides and the actions file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "engine/input/input_bindings.h"

namespace cw {
namespace {

// The expected lists of the tests compare against these exact words, so a changed spelling fails
// them. The switch has no default, which lets a compiler warn when a new phase is not handled
// here.
const char* phase_name(ActionPhase p) {
    switch (p) {
    case ActionPhase::waiting: return "waiting";
    case ActionPhase::started: return "started";
    case ActionPhase::performed: return "performed";
    case ActionPhase::canceled: return "canceled";
    }
    // Reached only by a value outside the four enumerators. It keeps the function from running off
    // its end without a result.
    return "?";
}

// Records every event of an action as "phase" or "phase x y".
struct Recorder {
    // One list for whatever this recorder listens to. Events of several actions therefore land in
    // the order they were raised, as when a button and a value action share `rec` in one test.
    std::vector<std::string> calls;
    // Adds one listener to each of the three events. The lambdas keep `this`, so the recorder must
    // neither move nor die while the action can still raise. Listening twice to the same action
    // would record each event twice, since equal listeners are separate entries.
    void listen(InputAction& a, bool with_value = false) {
        for (ActionEvent* e : {&a.started, &a.performed, &a.canceled}) {
            e->add([this, with_value](const CallbackContext& c) {
                std::string s = phase_name(c.phase);
                if (with_value) {
                    // The value is read inside the raise, so the text shows what a handler sees at
                    // that moment. "canceled 0 0" thus proves that the value is already back at
                    // rest when canceled goes out.
                    glm::vec2 v = c.read_vec2();
                    s += " " + format_float(v.x) + " " + format_float(v.y);
                }
                calls.push_back(s);
            });
        }
    }
    // The exchange hands out the list and leaves an empty one, so each expectation covers just the
    // events since the last take. A take whose result is dropped clears the events of a setup
    // step.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

using Calls = std::vector<std::string>;

// Keyboard ------------------------------------------------------------------------------------

TEST(Input, KeyEdgesHoldForExactlyOneFrame) {
    Input in;
    in.queue_key(Key::space, true);
    EXPECT_FALSE(in.key(Key::space)) << "queued events wait for the next input phase";
    in.begin_frame();
    EXPECT_TRUE(in.key(Key::space));
    EXPECT_TRUE(in.key_down(Key::space));
    EXPECT_TRUE(in.any_key_down());
    EXPECT_FALSE(in.key_up(Key::space));
    // A frame with no queued events: the held state stays while the down edge and any_key_down are
    // cleared.
    in.begin_frame();
    EXPECT_TRUE(in.key(Key::space));
    EXPECT_FALSE(in.key_down(Key::space));
    EXPECT_FALSE(in.any_key_down());
    in.queue_key(Key::space, true); // a repeat of a held key is no new press
    in.begin_frame();
    EXPECT_FALSE(in.key_down(Key::space));
    in.queue_key(Key::space, false);
    in.begin_frame();
    EXPECT_FALSE(in.key(Key::space));
    EXPECT_TRUE(in.key_up(Key::space));
    in.begin_frame();
    EXPECT_FALSE(in.key_up(Key::space));
}

// The edges have to come from the queued events themselves. Comparing the held state of two frames
// would find the key up both times and lose the tap.
TEST(Input, DownAndUpInOneFrameGiveBothEdgesAndLeaveTheKeyUp) {
    Input in;
    in.queue_key(Key::q, true);
    in.queue_key(Key::q, false);
    in.begin_frame();
    EXPECT_TRUE(in.key_down(Key::q));
    EXPECT_TRUE(in.key_up(Key::q));
    EXPECT_FALSE(in.key(Key::q));
    in.begin_frame();
    EXPECT_FALSE(in.key_down(Key::q));
    EXPECT_FALSE(in.key_up(Key::q));
}

TEST(Input, DigitRowAndKeypadAreDifferentKeys) {
    Input in;
    in.queue_key(Key::alpha5, true);
    in.begin_frame();
    EXPECT_TRUE(in.key_down("5"));
    EXPECT_TRUE(in.key_down("Alpha5"));
    EXPECT_FALSE(in.key_down("keypad5"));
    EXPECT_FALSE(in.key_down("[5]"));
    // Both events fall into one frame. The digit key must report its release while the keypad key
    // reports its press, so a lookup that mixed up the two keys would show here.
    in.queue_key(Key::alpha5, false);
    in.queue_key(Key::keypad5, true);
    in.begin_frame();
    EXPECT_TRUE(in.key_down("keypad5"));
    EXPECT_TRUE(in.key_down("Keypad5"));
    EXPECT_TRUE(in.key_down("[5]"));
    EXPECT_FALSE(in.key_down("5"));
    EXPECT_FALSE(in.key("5"));
    EXPECT_TRUE(in.key_up("5"));
}

// The same key answers to its spaced lower-case name and to its joined capitalised one. A name
// that is unknown or empty reads as not pressed instead of failing.
TEST(Input, KeysByNameAndUnknownNames) {
    Input in;
    in.queue_key(Key::return_, true);
    in.queue_key(Key::left_shift, true);
    in.begin_frame();
    EXPECT_TRUE(in.key_down("return"));
    EXPECT_TRUE(in.key_down("Return"));
    EXPECT_TRUE(in.key("left shift"));
    EXPECT_TRUE(in.key("LeftShift"));
    EXPECT_FALSE(in.key("no such key"));
    EXPECT_FALSE(in.key_down(""));
}

// Used in both directions: as a spelling that key_from_name must accept, where several names may
// give one key, and as the single name that key_name must return for a key.
struct NameCase {
    const char* name;
    Key key;
};

TEST(KeyNames, TableOfNamesAndAliases) {
    const NameCase cases[] = {
        {"a", Key::a}, {"A", Key::a}, {"z", Key::z}, {"5", Key::alpha5}, {"Alpha5", Key::alpha5},
        {"alpha0", Key::alpha0}, {"keypad5", Key::keypad5}, {"Keypad5", Key::keypad5}, {"[5]", Key::keypad5},
        {"[0]", Key::keypad0}, {"return", Key::return_}, {"Return", Key::return_}, {"RETURN", Key::return_},
        {"space", Key::space}, {"Space", Key::space}, {"backspace", Key::backspace},
        {"Backspace", Key::backspace}, {"escape", Key::escape}, {"Escape", Key::escape},
        {"equals", Key::equals}, {"Equals", Key::equals}, {"minus", Key::minus}, {"Minus", Key::minus},
        {"up", Key::up}, {"UpArrow", Key::up}, {"down", Key::down}, {"left", Key::left},
        {"LeftArrow", Key::left}, {"right", Key::right}, {"tab", Key::tab}, {"Tab", Key::tab},
        {"left shift", Key::left_shift}, {"LeftShift", Key::left_shift}, {"right shift", Key::right_shift},
        {"left ctrl", Key::left_ctrl}, {"LeftControl", Key::left_ctrl}, {"right alt", Key::right_alt},
        {"page up", Key::page_up}, {"PageUp", Key::page_up}, {"keypad enter", Key::keypad_enter},
        {"KeypadEnter", Key::keypad_enter}, {"[+]", Key::keypad_plus}, {"KeypadMinus", Key::keypad_minus},
        {"f1", Key::f1}, {"F12", Key::f12}, {"delete", Key::delete_}, {"BackQuote", Key::backquote},
        {"left bracket", Key::left_bracket}, {"none", Key::none},
    };
    for (const NameCase& c : cases) {
        // The result is an optional, and the assertion stops the test before an empty one is
        // dereferenced. "none" is a known name whose result holds Key::none, which is not the same
        // as the empty result for an unknown name.
        auto k = key_from_name(c.name);
        ASSERT_TRUE(k.has_value()) << c.name;
        EXPECT_EQ(*k, c.key) << c.name;
    }
    // Near misses of valid names: a prefix without its digit, two digits where one is allowed, a
    // doubled space, a function key past the ones in the table. The last one is not ASCII, so the
    // lookup also has to cope with bytes outside the range of its own names.
    for (const char* bad : {"", "alpha", "keypad", "[55]", "left  shift", "f13", "Alpha10", "ä"})
        EXPECT_FALSE(key_from_name(bad).has_value()) << bad;
}

TEST(KeyNames, CanonicalNamesAreLowerCaseAndRoundTrip) {
    const NameCase canonical[] = {
        {"a", Key::a}, {"5", Key::alpha5}, {"keypad5", Key::keypad5}, {"return", Key::return_},
        {"space", Key::space}, {"backspace", Key::backspace}, {"escape", Key::escape},
        {"equals", Key::equals}, {"minus", Key::minus}, {"up", Key::up}, {"down", Key::down},
        {"left", Key::left}, {"right", Key::right}, {"tab", Key::tab}, {"left shift", Key::left_shift},
    };
    for (const NameCase& c : canonical) EXPECT_EQ(key_name(c.key), c.name);

    // The set holds views, not copies, so the text that key_name returns must outlive the loop.
    std::set<std::string_view> seen;
    // Walks the whole enum by number. This needs enumerators without gaps from 0 and `count` as
    // the last one; a key added without a name fails at the empty check.
    for (int i = 0; i < static_cast<int>(Key::count); ++i) {
        const Key k = static_cast<Key>(i);
        const std::string_view name = key_name(k);
        ASSERT_FALSE(name.empty()) << i;
        // insert reports false in `second` when the name is already there. Two keys sharing a name
        // could not both survive the round trip below, as one name leads back to one key.
        EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name;
        for (char ch : name) EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << name;
        auto back = key_from_name(name);
        ASSERT_TRUE(back.has_value()) << name;
        EXPECT_EQ(*back, k) << name;
    }
}

// Mouse and text ------------------------------------------------------------------------------

TEST(Input, MouseButtonsAxesScrollAndText) {
    Input in;
    // The test takes the starting position as it finds it, because relative moves are added to it.
    const glm::vec2 start = in.mouse_position();
    in.queue_mouse_button(0, true);
    // Moves within a frame add up: x is 10 + 5 = 15 and y is -20. The position changes by the full
    // 15 and -20, while the axes report a tenth of it, 1.5 and -2.0. The scroll of 2 reads as 0.2
    // in the same way.
    in.queue_mouse_move(10, -20);
    in.queue_mouse_move(5, 0);
    in.queue_scroll(2);
    in.queue_text("ab");
    in.queue_text("c");
    in.begin_frame();
    EXPECT_TRUE(in.mouse_button(0));
    EXPECT_TRUE(in.mouse_button_down(0));
    EXPECT_FALSE(in.mouse_button(1));
    // A button that had no event reads as up, also at a higher index.
    EXPECT_FALSE(in.mouse_button(7));
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 1.5f);
    EXPECT_FLOAT_EQ(in.axis("Mouse Y"), -2.0f);
    EXPECT_FLOAT_EQ(in.axis("Mouse ScrollWheel"), 0.2f);
    EXPECT_EQ(in.axis("Horizontal"), 0.0f);
    EXPECT_EQ(in.mouse_position(), start + glm::vec2(15, -20));
    EXPECT_EQ(in.typed_text(), "abc");

    in.queue_mouse_button(0, false);
    // Sets the position outright instead of adding to it. The axis is still expected at 0 in this
    // frame, so placing the pointer does not count as movement.
    in.queue_mouse_position({100, 50});
    in.begin_frame();
    EXPECT_FALSE(in.mouse_button(0));
    EXPECT_FALSE(in.mouse_button_down(0));
    EXPECT_TRUE(in.mouse_button_up(0));
    EXPECT_EQ(in.axis("Mouse X"), 0.0f) << "movement lasts one frame";
    EXPECT_EQ(in.axis("Mouse ScrollWheel"), 0.0f);
    EXPECT_EQ(in.mouse_position(), glm::vec2(100, 50));
    EXPECT_EQ(in.typed_text(), "");
    in.begin_frame();
    EXPECT_FALSE(in.mouse_button_up(0));
}

// The cursor settings are not queued: the getters show them at once, with no begin_frame in
// between.
TEST(Input, Cursor) {
    Input in;
    EXPECT_EQ(in.cursor_lock(), CursorLockMode::None);
    EXPECT_TRUE(in.cursor_visible());
    in.set_cursor_lock(CursorLockMode::Locked);
    in.set_cursor_visible(false);
    in.set_cursor_image("kasten");
    EXPECT_EQ(in.cursor_lock(), CursorLockMode::Locked);
    EXPECT_FALSE(in.cursor_visible());
    EXPECT_EQ(in.cursor_image(), "kasten");
}

// Action semantics ----------------------------------------------------------------------------

struct ActionsTest : ::testing::Test {
    // Input and actions are used here without a World, so a test decides itself when a frame
    // passes. `rec` is declared last and is therefore destroyed first; the listeners in `actions`
    // point to it, so nothing may be raised after that.
    Input keys;
    InputActions actions;
    Recorder rec;
    // The order matters: begin_frame applies the queued events, and dispatch then reads the
    // resulting key states. The other way round, each key would reach the actions one frame late.
    void frame() {
        keys.begin_frame();
        actions.dispatch(keys);
    }
    // Only queues the event. Several calls before one frame() therefore happen together in that
    // frame.
    void key(Key k, bool down) { keys.queue_key(k, down); }
};

// Follows one press through its phases. A press raises started and performed in the same dispatch
// and rests in performed; the release raises canceled and leaves the action in waiting.
TEST_F(ActionsTest, ButtonPressStartsThenPerformsReleaseCancels) {
    InputAction& a = actions.add("Jump", ActionType::button);
    a.add_binding({"<Keyboard>/space", ""});
    rec.listen(a);
    frame();
    EXPECT_EQ(rec.take(), Calls{});
    key(Key::space, true);
    frame();
    EXPECT_EQ(rec.take(), (Calls{"started", "performed"}));
    EXPECT_TRUE(a.is_pressed());
    EXPECT_EQ(a.value().x, 1.0f);
    EXPECT_EQ(a.phase(), ActionPhase::performed);
    frame();
    EXPECT_EQ(rec.take(), Calls{}) << "holding raises nothing";
    key(Key::space, false);
    frame();
    EXPECT_EQ(rec.take(), Calls{"canceled"});
    EXPECT_FALSE(a.is_pressed());
    EXPECT_EQ(a.phase(), ActionPhase::waiting);
    // A tap within one frame never shows as held: no event at all.
    key(Key::space, true);
    // Input reports both edges for this sequence, but an action compares the held state from one
    // dispatch to the next, and that is up both times.
    key(Key::space, false);
    frame();
    EXPECT_EQ(rec.take(), Calls{});
}

TEST_F(ActionsTest, ButtonFromAFedControlUsesThePressPoint) {
    InputAction& a = actions.add("Trigger", ActionType::button);
    a.add_binding({"<XRController>{RightHand}/trigger", ""});
    rec.listen(a);
    // A control set this way is a state, not an event: it holds over later frames until it is set
    // again. 0.3 lies below the press point and 0.8 above it, so the button goes from nothing
    // straight to pressed.
    actions.set_control("<XRController>{RightHand}/trigger", {0.3f, 0, 0, 0});
    frame();
    EXPECT_EQ(rec.take(), Calls{});
    // Below the press point a button reads 0, not the raw 0.3. The raw value stays available
    // through control().
    EXPECT_EQ(a.value().x, 0.0f);
    actions.set_control("<XRController>{RightHand}/trigger", {0.8f, 0, 0, 0});
    frame();
    EXPECT_EQ(rec.take(), (Calls{"started", "performed"}));
    EXPECT_EQ(a.value().x, 1.0f) << "buttons read 0 or 1";
    EXPECT_EQ(actions.control("<XRController>{RightHand}/trigger").x, 0.8f);
    EXPECT_EQ(actions.control("<Gamepad>/nothing"), glm::vec4(0.0f));
}

// For a value action, rest is zero. Leaving it raises started and performed, a change away from
// rest raises performed alone, and the return to zero raises canceled without a performed for the
// zero.
TEST_F(ActionsTest, ValueLeavesRestChangesAndReturns) {
    InputAction& a = actions.add("Move", ActionType::value);
    a.add_binding({"<Gamepad>/leftStick", ""});
    rec.listen(a, true);
    actions.set_control("<Gamepad>/leftStick", {0.5f, 0, 0, 0});
    frame();
    EXPECT_EQ(rec.take(), (Calls{"started 0.5 0", "performed 0.5 0"}));
    frame();
    EXPECT_EQ(rec.take(), Calls{}) << "no change, no event";
    actions.set_control("<Gamepad>/leftStick", {0.5f, -0.25f, 0, 0});
    frame();
    EXPECT_EQ(rec.take(), Calls{"performed 0.5 -0.25"});
    actions.set_control("<Gamepad>/leftStick", {0, 0, 0, 0});
    frame();
    EXPECT_EQ(rec.take(), Calls{"canceled 0 0"});
    EXPECT_EQ(a.phase(), ActionPhase::waiting);
}

// The four keys with a direction in their second field form one vector, while the stick gives its
// value by itself. The longer of the two vectors is used: a single key has length 1 and beats the
// stick at 0.25.
TEST_F(ActionsTest, KeyboardCompositeGivesAVectorAndTheStrongestBindingWins) {
    InputAction& a = actions.add("Move", ActionType::value);
    a.add_binding({"<Gamepad>/leftStick", ""});
    a.add_binding({"<Keyboard>/up", "up"});
    a.add_binding({"<Keyboard>/down", "down"});
    a.add_binding({"<Keyboard>/left", "left"});
    a.add_binding({"<Keyboard>/right", "right"});
    rec.listen(a, true);
    actions.set_control("<Gamepad>/leftStick", {0.25f, 0, 0, 0});
    key(Key::up, true);
    frame();
    EXPECT_EQ(rec.take(), (Calls{"started 0 1", "performed 0 1"}));
    // Up and right together make (1, 1), of length 1.414; divided by its length, that is 0.7071 on
    // each axis.
    key(Key::right, true);
    frame();
    EXPECT_NEAR(a.value().x, 0.70710677f, 1e-6f) << "diagonals are normalised";
    EXPECT_NEAR(a.value().y, 0.70710677f, 1e-6f);
    key(Key::up, false);
    key(Key::right, false);
    // Drops the events of the diagonal frame. The key releases above are only queued, so nothing
    // of theirs is lost.
    rec.take();
    frame();
    // The value goes from the diagonal directly to the stick's 0.25 without touching zero, so this
    // is a change and not a cancel.
    EXPECT_EQ(rec.take(), Calls{"performed 0.25 0"}) << "the stick is left";
    key(Key::left, true);
    // Left and right add up to -1 + 1 = 0, which is shorter than the stick's 0.25. The value stays
    // (0.25, 0), and an unchanged value raises nothing.
    key(Key::right, true);
    frame();
    EXPECT_EQ(rec.take(), Calls{}) << "left and right cancel out; the stick still wins";
}

TEST_F(ActionsTest, PassThroughPerformsOnEveryChange) {
    InputAction& a = actions.add("Head", ActionType::pass_through);
    a.add_binding({"<XRHMD>/centerEyeRotation", ""});
    std::vector<glm::quat> seen;
    a.performed.add([&](const CallbackContext& c) {
        EXPECT_EQ(c.phase, ActionPhase::performed);
        seen.push_back(c.read_quat());
    });
    rec.listen(a);
    frame();
    EXPECT_TRUE(seen.empty());
    const glm::quat q = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
    // The control stores x, y, z, w, whereas the glm::quat constructor takes w first. Mixing up
    // the two orders would turn one rotation into another.
    actions.set_control("<XRHMD>/centerEyeRotation", {q.x, q.y, q.z, q.w});
    frame();
    // A second frame with the same rotation. It must add nothing, which is why two entries are
    // expected after three fed frames.
    frame();
    const glm::quat r = glm::angleAxis(0.7f, glm::vec3(0, 1, 0));
    actions.set_control("<XRHMD>/centerEyeRotation", {r.x, r.y, r.z, r.w});
    frame();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], q);
    EXPECT_EQ(seen[1], r);
    EXPECT_EQ(rec.take(), (Calls{"performed", "performed"})) << "never started or canceled";
    // A context built by hand around an action that was never dispatched. Its value is all zeros,
    // which is no rotation, so read_quat has to give the identity, with w = 1, in its place.
    CallbackContext fresh{actions.add("Unfed", ActionType::pass_through), ActionPhase::waiting};
    EXPECT_EQ(fresh.read_quat(), glm::quat(1, 0, 0, 0)) << "a pose never fed reads as identity";
}

TEST_F(ActionsTest, ActionsDispatchInTheirOrder) {
    InputAction& first = actions.add("First", ActionType::button);
    // `first` is used again after this call, so adding an action must leave references to the
    // earlier ones valid.
    InputAction& second = actions.add("Second", ActionType::button);
    first.add_binding({"<Keyboard>/x", ""});
    second.add_binding({"<Keyboard>/x", ""});
    std::vector<std::string> order;
    first.started.add([&](const CallbackContext&) { order.push_back("First"); });
    second.started.add([&](const CallbackContext&) { order.push_back("Second"); });
    // One key feeds both actions; the first to react does not use it up.
    key(Key::x, true);
    frame();
    EXPECT_EQ(order, (std::vector<std::string>{"First", "Second"}));
}

TEST_F(ActionsTest, OverrideTakesEffectInTheNextDispatchPastTheBindings) {
    InputAction& a = actions.add("Primary", ActionType::button);
    a.add_binding({"<Keyboard>/j", ""});
    rec.listen(a);
    // Stores the value for later. Phase and value of the action change in the next dispatch, so
    // handlers run in the input phase and not inside this call.
    a.set_override({1, 0, 0, 0});
    EXPECT_EQ(rec.take(), Calls{}) << "nothing before the input phase";
    EXPECT_FALSE(a.is_pressed());
    frame();
    EXPECT_EQ(rec.take(), (Calls{"started", "performed"}));
    key(Key::j, true);
    frame();
    EXPECT_EQ(rec.take(), Calls{});
    // An override of zero is still an override: it forces the button up against the held key. Only
    // clear_override gives control back to the bindings.
    a.set_override({0, 0, 0, 0});
    frame();
    EXPECT_EQ(rec.take(), Calls{"canceled"}) << "the override holds although the key is down";
    a.clear_override();
    frame();
    EXPECT_EQ(rec.take(), (Calls{"started", "performed"})) << "back to the bindings: the key is held";

    // This action has no bindings at all; the override alone drives it through started, performed
    // and canceled.
    InputAction& v = actions.add("Stick", ActionType::value);
    rec.listen(v, true);
    v.set_override({0.5f, 1, 0, 0});
    frame();
    v.set_override({0, 0, 0, 0});
    frame();
    EXPECT_EQ(rec.take(), (Calls{"started 0.5 1", "performed 0.5 1", "canceled 0 0"}));
}

TEST_F(ActionsTest, DisableCancelsARunningPressAndRaisesNothingWhileDisabled) {
    InputAction& a = actions.add("Grip", ActionType::button);
    a.add_binding({"<Keyboard>/v", ""});
    rec.listen(a);
    key(Key::v, true);
    frame();
    rec.take();
    // Unlike an override, disabling acts at once: canceled is raised inside the call, with no
    // frame in between.
    a.disable();
    EXPECT_EQ(rec.take(), Calls{"canceled"});
    EXPECT_FALSE(a.is_pressed());
    key(Key::v, false);
    frame();
    key(Key::v, true);
    frame();
    EXPECT_EQ(rec.take(), Calls{});
    // The key has been down since before this call. The first dispatch after it finds the action
    // at rest and the key held, so it counts as a new press.
    a.enable();
    frame();
    EXPECT_EQ(rec.take(), (Calls{"started", "performed"}));

    InputAction& s = actions.add("Stick", ActionType::value);
    rec.listen(s, true);
    s.set_override({1, 0, 0, 0});
    frame();
    rec.take();
    s.disable();
    EXPECT_EQ(rec.take(), Calls{"canceled 0 0"});
    a.disable();
    // The first call ends the press that was still running, and the second finds nothing to end.
    // Hence one canceled and not two.
    a.disable();
    EXPECT_EQ(rec.take(), Calls{"canceled"}) << "only a running press is canceled";
}

TEST_F(ActionsTest, AStartedHandlerThatDisablesTheActionEndsThePress) {
    InputAction& a = actions.add("Grip", ActionType::button);
    a.set_override({1, 0, 0, 0});
    rec.listen(a);
    // Added after the recorder, so "started" is on the list before the action is disabled. The
    // disable raises canceled while started is still being raised, and dispatch must then notice
    // that the press is over. Without that check the list would end in "performed".
    a.started.add([&](const CallbackContext&) { a.disable(); });
    frame();
    EXPECT_EQ(rec.take(), (Calls{"started", "canceled"})) << "no performed after the cancel";
    EXPECT_FALSE(a.is_pressed());
    EXPECT_EQ(a.phase(), ActionPhase::waiting);
}

// Registrations -------------------------------------------------------------------------------

TEST(ActionEvent, RemovalDuringARaiseAndAdditionsWaitForTheNextRaise) {
    InputActions actions;
    InputAction& a = actions.add("A", ActionType::button);
    ActionEvent& ev = a.started;
    // The event is raised directly with a context made by hand, with no dispatch involved, so the
    // test sees nothing but the rules of the listener list.
    CallbackContext ctx{a, ActionPhase::started};
    std::vector<std::string> calls;
    // Declared ahead of the listeners and captured by reference, because the first one needs its
    // own token and that of the second, and both are known only once add has returned.
    ListenerId first = 0, second = 0;
    first = ev.add([&](const CallbackContext&) {
        calls.push_back("first");
        ev.remove(second); // later in the list
        // The lambda goes on after removing itself and still uses its captures in the next line.
        // The event must therefore keep a removed listener alive until the raise is done with it.
        ev.remove(first);  // itself
        ev.add([&](const CallbackContext&) { calls.push_back("third"); });
    });
    second = ev.add([&](const CallbackContext&) { calls.push_back("second"); });
    ev.raise(ctx);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}))
        << "a removed entry present at the start is still called; an added one waits";
    // Two removed and one added leaves one: size() already leaves out the removed entries.
    EXPECT_EQ(ev.size(), 1u);
    calls.clear();
    ev.raise(ctx);
    EXPECT_EQ(calls, (std::vector<std::string>{"third"}));
}

TEST(ActionEvent, AnEntryRemovedBeforeANestedRaiseIsNotCalledByIt) {
    InputActions actions;
    InputAction& a = actions.add("A", ActionType::button);
    ActionEvent& ev = a.started;
    CallbackContext ctx{a, ActionPhase::started};
    int calls_second = 0;
    bool nested = false;
    ListenerId second = 0;
    ev.add([&](const CallbackContext& c) {
        // The nested raise calls this listener again, and the flag ends that second call; without
        // it the raises would recurse without end. The path is: outer raise, removal of the second
        // listener, nested raise that skips it, then the outer raise still calls it, which makes
        // one call.
        if (nested) return;
        nested = true;
        ev.remove(second);
        ev.raise(c); // the nested raise starts after the removal
    });
    second = ev.add([&](const CallbackContext&) { ++calls_second; });
    ev.raise(ctx);
    EXPECT_EQ(calls_second, 1) << "called once, by the outer raise only";
    EXPECT_EQ(ev.size(), 1u);
}

TEST(ActionEvent, EachTokenRemovesItsOwnListenerOnce) {
    InputActions actions;
    InputAction& a = actions.add("A", ActionType::button);
    ActionEvent& ev = a.started;
    CallbackContext ctx{a, ActionPhase::started};
    std::string calls;
    // Makes a listener that appends its name. `calls` is captured by reference and `name` by
    // value, since the parameter is gone when the listener runs.
    auto listener = [&](const char* name) { return [&calls, name](const CallbackContext&) { calls += name; }; };
    const ListenerId x1 = ev.add(listener("x"));
    const ListenerId y = ev.add(listener("y"));
    const ListenerId x2 = ev.add(listener("x")); // the same handler again: a listener of its own
    EXPECT_NE(x1, x2);
    ev.raise(ctx);
    EXPECT_EQ(calls, "xyx");
    ev.remove(x1);
    // x2 has the same handler, so a removal that searched by handler would take it away here. The
    // size of 2 shows that the token decides.
    ev.remove(x1); // already gone: removes nothing more
    // Removing 0 does nothing, so a token variable initialised to 0 can be passed before any
    // listener was added.
    ev.remove(0);
    EXPECT_EQ(ev.size(), 2u);
    calls.clear();
    ev.raise(ctx);
    EXPECT_EQ(calls, "yx");
    ev.remove(x2);
    ev.remove(y);
    const ListenerId z = ev.add(listener("z"));
    EXPECT_NE(z, x1);
    EXPECT_NE(z, x2) << "tokens are not reused";
    // x2 was given back before z was added. If z had received the same number, this stale token
    // would remove it.
    ev.remove(x2);
    EXPECT_EQ(ev.size(), 1u);
}

// Components are made by add_component without arguments, so their handlers find the list of the
// running test through this pointer. It is null outside ComponentActionsTest, and the handlers
// check for that.
std::vector<std::string>* g_calls = nullptr;

// Reports each press and release under its label, "A:started" or "A:release:canceled", so one
// shared list shows which component heard what and in which order.
class PressTaker : public Component {
public:
    std::string label = "p";
    InputActionRef button;
    void OnPress(const CallbackContext& c) {
        if (g_calls) g_calls->push_back(label + ":" + phase_name(c.phase));
    }
    void OnRelease(const CallbackContext& c) {
        if (g_calls) g_calls->push_back(label + ":release:" + phase_name(c.phase));
    }

private:
    // Declared after `button`, which it refers to, and so destroyed before it: the bindings never
    // outlive the reference they read.
    InputBindings input_{*this, {{button, &InputAction::started, &PressTaker::OnPress},
                                 {button, &InputAction::canceled, &PressTaker::OnRelease}}};
};

struct ComponentActionsTest : ::testing::Test {
    World world;
    std::vector<std::string> calls;
    InputAction* action = nullptr;
    void SetUp() override {
        g_calls = &calls;
        world.clock().set_fixed_frame_time(1.0 / 72);
        action = &world.actions().add("RightPrimary", ActionType::button);
        action->add_binding({"<Keyboard>/j", ""});
    }
    // `calls` is declared after `world` and is destroyed first. With the pointer cleared here, an
    // event raised while the world goes down cannot write to a dead list.
    void TearDown() override { g_calls = nullptr; }
    PressTaker* taker(const std::string& name) {
        GameObject* o = world.create_object(name);
        auto* p = o->add_component<PressTaker>();
        // The bindings read `button` at the moment they connect, and the component is live as soon
        // as it is added. Switching it off, setting the reference and switching it on again makes
        // them connect to the action. Listeners thus stand on the event in the order of the taker
        // calls.
        p->set_enabled(false);
        p->label = name;
        p->button = {"RightPrimary", action};
        p->set_enabled(true);
        return p;
    }
    // Queues the key and runs one whole world frame, in whose input phase the action is dispatched
    // and the components are called.
    void press(bool down) {
        world.input().queue_key(Key::j, down);
        world.step(1.0 / 72);
    }
};

TEST_F(ComponentActionsTest, TwoComponentsOnOneActionDoNotDisturbEachOther) {
    PressTaker* a = taker("A");
    PressTaker* b = taker("B");
    EXPECT_EQ(action->started.size(), 2u);
    press(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"A:started", "B:started"}));
    calls.clear();
    b->set_enabled(false); // removes exactly B's listeners
    EXPECT_EQ(action->started.size(), 1u);
    EXPECT_EQ(action->canceled.size(), 1u);
    press(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"A:release:canceled"}));
    calls.clear();
    // Swaps the two. B connects anew while A is off, so the press reaches B alone and once.
    a->set_enabled(false);
    b->set_enabled(true);
    press(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"B:started"})) << "a disabled component receives nothing";
}

TEST_F(ComponentActionsTest, AHandlerThatDisablesAnotherComponentDuringTheRaise) {
    PressTaker* a = taker("A");
    PressTaker* b = taker("B");
    action->started.add([&](const CallbackContext&) { calls.push_back("first"); });
    // Move the lambda in front: remove A and B and add them again after it.
    a->set_enabled(false);
    b->set_enabled(false);
    // The order on the event is now "first", this lambda, A, B. In the first press the lambda
    // disables B before B's turn, yet B is called because it was there when the raise began.
    action->started.add([&](const CallbackContext&) { b->set_enabled(false); });
    a->set_enabled(true);
    b->set_enabled(true);
    press(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "A:started", "B:started"}))
        << "B was present when the raise began";
    calls.clear();
    // B has been off since the first press, so A alone hears this release, and in the next press B
    // is missing too.
    press(false);
    press(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"A:release:canceled", "first", "A:started"}));
}

TEST_F(ComponentActionsTest, EventsArriveInTheInputPhaseOfTheNextFrame) {
    taker("A");
    world.input().queue_key(Key::j, true);
    EXPECT_TRUE(calls.empty());
    world.step(1.0 / 72);
    EXPECT_EQ(calls, (std::vector<std::string>{"A:started"}));
}

// The actions file ----------------------------------------------------------------------------

std::filesystem::path repo_actions() {
    // These tests read the file that the repository ships, so an edit to it can make them fail.
    // The macro with the source folder is expected from the build.
    return std::filesystem::path(CITYWALK_SOURCE_DIR) / "assets" / "input" / "actions.json";
}

TEST(ActionsFile, TheRepositoryFileHasEveryRequiredAction) {
    // Made before the load so that it catches the lines written during it.
    LogCapture logs;
    InputActions actions;
    ASSERT_TRUE(actions.load(repo_actions()));
    EXPECT_EQ(logs.count(LogLevel::error), 0u);
    struct Want {
        const char* name;
        ActionType type;
    };
    const Want wanted[] = {
        {"LeftPrimary", ActionType::button},       {"LeftSecondary", ActionType::button},
        {"LeftTrigger", ActionType::button},       {"LeftGrip", ActionType::button},
        {"LeftStick", ActionType::value},          {"RightPrimary", ActionType::button},
        {"RightSecondary", ActionType::button},    {"RightTrigger", ActionType::button},
        {"RightGrip", ActionType::button},         {"RightStick", ActionType::value},
        {"Submit", ActionType::button},            {"HeadRotation", ActionType::pass_through},
        {"HeadPosition", ActionType::pass_through}, {"LeftHandPose", ActionType::pass_through},
        {"RightHandPose", ActionType::pass_through},
    };
    for (const Want& w : wanted) {
        InputAction* a = actions.find(w.name);
        ASSERT_NE(a, nullptr) << w.name;
        EXPECT_EQ(a->type(), w.type) << w.name;
        bool gamepad = false, keyboard = false, xr = false;
        for (const ActionBinding& b : a->bindings()) {
            gamepad |= b.path.starts_with("<Gamepad>/");
            keyboard |= b.path.starts_with("<Keyboard>/");
            // The shortened prefix covers both device kinds, <XRController> and <XRHMD>.
            xr |= b.path.starts_with("<XR");
        }
        EXPECT_TRUE(gamepad && keyboard && xr) << w.name << " is bound to gamepad, keyboard and XR";
    }
    EXPECT_EQ(actions.find("NoSuchAction"), nullptr);
}

TEST(ActionsFile, KeyboardBindingsOfTheRepositoryFileAvoidTheGamesKeys) {
    InputActions actions;
    ASSERT_TRUE(actions.load(repo_actions()));
    const std::set<Key> taken = {Key::w, Key::a, Key::s, Key::d, Key::q, Key::e, Key::f, Key::r,
                                 Key::m, Key::t, Key::return_, Key::backspace, Key::space, Key::alpha5,
                                 Key::equals, Key::minus, Key::z, Key::u, Key::n, Key::b, Key::l,
                                 Key::o, Key::p, Key::h, Key::i};
    int keys = 0;
    for (const auto& a : actions.all()) {
        for (const ActionBinding& b : a->bindings()) {
            if (!b.path.starts_with("<Keyboard>/")) continue;
            // "<Keyboard>/" has 11 characters, so the rest of the path is the bare key name.
            auto k = key_from_name(b.path.substr(11));
            if (!k) continue; // pose stand-ins fed by the desktop front end
            ++keys;
            // W, A, S, D walk in every scene: the walking stick may use them, nothing else.
            const bool walk_key = *k == Key::w || *k == Key::a || *k == Key::s || *k == Key::d;
            // The exception holds for this one action and these four keys. The binding was already
            // counted above, and any other action on W, A, S or D still fails below.
            if (walk_key && a->name() == "LeftStick") continue;
            EXPECT_EQ(taken.count(*k), 0u) << a->name() << " uses " << key_name(*k);
        }
    }
    // A lower bound, so the test cannot pass by finding few or no keyboard bindings to check.
    EXPECT_GE(keys, 11 + 4);
}

TEST(ActionsFile, TheRepositoryKeysDriveTheActions) {
    Input keys;
    InputActions actions;
    ASSERT_TRUE(actions.load(repo_actions()));
    keys.queue_key(Key::j, true);
    keys.queue_key(Key::up, true);
    keys.begin_frame();
    actions.dispatch(keys);
    EXPECT_TRUE(actions.find("RightPrimary")->is_pressed());
    EXPECT_FALSE(actions.find("LeftPrimary")->is_pressed());
    EXPECT_EQ(actions.find("LeftStick")->value(), glm::vec4(0, 1, 0, 0));
    // W, A, S, D drive the left stick as the arrows do; W with the up arrow is no faster.
    keys.queue_key(Key::w, true);
    keys.begin_frame();
    actions.dispatch(keys);
    EXPECT_EQ(actions.find("LeftStick")->value(), glm::vec4(0, 1, 0, 0));
    keys.queue_key(Key::up, false);
    // Up is released but W is still down, so W and A give (-1, 1), normalised to -0.7071 and
    // 0.7071.
    keys.queue_key(Key::a, true);
    keys.begin_frame();
    actions.dispatch(keys);
    const glm::vec4 diagonal = actions.find("LeftStick")->value();
    EXPECT_NEAR(diagonal.x, -0.7071068f, 1e-5f);
    EXPECT_NEAR(diagonal.y, 0.7071068f, 1e-5f);
    actions.set_control("<XRController>{LeftHand}/primaryButton", {1, 0, 0, 0});
    // No begin_frame is needed: the control is held by the actions themselves, and the key states
    // stay as they were.
    actions.dispatch(keys);
    EXPECT_TRUE(actions.find("LeftPrimary")->is_pressed());
}

struct BrokenFile : ::testing::Test {
    // One folder per process and test: ctest runs the cases as parallel processes, and gtest's
    // random seed comes from the clock, so two processes started together would share it.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("cw-input-test-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The stream is a temporary, so it is flushed and closed at the end of that statement, before
    // anyone loads the file. Each call writes the same file name and replaces the earlier text.
    std::filesystem::path write(const std::string& text) {
        auto p = dir / "actions.json";
        std::ofstream(p) << text;
        return p;
    }
    // Loads the text; expects failure and an error line with every fragment.
    void expect_error(const std::string& text, std::vector<std::string> fragments) {
        // The fragments are taken by value because the file's path is added to them.
        LogCapture logs;
        InputActions actions;
        auto file = write(text);
        EXPECT_FALSE(actions.load(file)) << text;
        EXPECT_TRUE(actions.all().empty()) << "nothing of a broken file is taken over";
        // Exactly one line, so a single mistake does not set off a series of follow-up errors. A
        // failed assertion leaves this helper only; the test goes on with its next text.
        ASSERT_EQ(logs.count(LogLevel::error), 1u) << text;
        fragments.push_back(file.string());
        for (const std::string& f : fragments) EXPECT_TRUE(logs.contains(f)) << logs.lines()[0].text << " / " << f;
    }
};

TEST_F(BrokenFile, ErrorsNameTheFileAndTheField) {
    expect_error(R"({"actions": [{"name": "Jump", "type": "buton", "bindings": []}]})", {"Jump", "\"type\""});
    expect_error(R"({"actions": [{"name": "Jump", "bindings": []}]})", {"Jump", "\"type\""});
    // Without a name the message has to point to the entry by its index.
    expect_error(R"({"actions": [{"type": "button", "bindings": []}]})", {"actions[0]", "\"name\""});
    expect_error(R"({"actions": [{"name": "Jump", "type": "button"}]})", {"Jump", "\"bindings\""});
    expect_error(R"({"actions": [{"name": "Jump", "type": "button", "bindings": [3]}]})", {"Jump", "bindings[0]"});
    // An unknown field is refused, not skipped, so a misspelled optional field cannot go
    // unnoticed.
    expect_error(R"({"actions": [{"name": "Jump", "type": "button", "bindings": [], "colour": 1}]})",
                 {"Jump", "colour"});
    expect_error(R"({"actions": [{"name": "Jump", "type": "button", "bindings": []},
                                 {"name": "Jump", "type": "button", "bindings": []}]})",
                 {"Jump", "\"name\"", "twice"});
    // The composite is well formed; the error is that it stands in a button action. In a value
    // action the same form loads, as the reload test shows.
    expect_error(R"({"actions": [{"name": "Move", "type": "button", "bindings": [
                     {"composite": "2DVector", "up": "<Keyboard>/up"}]}]})",
                 {"Move", "bindings[0]"});
    expect_error(R"({"actions": [{"name": "Move", "type": "value", "bindings": [
                     {"composite": "2DVector", "top": "<Keyboard>/up"}]}]})",
                 {"Move", "bindings[0]", "top"});
    expect_error(R"({"actions": {}})", {"\"actions\""});
    expect_error(R"({"action": []})", {"action"});
    expect_error(R"({"actions": [)", {"syntax"});
}

// SetUp makes the folder, but nothing is written to it, so the load fails on opening the file and
// not on its content.
TEST_F(BrokenFile, AMissingFileIsAnError) {
    LogCapture logs;
    InputActions actions;
    EXPECT_FALSE(actions.load(dir / "missing.json"));
    EXPECT_TRUE(logs.contains((dir / "missing.json").string()));
}

TEST_F(BrokenFile, ReloadingKeepsTheActionObjects) {
    InputActions actions;
    ASSERT_TRUE(actions.load(write(R"({"actions": [{"name": "Jump", "type": "button", "bindings": ["<Keyboard>/x"]}]})")));
    InputAction* jump = actions.find("Jump");
    ASSERT_NE(jump, nullptr);
    ASSERT_TRUE(actions.load(write(
        R"({"actions": [{"name": "Jump", "type": "button", "bindings": ["<Keyboard>/y"]},
                        {"name": "Move", "type": "value", "bindings": [
                          {"composite": "2DVector", "right": "<Keyboard>/right", "up": "<Keyboard>/up"}]}]})")));
    // An InputActionRef carries a pointer to its action. Reloading must therefore change the
    // existing object in place; a new object under the same name would leave such pointers
    // dangling.
    EXPECT_EQ(actions.find("Jump"), jump) << "references stay valid";
    // The new bindings replace the old ones; adding them would give two.
    ASSERT_EQ(jump->bindings().size(), 1u);
    EXPECT_EQ(jump->bindings()[0].path, "<Keyboard>/y");
    InputAction* move = actions.find("Move");
    ASSERT_NE(move, nullptr);
    // A composite becomes one binding for each direction it names, and directions may be left out.
    // The file lists "right" before "up", yet "up" comes first here, so the order does not follow
    // the text.
    ASSERT_EQ(move->bindings().size(), 2u);
    EXPECT_EQ(move->bindings()[0].composite, "up");
    EXPECT_EQ(move->bindings()[1].composite, "right");
}

} // namespace
} // namespace cw
