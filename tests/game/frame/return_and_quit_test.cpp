// Return to menu and quit: the chords of the three chord components (the chord rule itself is
// tested with ButtonChord), the menu cleanup acting before the scene change, and the keys of
// the desktop and web builds.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "common/scene_fixture.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "game/frame/return_and_quit.h"
#include "packages/conversation/conversation.h"
#include "scene/scene_manager.h"

#include "common/runner.h"

namespace cw {
namespace {

using fixture::SceneWorld;

// A scene with the chord components on actions G (grip), P (primary), S (secondary), frames of
// 0.1 s so that the presses land on exact times, and a persisting "Dialogue Manager".
struct ChordTest : ::testing::Test {
    SceneWorld s;
    int loads = 0;

    void SetUp() override {
        for (const char* a : {"G", "P", "S"}) s.world.actions().add(a, ActionType::button);
        s.world.clock().set_fixed_frame_time(0.1);
        s.folder.empty_scene("Hauptmenu").empty_scene(kMallMenuScene).build({});
        s.world.scenes().scene_loaded.add([this](const std::string&) { ++loads; });
    }
    void open(const std::string& components) {
        s.folder.scene("Case", R"({"objects": [
          {"name": "Dialogue Manager", "persist": true},
          {"name": "Rig", "components": [)" + components + "]}]}");
        ASSERT_TRUE(s.open("Case"));
        loads = 0;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) s.world.step(0.1);
    }
    // Takes effect in the next frame's input phase; that frame is stepped.
    void set(const char* action, bool down) {
        s.world.actions().find(action)->set_override({down ? 1.0f : 0.0f, 0, 0, 0});
        frames(1);
    }
    // Steps to the frame before game time `t`, so that the next set() lands on `t`.
    void until(double t) {
        while (s.world.clock().time() + 0.05 < t - 0.1) frames(1);
    }
};

TEST_F(ChordTest, MobilityMenuFiresForPressesHalfASecondApartAndNotSixTenths) {
    for (double second : {10.5, 10.6}) {
        SCOPED_TRACE(second);
        open(R"({"type": "BacktoMenuMobility", "Grip": "G", "Primary": "P"})");
        s.world.service<ConversationEngine>().set_variable("BudgetPlanung", 275000.0);
        until(s.world.clock().time() + 10.0);
        set("G", true);
        const double grip_time = s.world.clock().time();
        until(grip_time + (second - 10.0));
        set("P", true);
        auto* c = s.at<BacktoMenuMobility>("/Rig");
        if (second == 10.5) {
            EXPECT_EQ(s.scene(), "Hauptmenu");
            EXPECT_NE(s.world.find("Dialogue Manager"), nullptr) << "no cleanup on this chord";
            EXPECT_EQ(s.world.service<ConversationEngine>().variable_as_float("BudgetPlanung"), 275000.0f);
        } else {
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(s.scene(), "Case");
            EXPECT_NEAR(c->primaryButtonPressedTime - c->gripButtonPressedTime, 0.6, 1e-9);
            // Grip released and pressed again while primary is still held: fires.
            set("G", false);
            set("G", true);
            EXPECT_EQ(s.scene(), "Hauptmenu");
        }
        set("G", false);
        set("P", false);
    }
}

TEST_F(ChordTest, QuitNeedsBothPressesWithinTheWindow) {
    open(R"({"type": "QuitGame", "Grip": "G", "Secondary": "S"})");
    set("G", true);
    frames(20); // two seconds
    set("S", true);
    EXPECT_FALSE(s.world.quit_requested());
    auto* q = s.at<QuitGame>("/Rig");
    // A release clears the flag, not the time.
    const double secondary_time = q->secondaryButtonPressedTime;
    set("S", false);
    EXPECT_FALSE(q->secondaryButtonPressed);
    EXPECT_EQ(q->secondaryButtonPressedTime, secondary_time);
    frames(3);
    set("S", true);
    EXPECT_FALSE(s.world.quit_requested());
    set("G", false);
    set("G", true); // 0 s after... 0.1 s after the secondary press
    EXPECT_TRUE(s.world.quit_requested());
    EXPECT_EQ(loads, 0);
}

TEST_F(ChordTest, QuitFromTwoPressesInOneFrame) {
    open(R"({"type": "QuitGame", "Grip": "G", "Secondary": "S"})");
    s.world.actions().find("G")->set_override({1, 0, 0, 0});
    s.world.actions().find("S")->set_override({1, 0, 0, 0});
    frames(1);
    EXPECT_TRUE(s.world.quit_requested());
}

TEST_F(ChordTest, MallMenuChordHasNoTimeLimitAndCleansUp) {
    open(R"({"type": "BacktoMenu", "Grip": "G", "Primary": "P"})");
    set("P", true);
    frames(600); // a minute
    ASSERT_NE(s.world.find("Dialogue Manager"), nullptr);
    set("G", true);
    EXPECT_EQ(s.scene(), kMallMenuScene);
    EXPECT_EQ(s.world.find("Dialogue Manager"), nullptr) << "the persisting manager is destroyed";
}

TEST_F(ChordTest, ChordComponentsHearNothingWhileDisabled) {
    open(R"({"type": "BacktoMenu", "Grip": "G", "Primary": "P"},
            {"type": "QuitGame", "Grip": "G", "Secondary": "S"})");
    auto* menu = s.at<BacktoMenu>("/Rig");
    auto* quit = s.at<QuitGame>("/Rig");
    menu->set_enabled(false);
    quit->set_enabled(false);
    set("G", true);
    set("P", true);
    set("S", true);
    EXPECT_FALSE(menu->gripButtonPressed || menu->primaryButtonPressed);
    EXPECT_FALSE(quit->gripButtonPressed || quit->secondaryButtonPressed);
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(s.world.quit_requested());
}

TEST_F(ChordTest, MenuCleanupActsNowAndTheSceneChangesWhenTheFrameEnds) {
    open(R"({"type": "LoadMallMenu", "secondaryButton": "S"})");
    GameObject* manager = s.world.find("Dialogue Manager");
    ASSERT_NE(manager, nullptr);
    ObjectRef ref(manager);
    ConversationEngine& engine = s.world.service<ConversationEngine>();
    engine.set_variable("BudgetPlanung", 275000.0);
    menu_cleanup(s.world);
    // The engine is cleaned up at once, the scene changes when the frame ends.
    EXPECT_EQ(engine.variable_as_float("BudgetPlanung"), 0.0f);
    EXPECT_FALSE(engine.is_conversation_active());
    EXPECT_EQ(s.scene(), "Case");
    EXPECT_EQ(loads, 0);
    frames(1);
    EXPECT_EQ(s.scene(), kMallMenuScene);
    EXPECT_FALSE(ref) << "destroyed, although it persists";

    // Without a manager the sequence still loads the menu.
    open(R"({"type": "LoadMallMenu", "secondaryButton": "S"})");
    s.world.destroy_immediate(s.world.find("Dialogue Manager"));
    set("S", true);
    EXPECT_EQ(s.scene(), kMallMenuScene);
    EXPECT_TRUE(s.logs.lines().empty());
}

// Keys --------------------------------------------------------------------------------------------

struct KeyTest : ChordTest {
    void key(bool down) {
        s.world.input().queue_key(Key::m, down);
        frames(1);
    }
};

TEST_F(KeyTest, WebMenuKeyFiresInTheFrameItGoesDownAndFreesTheCursor) {
    // The mall menu carries the key component too, with a marker that a reload would put back.
    s.folder.scene(kMallMenuScene, R"({"objects": [{"name": "Marke"},
        {"name": "Web", "components": [{"type": "LoadMainMenuWebGL"}]}]})");
    open(R"({"type": "LoadMainMenuWebGL"})");
    s.world.input().set_cursor_lock(CursorLockMode::Locked);
    s.world.input().set_cursor_visible(false);
    key(true);
    EXPECT_EQ(s.scene(), kMallMenuScene);
    EXPECT_EQ(s.world.find("Dialogue Manager"), nullptr);
    EXPECT_EQ(s.world.input().cursor_lock(), CursorLockMode::None);
    EXPECT_TRUE(s.world.input().cursor_visible());
    s.world.find_path("/Marke")->set_position({1, 1, 1});
    frames(5); // still held
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(s.world.find_path("/Marke")->position(), glm::vec3(1, 1, 1));
    key(false);
    key(true);
    EXPECT_EQ(loads, 2);
}

TEST_F(KeyTest, QuitKeyActsEveryFrameItIsHeld) {
    // Two scenes that quit to each other: a held key flips between them each frame.
    s.folder.scene("Ziel", R"({"objects": [{"name": "Rig", "components": [
        {"type": "Quit", "sceneToLoad": "Case"}]}]})");
    open(R"({"type": "Quit", "sceneToLoad": "Ziel"})");
    s.world.input().set_cursor_image("zeiger.png");
    s.world.input().set_cursor_lock(CursorLockMode::Locked);
    frames(1);
    EXPECT_EQ(s.world.input().cursor_image(), "") << "the system cursor on the first frame";
    key(true);
    EXPECT_EQ(s.scene(), "Ziel");
    EXPECT_EQ(s.world.input().cursor_lock(), CursorLockMode::None);
    EXPECT_EQ(s.world.find("Dialogue Manager"), nullptr);
    frames(1);
    EXPECT_EQ(s.scene(), "Case");
    frames(1);
    EXPECT_EQ(s.scene(), "Ziel");
    key(false);
    frames(3);
    EXPECT_EQ(s.scene(), "Ziel");
    EXPECT_EQ(loads, 3);
}

// The tour plays the mall chord, the district's reset and the quit chord with the built runner.
TEST(MenuAndResetTour, MallMenuResetAndQuit) {
    const testing_support::RunnerOutput run = testing_support::run_citywalk("--headless --script tours/menu-and-reset.txt");
    const std::string& output = run.output;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0) << output;
    const char* expected[] = {"scene = MallScene\n",
                              "/Dialogue Manager active=True",
                              "Untertitel Text.text = Stadtplaner: Hallo!",
                              "variable BudgetPlanung = 120000\n",
                              "scene = HauptmenuMall_NEU\n",
                              "/Dialogue Manager missing\n",
                              "variable BudgetPlanung = 0\n",
                              "scene = Hauptmenu\n",
                              "scene = IstZustand\n",
                              // The stick movement keeps the rig at its eye height.
                              "/XR Origin active=True activeInHierarchy=True position=(452, 1.299999, 228)\n",
                              "/XR Origin active=True activeInHierarchy=True position=(470, 0, 240)\n",
                              "scene = IstZustand\n",
                              // Authored at the start position, so it is there before the first frame.
                              "/XR Origin active=True activeInHierarchy=True position=(452, 1.299999, 228)\n",
                              "/XR Origin active=True activeInHierarchy=True position=(452, 1.299999, 228)\n"};
    size_t at = 0;
    for (const char* line : expected) {
        size_t found = output.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing, in order: " << line << output;
        if (found != std::string::npos) at = found + std::string(line).size();
    }
    EXPECT_EQ(at, output.size()) << "the quit ends the run: nothing after it\n" << output;
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
}

} // namespace
} // namespace cw
