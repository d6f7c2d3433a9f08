// The desktop controls without a window: the F1 help's key list read from the live components of
// each authored scene (with its way back to a menu), the rules of that list on a small scene, the
// names of the key table against the registry, and the head pose the mouse turns.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/common/controls.h"
#include "app/common/register_all.h"
#include "common/scene_fixture.h"
#include "common/window_run.h"
#include "core/reflect.h"
#include "core/world.h"
#include "engine/input/input_actions.h"
#include "scene/scene_manager.h"

namespace cw {
namespace {

// Each scene test builds a world without a window, lets scene_keys or help_sections turn its live
// components into rows of key names and German text, and searches those rows with has(). The ways
// back to a menu and the other keys are separate lists, so a row in the wrong list fails its
// check. One test looks the key table's names up in the type registry, and the last drives
// MouseLook with plain numbers and needs no world. The expected texts are the wording shown to the
// player, so a change of that wording must be made here too.
const std::string kSource = CITYWALK_SOURCE_DIR;

// One line per row, for failure messages: a failed lookup then shows what the scene really listed.
std::string listing(const std::vector<HelpRow>& rows) {
    std::string s;
    for (const HelpRow& r : rows) s += "  [" + r.keys + "] " + r.what + "\n";
    return s;
}

// The row with exactly these keys holds `fragment` in its text.
bool has(const std::vector<HelpRow>& rows, const std::string& keys, const std::string& fragment) {
    // The key text must match in full while the description may be a part, so "J" never matches "C
    // + J". The loop goes on after a row whose keys fit but whose text does not.
    for (const HelpRow& r : rows)
        if (r.keys == keys && r.what.find(fragment) != std::string::npos) return true;
    return false;
}

// Two wants may name the same keys: IstZustand expects two fragments under "J", and since rows
// with equal keys are merged, both must be found in one row's text.
struct Want {
    std::string keys, fragment;
};

TEST(SceneKeys, EachAuthoredSceneListsItsKeysAndItsWayBackToTheMenu) {
    // The two lists are checked differently: to_menu must be complete, as its size is compared
    // too, while rows names a selection and a scene may list more.
    struct Case {
        const char* scene;
        std::vector<Want> to_menu;
        std::vector<Want> rows;
    };
    // Hauptmenu has an empty to_menu on purpose: with the size check it asserts that the main menu
    // offers no way back to a menu.
    const Case cases[] = {
        {"IstZustand",
         {{"V + X", "zurück zum Hauptmenü, innerhalb einer halben Sekunde drücken (Controller: linker Griff + X)"}},
         {{"Pfeiltasten, W A S D", "gehen; vorn ist, wohin du schaust; Rollstuhl fahren (Controller: linker Stick)"},
          {"J", "in den Rollstuhl setzen (im Rollstuhlbereich); Verkehr zählen"},
          {"J", "Countdown starten (Controller: A)"},
          {"K", "aus dem Rollstuhl aufstehen"},
          {"C + X + Y", "das Viertel neu starten"},
          {"V + Y", "beenden"},
          {", (Komma)", "teleportieren"},
          {"L", "Straßenlaterne an oder aus; Scheinwerfer an oder aus"},
          {"O", "Licht an oder aus"}}},
        {"SmartCity",
         {{"V + X", "zurück zum Hauptmenü"}},
         {{"W A S D, Pfeiltasten", "gehen"},
          {"1 2 3 4 5", "eine Maßnahme: ganz, halb oder nicht; ihr Anteil im Budget-Kuchen"},
          {"Z / U", "Budget-Auswertung"},
          {"= / -", "Mausempfindlichkeit"},
          {"F", "heranzoomen"},
          {"Q", "Fragen-Figur"},
          {"J", "Dialog: Antwort wählen"}}},
        {"MallScene",
         {{"V + X", "zurück zum Mall-Menü"}, {"Y", "zurück zum Mall-Menü"}},
         {{"Pfeiltasten, W A S D", "gehen"},
          {"N / B", "kleine / große Karte"},
          {"H", "Hilfetafel zeigen oder verbergen"},
          {"K", "Kartenhinweis zeigen oder verbergen (Controller: B)"}}},
        {"MallSceneFuture",
         {{"V + X", "zurück zum Mall-Menü"}, {"Y", "zurück zum Mall-Menü"}},
         {{"Pfeiltasten, W A S D", "gehen"}, {"Q", "Fragen-Figur"}}},
        {"SuperblockIntro", {{"Rücktaste", "zu Hauptmenu"}}, {{"W A S D, Pfeiltasten", "gehen"}}},
        {"SuperblockMassnahmenInfo",
         {{"Rücktaste", "zu Hauptmenu"}},
         {{"1 2 3 4 5", "eine Maßnahme zeigen"}, {"6 7 8 9 0", "eine Maßnahme an oder aus"}, {"J", "Einführung in den Superblock"}}},
        {"Hauptmenu",
         {},
         {{"J", "das Viertel heute (IstZustand) (Controller: A)"},
          {"Y", "die Mall morgen"},
          {", (Komma)", "die Maßnahmen im Superblock"}}},
        {"HauptmenuMall_NEU", {{"Rücktaste", "zu Hauptmenu"}}, {{"V + Y", "beenden"}, {"K", "die Mall morgen"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // A fresh world for each scene, so no component of the scene before can add a row.
        const std::unique_ptr<World> world = testing_support::play_headless({.scene = c.scene});
        ASSERT_TRUE(world);
        const SceneKeys keys = scene_keys(*world);
        const std::string said = "ways back:\n" + listing(keys.to_menu) + "keys:\n" + listing(keys.rows);
        // The size check catches a surplus way back, which the lookups below would miss.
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
    // The toggle in the scene below names an input action, not a key. Its expected row, with both
    // a key and a controller button, depends on this file's bindings.
    ASSERT_TRUE(s.world.actions().load(kSource + "/assets/input/actions.json"));
    // Spieler sets no jump fields, Springer is inactive but has its jump switched on, and Ohne
    // names no button. Zurueck and Weiter share a component type and differ in key and target
    // scene, so the target alone must decide which list each lands in.
    s.folder.scene("S", R"({"objects": [
        {"name": "Spieler", "components": [{"type": "CharacterController"}, {"type": "FirstPersonController"}]},
        {"name": "Springer", "active": false, "components": [{"type": "FirstPersonController", "enableJump": true, "jumpKey": "g"}]},
        {"name": "Zurueck", "components": [{"type": "BackButtonSceneLoad", "tastenCode": "escape", "szenenName": "HauptmenuMall_NEU"}]},
        {"name": "Weiter", "components": [{"type": "BackButtonSceneLoad", "tastenCode": "page down", "szenenName": "IstZustand"}]},
        {"name": "Ohne", "components": [{"type": "LoadMallMenu"}]},
        {"name": "Tafel", "components": [{"type": "ToggleObjectOnInputAction", "toggleAction": "RightGrip", "targetObject": "/Spieler"}]}
    ]})");
    // The scene is put in the build list before it is opened by name.
    s.folder.build({"S"});
    ASSERT_TRUE(s.open("S"));
    const SceneKeys keys = scene_keys(s.world);
    const std::string said = listing(keys.to_menu) + "--\n" + listing(keys.rows);
    // Asserted before the lookups: only Zurueck may count as a way back, since Weiter leads to
    // IstZustand, which is no menu.
    ASSERT_EQ(keys.to_menu.size(), 1u) << said;
    EXPECT_TRUE(has(keys.to_menu, "Esc", "zu HauptmenuMall_NEU")) << said;
    EXPECT_TRUE(has(keys.rows, "Bild ab", "zu IstZustand")) << said;
    EXPECT_TRUE(has(keys.rows, "G", "springen")) << "an inactive object's keys count\n" << said;
    EXPECT_TRUE(has(keys.rows, ". (Punkt)", "Spieler zeigen oder verbergen (Controller: rechter Griff)")) << said;
    EXPECT_TRUE(has(keys.rows, "W A S D, Pfeiltasten", "gehen")) << said;
    // The four are walking, G, Bild ab and the full stop. Esc is not among them because it stands
    // in to_menu.
    EXPECT_EQ(keys.rows.size(), 4u) << "one jump only, and no row for the unset button\n" << said;
}

// The table refers to types and fields by text, so the compiler cannot notice a rename; this test
// does.
TEST(SceneKeys, TheKeyTableNamesRegisteredTypesAndFields) {
    register_all(TypeRegistry::shared());
    const TypeRegistry& types = TypeRegistry::shared();
    for (const std::string& name : key_table_names()) {
        // An entry is either "Type" or "Type.field". Without a dot, find gives npos, substr(0,
        // npos) keeps the whole name, and the field check is skipped.
        const size_t dot = name.find('.');
        const TypeInfo* type = types.find(name.substr(0, dot));
        // Must stop the test here, as the next line dereferences the type.
        ASSERT_NE(type, nullptr) << name;
        if (dot != std::string::npos) EXPECT_NE(type->field(name.substr(dot + 1)), nullptr) << name;
    }
}

TEST(SceneKeys, TheHelpListsTheControllerButtonsAndSaysWhenThereIsNoWayBack) {
    const std::unique_ptr<World> world = testing_support::play_headless({.scene = "MallSceneFuture"});
    ASSERT_TRUE(world);
    const std::vector<HelpSection> help = help_sections(*world);
    // The sections are read by position below, so a wrong count has to end the test before any
    // index is used.
    ASSERT_EQ(help.size(), 4u);
    EXPECT_TRUE(has(help[0].rows, "Tab oder Esc", "gibt den Zeiger frei"));
    // A reference into help, which therefore has to stay alive and unchanged while pads is in use.
    const std::vector<HelpRow>& pads = help[1].rows;
    for (const Want& w : std::vector<Want>{{"J", "A"}, {"K", "B"}, {"X", "X"}, {"Y", "Y"}, {"C", "linker Trigger"},
                                           {"V", "linker Griff"}, {"Pfeiltasten, W A S D", "linker Stick"},
                                           {"Ziffernblock 8 4 2 6", "rechter Stick"}, {"Ziffernblock Enter", "Submit"}})
        EXPECT_TRUE(has(pads, w.keys, w.fragment)) << w.keys << "\n" << listing(pads);
    // The title carries the name of the loaded scene.
    EXPECT_EQ(help[2].title, "Zurück zum Menü (MallSceneFuture)");
    EXPECT_TRUE(has(help[2].rows, "V + X", "zurück zum Mall-Menü")) << listing(help[2].rows);
    EXPECT_EQ(help[3].title, "In dieser Szene (MallSceneFuture)");

    // The access-code gate leads only onwards.
    ASSERT_TRUE(world->scenes().load_now("Zugangscode"));
    // Built again because the help describes the scene loaded at the time of the call. With no way
    // back the section is not left empty: it holds one row with "-" in place of a key.
    const std::vector<HelpSection> gate = help_sections(*world);
    EXPECT_TRUE(has(gate[2].rows, "-", "nicht zurück zu einem Menü")) << listing(gate[2].rows);
}

// The numbers fix the default sensitivity at 0.2 degrees per unit of mouse travel: 450 gives 90
// degrees and 75 gives 15. Turns add up on the same object, so the order of the steps matters.
TEST(MouseLook, MovingDownLooksDownRightTurnsRightAndThePitchStops) {
    MouseLook look;
    look.turn(450, 0); // 90 degrees to the right
    // Forward is +z at rest, so a quarter turn to the right must bring it onto +x.
    glm::vec3 f = look.rotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(f.x, 1, 1e-5f);
    EXPECT_NEAR(f.z, 0, 1e-5f);
    look.turn(0, 75); // 15 degrees down
    f = look.rotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(f.y, -std::sin(glm::radians(15.0f)), 1e-5f);
    // With 15 degrees of pitch x is cos 15°, about 0.97. Pitch applied about the wrong axis would
    // roll the view instead of lowering it.
    EXPECT_GT(f.x, 0.9f) << "still facing right";
    // 2000 degrees at this scale, yet the pitch is held at 85, short of straight down.
    look.turn(0, 10000);
    EXPECT_FLOAT_EQ(look.pitch, 85);
    // Starts from the held 85, not from the 2015 degrees asked for, and runs into the opposite
    // limit.
    look.turn(0, -20000);
    EXPECT_FLOAT_EQ(look.pitch, -85);
}

} // namespace
} // namespace cw
