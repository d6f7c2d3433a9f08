// The desktop controls without a window: the F1 help's key list read from the live components of
// each authored scene (with its way back to a menu), the rules of that list on a small scene, the
// names of the key table against the registry, and the head pose the mouse turns.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/headless.h"
#include "app/options.h"
#include "app/register_all.h"
#include "common/scene_fixture.h"
#include "platform/input_actions.h"
#include "platform/reflect.h"
#include "platform/scene_manager.h"
#include "platform/world.h"

namespace cw {
namespace {

const std::string kSource = CITYWALK_SOURCE_DIR;

std::string listing(const std::vector<HelpRow>& rows) {
    std::string s;
    for (const HelpRow& r : rows) s += "  [" + r.keys + "] " + r.what + "\n";
    return s;
}

// The row with exactly these keys holds `fragment` in its text.
bool has(const std::vector<HelpRow>& rows, const std::string& keys, const std::string& fragment) {
    for (const HelpRow& r : rows)
        if (r.keys == keys && r.what.find(fragment) != std::string::npos) return true;
    return false;
}

struct Want {
    std::string keys, fragment;
};

TEST(SceneKeys, EachAuthoredSceneListsItsKeysAndItsWayBackToTheMenu) {
    struct Case {
        const char* scene;
        std::vector<Want> to_menu;
        std::vector<Want> rows;
    };
    const Case cases[] = {
        {"IstZustand",
         {{"V + X", "back to the main menu, pressed within half a second (controller: left grip + X)"}},
         {{"arrow keys, W A S D", "walk; forward is where you look; roll the wheelchair (controller: left stick)"},
          {"J", "sit in the wheelchair (in the wheelchair zone); count the traffic"},
          {"J", "start the countdown (controller: A)"},
          {"K", "stand up from the wheelchair"},
          {"C + X + Y", "start the district again"},
          {"V + Y", "quit"},
          {", (comma)", "teleport"},
          {"L", "street lamp on or off; spotlight on or off"},
          {"O", "light on or off"}}},
        {"SmartCity",
         {{"V + X", "back to the main menu"}},
         {{"W A S D, arrow keys", "walk"},
          {"1 2 3 4 5", "a measure: full, half or none; its part of the budget pie"},
          {"Z / U", "budget evaluation"},
          {"= / -", "mouse sensitivity"},
          {"F", "zoom in"},
          {"Q", "question character"},
          {"J", "dialogue: take the response"}}},
        {"MallScene",
         {{"V + X", "back to the mall menu"}, {"Y", "back to the mall menu"}},
         {{"arrow keys, W A S D", "walk"},
          {"N / B", "small / large map"},
          {"H", "show or hide Hilfetafel"},
          {"K", "show or hide Kartenhinweis (controller: B)"}}},
        {"MallSceneFuture", {}, {{"arrow keys, W A S D", "walk"}, {"Q", "question character"}}},
        {"SuperblockIntro", {{"Backspace", "go to Hauptmenu"}}, {{"W A S D, arrow keys", "walk"}}},
        {"SuperblockMassnahmenInfo",
         {{"Backspace", "go to Hauptmenu"}},
         {{"1 2 3 4 5", "show a measure"}, {"6 7 8 9 0", "a measure on or off"}, {"J", "superblock introduction"}}},
        {"Hauptmenu",
         {},
         {{"J", "the district today (IstZustand) (controller: A)"},
          {"Y", "the mall tomorrow"},
          {", (comma)", "the measures in the superblock"}}},
        {"HauptmenuMall_NEU", {{"Backspace", "go to Hauptmenu"}}, {{"V + Y", "quit"}, {"K", "the mall tomorrow"}}},
    };
    register_all(TypeRegistry::shared());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        World world(TypeRegistry::shared());
        Options o;
        o.headless = true;
        o.scenes = kSource + "/scenes";
        o.assets = kSource + "/assets";
        ASSERT_TRUE(prepare_world(world, o));
        ASSERT_TRUE(world.scenes().load_now(c.scene));
        const SceneKeys keys = scene_keys(world);
        const std::string said = "ways back:\n" + listing(keys.to_menu) + "keys:\n" + listing(keys.rows);
        EXPECT_EQ(keys.to_menu.size(), c.to_menu.size()) << said;
        for (const Want& w : c.to_menu) EXPECT_TRUE(has(keys.to_menu, w.keys, w.fragment)) << w.keys << "\n" << said;
        for (const Want& w : c.rows) EXPECT_TRUE(has(keys.rows, w.keys, w.fragment)) << w.keys << "\n" << said;
        // No key shows twice: rows with the same keys are one.
        for (size_t i = 0; i < keys.rows.size(); ++i)
            for (size_t j = i + 1; j < keys.rows.size(); ++j) EXPECT_NE(keys.rows[i].keys, keys.rows[j].keys) << said;
    }
}

// A small scene: an unset action and a jump that is switched off leave their rows out, a key on a
// field shows by its name, a scene field decides whether a way leads back to a menu.
TEST(SceneKeys, RowsFollowTheComponentsFields) {
    fixture::SceneWorld s;
    ASSERT_TRUE(s.world.actions().load(kSource + "/assets/input/actions.json"));
    s.folder.scene("S", R"({"objects": [
        {"name": "Spieler", "components": [{"type": "CharacterController"}, {"type": "FirstPersonController"}]},
        {"name": "Springer", "active": false, "components": [{"type": "FirstPersonController", "enableJump": true, "jumpKey": "g"}]},
        {"name": "Zurueck", "components": [{"type": "BackButtonSceneLoad", "tastenCode": "escape", "szenenName": "HauptmenuMall_NEU"}]},
        {"name": "Weiter", "components": [{"type": "BackButtonSceneLoad", "tastenCode": "page down", "szenenName": "IstZustand"}]},
        {"name": "Ohne", "components": [{"type": "LoadMallMenu"}]},
        {"name": "Tafel", "components": [{"type": "ToggleObjectOnInputAction", "toggleAction": "RightGrip", "targetObject": "/Spieler"}]}
    ]})");
    s.folder.build({"S"});
    ASSERT_TRUE(s.open("S"));
    const SceneKeys keys = scene_keys(s.world);
    const std::string said = listing(keys.to_menu) + "--\n" + listing(keys.rows);
    ASSERT_EQ(keys.to_menu.size(), 1u) << said;
    EXPECT_TRUE(has(keys.to_menu, "Escape", "go to HauptmenuMall_NEU")) << said;
    EXPECT_TRUE(has(keys.rows, "Page down", "go to IstZustand")) << said;
    EXPECT_TRUE(has(keys.rows, "G", "jump")) << "an inactive object's keys count\n" << said;
    EXPECT_TRUE(has(keys.rows, ". (period)", "show or hide Spieler (controller: right grip)")) << said;
    EXPECT_TRUE(has(keys.rows, "W A S D, arrow keys", "walk")) << said;
    EXPECT_EQ(keys.rows.size(), 4u) << "one jump only, and no row for the unset button\n" << said;
}

TEST(SceneKeys, TheKeyTableNamesRegisteredTypesAndFields) {
    register_all(TypeRegistry::shared());
    const TypeRegistry& types = TypeRegistry::shared();
    for (const std::string& name : key_table_names()) {
        const size_t dot = name.find('.');
        const TypeInfo* type = types.find(name.substr(0, dot));
        ASSERT_NE(type, nullptr) << name;
        if (dot != std::string::npos) EXPECT_NE(type->field(name.substr(dot + 1)), nullptr) << name;
    }
}

TEST(SceneKeys, TheHelpListsTheControllerButtonsAndSaysWhenThereIsNoWayBack) {
    register_all(TypeRegistry::shared());
    World world(TypeRegistry::shared());
    Options o;
    o.headless = true;
    o.scenes = kSource + "/scenes";
    o.assets = kSource + "/assets";
    ASSERT_TRUE(prepare_world(world, o));
    ASSERT_TRUE(world.scenes().load_now("MallSceneFuture"));
    const std::vector<HelpSection> help = help_sections(world);
    ASSERT_EQ(help.size(), 4u);
    EXPECT_TRUE(has(help[0].rows, "Tab or Esc", "frees the cursor"));
    const std::vector<HelpRow>& pads = help[1].rows;
    for (const Want& w : std::vector<Want>{{"J", "A"}, {"K", "B"}, {"X", "X"}, {"Y", "Y"}, {"C", "left trigger"},
                                           {"V", "left grip"}, {"arrow keys, W A S D", "left stick"},
                                           {"keypad 8 4 2 6", "right stick"}, {"keypad Enter", "Submit"}})
        EXPECT_TRUE(has(pads, w.keys, w.fragment)) << w.keys << "\n" << listing(pads);
    EXPECT_EQ(help[2].title, "Back to the menu (MallSceneFuture)");
    EXPECT_TRUE(has(help[2].rows, "-", "no way back to a menu")) << listing(help[2].rows);
    EXPECT_EQ(help[3].title, "In this scene (MallSceneFuture)");
}

TEST(MouseLook, MovingDownLooksDownRightTurnsRightAndThePitchStops) {
    MouseLook look;
    look.turn(450, 0); // 90 degrees to the right
    glm::vec3 f = look.rotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(f.x, 1, 1e-5f);
    EXPECT_NEAR(f.z, 0, 1e-5f);
    look.turn(0, 75); // 15 degrees down
    f = look.rotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(f.y, -std::sin(glm::radians(15.0f)), 1e-5f);
    EXPECT_GT(f.x, 0.9f) << "still facing right";
    look.turn(0, 10000);
    EXPECT_FLOAT_EQ(look.pitch, 85);
    look.turn(0, -20000);
    EXPECT_FLOAT_EQ(look.pitch, -85);
}

} // namespace
} // namespace cw
