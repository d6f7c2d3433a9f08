// A and B against a running conversation (the current, the first and the last response, nothing
// without a conversation, nothing once disabled), and the stick: the dead band at exactly 0.5, the
// pause while held, the first step with nothing selected, and submit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/input/input_actions.h"
#include "engine/ui/ui.h"
#include "game/dialogue/vr/dialogue_buttons.h"
#include "packages/conversation/conversation.h"
#include "scene/assets.h"

namespace cw {
namespace {

constexpr double kDt = 1.0 / 72;

// One line offering three responses; each records itself in "Wahl" and ends the conversation.
constexpr const char* kDatabase = R"({"type": "DialogueDatabase",
  "actors": [{"name": "Frau Berger"}, {"name": "Spieler", "player": true}],
  "variables": [{"name": "Wahl", "value": "keine"}],
  "conversations": [{"title": "Fragen", "speaker": "Frau Berger", "entries": [
    {"id": 1, "text": "Was willst du wissen?", "links": [2, 3, 4]},
    {"id": 2, "response": true, "text": "Eins", "assignments": {"variable": "Wahl", "set": "eins"}},
    {"id": 3, "response": true, "text": "Zwei", "assignments": {"variable": "Wahl", "set": "zwei"}},
    {"id": 4, "response": true, "text": "Drei", "assignments": {"variable": "Wahl", "set": "drei"}}]}]})";

constexpr const char* kScene = R"({"objects": [
  {"name": "Dialogue Manager", "components": [
     {"type": "DialogueSystemController", "initialDatabase": "dialogue/fragen", "subtitleSeconds": 0,
      "dialogueUI": "/Dialogue Manager/Canvas"}],
   "children": [{"name": "Canvas", "components": [{"type": "Canvas"},
       {"type": "StandardDialogueUI", "mainPanel": "/Dialogue Manager/Canvas/Panel",
        "subtitleText": "/Dialogue Manager/Canvas/Panel/Untertitel",
        "responsePanel": "/Dialogue Manager/Canvas/Panel/Antworten",
        "responseButtonTemplate": "/Dialogue Manager/Canvas/Panel/Antworten/Antwort"}],
     "children": [{"name": "Panel", "children": [
       {"name": "Untertitel", "components": [{"type": "Text"}]},
       {"name": "Antworten", "children": [
         {"name": "Antwort", "active": false, "components": [{"type": "Button"}],
          "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]}]}]}]},
  {"name": "Figur", "active": false, "components": [
     {"type": "DialogueSystemTrigger", "conversation": "Fragen", "trigger": "OnEnable"}]},
  {"name": "Steuerung", "components": [
     {"type": "DialogueManagerVR", "AButton": "A", "BButton": "B"},
     {"type": "DialogueJoystickNavigation", "moveAction": "Stick", "submitAction": "Submit"}]}]})";

struct ButtonsScene : fixture::SceneWorld {
    InputAction& a = world.actions().add("A", ActionType::button);
    InputAction& b = world.actions().add("B", ActionType::button);
    InputAction& stick = world.actions().add("Stick", ActionType::value);
    InputAction& submit = world.actions().add("Submit", ActionType::button);
    ConversationEngine& engine = world.service<ConversationEngine>();

    ButtonsScene() {
        std::filesystem::create_directories(folder.path() / "assets/dialogue");
        std::ofstream(folder.path() / "assets/dialogue/fragen.json") << kDatabase;
        world.assets().set_root(folder.path() / "assets");
        folder.scene("Fragen", kScene).build({"Fragen"});
        EXPECT_TRUE(open("Fragen"));
        frames(1);
    }
    void start() {
        world.find_path("/Figur")->set_active(true);
        frames(1);
        ASSERT_TRUE(engine.is_conversation_active());
    }
    void press(InputAction& action) {
        action.set_override({1, 0, 0, 0});
        frames(1);
        action.set_override({0, 0, 0, 0});
        frames(1);
    }
    // Stick down for one frame, then back to rest until the pause is over.
    void stick_down() {
        stick.set_override({0, -1, 0, 0});
        frames(1);
        stick.set_override({0, 0, 0, 0});
        frames(20);
    }
    std::string choice() { return format_dialogue_value(*engine.variable("Wahl")); }
};

TEST(DialogueManagerVR, AConfirmsTheCurrentResponseAndBTakesTheLastWhateverIsCurrent) {
    struct Case {
        const char* name;
        int steps_down;
        bool use_b;
        const char* chosen;
    };
    const Case cases[] = {
        {"A at once: the first", 0, false, "eins"},
        {"A after one step down: the second", 1, false, "zwei"},
        {"B with the first current: the last", 0, true, "drei"},
        {"B with the second current: the last", 1, true, "drei"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonsScene s;
        s.start();
        for (int i = 0; i < c.steps_down; ++i) s.stick_down();
        s.press(c.use_b ? s.b : s.a);
        EXPECT_EQ(s.choice(), c.chosen);
        EXPECT_FALSE(s.engine.is_conversation_active());
    }
}

TEST(DialogueManagerVR, WithoutAConversationOrOnceDisabledTheButtonsDoNothing) {
    ButtonsScene s;
    s.press(s.a);
    s.press(s.b);
    EXPECT_FALSE(s.engine.is_conversation_active());
    EXPECT_EQ(s.logs.count(LogLevel::warning) + s.logs.count(LogLevel::error), 0u);

    // Direct calls with no conversation are just as quiet.
    auto* vr = s.at<DialogueManagerVR>("/Steuerung");
    vr->ContinueDialogue();
    vr->GoBackDialogue();
    EXPECT_EQ(s.choice(), "keine");

    s.start();
    vr->set_enabled(false);
    s.press(s.a);
    s.press(s.b);
    EXPECT_TRUE(s.engine.is_conversation_active());
    EXPECT_EQ(s.choice(), "keine");
    vr->set_enabled(true);
    s.press(s.b);
    EXPECT_EQ(s.choice(), "drei");
}

TEST(DialogueJoystickNavigation, SubmitPressesTheSelectedResponseEvenDuringThePause) {
    ButtonsScene s;
    s.start();
    // Down and submit in the same frame: the step starts the pause, the submit still goes through.
    s.stick.set_override({0, -1, 0, 0});
    s.submit.set_override({1, 0, 0, 0});
    s.frames(1);
    EXPECT_FALSE(s.at<DialogueJoystickNavigation>("/Steuerung")->canNavigate);
    EXPECT_EQ(s.choice(), "zwei");
    EXPECT_TRUE(s.logs.contains("Navigiere zur Antwort: Antwort 2"));
    EXPECT_TRUE(s.logs.contains("Antwort ausgewählt: Antwort 2"));
    // Holding submit does not submit again.
    s.frames(3);
    EXPECT_FALSE(s.engine.is_conversation_active());
}

// A column of buttons joined up and down, and the navigation with a stick and a submit action.
struct Column {
    World world{fixture::game_types()};
    LogCapture logs;
    InputAction& stick = world.actions().add("Stick", ActionType::value);
    InputAction& submit = world.actions().add("Submit", ActionType::button);
    std::vector<Button*> buttons;
    DialogueJoystickNavigation* nav = nullptr;
    int clicks = 0;

    explicit Column(int count) {
        log::set_stdout_enabled(false);
        for (int i = 0; i < count; ++i) {
            GameObject* o = world.create_object("Knopf " + std::to_string(i + 1));
            buttons.push_back(o->add_component<Button>());
            buttons.back()->onClick.listeners.add([this] { ++clicks; });
            if (i > 0) {
                buttons[i]->selectOnUp = buttons[i - 1];
                buttons[i - 1]->selectOnDown = buttons[i];
            }
        }
        GameObject* o = world.create_object("Navigation");
        o->set_active(false);
        nav = o->add_component<DialogueJoystickNavigation>();
        nav->moveAction = {"Stick", &stick};
        nav->submitAction = {"Submit", &submit};
        o->set_active(true);
        world.step(kDt);
    }
    ~Column() { log::set_stdout_enabled(true); }
    int selected() {
        for (size_t i = 0; i < buttons.size(); ++i)
            if (world.ui().selected() == buttons[i]) return int(i);
        return -1;
    }
    size_t steps() const {
        size_t n = 0;
        for (const LogLine& l : logs.lines()) n += l.text.starts_with("Navigiere zur Antwort: ");
        return n;
    }
};

TEST(DialogueJoystickNavigation, OnlyAStickBeyondHalfWayMovesTheSelection) {
    struct Case {
        float y;
        int selected_after;
    };
    const Case cases[] = {{0.5f, 1}, {-0.5f, 1}, {0.3f, 1}, {0.51f, 0}, {-0.51f, 2}, {1.0f, 0}, {-1.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Column col(3);
        col.world.ui().set_selected(col.buttons[1]);
        col.stick.set_override({0.9f, c.y, 0, 0}); // sideways is ignored
        col.world.step(kDt);
        EXPECT_EQ(col.selected(), c.selected_after);
        EXPECT_EQ(col.nav->canNavigate, c.selected_after == 1);
    }
}

TEST(DialogueJoystickNavigation, AHeldStickStepsAtOnceThenOncePerDelay) {
    Column col(12);
    col.world.ui().set_selected(col.buttons[0]);
    col.stick.set_override({0, -1, 0, 0});
    std::vector<int> step_frames;
    for (int frame = 1; frame <= 72; ++frame) {
        size_t before = col.steps();
        col.world.step(kDt);
        if (col.steps() > before) step_frames.push_back(frame);
    }
    // 0.2 s is 14.4 frames of 1/72 s: the pause ends in the 15th frame after a step.
    EXPECT_EQ(step_frames, (std::vector<int>{1, 16, 31, 46, 61}));
    EXPECT_EQ(col.selected(), 5);
    EXPECT_TRUE(col.logs.contains("Navigiere zur Antwort: Knopf 6"));

    // A longer delay spaces the steps further; releasing the stick ends the stepping.
    col.nav->navigationDelay = 0.5f;
    col.world.step(0.25); // the running pause of 0.2 s ends: a step, and a pause of 0.5 s
    EXPECT_EQ(col.selected(), 6);
    col.world.step(0.4);
    EXPECT_EQ(col.selected(), 6);
    col.world.step(0.11);
    EXPECT_EQ(col.selected(), 7);
    col.stick.set_override({0, 0, 0, 0});
    col.world.step(1.0);
    col.world.step(kDt);
    EXPECT_EQ(col.selected(), 7);
    EXPECT_TRUE(col.nav->canNavigate);
}

TEST(DialogueJoystickNavigation, WithNothingSelectedTheFirstControlIsTakenAndTheStepGoesOn) {
    {
        Column col(3);
        col.nav->NavigateUI(+1);
        EXPECT_EQ(col.selected(), 1); // the first, then straight on to its neighbour below
        EXPECT_FALSE(col.nav->canNavigate);
    }
    {
        Column col(3);
        col.nav->NavigateUI(-1);
        EXPECT_EQ(col.selected(), 0); // no neighbour above: the first stays selected
        EXPECT_EQ(col.steps(), 0u);
    }
    {
        Column col(0);
        EXPECT_EQ(col.nav->FindFirstSelectable(), nullptr);
        col.nav->NavigateUI(+1); // nothing to select: only the pause starts
        EXPECT_EQ(col.world.ui().selected(), nullptr);
        EXPECT_FALSE(col.nav->canNavigate);
        col.nav->ResetNavigation();
        EXPECT_TRUE(col.nav->canNavigate);
    }
    {
        // Inactive and disabled controls are not "the first".
        Column col(3);
        col.buttons[0]->game_object().set_active(false);
        col.buttons[1]->set_enabled(false);
        EXPECT_EQ(col.nav->FindFirstSelectable(), &col.buttons[2]->game_object());
        EXPECT_EQ(col.selected(), 2);
    }
}

TEST(DialogueJoystickNavigation, SubmitClicksTheSelectedControlOnlyWhenThereIsOne) {
    Column col(2);
    col.submit.set_override({1, 0, 0, 0});
    col.world.step(kDt);
    EXPECT_EQ(col.clicks, 0); // nothing selected
    EXPECT_FALSE(col.logs.contains("Antwort ausgewählt"));
    col.submit.set_override({0, 0, 0, 0});
    col.world.step(kDt);

    col.world.ui().set_selected(col.buttons[1]);
    col.submit.set_override({1, 0, 0, 0});
    col.world.step(kDt);
    col.world.step(kDt); // still held: one press, one submit
    EXPECT_EQ(col.clicks, 1);
    EXPECT_TRUE(col.logs.contains("Antwort ausgewählt: Knopf 2"));

    // Disabled, it hears no press.
    col.submit.set_override({0, 0, 0, 0});
    col.world.step(kDt);
    col.nav->set_enabled(false);
    col.submit.set_override({1, 0, 0, 0});
    col.world.step(kDt);
    EXPECT_EQ(col.clicks, 1);
}

} // namespace
} // namespace cw
