// The video player's play state in game time: time runs only while playing, pause keeps it, seeks
// hold while paused and playing, and a known length ends or loops the clip; a scene's clip that
// cannot be read is reported and the player keeps its time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/media/video.h"
#include "scene/assets.h"
#include "scene/scene_file.h"

namespace cw {
namespace {

struct VideoTest : ::testing::Test {
    VideoTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;
    VideoPlayer* video = world.create_object("Leinwand")->add_component<VideoPlayer>();
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(0.25);
    }
};

// A clip a scene names that cannot be read: one error line with file, object and field; the
// player keeps its time all the same. A readable file, or no clip, says nothing.
TEST_F(VideoTest, ASceneClipThatCannotBeReadIsOneLineAndThePlayerKeepsTime) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("cw_video_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir / "assets" / "videos");
    std::ofstream(dir / "assets" / "videos" / "da.mp4") << "ein Film";
    std::ofstream(dir / "draussen.mp4") << "ein Film";
    world.assets().set_root(dir / "assets");
    const std::pair<std::string, const char*> cases[] = {
        {"videos/fehlt.mp4", "no readable video file \"videos/fehlt.mp4\" under the assets folder"},
        {"videos", "no readable video file \"videos\""}, // a folder is no file
        {"../draussen.mp4", "\"../draussen.mp4\" is not a file name under the assets folder; refused"},
        {(dir / "draussen.mp4").string(), "is not a file name under the assets folder; refused"},
        {"videos\\da.mp4", "is not a file name under the assets folder; refused"},
        {"videos/da.mp4", nullptr},
        {"", nullptr},
    };
    for (const auto& [clip, line] : cases) {
        SCOPED_TRACE(clip);
        logs.clear();
        auto roots = instantiate_scene(world, parse_scene_text(R"({"objects": [{"name": "Film", "components": [
            {"type": "VideoPlayer", "clip": )" + nlohmann::json(clip).dump() + R"(, "isPlaying": true}]}]})", "scenes/F.json"));
        ASSERT_EQ(roots.size(), 1u);
        if (line) {
            ASSERT_EQ(logs.lines().size(), 1u);
            EXPECT_NE(logs.lines()[0].text.find("scenes/F.json: object \"/Film\", component VideoPlayer, field \"clip\": "),
                      std::string::npos) << logs.lines()[0].text;
            EXPECT_NE(logs.lines()[0].text.find(line), std::string::npos) << logs.lines()[0].text;
        } else {
            EXPECT_TRUE(logs.lines().empty()) << logs.lines()[0].text;
        }
        auto* player = roots[0]->get_component<VideoPlayer>();
        frames(2);
        EXPECT_TRUE(player->is_playing());
        EXPECT_DOUBLE_EQ(player->time(), 0.5);
        world.destroy(roots[0]);
        frames(1);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(VideoTest, TimeAdvancesOnlyWhilePlayingAndSeeksHoldInEitherState) {
    video->clip = "videos/fehlt.mp4"; // no file and no decoder: the state runs all the same
    frames(2);
    EXPECT_FALSE(video->is_playing());
    EXPECT_DOUBLE_EQ(video->time(), 0.0);

    video->Play();
    frames(4);
    EXPECT_TRUE(video->is_playing());
    EXPECT_DOUBLE_EQ(video->time(), 1.0);

    video->Pause();
    frames(4);
    EXPECT_FALSE(video->is_playing());
    EXPECT_DOUBLE_EQ(video->time(), 1.0);

    video->set_time(0); // seek while paused
    EXPECT_DOUBLE_EQ(video->time(), 0.0);
    video->Play();
    frames(2);
    video->set_time(3); // seek while playing: goes on from there
    frames(2);
    EXPECT_DOUBLE_EQ(video->time(), 3.5);
    video->set_time(-2);
    EXPECT_DOUBLE_EQ(video->time(), 0.0);
}

TEST_F(VideoTest, AKnownLengthEndsTheClipOrLoopsIt) {
    video->length = 1.0f;
    video->Play();
    frames(6);
    EXPECT_FALSE(video->is_playing());
    EXPECT_DOUBLE_EQ(video->time(), 1.0);
    video->Play(); // after the end: from the start
    frames(1);
    EXPECT_DOUBLE_EQ(video->time(), 0.25);

    video->Stop();
    video->isLooping = true;
    video->Play();
    frames(5);
    EXPECT_TRUE(video->is_playing());
    EXPECT_DOUBLE_EQ(video->time(), 0.25);
}

TEST_F(VideoTest, AnInactivePlayerRefusesAndADeactivatedOneStandsUntilItComesBack) {
    video->Play();
    frames(2);
    video->game_object().set_active(false);
    frames(4);
    EXPECT_FALSE(video->is_playing());
    EXPECT_DOUBLE_EQ(video->time(), 0.5);
    video->Play();
    EXPECT_TRUE(logs.contains("cannot play while inactive"));
    video->game_object().set_active(true);
    frames(2);
    EXPECT_TRUE(video->is_playing());
    EXPECT_DOUBLE_EQ(video->time(), 1.0);
}

} // namespace
} // namespace cw
