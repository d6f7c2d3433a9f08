// Sensor displays: each member's readings turn up as often as its table holds them (leading zeros
// kept, nothing outside the table), nothing is shown before the first 3 s, the routine ends with
// its object for good, and a display without a label keeps drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/ui/ui.h"
#include "game/props/sensor_displays.h"

namespace cw {
namespace {

// Runs sensor components in a hand-stepped world and reads back the text they write into a label.
// station wires a sensor to a display object, and draw_many starts its routine with one short
// frame, then takes a reading from each 3 s step and tallies them. The tests compare those tallies
// with tables written out here, then cover the timing, the stop on deactivation and a display
// object that has no Text. Seeds are set before the drawing tests, so their sequences repeat.
struct SensorTest : ::testing::Test {
    SensorTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;

    // The station object is inactive while the component is added and messwertText is set, so the
    // sensor first becomes active with its display in place.
    template <class T>
    T* station(Text*& label) {
        GameObject* display = world.create_object("Anzeige");
        label = display->add_component<Text>();
        label->text = "--";
        GameObject* station = world.create_object("Messstation");
        station->set_active(false);
        T* sensor = station->add_component<T>();
        sensor->messwertText = display;
        station->set_active(true);
        return sensor;
    }
};

template <class T>
std::map<std::string, int> draw_many(SensorTest& t, int draws) {
    Text* label = nullptr;
    t.station<T>(label);
    t.world.step(1.0 / 72); // first frame: the routine starts waiting
    std::map<std::string, int> seen;
    for (int i = 0; i < draws; ++i) {
        // The step is as long as the routine's wait, so one iteration stands for one draw.
        t.world.step(3.0);
        ++seen[label->text];
    }
    return seen;
}

using DrawMany = std::map<std::string, int> (*)(SensorTest&, int);
// The function pointer hides the sensor type, so one loop can run four different templates against
// their tables.
struct Member {
    const char* name;
    DrawMany draw;
    std::vector<std::string> table; // written out here, index 0 first
};

TEST_F(SensorTest, ReadingsComeAsOftenAsTheirTableHoldsThem) {
    const Member members[] = {
        {"DisplayMess", draw_many<DisplayMess>, {"20", "19", "22", "24", "21", "19", "18", "20", "24", "23", "22", "20"}},
        {"DisplayMessHS", draw_many<DisplayMessHS>, {"27", "27", "32", "36", "32", "28", "26", "28", "32", "36", "35", "31"}},
        {"DisplayMessNS_SC", draw_many<DisplayMessNS_SC>, {"10", "08", "11", "12", "10", "09", "09", "13", "24", "16", "15", "11"}},
        {"DisplayMessSmartCity", draw_many<DisplayMessSmartCity>, {"6", "5", "6", "5", "5", "5", "6", "7", "4", "3", "2", "4"}},
    };
    const int draws = 6000;
    world.set_max_physics_steps(1);
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        // Seeding inside the loop makes a member's result independent of how many draws the
        // members before it took.
        world.random().seed(20240611);
        std::map<std::string, int> seen = m.draw(*this, draws);

        std::map<std::string, int> in_table;
        for (auto& reading : m.table) ++in_table[reading];
        // Must come before the share loop, because seen[reading] there would insert a missing
        // reading with a count of 0.
        EXPECT_EQ(seen.size(), in_table.size()); // every reading shows up, "--" never again
        for (auto& [reading, times] : in_table) {
            const double expected = times / 12.0;
            const double share = seen[reading] / double(draws);
            // Repeated entries add up: "20" stands three times in the first table, so 3 / 12 =
            // 0.25, about 1500 of 6000 draws. Chance moves such a share by roughly 0.006, while
            // one wrong entry would move it by 0.083.
            EXPECT_NEAR(share, expected, 0.025) << "reading " << reading;
        }
    }
}

TEST_F(SensorTest, LeadingZerosAndTheNamedShares) {
    world.set_max_physics_steps(1);
    world.random().seed(7);
    auto side_street = draw_many<DisplayMessNS_SC>(*this, 3000);
    EXPECT_GT(side_street["08"], 0);
    EXPECT_GT(side_street["09"], 0);
    EXPECT_EQ(side_street.count("8"), 0u);
    EXPECT_EQ(side_street.count("9"), 0u);

    auto main_street = draw_many<DisplayMess>(*this, 6000);
    EXPECT_NEAR(main_street["20"] / 6000.0, 0.25, 0.02);
    EXPECT_NEAR(main_street["18"] / 6000.0, 1.0 / 12, 0.015);
}

TEST_F(SensorTest, TheLabelKeepsItsTextForThreeSecondsThenChangesEveryThree) {
    Text* label = nullptr;
    auto* sensor = station<DisplayMess>(label);
    world.step(1.0 / 72); // the first frame, t0 = 1/72
    const double t0 = world.clock().time();
    // With t0 at 1/72 s the last asserted frame is at 216/72 s, one short of the mark at 217/72 s.
    // The 1e-9 keeps summed rounding from letting that frame in.
    while (world.clock().time() + 1.0 / 72 < t0 + 3.0 - 1e-9) {
        world.step(1.0 / 72);
        ASSERT_EQ(label->text, "--") << "at " << world.clock().time();
    }
    for (int i = 0; i < 3; ++i) world.step(1.0 / 72);
    const std::string first = label->text;
    EXPECT_EQ(first, kReadingsDisplayMess[static_cast<size_t>(sensor->zufallsnummer)]);

    // Stopped with its object, and not started again when the object comes back.
    sensor->game_object().set_active(false);
    world.step(1.0 / 72);
    sensor->game_object().set_active(true);
    // Reset by hand so that a restarted routine would show itself by overwriting the text within
    // the next 12 s.
    label->text = "--";
    for (int i = 0; i < 4; ++i) world.step(3.0);
    EXPECT_EQ(label->text, "--");
}

TEST_F(SensorTest, WithoutALabelItWarnsAndKeepsDrawing) {
    GameObject* station = world.create_object("Messstation");
    station->set_active(false);
    auto* sensor = station->add_component<DisplayMessSmartCity>();
    // The reference is set, but its object carries no Text.
    sensor->messwertText = world.create_object("Leer");
    station->set_active(true);
    world.random().seed(3);
    std::vector<int> drawn;
    world.step(1.0 / 72);
    for (int i = 0; i < 20; ++i) {
        world.step(3.0);
        drawn.push_back(sensor->zufallsnummer);
    }
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(logs.lines()[0].level, LogLevel::warning);
    int distinct = 0;
    // Counts how many of the indices 0 to 11 turned up at least once; a stuck routine would give
    // 1.
    for (int n = 0; n < 12; ++n) distinct += std::count(drawn.begin(), drawn.end(), n) > 0;
    EXPECT_GT(distinct, 3);
}

} // namespace
} // namespace cw
