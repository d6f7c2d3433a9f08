// Scene loaders: the access-code gate, the on-screen keyboard, the on-screen button, controller,
// key and collision loaders, the shipped scene catalogue and the scene-flow tour.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "common/runner.h"
#include "common/scene_fixture.h"
#include "core/reflect.h"
#include "core/settings.h"
#include "engine/input/input_actions.h"
#include "engine/physics/collision.h"
#include "engine/ui/ui.h"
#include "game/frame/scene_loaders.h"
#include "scene/assets.h"
#include "scene/scene_manager.h"

namespace cw {
namespace {

using fixture::SceneWorld;

// Every scene a loader of this family may ask for, plus free targets and the placeholder names.
const char* const kTargets[] = {"Hauptmenu",       "IstZustand",      "SmartCity",
                                "LoadingScene",    "LoadingSceneSC",  "MallScene",
                                "MallSceneFuture", "SuperBlockIntro", "SuperblockIntro",
                                "SuperblockMassnahmenInfo", "Ziel1",  "Ziel2",
                                "SzenenName",      "NameDerZuLadendenSzene"};

// A gate as the shipped one is wired: the field confirms on Return, a button confirms by click,
// a second button opens the on-screen keyboard in place of the hint panel.
const char* const kGate = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Code", "components": [
      {"type": "InputField"},
      {"type": "LoadOnEnter", "inputText": "/Canvas/Code"}]},
    {"name": "Ok", "components": [
      {"type": "Button", "onClick": [{"object": "/Canvas/Ok", "call": "LoadMainMenuPW.HauptmenuLoader"}]},
      {"type": "LoadMainMenuPW", "inputText": "/Canvas/Code"}]},
    {"name": "Hinweise"},
    {"name": "Pfeil"},
    {"name": "Tastatur", "active": false},
    {"name": "TastaturKnopf", "components": [
      {"type": "Button", "onClick": [{"object": "/Canvas/TastaturKnopf", "call": "LoadKeyboardLayout.KeyBoardLoader"}]},
      {"type": "LoadKeyboardLayout", "keyboardLayout": "/Canvas/Tastatur",
       "objectsCanvas": "/Canvas/Hinweise", "klichmichPfeil": "/Canvas/Pfeil"}]}]}]})";

struct LoaderTest : ::testing::Test {
    SceneWorld s;

    void SetUp() override {
        for (const char* t : kTargets) s.folder.empty_scene(t);
        s.folder.scene("Gate", kGate).build({"Gate", "Hauptmenu"});
        for (const char* a : {"P", "S", "T"}) s.world.actions().add(a, ActionType::button);
    }

    // Loads `json` as the scene "Case".
    void open_case(const std::string& json) {
        s.folder.scene("Case", json);
        ASSERT_TRUE(s.open("Case"));
    }
    void key(Key k) {
        s.world.input().queue_key(k, true);
        s.frames(1);
        s.world.input().queue_key(k, false);
        s.frames(1);
    }
    void press(const std::string& action) {
        InputAction* a = s.world.actions().find(action);
        a->set_override({1, 0, 0, 0});
        s.frames(1);
        a->set_override({0, 0, 0, 0});
        s.frames(1);
    }
    // The gate's field (gone when the gate opened).
    std::string field_text() {
        InputField* f = s.at<InputField>("/Canvas/Code");
        return f ? f->text : "(no field)";
    }
    // A click as the player makes it; the load it asks for takes effect when the frame ends.
    void click(const std::string& path) {
        Button* b = s.at<Button>(path);
        ASSERT_NE(b, nullptr) << path;
        b->press();
        s.frames(1);
    }
    void set_field(const std::string& text) {
        InputField* f = s.at<InputField>("/Canvas/Code");
        ASSERT_NE(f, nullptr);
        f->set_text(text);
    }
};

// Both gate entries compare the field with the access code exactly; a wrong code puts the message
// in the field and logs nothing, so the code cannot leak into the log.
TEST_F(LoaderTest, GateOpensOnlyForTheExactCodeByReturnAndByButton) {
    const std::pair<const char*, bool> cases[] = {
        {"Lindwurm4078", true},  {"Lindwurm4078 ", false}, {" Lindwurm4078", false}, {"lindwurm4078", false},
        {"LINDWURM4078", false}, {"Lindwurm407", false},   {"", false},              {"Falsches Passwort", false}};
    for (bool by_button : {false, true}) {
        for (auto [typed, opens] : cases) {
            SCOPED_TRACE(std::string(by_button ? "button, " : "return, ") + "\"" + typed + "\"");
            ASSERT_TRUE(s.open("Gate"));
            s.logs.clear();
            set_field(typed);
            if (by_button)
                click("/Canvas/Ok");
            else
                key(Key::return_);
            EXPECT_EQ(s.scene(), opens ? "Hauptmenu" : "Gate");
            if (!opens) {
                EXPECT_EQ(field_text(), "Falsches Passwort");
            }
            EXPECT_TRUE(s.logs.lines().empty()) << s.logs.lines().front().text;
        }
    }
}

TEST_F(LoaderTest, MessageInTheFieldIsAnotherWrongAttemptAndTheSettingDecides) {
    ASSERT_TRUE(s.open("Gate"));
    set_field("Lindwurm4078x");
    key(Key::return_);
    EXPECT_EQ(field_text(), "Falsches Passwort");
    for (int attempt = 0; attempt < 2; ++attempt) {
        key(Key::return_);
        click("/Canvas/Ok");
        EXPECT_EQ(field_text(), "Falsches Passwort");
        EXPECT_EQ(s.scene(), "Gate");
    }

    // The gate compares with the setting, not with the shipped code.
    s.world.settings().set_access_code("Anders-99");
    set_field(Settings::kDefaultAccessCode);
    key(Key::return_);
    EXPECT_EQ(s.scene(), "Gate");
    set_field("Anders-99");
    key(Key::return_);
    EXPECT_EQ(s.scene(), "Hauptmenu");
    EXPECT_TRUE(s.logs.lines().empty());
}

// A settings file with a stray comma fell back to the published default code, which opened the
// gate: such a file keeps it locked, for the default and for the code the file holds.
TEST_F(LoaderTest, ASettingsFileThatCannotBeReadKeepsTheGateLocked) {
    const std::filesystem::path file = s.folder.path() / "settings.json";
    std::ofstream(file) << R"({"accessCode": "Anders-99",})";
    s.world.settings().load(file);
    ASSERT_TRUE(s.open("Gate"));
    for (const char* typed : {Settings::kDefaultAccessCode, "Anders-99"}) {
        SCOPED_TRACE(typed);
        set_field("");
        InputField* field = s.at<InputField>("/Canvas/Code");
        ASSERT_NE(field, nullptr) << "the gate opened";
        field->type(typed);
        key(Key::return_);
        click("/Canvas/Ok");
        EXPECT_EQ(s.scene(), "Gate");
    }
}

TEST_F(LoaderTest, GateHearsReturnOnlyWhileEnabledAndActive) {
    ASSERT_TRUE(s.open("Gate"));
    set_field("falsch");
    s.at<LoadOnEnter>("/Canvas/Code")->set_enabled(false);
    key(Key::return_);
    EXPECT_EQ(field_text(), "falsch");
    key(Key::keypad_enter); // a different key than Return
    EXPECT_EQ(field_text(), "falsch");

    s.at<LoadOnEnter>("/Canvas/Code")->set_enabled(true);
    key(Key::return_);
    EXPECT_EQ(field_text(), "Falsches Passwort");
}

TEST_F(LoaderTest, KeyboardButtonShowsTheKeyboardInPlaceOfTheHints) {
    ASSERT_TRUE(s.open("Gate"));
    click("/Canvas/TastaturKnopf");
    EXPECT_TRUE(s.world.find_path("/Canvas/Tastatur")->active_self());
    EXPECT_FALSE(s.world.find_path("/Canvas/Hinweise")->active_self());
    EXPECT_FALSE(s.world.find_path("/Canvas/Pfeil")->active_self());
    EXPECT_TRUE(s.logs.lines().empty());

    // A missing object is reported; the others still change.
    open_case(R"({"objects": [{"name": "K", "active": false}, {"name": "Loader", "components": [
        {"type": "LoadKeyboardLayout", "keyboardLayout": "/K"}]}]})");
    s.at<LoadKeyboardLayout>("/Loader")->KeyBoardLoader();
    EXPECT_TRUE(s.world.find_path("/K")->active_self());
    EXPECT_TRUE(s.logs.contains("LoadKeyboardLayout on /Loader has no objectsCanvas"));
    EXPECT_TRUE(s.logs.contains("LoadKeyboardLayout on /Loader has no klichmichPfeil"));
}

// The on-screen operations, called by name as a button's onClick calls them.
TEST_F(LoaderTest, ButtonOperationsLoadTheirScenes) {
    const std::array<std::array<const char*, 3>, 3> cases = {{{"LoadGegenwartMall", "MallSceneLoader", "MallScene"},
                                                              {"LoadIstzustand", "IstzustandLoader", "LoadingScene"},
                                                              {"LoadSmartCity", "SmartCityLoader", "LoadingSceneSC"}}};
    for (auto [type, operation, target] : cases) {
        SCOPED_TRACE(type);
        open_case(std::string(R"({"objects": [{"name": "Knopf", "components": [{"type": ")") + type +
                  R"("}, {"type": "Button", "onClick": [{"object": "/Knopf", "call": ")" + type + "." + operation +
                  R"("}]}]}]})");
        click("/Knopf");
        EXPECT_EQ(s.scene(), target);
        EXPECT_TRUE(s.logs.lines().empty());
    }
}

TEST_F(LoaderTest, ControllerLoadersLoadOnStartedOfTheirActions) {
    struct Case {
        const char* component; // the component entry's fields
        const char* action;
        const char* target;
    };
    const Case cases[] = {
        {R"("type": "LoadMainMenu", "primaryButton": "P", "secondaryButton": "S")", "P", "IstZustand"},
        {R"("type": "LoadMainMenu", "primaryButton": "P", "secondaryButton": "S")", "S", "SmartCity"},
        {R"("type": "LoadMallScene", "primaryButton": "P", "secondaryButton": "S")", "P", "MallScene"},
        {R"("type": "LoadMallScene", "primaryButton": "P", "secondaryButton": "S")", "S", "MallSceneFuture"},
        // The two intro names differ in one letter's case; each loader keeps its own.
        {R"("type": "LoadSceneWithName", "primaryButton": "P")", "P", "SuperBlockIntro"},
        {R"("type": "LoadSmartLiving", "primaryButton": "P")", "P", "SuperblockIntro"},
        {R"("type": "LoadSceneMaßnahmen", "triggerButton": "T")", "T", "SuperblockMassnahmenInfo"},
        {R"("type": "LoadTwoScenesByName", "primaryButton": "P", "secondaryButton": "S",
            "firstScene": "Ziel1", "secondScene": "Ziel2")", "P", "Ziel1"},
        {R"("type": "LoadTwoScenesByName", "primaryButton": "P", "secondaryButton": "S",
            "firstScene": "Ziel1", "secondScene": "Ziel2")", "S", "Ziel2"},
        // An unbound action does nothing.
        {R"("type": "LoadMainMenu", "primaryButton": "P", "secondaryButton": "S")", "T", "Case"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.component) + " / " + c.action);
        open_case(std::string(R"({"objects": [{"name": "Loader", "components": [{)") + c.component + "}]}]}");
        press(c.action);
        EXPECT_EQ(s.scene(), c.target);
        EXPECT_TRUE(s.logs.lines().empty()) << s.logs.lines().front().text;
    }
}

// Each loader's bindings are its own: two loaders on one action never disturb each other, and a
// disabled or inactive loader hears nothing.
TEST_F(LoaderTest, ControllerLoadersReactOnlyWhileEnabled) {
    const char* scene = R"({"objects": [
        {"name": "Stadt", "components": [{"type": "LoadMainMenu", "primaryButton": "P"}]},
        {"name": "Mall", "components": [{"type": "LoadMallScene", "primaryButton": "P"}]}]})";
    ActionEvent& started = s.world.actions().find("P")->started;

    open_case(scene);
    EXPECT_EQ(started.size(), 2u);
    s.at<LoadMainMenu>("/Stadt")->set_enabled(false);
    EXPECT_EQ(started.size(), 1u);
    press("P");
    EXPECT_EQ(s.scene(), "MallScene");
    EXPECT_EQ(started.size(), 0u); // the old scene's loaders are gone with it

    open_case(scene);
    s.at<LoadMallScene>("/Mall")->set_enabled(false);
    s.at<LoadMallScene>("/Mall")->set_enabled(true);
    s.at<LoadMallScene>("/Mall")->set_enabled(false);
    EXPECT_EQ(started.size(), 1u);
    press("P");
    EXPECT_EQ(s.scene(), "IstZustand");

    open_case(scene);
    s.world.find_path("/Stadt")->set_active(false);
    s.world.find_path("/Mall")->set_active(false);
    EXPECT_EQ(started.size(), 0u);
    press("P");
    EXPECT_EQ(s.scene(), "Case");

    // Unset references bind nothing and unbind nothing.
    GameObject* bare = s.world.create_object("Ohne");
    bare->add_component<LoadMainMenu>();
    bare->add_component<LoadSceneMaßnahmen>();
    bare->set_active(false);
    bare->set_active(true);
    press("P");
    EXPECT_EQ(s.scene(), "Case");
}

TEST_F(LoaderTest, KeyLoadersReactToTheirKeyOnly) {
    struct Case {
        const char* object; // the object entry
        Key key;
        const char* target;
    };
    const Case cases[] = {
        {R"("name": "L", "components": [{"type": "LoadSceneOnKeyPress", "sceneToLoad": "Ziel1"}])", Key::alpha5, "Ziel1"},
        {R"("name": "L", "components": [{"type": "LoadSceneOnKeyPress", "sceneToLoad": "Ziel1"}])", Key::keypad5, "Case"},
        // Defaults: Backspace and Space, and the placeholder names.
        {R"("name": "L", "components": [{"type": "BackButtonSceneLoad"}])", Key::backspace, "SzenenName"},
        {R"("name": "L", "components": [{"type": "BackButtonSceneLoad"}])", Key::space, "Case"},
        {R"("name": "L", "components": [{"type": "LoadKeyOnCertainPress"}])", Key::space, "NameDerZuLadendenSzene"},
        {R"("name": "L", "components": [{"type": "LoadKeyOnCertainPress"}])", Key::backspace, "Case"},
        {R"("name": "L", "components": [{"type": "LoadSceneOnKeyPress"}])", Key::alpha5, "NameDerZuLadendenSzene"},
        {R"("name": "L", "components": [{"type": "BackButtonSceneLoad", "tastenCode": "escape",
            "szenenName": "Ziel2"}])", Key::escape, "Ziel2"},
        {R"("name": "L", "components": [{"type": "LoadKeyOnCertainPress", "toggleKey": "m",
            "sceneToLoad": "Ziel1"}])", Key::m, "Ziel1"},
        // Disabled, or on an inactive object: nothing.
        {R"("name": "L", "components": [{"type": "LoadSceneOnKeyPress", "enabled": false,
            "sceneToLoad": "Ziel1"}])", Key::alpha5, "Case"},
        {R"("name": "L", "active": false, "components": [{"type": "BackButtonSceneLoad",
            "szenenName": "Ziel1"}])", Key::backspace, "Case"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " / " + std::string(key_name(c.key)));
        open_case(std::string(R"({"objects": [{)") + c.object + "}]}");
        key(c.key);
        EXPECT_EQ(s.scene(), c.target);
        EXPECT_TRUE(s.logs.lines().empty()) << s.logs.lines().front().text;
    }
}

TEST_F(LoaderTest, CollisionLoaderFiresForAnyObject) {
    const char* others[] = {nullptr, "Untagged", "Player", "Car"};
    for (const char* tag : others) {
        SCOPED_TRACE(tag ? tag : "no object");
        open_case(R"({"objects": [{"name": "Tor", "components": [
            {"type": "LoadSceneOnCollision", "sceneName": "Ziel2"}]}]})");
        Collision hit;
        if (tag) {
            GameObject* other = s.world.create_object("Anderes");
            other->set_tag(tag);
            hit.other = other;
        }
        Hooks::collision_enter(*s.at<LoadSceneOnCollision>("/Tor"), hit);
        EXPECT_EQ(s.scene(), "Case"); // the load takes effect when the frame ends
        s.frames(1);
        EXPECT_EQ(s.scene(), "Ziel2");
    }
}

// The shipped scenes: every one loads cleanly with the shipped input actions, the gate is first
// and the main menu second in the build order.
TEST(ShippedScenes, LoadWithoutErrorsInBuildOrder) {
    SceneWorld s;
    const std::filesystem::path root = CITYWALK_SOURCE_DIR;
    s.world.assets().set_root(root / "assets");
    ASSERT_TRUE(s.world.actions().load(root / "assets" / "input" / "actions.json"));
    ASSERT_TRUE(s.world.scenes().set_scenes_folder(root / "scenes"));
    EXPECT_EQ(s.world.scenes().scene_at(0), "Zugangscode");
    EXPECT_EQ(s.world.scenes().scene_at(1), "Hauptmenu");
    for (const char* name :
         {"Zugangscode", "Hauptmenu", "HauptmenuMall_NEU", "IstZustand", "SmartCity", "LoadingScene", "LoadingSceneSC",
          "MallScene", "MallSceneFuture", "SuperBlockIntro", "SuperblockIntro", "SuperblockMassnahmenInfo"}) {
        SCOPED_TRACE(name);
        s.logs.clear();
        EXPECT_TRUE(s.world.scenes().load_now(name));
        for (const LogLine& l : s.logs.lines()) ADD_FAILURE() << l.text;
    }
}

// The tour plays the gate, the main menu and the loading screen with the built runner.
TEST(SceneFlowTour, WrongCodeThenRightCodeThenLoadingIntoTheDistrict) {
    const testing_support::RunnerOutput run = testing_support::run_citywalk("--headless --script tours/scene-flow.txt");
    const std::string& output = run.output;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0) << output;

    // The key lines, in this order.
    const char* expected[] = {"scene = Zugangscode\n",
                              // The masked field shows the game's message as text, after either
                              // wrong attempt, until the player edits it: then 16 dots.
                              "/Canvas/Code InputField.text = Falsches Passwort\n",
                              "scene = Zugangscode\n",
                              "/Canvas/Code InputField.text = Falsches Passwort\n",
                              "scene = Zugangscode\n",
                              "/Canvas/Code InputField.text = ••••••••••••••••\n",
                              "/Canvas/Code InputField.text = \n",
                              "scene = Hauptmenu\n",
                              "scene = LoadingScene\n",
                              "/Canvas/Ladebalken Image.fillAmount = 0.3\n",
                              "/Canvas/Ladebalken Image.fillAmount = 0.6\n",
                              "scene = IstZustand\n"};
    testing_support::expect_in_order(output, {std::begin(expected), std::end(expected)});
    EXPECT_EQ(output.find(Settings::kDefaultAccessCode), std::string::npos) << output;
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
}

} // namespace
} // namespace cw
