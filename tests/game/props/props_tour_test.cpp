// The world props tour through the future district: a sensor reading after its first 3 s, the
// motion lamp bright only while the player is inside, L and O flipping their own lights and L twice
// restoring them, the drone's route, the parcel dropped onto the station, the video and hint keys,
// the arrow hidden at the station, the planner's hint and voice, the radio silenced on its first
// frame and switched on with E, the revolving door's two quarter turns, and the east boundary.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <sys/wait.h>

#include "common/runner.h"

namespace cw {
namespace {

TEST(PropsTour, SensorLampsParcelScreenPlannerDoorAndBoundaryReactAsThePlayerPasses) {
    const testing_support::RunnerOutput run = testing_support::run_citywalk("--headless --scene SmartCity --script tours/props.txt");
    const std::string& output = run.output;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0) << output;

    const char* expected[] = {
        "/Paketlogistik/Pfeil active=True",
        "/Paketlogistik/Paketstation PaketAbgabeBool.paketAbgegeben = False\n",
        "/Stadtleben/Radio AudioSource.isPlaying = True\n",  // authored to play on awake
        "/Stadtleben/Radio AudioSource.isPlaying = False\n", // silenced on its first frame
        "/Messstation Superblock/Anzeige Text.text = --\n",   // nothing shown in the first 3 s
        "/Laterne Bewegungsmelder/Leuchte Light.intensity = 6\n",
        "/Laterne Bewegungsmelder/Leuchte Light.intensity = 1\n",
        "/Laterne Platz/Leuchte Light.enabled = False\n",
        "/Strahler Platz Light.enabled = False\n",
        "/Schaufensterlicht Light.enabled = True\n", // L leaves O's light alone
        "/Schaufensterlicht Light.enabled = False\n",
        "/Laterne Platz/Leuchte Light.enabled = True\n",
        "/Strahler Platz Light.enabled = True\n",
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
        "/Supermarkt Eingang/Drehtuer forward = (1, 0, 0)\n",  // 90 degrees at once
        "/Supermarkt Eingang/Drehtuer forward = (0, 0, -1)\n", // 180 five seconds later
        "/Bezirksgrenzen/Grenze Ost MeshRenderer.enabled = True\n",
        "/Bezirksgrenzen/Grenze Ost AudioSource.isPlaying = True\n",
        "/Bezirksgrenzen/Grenze Ost MeshRenderer.enabled = False\n",
        "/Bezirksgrenzen/Grenze Nord MeshRenderer.enabled = False\n",
    };
    testing_support::expect_in_order(output, {std::begin(expected), std::end(expected)});
    // After its first 3 s the superblock's display shows a reading of its table.
    const auto display = testing_support::printed_values(output, "/Messstation Superblock/Anzeige Text.text = ");
    ASSERT_EQ(display.size(), 2u) << output;
    const std::set<std::string> superblock = {"2", "3", "4", "5", "6", "7"};
    EXPECT_TRUE(superblock.count(display[1])) << display[1];

    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
}

} // namespace
} // namespace cw
