// Environment reset: the three-button chord in any order and any time apart reloads the scene;
// buttons held across the reload do not count for the new scene; a release missed while the
// component was disabled keeps its button counted; the persisting manager object is left alone.
#include <gtest/gtest.h>

#include <string>

#include "common/scene_fixture.h"
#include "engine/input/input_actions.h"
#include "game/frame/environment_reset.h"
#include "scene/scene_manager.h"

namespace cw {
namespace {

using fixture::SceneWorld;

// A district with the reset, a marker the test moves (a reload puts it back) and a persisting
// manager object.
std::string district(const char* type) {
    return std::string(R"({"objects": [
      {"name": "Marker", "position": [470, 0, 240]},
      {"name": "Dialogue Manager", "persist": true},
      {"name": "Reset", "components": [
        {"type": ")") + type + R"(", "Trigger": "T", "Primary": "P", "Secondary": "S"}]}]})";
}

struct ResetTest : ::testing::Test {
    SceneWorld s;
    int loads = 0;

    void SetUp() override {
        for (const char* a : {"T", "P", "S"}) s.world.actions().add(a, ActionType::button);
        s.folder.scene("IstZustand", district("ResetEnvironment"))
            .scene("SmartCity", district("ResetEnvironmentSmartCity"))
            .empty_scene("Anderswo")
            .build({});
        s.world.scenes().scene_loaded.add([this](const std::string&) { ++loads; });
    }
    void set(const char* action, bool down) {
        s.world.actions().find(action)->set_override({down ? 1.0f : 0.0f, 0, 0, 0});
        s.frames(1);
    }
    void move_marker() { s.world.find_path("/Marker")->set_position({0, 5, 0}); }
    bool marker_at_start() { return s.world.find_path("/Marker")->position() == glm::vec3(470, 0, 240); }
    size_t managers() {
        size_t n = 0;
        for (GameObject* r : s.world.roots()) n += r->name() == "Dialogue Manager";
        return n;
    }
};

TEST_F(ResetTest, EachMemberReloadsItsOwnSceneOnThePressThatCompletesTheSet) {
    for (const char* scene : {"IstZustand", "SmartCity"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(s.open(scene));
        loads = 0;
        move_marker();
        const size_t managers_before = managers();
        // Trigger and primary held, secondary ten seconds later, in this order.
        set("T", true);
        set("P", true);
        s.frames(720);
        EXPECT_EQ(loads, 0);
        EXPECT_FALSE(marker_at_start());
        set("S", true);
        EXPECT_EQ(loads, 1);
        EXPECT_EQ(s.scene(), scene);
        EXPECT_TRUE(marker_at_start());
        // The persisting object is left alone: the reload brings its copy from the file, as
        // any load does, and destroys none.
        EXPECT_EQ(managers(), managers_before + 1);
        for (const char* a : {"T", "P", "S"}) set(a, false);
    }
}

TEST_F(ResetTest, OrderDoesNotMatterAndTwoButtonsNeverFire) {
    const char* const orders[][3] = {{"S", "T", "P"}, {"P", "S", "T"}, {"T", "S", "P"}};
    for (auto& order : orders) {
        SCOPED_TRACE(std::string(order[0]) + order[1] + order[2]);
        ASSERT_TRUE(s.open("IstZustand"));
        loads = 0;
        set(order[0], true);
        set(order[1], true);
        // The second button released and pressed again is still only two.
        set(order[1], false);
        set(order[1], true);
        EXPECT_EQ(loads, 0);
        set(order[2], true);
        EXPECT_EQ(loads, 1);
        for (const char* a : {"T", "P", "S"}) set(a, false);
    }
}

TEST_F(ResetTest, ButtonsHeldAcrossTheReloadMustBePressedAnew) {
    ASSERT_TRUE(s.open("IstZustand"));
    loads = 0;
    set("T", true);
    set("P", true);
    set("S", true);
    ASSERT_EQ(loads, 1);
    auto* fresh = s.at<ResetEnvironment>("/Reset");
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->triggerButtonPressed || fresh->primaryButtonPressed || fresh->secondaryButtonPressed);

    // Two of the held buttons pressed anew: not yet.
    set("T", false);
    set("T", true);
    set("P", false);
    set("P", true);
    EXPECT_EQ(loads, 1);
    // The third, still held since before the reload, has to be pressed anew as well.
    set("S", false);
    set("S", true);
    EXPECT_EQ(loads, 2);
}

TEST_F(ResetTest, ReleaseMissedWhileDisabledKeepsTheButtonCounted) {
    ASSERT_TRUE(s.open("IstZustand"));
    loads = 0;
    auto* reset = s.at<ResetEnvironment>("/Reset");
    set("T", true);
    reset->set_enabled(false);
    set("T", false);  // not seen
    set("P", true);   // not seen either
    EXPECT_TRUE(reset->triggerButtonPressed);
    EXPECT_FALSE(reset->primaryButtonPressed);
    reset->set_enabled(true);
    set("P", false);
    set("P", true);
    EXPECT_EQ(loads, 0);
    set("S", true);
    EXPECT_EQ(loads, 1) << "the trigger still counted as held";
}

TEST_F(ResetTest, ComponentWithoutActionsStaysQuiet) {
    s.folder.scene("IstZustand", R"({"objects": [{"name": "Reset", "components": [{"type": "ResetEnvironment"}]}]})");
    ASSERT_TRUE(s.open("IstZustand"));
    loads = 0;
    for (const char* a : {"T", "P", "S"}) set(a, true);
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(s.logs.lines().empty());
}

} // namespace
} // namespace cw
