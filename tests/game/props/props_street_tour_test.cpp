// The street-props tour through the present-day district: a sensor reading after its first 3 s,
// the motion lamp bright only while the player is inside, L and O flipping their own lights and L
// twice restoring them, the revolving door's two quarter turns, the east boundary's wall, the glare
// spotlight and the construction barrier reacting to the head, and the pizza served to the wheelchair.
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

TEST(PropsStreetTour, SensorLampsDoorBoundaryHeadZonesAndPizzaReactAsThePlayerPasses) {
    const testing_support::RunnerOutput run = testing_support::run_citywalk("--headless --scene IstZustand --script tours/props-street.txt");
    const std::string& output = run.output;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0) << output;

    // The main street's display: its scene text first, then one of its readings.
    const auto display = testing_support::printed_values(output, "/Messstation Hauptstrasse/Anzeige Text.text = ");
    ASSERT_EQ(display.size(), 2u) << output;
    EXPECT_EQ(display[0], "--");
    const std::set<std::string> main_street = {"27", "32", "36", "28", "26", "35", "31"};
    EXPECT_TRUE(main_street.count(display[1])) << display[1];

    const char* expected[] = {
        "/Laterne Bewegungsmelder/Leuchte Light.intensity = 6\n",
        "/Laterne Bewegungsmelder/Leuchte Light.intensity = 1\n",
        "/Laterne Nord/Leuchte Light.enabled = False\n",
        "/Strahler Kreuzung Light.enabled = False\n",
        "/Schaufensterlicht Light.enabled = True\n", // L leaves O's light alone
        "/Schaufensterlicht Light.enabled = False\n",
        "/Laterne Nord/Leuchte Light.enabled = True\n",
        "/Strahler Kreuzung Light.enabled = True\n",
        "/Supermarkt Eingang/Drehtuer forward = (1, 0, 0)\n",  // 90 degrees at once
        "/Supermarkt Eingang/Drehtuer forward = (0, 0, -1)\n", // 180 five seconds later
        "/Bezirksgrenzen/Grenze Ost MeshRenderer.enabled = True\n",
        "/Bezirksgrenzen/Grenze Ost AudioSource.isPlaying = True\n",
        "/Bezirksgrenzen/Grenze Ost MeshRenderer.enabled = False\n",
        "/Bezirksgrenzen/Grenze Nord MeshRenderer.enabled = False\n",
        "/Blendstrahler/Strahler active=False",
        "/Blendstrahler/Strahler active=True",
        "/Baustellensperre MeshRenderer.enabled = True\n",
        "/Baustellensperre AudioSource.isPlaying = True\n",
        "/Baustellensperre BlockadeVisible.hasPlayedAudio = True\n",
        "/Baustellensperre MeshRenderer.enabled = False\n",
        "/Baustellensperre BlockadeVisible.hasPlayedAudio = False\n",
        "/Rollstuhl Rig active=True",
        "/Pizzaausgabe/Pizza active=False",
        "/Pizzaausgabe/Pizza active=True", // served when the wheelchair reaches the counter
        "/Pizzaausgabe/Pizza active=False", // and taken away 10 s later
    };
    testing_support::expect_in_order(output, {std::begin(expected), std::end(expected)});
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
}

} // namespace
} // namespace cw
