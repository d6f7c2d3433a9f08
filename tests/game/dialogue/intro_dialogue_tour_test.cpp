// The superblock introduction's tour: the greeting holds until the player comes close, the lines
// follow with their subtitles, the pause shows nothing, Herr Yilmaz hops as he asks, and the
// ambient exchange shows once the player walks over; no warnings or errors.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "common/runner.h"

namespace cw {
namespace {

TEST(IntroDialogueTour, FollowsTheConversationWithItsSubtitles) {
    for (const char* scene : {"SuperBlockIntro", "SuperblockIntro"}) {
        const testing_support::RunnerOutput run = testing_support::run_citywalk(std::string("--headless --scene ") + scene + " --script tours/intro-dialogue.txt");
        const std::string& output = run.output;
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exit_code, 0) << output;

        const char* expected[] = {
            "/Canvas/Untertitel active=True",
            "/Canvas/Untertitel/Text 0 Text.text = Hallo! Komm doch näher, dann erzähle ich dir vom Superblock.\n",
            "/Canvas/Untertitel/Name 0 Text.text = Frau Weber: \n",
            "/Canvas/Untertitel active=False", // held: the player is far away
            "/Canvas/Untertitel active=True",
            "/Canvas/Untertitel/Text 0 Text.text = Im Superblock fahren Autos nur noch außen herum.\n",
            "/Canvas/Untertitel active=False", // the pause
            "/Canvas/Untertitel/Text 0 Text.text = Und wo parke ich dann mein Auto?\n",
            "/Canvas/Untertitel/Name 0 Text.text = Herr Yilmaz: \n",
            "/Anwohner active=True activeInHierarchy=True position=(1.5, 0.",
            "/Canvas/Untertitel/Text 0 Text.text = In der Quartiersgarage am Rand, fünf Minuten zu Fuß.\n",
            "/Canvas/Untertitel/Text 0 Text.text = Na gut, dann schau ich mir das mal an.\n",
            "/Canvas/Untertitel active=False",
            "/Canvas/Untertitel/Text 0 Text.text = Schau mal, so viele neue Bäume!\n",
            "/Canvas/Untertitel/Name 0 Text.text = Lena: \n",
        };
        SCOPED_TRACE(scene);
        testing_support::expect_in_order(output, {std::begin(expected), std::end(expected)});
        EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
        EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
    }
}

} // namespace
} // namespace cw
