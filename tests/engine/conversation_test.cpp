// The conversation engine: values and conditions, the flow of lines and responses, the current and
// the last response, line timing, variables and their reset, database errors, the start
// notification, the Dialogue Manager across scene loads, the standard dialogue UI and the trigger.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/runner/headless.h"
#include "app/runner/script.h"
#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "packages/conversation/conversation.h"
#include "packages/conversation/conversation_ui.h"
#include "scene/assets.h"

namespace cw {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A conversation with every kind of step: a line whose responses depend on "Budget", a line
// among the responses (never shown while responses pass), a sub-menu, lines chosen by condition
// and entries that end the conversation.
constexpr const char* kTestDatabase = R"({
  "type": "DialogueDatabase",
  "actors": [{"name": "Planerin"}, {"name": "Bote"}, {"name": "Spieler", "player": true}],
  "variables": [{"name": "Budget", "value": 50}, {"name": "Besuche", "value": 0},
                {"name": "Wahl", "value": "keine"}, {"name": "Gruss", "value": false}],
  "conversations": [
    {"title": "Test", "speaker": "Planerin", "entries": [
      {"id": 1, "text": "Hallo", "assignments": [{"variable": "Besuche", "add": 1}, {"variable": "Gruss", "set": true}],
       "links": [2, 3, 9, 4]},
      {"id": 2, "response": true, "text": "Arm", "conditions": {"variable": "Budget", "op": "<", "value": 100},
       "assignments": {"variable": "Wahl", "set": "arm"}, "links": [5]},
      {"id": 3, "response": true, "text": "Reich", "conditions": [{"variable": "Budget", "op": ">=", "value": 100}],
       "links": [6]},
      {"id": 9, "text": "Zwischenruf"},
      {"id": 4, "response": true, "text": "Tschuess", "assignments": {"variable": "Wahl", "set": "tschuess"}},
      {"id": 5, "text": "Sparen wir", "links": [7, 8]},
      {"id": 6, "actor": "Bote", "text": "Dann bauen wir", "links": [10, 11]},
      {"id": 7, "text": "Viel gespart", "conditions": {"variable": "Besuche", "op": ">", "value": 1}},
      {"id": 8, "text": "Erstes Mal"},
      {"id": 10, "response": true, "text": "Park"},
      {"id": 11, "response": true, "text": "Platz"}
    ]},
    {"title": "Nur mit Gruss", "entries": [
      {"id": 1, "text": "Wieder da", "conditions": {"variable": "Gruss", "op": "==", "value": true}}
    ]}
  ]
})";

// A folder of assets for one test, removed with it.
class AssetFolder {
public:
    // The name joins process id, suite and test, so tests running side by side in several
    // processes do not share a folder. A parameterized test has a slash in its name, which would
    // turn the one folder into nested ones, so slashes become underscores. Whatever an earlier
    // process with the same id left there is deleted first.
    AssetFolder() {
        std::string name = "cw_dialogue_" + std::to_string(::getpid());
        if (auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            name += std::string("_") + info->test_suite_name() + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "dialogue");
    }
    ~AssetFolder() {
        // The error code overload keeps a failed removal from throwing out of the destructor,
        // which would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& path() const { return dir_; }
    // Adds the extension itself, so names are given as load_database takes them. Only the dialogue
    // folder exists, so the name has to start with it. The temporary stream closes at the end of
    // the statement, and the text is on disk before the next call reads it.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / (name + ".json")) << text;
    }

private:
    std::filesystem::path dir_;
};

// Turns the engine's events into short lines of text in trace, in the order they are raised, so a
// test can compare a whole exchange at once. The test database is written but not loaded: each
// test calls load_database itself, which leaves room for testing what happens before.
class ConversationTest : public ::testing::Test {
protected:
    ConversationTest() {
        log::set_stdout_enabled(false);
        assets.write("dialogue/test", kTestDatabase);
        world.assets().set_root(assets.path());
        world.clock().set_fixed_frame_time(1.0 / 72);
        engine.conversation_started.add([this](ConversationController& c) { trace.push_back("start " + c.title()); });
        engine.line_shown.add([this](const DialogueEntry& e) { trace.push_back("line " + e.text); });
        // Lists the responses in the order the controller holds them, which is also the order of
        // the indices that choose_response and set_current_response take.
        engine.responses_offered.add([this](ConversationController& c) {
            std::string s = "offer";
            for (auto* r : c.offered_responses()) s += " " + r->text;
            trace.push_back(s);
        });
        engine.response_chosen.add([this](const DialogueEntry& e) { trace.push_back("chose " + e.text); });
        engine.conversation_ended.add([this](const std::string& t) { trace.push_back("end " + t); });
    }
    ~ConversationTest() override { log::set_stdout_enabled(true); }

    // Makes two new objects on each call, so repeated starts leave several of the same name in the
    // world. No test here looks them up by name after using this helper.
    bool start(const char* title = "Test") {
        return engine.start_conversation(title, world.create_object("Spieler"), world.create_object("Planerin"));
    }
    // Hands over the lines recorded since the last call and leaves the trace empty, so each check
    // sees only what happened after the one before. A bare call throws away lines that do not
    // matter.
    std::vector<std::string> take() { return std::exchange(trace, {}); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 72);
    }
    std::string text(const char* name) const {
        auto v = engine.variable(name);
        return v ? format_dialogue_value(*v) : "(none)";
    }

    // The order of these members counts: logs exists before the world and so catches what its
    // construction reports, and engine is a reference into the world, which has to be built first.
    // The folder is declared before the world and therefore outlives it.
    AssetFolder assets;
    LogCapture logs;
    World world{fixture::game_types()};
    ConversationEngine& engine = world.service<ConversationEngine>();
    std::vector<std::string> trace;
};

TEST(DialogueValues, AsFloatAndConditionsByType) {
    const std::pair<DialogueValue, float> floats[] = {
        {2.5, 2.5f}, {true, 1.0f}, {false, 0.0f}, {std::string("137500"), 137500.0f},
        {std::string("12abc"), 0.0f}, {std::string(""), 0.0f}, {std::string("-0.25"), -0.25f},
    };
    // Text counts as a number only if all of it is one: "12abc" gives 0, not 12, and so does empty
    // text.
    for (auto& [value, want] : floats) EXPECT_EQ(dialogue_value_as_float(value), want) << format_dialogue_value(value);

    struct Case {
        DialogueValue variable;
        CompareOp op;
        DialogueValue value;
        bool holds;
    };
    const Case cases[] = {
        {100.0, CompareOp::GreaterEqual, 100.0, true},
        {99.0, CompareOp::GreaterEqual, 100.0, false},
        {99.0, CompareOp::Less, 100.0, true},
        {100.0, CompareOp::LessEqual, 100.0, true},
        {100.0, CompareOp::Greater, 100.0, false},
        {1.0, CompareOp::NotEqual, 2.0, true},
        {std::string("Solar"), CompareOp::Equal, std::string("Solar"), true},
        {std::string("Solar"), CompareOp::NotEqual, std::string(""), true},
        {std::string("a"), CompareOp::Less, std::string("b"), true},
        {true, CompareOp::Equal, true, true},
        {false, CompareOp::NotEqual, true, true},
        {true, CompareOp::Greater, false, false}, // booleans have no order
        {true, CompareOp::Equal, 1.0, true},      // mixed types compare as floats
        {std::string("12"), CompareOp::Equal, 12.0, true},
        {std::string("zwölf"), CompareOp::Greater, -1.0, true},
    };
    // The last case shows that text which is no number still takes part in a mixed comparison:
    // "zwölf" counts as 0, and 0 > -1 holds. Two texts are compared as text instead, so "a" < "b"
    // holds although both would count as 0.
    for (const Case& c : cases) {
        DialogueCondition cond{"X", c.op, c.value};
        EXPECT_EQ(condition_holds(cond, &c.variable), c.holds)
            << format_dialogue_value(c.variable) << " op " << int(c.op) << " " << format_dialogue_value(c.value);
    }
    // NotEqual is the telling operator: if a missing variable were taken as 0, then 0 != 1 would
    // hold and the condition would pass.
    DialogueCondition any{"X", CompareOp::NotEqual, 1.0};
    EXPECT_FALSE(condition_holds(any, nullptr)); // an unknown variable fails every test
}

TEST_F(ConversationTest, ResponsesThatPassTheirConditionsAreOffered) {
    ASSERT_TRUE(engine.load_database("dialogue/test"));
    ASSERT_TRUE(start());
    // Budget starts at 50, so "Arm" (below 100) passes and "Reich" (100 or more) does not. Entry 9
    // is linked too, but as a line it is passed over while at least one response passes.
    EXPECT_THAT(take(), ElementsAre("start Test", "line Hallo", "offer Arm Tschuess"));
    ConversationController* k = engine.current_controller();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->current_entry()->text, "Hallo");
    EXPECT_EQ(k->current_actor_name(), "Planerin");
    EXPECT_EQ(k->current_response(), 0);
    EXPECT_EQ(text("Besuche"), "1"); // assignments apply when the line is shown
    EXPECT_EQ(text("Gruss"), "True");
    engine.stop_all_conversations();
    EXPECT_THAT(take(), ElementsAre("end Test"));
    EXPECT_EQ(engine.current_controller(), nullptr);

    // Exactly 100 is the border between the two responses: "< 100" no longer holds and ">= 100"
    // already does, so one of them is offered at any budget and never both.
    engine.set_variable("Budget", 100.0);
    ASSERT_TRUE(start());
    EXPECT_THAT(take(), ElementsAre("start Test", "line Hallo", "offer Reich Tschuess"));
    // The index counts the offered responses, not the entries or links: with "Arm" left out, 0 is
    // "Reich".
    engine.current_controller()->choose_response(0);
    // The chosen response leads to a line by another actor that offers a menu of its own.
    EXPECT_THAT(take(), ElementsAre("chose Reich", "line Dann bauen wir", "offer Park Platz"));
    // Entry 6 names its own actor, which goes before the speaker given for the whole conversation.
    EXPECT_EQ(engine.current_controller()->current_actor_name(), "Bote");
}

TEST_F(ConversationTest, CurrentResponseLastResponseAndNothingOffered) {
    ASSERT_TRUE(engine.load_database("dialogue/test"));
    engine.set_variable("Budget", 100.0);
    ASSERT_TRUE(start());
    ConversationController* k = engine.current_controller();
    k->choose_response(0);
    take();
    // B takes the last response even while another is current.
    k->set_current_response(0);
    k->choose_last_response();
    // "Platz" has no links, so choosing it ends the conversation at once, without another line.
    EXPECT_THAT(take(), ElementsAre("chose Platz", "end Test"));

    ASSERT_TRUE(start());
    // A new start needs the current controller fetched again; the pointer from before belongs to
    // the conversation that has ended.
    k = engine.current_controller();
    take();
    k->set_current_response(7); // out of range: ignored
    EXPECT_EQ(k->current_response(), 0);
    k->set_current_response(1);
    EXPECT_EQ(k->current_response(), 1);
    k->choose_current_response();
    EXPECT_THAT(take(), ElementsAre("chose Tschuess", "end Test"));
    // A response's assignments apply when it is chosen, even when it has no links and ends the
    // conversation.
    EXPECT_EQ(text("Wahl"), "tschuess");

    // While a line is read nothing is offered: choosing does nothing.
    engine.set_variable("Budget", 0.0);
    ASSERT_TRUE(start());
    k = engine.current_controller();
    k->choose_current_response(); // the first of the offered: "Arm"
    EXPECT_THAT(take(), ElementsAre("start Test", "line Hallo", "offer Arm Tschuess", "chose Arm", "line Sparen wir"));
    // -1 stands for no current response while a line is being read. The two choose calls below
    // must cope with that and record nothing.
    EXPECT_EQ(k->current_response(), -1);
    k->choose_current_response();
    k->choose_last_response();
    EXPECT_THAT(take(), ElementsAre());
    // Conditions of the next lines are read when the line ends: "Besuche" is 3 by now.
    k->continue_line();
    // This is the third start, and entry 1 adds 1 to "Besuche" each time. 3 > 1 holds, so entry 7
    // is taken; entry 8 has no condition but comes later in the links, and the first line that
    // passes wins.
    EXPECT_THAT(take(), ElementsAre("line Viel gespart"));
    k->continue_line();
    EXPECT_THAT(take(), ElementsAre("end Test"));
    k->continue_line(); // after the end: nothing
    EXPECT_THAT(take(), ElementsAre());
}

TEST_F(ConversationTest, LinesContinueAfterTheManagersLineTime) {
    ASSERT_TRUE(engine.load_database("dialogue/test"));
    GameObject* manager = world.create_object("Dialogue Manager");
    auto* dsc = manager->add_component<DialogueSystemController>();
    // Adding the component is enough to make it the engine's manager; no further call is needed.
    // The attach_manager call that follows only replaces its settings, with no dialogue UI and a
    // shorter line time.
    ASSERT_EQ(engine.manager(), dsc);
    engine.attach_manager(*dsc, nullptr, 0.5); // half a second per line
    ASSERT_TRUE(start());
    engine.current_controller()->choose_response(0); // "Arm" -> "Sparen wir"
    take();
    frames(35); // 0.486 s
    // At 72 frames a second, half a second is 36 frames. After 35 nothing may have moved, and the
    // next frame brings the new line.
    EXPECT_THAT(take(), ElementsAre());
    frames(1);
    // "Besuche" is only 1 after a single start, so "> 1" fails for entry 7 and the unconditional
    // entry 8 follows.
    EXPECT_THAT(take(), ElementsAre("line Erstes Mal"));
    // The manager goes: the line waits; a new manager times it anew, with its own 3 s default.
    world.destroy_immediate(manager);
    // A full second is twice the old line time. The conversation is still active afterwards, so
    // the timer went with its manager while the conversation did not.
    frames(72);
    EXPECT_TRUE(engine.is_conversation_active());
    world.create_object("Dialogue Manager")->add_component<DialogueSystemController>();
    // The three seconds count from the moment the new manager appears, not from when the line was
    // shown: 3 * 72 = 216 frames, so nothing happens for 215 and the line ends on the last one.
    frames(3 * 72 - 1);
    EXPECT_THAT(take(), ElementsAre());
    frames(1);
    EXPECT_THAT(take(), ElementsAre("end Test"));
}

TEST_F(ConversationTest, WithoutAManagerOrStarterALineWaitsForContinue) {
    ASSERT_TRUE(engine.load_database("dialogue/test"));
    ASSERT_TRUE(start());
    engine.current_controller()->choose_response(0);
    take();
    frames(72 * 10);
    EXPECT_THAT(take(), ElementsAre());
    // The line is not merely waiting for a very long time: no routine is running for it at all, so
    // only continue_line can move it on.
    EXPECT_EQ(world.routine_count(), 0u);
    engine.current_controller()->continue_line();
    EXPECT_THAT(take(), ElementsAre("line Erstes Mal"));
}

TEST_F(ConversationTest, StartFailuresAndVariablesWithTheirReset) {
    EXPECT_FALSE(start()); // nothing loaded
    EXPECT_TRUE(logs.contains("Dialogue System: conversation 'Test' not found"));
    ASSERT_TRUE(engine.load_database("dialogue/test"));
    // "Gruss" starts as false and the only entry wants true. With no first line to show, the start
    // fails as a whole rather than opening an empty conversation.
    EXPECT_FALSE(start("Nur mit Gruss")); // its first entry's condition fails
    EXPECT_EQ(engine.variable_as_float("Budget"), 50.0f);
    EXPECT_EQ(engine.variable_as_float("Unbekannt"), 0.0f);
    EXPECT_FALSE(engine.variable("Unbekannt").has_value());

    // Showing entry 1 sets "Gruss" to true. The refusal on the next line is therefore due to the
    // running conversation and no longer to the condition.
    ASSERT_TRUE(start());
    EXPECT_FALSE(start("Nur mit Gruss")); // one conversation at a time
    EXPECT_TRUE(logs.contains("not started: 'Test' is running"));
    engine.current_controller()->choose_response(1); // Tschuess
    // The same title that failed twice starts now: "Tschuess" ended the other conversation, and
    // "Gruss" has kept the value set there. Variables live in the engine, not in a conversation.
    ASSERT_TRUE(start("Nur mit Gruss"));
    engine.stop_all_conversations();
    EXPECT_EQ(text("Wahl"), "tschuess");
    engine.set_variable("Laufzeit", std::string("nur zur Laufzeit"));
    engine.set_variable("Budget", 137500.0);

    // Declared variables go back to the start values in their database, and those that were only
    // made while running disappear. The databases stay loaded, so a conversation can start without
    // loading again.
    engine.reset_database_keep_loaded();
    EXPECT_EQ(text("Budget"), "50");
    EXPECT_EQ(text("Besuche"), "0");
    EXPECT_EQ(text("Wahl"), "keine");
    EXPECT_EQ(text("Gruss"), "False");
    EXPECT_EQ(text("Laufzeit"), "(none)");
    EXPECT_TRUE(engine.is_loaded("dialogue/test"));
    EXPECT_TRUE(start()); // still loaded
    engine.stop_all_conversations();

    // Loading again keeps the values; a second database adds only variables that are new.
    engine.set_variable("Budget", 7.0);
    // Loading a database that is already loaded counts as success and does nothing else. Were its
    // start values applied again, the 7 would turn back into 50.
    EXPECT_TRUE(engine.load_database("dialogue/test"));
    assets.write("dialogue/zwei", R"({"variables": [{"name": "Budget", "value": 999}, {"name": "Neu", "value": 3}]})");
    ASSERT_TRUE(engine.load_database("dialogue/zwei"));
    EXPECT_EQ(text("Budget"), "7");
    EXPECT_EQ(text("Neu"), "3");
    engine.reset_database_keep_loaded();
    EXPECT_EQ(text("Budget"), "50"); // the first database that declares it
    // Two and not three: the second load of dialogue/test added no further entry.
    EXPECT_EQ(engine.databases().size(), 2u);
}

TEST_F(ConversationTest, BadDatabasesNameFileAndFieldAndKeepTheRest) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {R"({"variables": [)", "bad.json: not a readable JSON file"},
        {R"([1, 2])", R"(bad.json, field "": expected a database object)"},
        {R"({"variables": [{"name": "A"}]})", R"(field "variables[0]": expected {"name": NAME, "value": START VALUE})"},
        {R"({"variables": [{"name": "A", "value": [1]}]})", R"(field "variables[0].value": expected a number)"},
        {R"({"conversations": [{"title": "T", "entries": [{"id": 1, "text": "x",
             "conditions": {"variable": "A", "op": "=>", "value": 1}}]}]})",
         R"(field "conversations[0].entries[0].conditions.op": unknown op "=>")"},
        {R"({"conversations": [{"title": "T", "entries": [{"id": 1, "links": [1, 5]}]}]})",
         R"(field "conversations[0].entries[0].links[1]": no entry has the id 5)"},
        {R"({"conversations": [{"title": "T", "entries": [{"id": 1, "response": true}]}]})",
         R"(field "conversations[0].entries": the first entry must be an actor line)"},
        {R"({"conversations": [{"title": "T", "entries": [{"id": 1, "assignments": [{"variable": "A", "add": "x"}]}]}]})",
         R"(field "conversations[0].entries[0].assignments[0].add": "add" takes a number)"},
        {R"({"conversations": [{"title": "T", "entries": [{"id": 1}, {"id": 1}]}]})",
         R"(field "conversations[0].entries[1].id": another entry has the id 1)"},
        // Ids beyond an int are named as written, not cut to another entry's id.
        {R"({"conversations": [{"title": "T", "entries": [{"id": 1}, {"id": 4294967297}]}]})",
         R"(field "conversations[0].entries[1].id": 4294967297 is out of range for an entry id in conversation "T")"},
        {R"({"conversations": [{"title": "T", "entries": [{"id": 1, "links": [-4294967295]}]}]})",
         R"(field "conversations[0].entries[0].links[0]": -4294967295 is out of range for an entry id)"},
        {R"({"conversations": [{"title": "T", "entries": [{"id": 1, "links": [18446744073709551615]}]}]})",
         R"(field "conversations[0].entries[0].links[0]": 18446744073709551615 is out of range)"},
        {R"({"conversations": [{"title": "T", "entries": [{"id": 1, "txt": "x"}]}]})",
         R"(field "conversations[0].entries[0].txt": unknown field)"},
        {R"({"conversations": [{"title": "T", "entries": [{"id": 1, "actor": "Niemand"}]}]})",
         R"(field "conversations[0].entries[0].actor": unknown actor "Niemand")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Every case gets a world of its own, because the same file name is used each time and a
        // database already loaded would not be read again. It also keeps variables of one case out
        // of the next.
        World w{fixture::game_types()};
        w.assets().set_root(assets.path());
        assets.write("dialogue/bad", c.text);
        // Cleared after the world is built, so the first captured line is the first report about
        // this file and front() below looks at the right one.
        logs.clear();
        // The result is not checked, since the cases differ in how much of the file survives: only
        // the report matters here, and the mixed file further down covers what is kept.
        w.service<ConversationEngine>().load_database("dialogue/bad");
        ASSERT_GE(logs.count(LogLevel::error), 1u);
        EXPECT_THAT(logs.lines().front().text, HasSubstr(c.error));
        EXPECT_THAT(logs.lines().front().text, HasSubstr("dialogue/bad.json"));
    }

    // A bad conversation is left out; a good one beside it still runs, and bad links and an entry
    // whose id is out of range are dropped (its id, cut to 2, took the place of the real 2).
    assets.write("dialogue/gemischt", R"({"variables": [{"name": "A", "value": 1}, {"name": "B"}],
        "conversations": [{"title": "Kaputt", "entries": [{"id": 1, "response": true}]},
                          {"title": "Gut", "entries": [{"id": 1, "text": "Eins", "links": [9, 4294967298, 2]},
                                                      {"id": 4294967298, "text": "Falsch"}, {"id": 2, "text": "Zwei"}]}]})");
    // Loading succeeds although the file has errors: the good parts are taken and the rest is left
    // out, so true does not mean that nothing was reported.
    ASSERT_TRUE(engine.load_database("dialogue/gemischt"));
    EXPECT_EQ(text("A"), "1");
    EXPECT_FALSE(start("Kaputt"));
    ASSERT_TRUE(start("Gut"));
    engine.current_controller()->continue_line();
    // Of the links 9, 4294967298 and 2 only the last one remains. 4294967298 is 2^32 + 2, so
    // cutting it to 32 bits would give 2 and could show "Falsch" in place of "Zwei".
    EXPECT_THAT(take(), ElementsAre("start Gut", "line Eins", "line Zwei"));

    logs.clear();
    EXPECT_FALSE(engine.load_database("dialogue/fehlt"));
    EXPECT_TRUE(logs.contains("dialogue/fehlt.json not found"));
    EXPECT_FALSE(engine.load_database("../draussen"));
    // One error for the missing file and one for the name that climbs out of the assets folder
    // with "..", which is reported as well and not just turned down in silence.
    EXPECT_EQ(logs.count(LogLevel::error), 2u);
}

TEST_F(ConversationTest, AConditionOnAnUnknownVariableIsReportedOnceAndFails) {
    // A conversation that loops for ever, every half second checking a response's and a line's
    // condition on variables that no database declares.
    assets.write("dialogue/schleife", R"({"variables": [{"name": "Da", "value": 1}],
        "conversations": [{"title": "Schleife", "entries": [
          {"id": 1, "text": "Hallo", "links": [2, 3, 1]},
          {"id": 2, "response": true, "text": "Frage", "conditions": {"variable": "Fehlt", "value": 1}},
          {"id": 3, "text": "Nie", "conditions": [{"variable": "Da", "value": 1}, {"variable": "AuchFehlt", "value": 1}]}
        ]}]})");
    ASSERT_TRUE(engine.load_database("dialogue/schleife"));
    auto* dsc = world.create_object("Dialogue Manager")->add_component<DialogueSystemController>();
    engine.attach_manager(*dsc, nullptr, 0.5);
    ASSERT_TRUE(start("Schleife"));
    frames(72 * 10);

    // Each failing condition once, naming conversation and entry; the conversation goes on.
    ASSERT_EQ(logs.count(LogLevel::warning), 2u);
    EXPECT_TRUE(logs.contains("conversation 'Schleife', entry 2: condition on unknown variable 'Fehlt' fails"));
    EXPECT_TRUE(logs.contains("conversation 'Schleife', entry 3: condition on unknown variable 'AuchFehlt' fails"));
    const std::vector<std::string> shown = take();
    // Shown once at the start and again after each of the 20 line times, which makes 21. With that
    // many failed checks, two warnings in all prove that repeats are held back.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "line Hallo"), 21);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "line Nie"), 0);
    EXPECT_TRUE(engine.is_conversation_active());

    // The condition is still checked: once its variable exists, it holds, and the line that is
    // being read offers its response when its time is up.
    engine.set_variable("Fehlt", 1.0);
    // One more line time. The responses are looked at again when the line ends, and one that
    // passes now is offered instead of going round the loop, so no further "line Hallo" appears.
    frames(36);
    EXPECT_THAT(take(), ElementsAre("offer Frage"));
    EXPECT_EQ(logs.count(LogLevel::warning), 2u);
}

// Records the conversation-start notification.
class StartProbe : public Component, public ConversationStartListener {
public:
    // Not owned, and empty until the test sets it. That has to happen before a conversation
    // starts, as the callback writes through it without a check.
    std::vector<std::string>* out = nullptr;
    void on_conversation_start(GameObject& other) override {
        // The position is recorded along with the name to show that the callback gets the other
        // participant's object itself and can read its state.
        out->push_back(game_object().name() + " hears " + other.name() + " at " + format_vec3(other.position()));
    }
};

TEST_F(ConversationTest, ParticipantsHearOfEachOtherWhenAConversationStarts) {
    ASSERT_TRUE(engine.load_database("dialogue/test"));
    std::vector<std::string> heard;
    GameObject* player = world.create_object("Spieler");
    player->set_position({1, 2, 3});
    player->add_component<StartProbe>()->out = &heard;
    GameObject* npc = world.create_object("Planerin");
    npc->set_position({4, 0, 6});
    npc->add_component<StartProbe>()->out = &heard;
    // A second probe on the same object, switched off. It writes to the same list, so if disabled
    // components were notified, a third entry would show up below.
    auto* off = npc->add_component<StartProbe>();
    off->out = &heard;
    off->set_enabled(false);
    ASSERT_TRUE(engine.start_conversation("Test", player, npc));
    // The actor is told first, then the conversant, each with the other one as the argument.
    EXPECT_THAT(heard, ElementsAre("Spieler hears Planerin at (4, 0, 6)", "Planerin hears Spieler at (1, 2, 3)"));
    // The notification comes before the first line.
    EXPECT_THAT(take(), ElementsAre("start Test", "line Hallo", "offer Arm Tschuess"));
}

TEST_F(ConversationTest, TheRealDatabaseLoadsAndRuns) {
    // Replaces the temporary folder with the assets in the source tree, so this test depends on
    // the content of that file and has to change along with it.
    world.assets().set_root(std::filesystem::path(CITYWALK_SOURCE_DIR) / "assets");
    ASSERT_TRUE(engine.load_database("dialogue/stadtplaner"));
    EXPECT_EQ(logs.count(LogLevel::error), 0u);
    for (const char* name : {"BudgetPlanung", "BudgetPlanungGes", "PieChart1Num", "PieChart2Num", "PieChart3Num",
                             "PieChart4Num", "PieChart5Num"})
        EXPECT_EQ(text(name), "0") << name;
    ASSERT_TRUE(start("Stadtplaner"));
    // The opening line has to be continued by hand, because this world has no manager to time it.
    // Only after that are the four responses offered.
    engine.current_controller()->continue_line();
    ASSERT_EQ(engine.current_controller()->offered_responses().size(), 4u);
    engine.current_controller()->choose_response(0); // greening: 290000
    engine.current_controller()->continue_line();
    EXPECT_EQ(engine.current_controller()->current_entry()->text,
              "Damit ist schon mehr als ein Viertel des Budgets verplant.");
    EXPECT_EQ(engine.variable_as_float("BudgetPlanung"), 290000.0f);
    // The total is 260000 above the chosen amount, so a mix-up of the two variables would show.
    EXPECT_EQ(engine.variable_as_float("BudgetPlanungGes"), 550000.0f);
    engine.stop_all_conversations();
    engine.reset_database_keep_loaded();
    EXPECT_EQ(engine.variable_as_float("BudgetPlanung"), 0.0f);

    // The example of the format's documentation reads without errors and offers both responses.
    std::ifstream doc(std::filesystem::path(CITYWALK_SOURCE_DIR) / "docs" / "conversations.md");
    std::string md((std::istreambuf_iterator<char>(doc)), std::istreambuf_iterator<char>());
    // The opening fence with its line break is 8 characters long, which is where the 8 in both
    // places comes from. If the fence is missing, begin + 8 wraps round to 7 and the second search
    // is still well defined; the text is cut out only after the assertion below.
    const size_t begin = md.find("```json\n"), end = md.find("```", begin + 8);
    ASSERT_NE(begin, std::string::npos);
    std::unique_ptr<DialogueDatabase> example = parse_dialogue_database(md.substr(begin + 8, end - begin - 8), "doc");
    ASSERT_NE(example, nullptr);
    // The log has not been cleared since the test began, so this covers the database and the
    // example together.
    EXPECT_EQ(logs.count(LogLevel::error), 0u);
    ASSERT_EQ(example->conversations.size(), 1u);
    EXPECT_EQ(example->conversations[0].entries.front().links.size(), 2u);
}

TEST_F(ConversationTest, RunnerVariableCommandSetsNumbersTextAndBooleans) {
    std::vector<ScriptCommand> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script("variable A 12.5\nvariable B \"Hallo Welt\"\nvariable C true\nvariable D \"40\"\n"
                             "variable E 12x\n",
                             commands, error));
    EXPECT_EQ(run_script(world, commands, 1.0 / 72), 0);
    EXPECT_EQ(engine.variable("A"), DialogueValue(12.5));
    EXPECT_EQ(engine.variable("B"), DialogueValue(std::string("Hallo Welt")));
    EXPECT_EQ(engine.variable("C"), DialogueValue(true));
    // Quotes do not make a value text: "40" in quotes still becomes a number, because all of it
    // reads as one. 12x has no quotes and becomes text, as only its beginning is a number.
    EXPECT_EQ(engine.variable("D"), DialogueValue(40.0));
    EXPECT_EQ(engine.variable("E"), DialogueValue(std::string("12x")));
}

// Scenes: the manager across loads, the dialogue UI and the trigger -------------------------------

// The manager with its UI under a canvas: a main panel with the subtitle and a response panel
// that holds the inactive button template.
std::string manager_object(const std::string& database, double seconds) {
    // Gives one object without a trailing comma, to be placed in a scene's list of objects. The
    // references are absolute paths, so it only works at the top level and under this name.
    // to_string writes 2 as 2.000000, which is still a valid JSON number.
    return R"({"name": "Dialogue Manager", "components": [
        {"type": "DialogueSystemController", "initialDatabase": ")" + database + R"(",
         "dialogueUI": "/Dialogue Manager/Canvas", "subtitleSeconds": )" + std::to_string(seconds) + R"(}],
      "children": [{"name": "Canvas", "components": [{"type": "Canvas"},
          {"type": "StandardDialogueUI", "mainPanel": "/Dialogue Manager/Canvas/Panel",
           "subtitleText": "/Dialogue Manager/Canvas/Panel/Untertitel",
           "responsePanel": "/Dialogue Manager/Canvas/Panel/Antworten",
           "responseButtonTemplate": "/Dialogue Manager/Canvas/Panel/Antworten/Antwort"}],
        "children": [{"name": "Panel", "children": [
          {"name": "Untertitel", "components": [{"type": "Text"}]},
          {"name": "Antworten", "children": [
            {"name": "Antwort", "active": false, "components": [{"type": "Button"}],
             "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]}]}]}]})";
}

// Adds the dialogue databases and the engine to the scene fixture. The world comes from the base
// class and so exists before engine is bound to it. The assets root is set in the constructor,
// before a test opens a scene whose manager loads its database from there.
struct DialogueScenes : fixture::SceneWorld {
    AssetFolder assets;
    ConversationEngine& engine = world.service<ConversationEngine>();
    DialogueScenes() {
        assets.write("dialogue/test", kTestDatabase);
        assets.write("dialogue/zwei", R"({"variables": [{"name": "Zwei", "value": 2}]})");
        world.assets().set_root(assets.path());
    }
    int managers() {
        int n = 0;
        // Looks at root objects only and adds 1 for each match. The persistent manager is among
        // the roots as well, so it is counted together with one that a scene brings along.
        for (GameObject* r : world.roots()) n += r->name() == "Dialogue Manager";
        return n;
    }
};

TEST(DialogueManager, PersistsAcrossLoadsOnceAndItsDestructionKeepsVariables) {
    DialogueScenes s;
    // Both scenes bring a manager with the same name but another database and line time, 2 against
    // 9 seconds. The line time later tells which of the two is in charge.
    s.folder.scene("Eins", R"({"objects": [)" + manager_object("dialogue/test", 2) + R"(, {"name": "Eins"}]})")
        .scene("Zwei", R"({"objects": [)" + manager_object("dialogue/zwei", 9) + R"(, {"name": "Zwei"}]})")
        .build({"Eins", "Zwei"});
    ASSERT_TRUE(s.open("Eins"));
    GameObject* first = s.world.find_path("/Dialogue Manager");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->persistent());
    EXPECT_EQ(s.engine.manager(), first->get_component<DialogueSystemController>());
    EXPECT_EQ(s.engine.line_seconds(), 2.0);
    // A value that no database declares as a start value, so a reset or a fresh load on the way
    // would be noticed.
    s.engine.set_variable("Budget", 1234.0);

    ASSERT_TRUE(s.world.scenes().load_now("Zwei"));
    s.frames(1);
    EXPECT_EQ(s.managers(), 1);
    EXPECT_EQ(s.world.find_path("/Dialogue Manager"), first); // the first one, not the scene's own
    EXPECT_NE(s.world.find_path("/Zwei"), nullptr);
    // The copy never runs, but its database loads so that the scene's conversations exist.
    EXPECT_TRUE(s.engine.is_loaded("dialogue/zwei"));
    EXPECT_EQ(s.engine.line_seconds(), 2.0);
    EXPECT_EQ(s.engine.variable_as_float("Budget"), 1234.0f);

    // The menu cleanup's destruction: the variables stay, and the next scene's manager takes over.
    s.world.destroy(s.world.find("Dialogue Manager"));
    // destroy takes effect with the frame, unlike destroy_immediate, so the checks have to come
    // after it.
    s.frames(1);
    EXPECT_EQ(s.managers(), 0);
    EXPECT_EQ(s.engine.manager(), nullptr);
    // The UI sits on a child of the manager and goes with it; the engine must not hold on to it.
    EXPECT_EQ(s.engine.dialogue_ui(), nullptr);
    EXPECT_EQ(s.engine.variable_as_float("Budget"), 1234.0f);
    ASSERT_TRUE(s.world.scenes().load_now("Zwei"));
    EXPECT_EQ(s.managers(), 1);
    EXPECT_NE(s.engine.manager(), nullptr);
    EXPECT_TRUE(s.engine.is_loaded("dialogue/zwei"));
    // The first manager loaded this database and is gone, yet it stays loaded: databases belong to
    // the engine, just like the variables.
    EXPECT_TRUE(s.engine.is_loaded("dialogue/test"));
    // With no earlier manager left, the scene's own one stays and its 9 seconds apply, where the
    // same scene kept the 2 seconds before.
    EXPECT_EQ(s.engine.line_seconds(), 9.0);
    EXPECT_EQ(s.logs.count(LogLevel::error), 0u);
}

TEST(StandardDialogueUI, ShowsLinesAndOneNavigableButtonPerResponse) {
    DialogueScenes s;
    s.folder.scene("Eins", R"({"objects": [)" + manager_object("dialogue/test", 1) + R"(,
        {"name": "Planerin", "components": [{"type": "DialogueSystemTrigger", "conversation": "Test",
                                              "trigger": "OnEnable"}]},
        {"name": "Spieler", "tag": "Player"}]})")
        .build({"Eins"});
    ASSERT_TRUE(s.open("Eins"));
    s.frames(1);
    // The message is built only if the check fails, so front() is not reached when the log is
    // empty.
    ASSERT_EQ(s.logs.count(LogLevel::error), 0u) << s.logs.lines().front().text;
    ConversationController* k = s.engine.current_controller();
    ASSERT_NE(k, nullptr);
    // The scene names no participants. The object tagged "Player" becomes the actor and the
    // trigger's own object the conversant, although the trigger comes before the player in the
    // scene's list and starts as soon as it is enabled.
    EXPECT_EQ(k->actor(), s.world.find_path("/Spieler"));
    EXPECT_EQ(k->conversant(), s.world.find_path("/Planerin"));
    GameObject* panel = s.world.find_path("/Dialogue Manager/Canvas/Panel");
    EXPECT_TRUE(panel->active_self());
    EXPECT_NE(panel->get_component_in_parent<Canvas>(), nullptr);
    EXPECT_EQ(s.engine.dialogue_ui()->main_panel(), panel);
    EXPECT_EQ(s.at<Text>("/Dialogue Manager/Canvas/Panel/Untertitel")->text, "Planerin: Hallo");

    auto* ui = s.world.find_path("/Dialogue Manager/Canvas")->get_component<StandardDialogueUI>();
    ASSERT_EQ(ui->shown_responses(), 2u);
    Button* arm = ui->response_button(0);
    Button* bye = ui->response_button(1);
    EXPECT_EQ(arm->game_object().get_component_in_children<Text>()->text, "Arm");
    EXPECT_EQ(bye->game_object().get_component_in_children<Text>()->text, "Tschuess");
    // A list, not a pile: the second one a button height and the gap below the first.
    const glm::vec3 template_at = s.world.find_path("/Dialogue Manager/Canvas/Panel/Antworten/Antwort")->local_position();
    EXPECT_EQ(arm->game_object().local_position(), template_at);
    EXPECT_EQ(bye->game_object().local_position(),
              template_at - glm::vec3(0, arm->size.y + StandardDialogueUI::kResponseGap, 0));
    // The links end at the top and the bottom instead of leading round, so moving up from the
    // first button or down from the last goes nowhere.
    EXPECT_EQ(arm->selectOnUp.get(), nullptr);
    EXPECT_EQ(arm->selectOnDown.get(), bye);
    EXPECT_EQ(bye->selectOnUp.get(), arm);
    EXPECT_EQ(bye->selectOnDown.get(), nullptr);
    EXPECT_EQ(s.world.ui().selected(), arm);

    // The selected button is the current response: stick down, then A.
    EXPECT_TRUE(s.world.ui().navigate_down());
    EXPECT_EQ(k->current_response(), 1);
    // The link works in the other direction too: setting the response in the controller moves the
    // selection in the UI back to the first button.
    k->set_current_response(0);
    EXPECT_EQ(s.world.ui().selected(), arm);

    // A click chooses; the buttons go, the next line shows and, after its second, the end hides
    // the panel.
    s.world.ui().queue_click(&arm->game_object());
    // The click is only queued by the call above and takes effect during this frame.
    s.frames(1);
    EXPECT_EQ(s.engine.variable("Wahl"), DialogueValue(std::string("arm")));
    // The button is switched off and not destroyed, which is why arm can still be compared further
    // down.
    EXPECT_FALSE(arm->game_object().active_self());
    EXPECT_EQ(s.at<Text>("/Dialogue Manager/Canvas/Panel/Untertitel")->text, "Planerin: Sparen wir");
    // The manager was made with one second per line, which is 72 frames. Two such waits show the
    // last line and then end it.
    s.frames(72);
    EXPECT_EQ(s.at<Text>("/Dialogue Manager/Canvas/Panel/Untertitel")->text, "Planerin: Erstes Mal");
    s.frames(72);
    EXPECT_FALSE(s.engine.is_conversation_active());
    EXPECT_FALSE(panel->active_self());

    // Activation starts it again; the buttons are reused, not made anew.
    GameObject* npc = s.world.find_path("/Planerin");
    // Switching the object off and on raises its enable step a second time, and that is what the
    // trigger listens for.
    npc->set_active(false);
    npc->set_active(true);
    EXPECT_TRUE(s.engine.is_conversation_active());
    EXPECT_EQ(ui->shown_responses(), 2u);
    EXPECT_EQ(ui->response_button(0), arm);
    // Three children are the inactive template and the two buttons. Making new buttons for the
    // second conversation would give five.
    EXPECT_EQ(s.world.find_path("/Dialogue Manager/Canvas/Panel/Antworten")->children().size(), 3u);
}

TEST(DialogueSystemTrigger, StartsWhenThePlayerEntersItsTrigger) {
    DialogueScenes s;
    // The trigger box reaches from -1 to 1 around the origin, while the car and the player start
    // 10 units away on either side. Both have the same collider and body and differ only in their
    // tag, so the tag alone decides the outcome.
    s.folder.scene("Eins", R"({"objects": [)" + manager_object("dialogue/test", 1) + R"(,
        {"name": "Planerin", "position": [0, 0, 0], "components": [
            {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
            {"type": "DialogueSystemTrigger", "conversation": "Test", "trigger": "OnTriggerEnter"}]},
        {"name": "Auto", "tag": "Car", "position": [10, 0, 0], "components": [
            {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}, {"type": "Rigidbody", "isKinematic": true}]},
        {"name": "Spieler", "tag": "Player", "position": [-10, 0, 0], "components": [
            {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}, {"type": "Rigidbody", "isKinematic": true}]}]})")
        .build({"Eins"});
    ASSERT_TRUE(s.open("Eins"));
    s.frames(3);
    EXPECT_FALSE(s.engine.is_conversation_active());
    s.world.find_path("/Auto")->set_position({0, 0, 0});
    // Objects are moved by setting their position, so the overlap is noticed only when the world
    // steps; a few frames leave time for the enter event to arrive.
    s.frames(3);
    EXPECT_FALSE(s.engine.is_conversation_active()); // not the player
    GameObject* player = s.world.find_path("/Spieler");
    player->set_position({0, 0, 0});
    s.frames(3);
    ASSERT_TRUE(s.engine.is_conversation_active());
    // The actor is the object that entered the box, and the conversant is the one that carries the
    // trigger.
    EXPECT_EQ(s.engine.current_controller()->actor(), player);
    EXPECT_EQ(s.engine.current_controller()->conversant(), s.world.find_path("/Planerin"));
    EXPECT_EQ(s.logs.count(LogLevel::error), 0u);
}

} // namespace
} // namespace cw
