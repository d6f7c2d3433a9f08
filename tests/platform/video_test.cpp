// The video player's play state in game time: time runs only while playing, pause keeps it, seeks
// hold while paused and playing, and a known length ends or loops the clip.
#include <gtest/gtest.h>

#include "common/scene_fixture.h"
#include "platform/log.h"
#include "platform/video.h"
#include "platform/world.h"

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
