// The world props tour through the future district: the drone's route, the parcel dropped onto the
// station, the video and hint keys, the arrow hidden at the station, the planner's hint and voice,
// the radio silenced on its first frame and switched on with E.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "common/runner.h"

namespace cw {
namespace {

TEST(PropsTour, DropsTheParcelPlaysTheScreenAndMeetsThePlanner) {
    const testing_support::RunnerOutput run = testing_support::run_citywalk("--headless --scene SmartCity --script tours/props.txt");
    const std::string& output = run.output;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0) << output;

    const char* expected[] = {
        "/Paketlogistik/Pfeil active=True",
        "/Paketlogistik/Paketstation PaketAbgabeBool.paketAbgegeben = False\n",
        "/Stadtleben/Radio AudioSource.isPlaying = True\n",  // authored to play on awake
        "/Stadtleben/Radio AudioSource.isPlaying = False\n", // silenced on its first frame
        "/Paketlogistik/Paketdrohne DroneWaypoint.current = 2\n",
        "/Paketlogistik/Paketstation PaketAbgabeBool.paketAbgegeben = True\n",
        "/Paketlogistik/Paket MeshRenderer.enabled = False\n",
        "/Stadtleben/Videowand VideoPlayer.isPlaying = True\n",
        "/Stadtleben/Videowand VideoPlayer.time = 0.0138", // rewound one frame ago
        "/Stadtleben/Videowand AudioSource.isPlaying = True\n",
        "/Paketlogistik/Pfeil active=False",
        "/Stadtleben/Planerhinweis active=True",
        "/Stadtleben/Planerstimme AudioSource.isPlaying = True\n",
        "/Stadtleben/Planerhinweis active=False",
        "/Stadtleben/Radio AudioSource.isPlaying = True\n",
        "/Stadtleben/Planerstimme active=False",
    };
    size_t at = 0;
    for (const char* line : expected) {
        size_t found = output.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing, in order: " << line << output;
        if (found != std::string::npos) at = found + 1;
    }
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
}

} // namespace
} // namespace cw
