// Toggles and activators: the blocked and unblocked desktop key, objects shown in turn, presses
// decided by the stored flag, the selection-driven hover pairs, the input actions with and without
// references, the zones (tag test, stay re-showing a hidden text) and the key that clicks a button.
#include <gtest/gtest.h>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/ui/toggles.h"

namespace cw {
namespace {

// Drives small toggle components inside a simulated world and checks which objects end up active.
// Each test builds its objects by hand, wires the component's public fields, steps the world, then
// feeds keys, clicks, action values or body movement and reads active_self() and the captured log.
// gtest builds a fresh fixture for each test, so the world and the log counts start anew. Input is
// only queued, so its effect can be checked only after frames() has run. ZoneTest below adds a
// trigger zone and a movable body to the same helpers.
struct TogglesTest : ::testing::Test {
    TogglesTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;

    // The state is set while the object still has no components; those a test adds to an inactive
    // object come before its first activation.
    GameObject* object(const char* name, bool active = true) {
        GameObject* o = world.create_object(name);
        o->set_active(active);
        return o;
    }
    // Steps simulated time at 72 frames per second, so nothing depends on the wall clock.
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 72);
    }
    // Press and release fall in separate frames, so a tap costs two frames. A component that also
    // toggled on release would undo itself before the check.
    void tap(Key k) {
        world.input().queue_key(k, true);
        frames();
        world.input().queue_key(k, false);
        frames();
    }
    // Counts whole-line matches, not substrings: the expected text must be the complete message.
    size_t lines(const std::string& text) {
        size_t n = 0;
        for (auto& line : logs.lines()) n += line.text == text;
        return n;
    }
};

TEST_F(TogglesTest, ToggleGameObjectTogglesPanelLampAndOtherInfoUnlessTheOtherLampIsOn) {
    GameObject* panel = object("Info", false);
    GameObject* lamp = object("Lampe", false);
    GameObject* other_info = object("Andere Info", true);
    GameObject* other_lamp = object("Andere Lampe", true);
    // The panel starts hidden and the other info shown, so one successful toggle has to move them
    // in opposite directions.
    auto* t = object("Schalter")->add_component<ToggleGameObject>();
    t->targetObject = panel, t->lampIcon = lamp, t->otherInfoToDeactivate = other_info;
    t->otherLampToDeactivate = other_lamp;
    t->toggleKey = Key::k;
    frames();

    tap(Key::k); // blocked by the other lamp
    EXPECT_FALSE(panel->active_self());
    EXPECT_FALSE(lamp->active_self());
    EXPECT_TRUE(other_info->active_self());

    // Lifts the block; the same key that did nothing above now works, which shows the earlier tap
    // was not saved up.
    other_lamp->set_active(false);
    tap(Key::space); // not its key
    EXPECT_FALSE(panel->active_self());
    tap(Key::k);
    EXPECT_TRUE(panel->active_self());
    EXPECT_TRUE(lamp->active_self());
    EXPECT_FALSE(other_info->active_self());
    tap(Key::k);
    EXPECT_FALSE(panel->active_self());
    EXPECT_TRUE(other_info->active_self());
}

TEST_F(TogglesTest, ToggleObjectsShowsTheSecondWhileTheFirstIsHiddenAndFollowsOnlyItsChanges) {
    GameObject* first = object("Eins", true);
    GameObject* second = object("Zwei", false);
    auto* t = object("Wechsel")->add_component<ToggleObjects>();
    t->gameObject1 = first, t->gameObject2 = second;
    // The objects start the opposite way round, first shown and second hidden, so this frame
    // proves that the component sets its own starting state.
    frames();
    EXPECT_FALSE(first->active_self());
    EXPECT_TRUE(second->active_self());

    first->set_active(true);
    frames();
    EXPECT_FALSE(second->active_self());
    // A change of the second alone is left alone.
    second->set_active(true);
    // Several frames give a component that compares the state every frame the chance to overwrite
    // the second object; it must not.
    frames(3);
    EXPECT_TRUE(second->active_self());
    // The second is already shown. Following the first means setting it to shown again, whereas a
    // blind flip would hide it here.
    first->set_active(false);
    frames();
    EXPECT_TRUE(second->active_self());
}

TEST_F(TogglesTest, AktivierungsSkriptHidesTheSecondWhileTheFirstIsActiveAndNeverShowsIt) {
    GameObject* first = object("Erstes", false);
    GameObject* second = object("Zweites", true);
    auto* a = object("Aktivierung")->add_component<AktivierungsSkript>();
    a->erstesGameObject = first, a->zweitesGameObject = second;
    frames(2);
    EXPECT_TRUE(second->active_self());
    first->set_active(true);
    frames();
    EXPECT_FALSE(second->active_self());
    // Hiding the first again must not bring the second back, so the effect goes one way.
    first->set_active(false);
    frames(2);
    EXPECT_FALSE(second->active_self());
}

TEST_F(TogglesTest, SpecificToggleGameObjectDecidesByItsStoredFlagOnThePress) {
    GameObject* canvas = object("Canvas");
    GameObject* button_object = world.create_object("Knopf", canvas);
    button_object->add_component<Button>();
    GameObject* other_button = world.create_object("Knopf 2", canvas);
    other_button->add_component<Button>();
    GameObject* panel = object("Tafel", false);
    GameObject* sign = object("Schild", true);
    auto* s = object("Schalter")->add_component<SpecificToggleGameObject>();
    // The flags given here contradict the objects: true for the hidden panel, false for the
    // visible sign. The middle pair has no button and must be reported without stopping the third
    // from being set up.
    s->buttonGameObjectPairs = {{button_object->get_component<Button>(), panel, true},
                                {nullptr, sign, false},
                                {other_button->get_component<Button>(), sign, false}};
    frames();
    EXPECT_EQ(lines("Stelle sicher, dass sowohl der Button als auch das GameObject zugewiesen sind."), 1u);
    EXPECT_EQ(logs.count(LogLevel::error), 1u);
    EXPECT_FALSE(s->buttonGameObjectPairs[0].isToggled); // taken from the object
    // The test never added an EventTrigger, so the component must have put it on the button
    // itself.
    ASSERT_NE(button_object->get_component<EventTrigger>(), nullptr);

    world.ui().queue_click(button_object); // starts inactive: the first press shows it
    frames();
    EXPECT_TRUE(panel->active_self());
    EXPECT_TRUE(s->buttonGameObjectPairs[0].isToggled);

    // Hidden from elsewhere: the stored flag says "shown", so the press hides it again.
    panel->set_active(false);
    world.ui().queue_click(button_object);
    frames();
    EXPECT_FALSE(panel->active_self());
    EXPECT_FALSE(s->buttonGameObjectPairs[0].isToggled);

    // The sign is visible, so its flag must have become true at the start for this press to hide
    // it. With the given false, the press would turn the flag to true and leave the sign shown.
    world.ui().queue_click(other_button);
    frames();
    EXPECT_FALSE(sign->active_self());
}

TEST_F(TogglesTest, HoverPairsFollowTheSelectionAndInteractabilityAndThePointerIsLogged) {
    GameObject* canvas = object("Canvas");
    GameObject* a = world.create_object("Knopf A", canvas);
    Button* button_a = a->add_component<Button>();
    GameObject* b = world.create_object("Knopf B", canvas);
    Button* button_b = b->add_component<Button>();
    GameObject* info_a = object("Info A", true);
    GameObject* info_b = object("Info B", true);
    // One component on button A serves both pairs, B's included. Both infos start visible and must
    // be hidden while nothing is selected.
    auto* h = a->add_component<SpecificToggleGameObjectOnHover>();
    h->buttonGameObjectPairs = {{button_a, info_a}, {button_b, info_b}};
    frames();
    EXPECT_FALSE(info_a->active_self());
    EXPECT_FALSE(info_b->active_self());

    world.ui().queue_pointer_enter(a); // hovering alone selects nothing
    frames();
    EXPECT_FALSE(info_a->active_self());
    EXPECT_EQ(lines("Pointer über Button: Knopf A"), 1u);

    world.ui().queue_click(b); // leaves A, selects B
    frames();
    EXPECT_EQ(lines("Pointer verlässt Button: Knopf A"), 1u);
    EXPECT_FALSE(info_a->active_self());
    EXPECT_TRUE(info_b->active_self());

    // No click or pointer event follows; the loss of interactability alone has to hide the info
    // within a frame.
    button_b->interactable = false;
    frames();
    EXPECT_FALSE(info_b->active_self());
}

TEST_F(TogglesTest, ActionTogglesBindWhileEnabledAndReportMissingReferences) {
    InputAction& select = world.actions().add("Select", ActionType::button);
    GameObject* target = object("Ziel", false);
    // Fields are set before the objects become active, as a scene load does.
    GameObject* host = object("Halter", false);
    auto* press = host->add_component<ActivateObjectOnButtonPress>();
    press->selectAction = {"Select", &select};
    press->targetObject = target;
    GameObject* no_target = object("Ohne Ziel", false);
    no_target->add_component<ToggleObjectOnInputAction>()->toggleAction = {"Select", &select};
    GameObject* no_actions = object("Ohne Aktion", false);
    no_actions->add_component<ToggleObjectOnInputAction>();
    no_actions->add_component<ActivateObjectOnButtonPress>();
    // Activation is what makes the components check their references: the two messages below are
    // expected before any frame has run.
    for (GameObject* o : {host, no_target, no_actions}) o->set_active(true);
    EXPECT_EQ(lines("Toggle Action Reference ist nicht zugewiesen. Bitte setze die Input Action im Inspector."), 1u);
    EXPECT_EQ(lines("Select Action Reference ist nicht zugewiesen. Bitte setze die Input Action im Inspector."), 1u);

    // The return to zero gets its own frame, so that the next call is a new press and not a held
    // button.
    auto press_once = [&] {
        select.set_override({1, 0, 0, 0});
        frames();
        select.set_override({0, 0, 0, 0});
        frames();
    };
    press_once();
    EXPECT_TRUE(target->active_self());
    EXPECT_EQ(lines("Kein Ziel-GameObject zugewiesen."), 1u);
    // Two unassigned actions and one missing target make three. The total is checked before the
    // further presses, since the object without a target stays active.
    EXPECT_EQ(logs.count(LogLevel::warning), 3u);

    host->set_active(false); // unbound while disabled
    press_once();
    EXPECT_TRUE(target->active_self());
    // The target is still shown, so one press after enabling again must hide it. A binding left
    // over from the first time would toggle twice and leave it shown.
    host->set_active(true);
    press_once();
    EXPECT_FALSE(target->active_self());
}

TEST_F(TogglesTest, ButtonTargetAndKeyFToggleThroughTheClickEvent) {
    GameObject* target = object("Ziel", true);
    GameObject* host = object("Knopf");
    auto* toggle = host->add_component<ActivateGameobjectButton>();
    toggle->objectToDeActivate = target;
    Button* button = host->add_component<Button>();
    // The click event names its receiver as an object plus a "Type.Method" string, so the key
    // reaches the toggle only through the button's event.
    button->onClick.calls.push_back({host, "ActivateGameobjectButton.DeActivateObject"});
    host->add_component<triggerButtonWithKey>();
    frames();
    // Called directly, without the event: shown becomes hidden, which is the state the first F tap
    // starts from.
    toggle->DeActivateObject();
    EXPECT_FALSE(target->active_self());
    tap(Key::f);
    EXPECT_TRUE(target->active_self()); // a second toggle shows it again
    tap(Key::g);
    EXPECT_TRUE(target->active_self());
    tap(Key::f);
    EXPECT_FALSE(target->active_self());
}

// Zones: a trigger box, and a kinematic body moved by its transform.
struct ZoneTest : TogglesTest {
    GameObject* zone;
    GameObject* body;
    // The two frames run with the body outside, so that a later enter() is a real change from
    // apart to overlapping.
    void SetUp() override {
        zone = object("Zone");
        zone->set_position({0, 0, 0});
        zone->add_component<BoxCollider>()->isTrigger = true;
        body = object("Koerper");
        body->set_position({10, 0, 0});
        body->add_component<BoxCollider>()->size = glm::vec3(0.2f);
        body->add_component<Rigidbody>()->isKinematic = true;
        frames(2);
    }
    // Jumps to the zone's centre; three frames, about 42 ms of simulated time, let physics notice
    // the overlap.
    void enter() { body->set_position({0, 0, 0}), frames(3); }
    void leave() { body->set_position({10, 0, 0}), frames(3); }
};

TEST_F(ZoneTest, ActivationTextComesBackWhileABodyStaysAndHidesOnExit) {
    GameObject* text = object("Text", false);
    zone->add_component<ActivationText>()->TextObject = text;
    enter();
    EXPECT_TRUE(text->active_self());
    text->set_active(false); // hidden by someone else
    // The body does not move here, so no new enter can occur; only the continued stay can show the
    // text again.
    frames(3);
    EXPECT_TRUE(text->active_self());
    leave();
    EXPECT_FALSE(text->active_self());
}

TEST_F(ZoneTest, ActivationControllerShowsOnEnterAndHidesOnExit) {
    GameObject* target = object("Ziel", false);
    zone->add_component<ActivationController>()->targetObject = target;
    enter();
    EXPECT_TRUE(target->active_self());
    leave();
    EXPECT_FALSE(target->active_self());
}

TEST_F(ZoneTest, ActivateOnTriggerWantsTheTagAndNeverHides) {
    GameObject* pizza = object("Pizza", false);
    auto* a = zone->add_component<ActivateOnTrigger>();
    a->pizzaObject = pizza;
    // The test never sets the tag, so this pins the component's default, which the body is given
    // below.
    EXPECT_EQ(a->targetTag, "QuestP");
    enter();
    EXPECT_FALSE(pizza->active_self()); // "Untagged"
    leave();
    // Changed while the body is outside, so the next entry is the first one with the matching tag.
    body->set_tag("QuestP");
    enter();
    EXPECT_TRUE(pizza->active_self());
    leave();
    EXPECT_TRUE(pizza->active_self());
}

} // namespace
} // namespace cw
