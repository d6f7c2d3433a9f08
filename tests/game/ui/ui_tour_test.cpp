// The UI tour through the mall: the minimap marker and map keys, the panels toggled by key,
// action, button and zone, and the climbing wall populated twice with one hold per slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "common/runner.h"

namespace cw {
namespace {

TEST(UiTour, MinimapTogglesAndTheClimbingWall) {
    const testing_support::RunnerOutput run = testing_support::run_citywalk("--headless --scene MallScene --script tours/ui.txt");
    const std::string& output = run.output;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0) << output;

    const char* expected[] = {
        "/XR Origin/Kartenortung MIniMapMall.mapped = (120, 80, 0)\n", // the middle of the mall
        "/XR Origin/Kartenortung MIniMapMall.mapped = (180, 120, 0)\n", // one floor down, same map
        "/Minimap/Karte klein active=False",
        "/Minimap/Karte gross active=True",
        "/Minimap/Karte klein active=True",
        "/Minimap/Karte gross active=False",
        "/Hilfetafel active=True",
        "/Hinweise/Hilfe Lampe active=True",
        "/Minimap/Kartenhinweis active=False",
        "/Infoknopf/Oeffnungszeiten active=True",
        "/Infoknopf/Oeffnungszeiten active=False",
        "/Kletterzone/Hinweis active=True",
        "/Kletterwand/Slots/Slot 1 children = 1\n",
        "/Kletterwand/Slots/Slot 6 children = 1\n",
        "/Kletterwand/Slots/Slot 1 children = 1\n",
        "/Kletterwand/Slots/Slot 6 children = 1\n",
    };
    testing_support::expect_in_order(output, {std::begin(expected), std::end(expected)});
    // Six holds after each run, each on its own slot.
    size_t runs = 0;
    for (size_t p = output.find("SlotPopulator.Holds = ["); p != std::string::npos;
         p = output.find("SlotPopulator.Holds = [", p + 1)) {
        const std::string line = output.substr(p, output.find('\n', p) - p);
        for (int slot = 1; slot <= 6; ++slot)
            EXPECT_NE(line.find("Slot " + std::to_string(slot) + "/Griff"), std::string::npos) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 5) << line;
        ++runs;
    }
    EXPECT_EQ(runs, 2u);
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
}

} // namespace
} // namespace cw
