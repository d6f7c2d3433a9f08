// Loading screens: the bar follows the raw progress once a frame and is left alone from the
// first read of 1 on; each screen loads its target once; the build-order screen follows the
// build order; a load that cannot start, or whose target cannot be read, leaves the loading scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/scene_fixture.h"
#include "engine/ui/ui.h"
#include "game/frame/loading_screens.h"
#include "scene/scene_manager.h"

namespace cw {
namespace {

using fixture::SceneWorld;

// A load whose progress reads are scripted; the last value repeats.
struct ScriptedLoad {
    std::vector<float> values;
    size_t reads = 0;
    float progress() {
        float v = values[std::min(reads, values.size() - 1)];
        ++reads;
        return v;
    }
};

TEST(FollowLoadProgress, ShowsRawProgressBelowOneAndStopsAtTheFirstOne) {
    struct Case {
        std::vector<float> values;
        std::vector<float> fill;   // the bar after frames 1, 2, 3
        std::vector<bool> running; // the routine after frames 1, 2, 3
        size_t reads;              // progress reads after frame 3
    };
    const Case cases[] = {
        // 1.0 on the first read: the bar keeps its authored fill.
        {{1.0f}, {0.25f, 0.25f, 0.25f}, {false, false, false}, 1},
        {{0.2f, 1.0f}, {0.2f, 0.2f, 0.2f}, {true, false, false}, 2},
        // Above 1 ends as well; nothing after it is read.
        {{0.5f, 1.5f, 0.1f}, {0.5f, 0.5f, 0.5f}, {true, false, false}, 2},
        // A load that stops short of 1 shows its last value, never a full bar.
        {{0.3f, 0.6f, 0.95f}, {0.6f, 0.95f, 0.95f}, {true, true, true}, 4},
        {{0.0f, 0.999f}, {0.999f, 0.999f, 0.999f}, {true, true, true}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("first value " + std::to_string(c.values.front()));
        SceneWorld s;
        GameObject* bar = s.world.create_object("Bar");
        Image* image = bar->add_component<Image>();
        image->set_fill_amount(0.25f);
        auto load = std::make_shared<ScriptedLoad>(ScriptedLoad{c.values});
        bar->add_component<Component>()->start_routine(follow_load_progress(load, Handle<Image>(image)));
        for (size_t frame = 0; frame < 3; ++frame) {
            s.frames(1);
            EXPECT_FLOAT_EQ(image->fill_amount(), c.fill[frame]) << "frame " << frame + 1;
            EXPECT_EQ(s.world.routine_count() == 1, c.running[frame]) << "frame " << frame + 1;
        }
        EXPECT_EQ(load->reads, c.reads);
    }
}

TEST(FollowLoadProgress, RunsWithoutABar) {
    SceneWorld s;
    auto load = std::make_shared<ScriptedLoad>(ScriptedLoad{{0.5f, 1.0f}});
    s.world.create_object("Host")->add_component<Component>()->start_routine(follow_load_progress(load, nullptr));
    s.frames(2);
    EXPECT_EQ(s.world.routine_count(), 0u);
    EXPECT_EQ(load->reads, 2u);
}

// A loading scene whose bar is a persisting root object, so that the bar can still be read after
// the target scene has taken over.
std::string loading_scene(const std::string& screen, const std::string& bar = "/Balken") {
    return R"({"objects": [
      {"name": "Balken", "persist": true, "components": [
        {"type": "Image", "fillMethod": "Horizontal", "fillAmount": 0.25}]},
      {"name": "Lader", "components": [{"type": ")" +
           screen + R"(", "_progressBar": )" + (bar.empty() ? "null" : "\"" + bar + "\"") + "}]}]}";
}

struct LoadingScreenTest : ::testing::Test {
    SceneWorld s;
    std::vector<std::string> loaded;

    void SetUp() override {
        s.world.scenes().scene_loaded.add([this](const std::string& name) { loaded.push_back(name); });
    }
    float bar() { return s.at<Image>("/Balken")->fill_amount(); }
};

TEST_F(LoadingScreenTest, BarShowsEachFramesProgressUntilTheTargetTakesOver) {
    const std::pair<const char*, const char*> screens[] = {{"LoadingScreen", "IstZustand"},
                                                           {"LoadingScreenSC", "SmartCity"}};
    for (auto [screen, target] : screens) {
        SCOPED_TRACE(screen);
        s.folder.scene("Laden", loading_scene(screen)).empty_scene("IstZustand").empty_scene("SmartCity");
        s.folder.build({"Laden", "IstZustand", "SmartCity"});
        ASSERT_TRUE(s.open("Laden"));
        loaded.clear();

        // Headless loads advance one stage a frame: 0, 0.3, 0.6, 0.9, then the new scene.
        const float expected[] = {0.0f, 0.3f, 0.6f};
        for (float fill : expected) {
            s.frames(1);
            ASSERT_EQ(s.scene(), "Laden");
            EXPECT_FLOAT_EQ(bar(), fill);
        }
        s.frames(1);
        EXPECT_EQ(s.scene(), target);
        EXPECT_FLOAT_EQ(bar(), 0.9f); // the last value read below 1; never a full bar
        s.frames(5);
        EXPECT_EQ(loaded, std::vector<std::string>{target}); // one load per appearance
        EXPECT_FLOAT_EQ(bar(), 0.9f);
        EXPECT_TRUE(s.logs.lines().empty()) << s.logs.lines().front().text;
        s.world.destroy(s.world.find_path("/Balken"));
        s.frames(1);
    }
}

TEST_F(LoadingScreenTest, BuildOrderScreenLoadsWhateverStandsAtIndexOne) {
    s.folder.scene("Laden", loading_scene("LoadingScreenIS")).empty_scene("A").empty_scene("B");
    for (const char* second : {"A", "B"}) {
        SCOPED_TRACE(second);
        s.folder.build({"Laden", second, second == std::string("A") ? "B" : "A"});
        ASSERT_TRUE(s.open("Laden"));
        s.frames(8);
        EXPECT_EQ(s.scene(), second);
    }
}

// The target is not in the build: the scene manager reports it, the loading scene stays, the
// bar keeps its authored fill and no routine is left polling.
TEST_F(LoadingScreenTest, LoadThatCannotStartLeavesTheSceneAsItIs) {
    const std::pair<const char*, const char*> cases[] = {{"LoadingScreen", "IstZustand"},
                                                         {"LoadingScreenSC", "SmartCity"},
                                                         {"LoadingScreenIS", "build index 1"}};
    for (auto [screen, named] : cases) {
        SCOPED_TRACE(screen);
        s.folder.scene("Laden", loading_scene(screen)).build({"Laden"});
        ASSERT_TRUE(s.open("Laden"));
        s.logs.clear();
        s.frames(5);
        EXPECT_EQ(s.scene(), "Laden");
        EXPECT_FLOAT_EQ(bar(), 0.25f);
        EXPECT_EQ(s.world.routine_count(), 0u);
        ASSERT_EQ(s.logs.count(LogLevel::error), 1u);
        EXPECT_TRUE(s.logs.contains(named));
        EXPECT_FALSE(s.at<LoadingScreenBase>("/Lader")->game_level());
        s.world.destroy(s.world.find_path("/Balken"));
        s.frames(1);
    }
}

// The target is in the build but its file is broken or gone by the time the worker reads it: the
// bar follows the load to its last stage, the one error line names the scene and the fault, the
// loading scene stays with its bar at the last value and no routine is left polling.
TEST_F(LoadingScreenTest, TargetThatCannotBeReadIsOneLineAndTheLoadingSceneStays) {
    const char* targets[] = {"broken", "gone"};
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        s.folder.scene("Laden", loading_scene("LoadingScreen")).scene("IstZustand", R"({"objects": [)");
        s.folder.build({"Laden", "IstZustand"});
        ASSERT_TRUE(s.open("Laden"));
        if (target == std::string("gone")) std::filesystem::remove(s.folder.path() / "IstZustand.json");
        s.logs.clear();
        s.frames(10);
        EXPECT_EQ(s.scene(), "Laden");
        EXPECT_FLOAT_EQ(bar(), 0.9f);
        EXPECT_EQ(s.world.routine_count(), 0u);
        ASSERT_EQ(s.logs.lines().size(), 1u);
        EXPECT_TRUE(s.logs.contains("Scene \"IstZustand\" could not be loaded (")) << s.logs.lines()[0].text;
        EXPECT_TRUE(s.logs.contains("; the current scene stays"));
        EXPECT_TRUE(s.at<LoadingScreenBase>("/Lader")->game_level()->failed());
        s.world.destroy(s.world.find_path("/Balken"));
        s.frames(1);
    }
}

TEST_F(LoadingScreenTest, MissingBarIsReportedAndTheLoadGoesOn) {
    s.folder.scene("Laden", loading_scene("LoadingScreen", "")).empty_scene("IstZustand");
    s.folder.build({"Laden", "IstZustand"});
    ASSERT_TRUE(s.open("Laden"));
    s.frames(6);
    EXPECT_EQ(s.scene(), "IstZustand");
    EXPECT_TRUE(s.logs.contains("LoadingScreen on /Lader has no _progressBar"));
}

} // namespace
} // namespace cw
