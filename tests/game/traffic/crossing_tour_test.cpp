// The crossing tour through the present-day district: two full cycles of the crossing at the main
// street and the side street, with the go states of its stop lines and crosswalk corners, the cars
// standing at red and the pedestrians waiting at red; then the pedestrian light on the side street.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/runner.h"

namespace cw {
namespace {

std::string controller(const std::string& field, const std::string& value) {
    return "/Kreuzung/Ampelsteuerung TogetherArrowSemaphoreSystem." + field + " = " + value + "\n";
}

std::string side(const std::string& name, const std::string& field, const std::string& value) {
    return "/Kreuzung/" + name + " SemaphoreMovementSide." + field + " = " + value + "\n";
}

TEST(CrossingTour, RunsTwoCyclesOfMainStreetSideStreetAndPedestrians) {
    const testing_support::RunnerOutput run =
        testing_support::run_citywalk("--headless --scene IstZustand --script tours/crossing.txt");
    const std::string& output = run.output;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0) << output;

    std::vector<std::string> expected;
    auto add = [&](std::initializer_list<std::string> lines) { expected.insert(expected.end(), lines); };
    for (int cycle = 0; cycle < 2; ++cycle) {
        // Red and yellow for the main street: nobody goes.
        add({controller("semState", "1"), controller("blockFirstWay", "True"), controller("greenFlicking", "False"),
             side("Haltelinie West", "forwardMoveState", "False"), side("Uebergang Suedwest", "peopleMoveState", "False")});
        // Main street green with its arrows; the side street keeps its cars standing.
        add({controller("semState", "1"), side("Haltelinie West", "forwardMoveState", "True"),
             side("Haltelinie West", "arrowMoveState", "True"), side("Haltelinie Ost", "forwardMoveState", "True"),
             side("Haltelinie Ost", "standingVehicles", "0"), side("Haltelinie Sued", "forwardMoveState", "False")});
        // Flashing green: the go states stay on.
        add({controller("greenFlicking", "True"), side("Haltelinie West", "forwardMoveState", "True"),
             side("Haltelinie Ost", "arrowMoveState", "True")});
        // Yellow, then all red: the main street stops, and a car stands at the west stop line.
        add({controller("greenFlicking", "False"), side("Haltelinie West", "forwardMoveState", "False"),
             side("Haltelinie West", "arrowMoveState", "False"), side("Haltelinie West", "standingVehicles", "1")});
        // The side street's turn (the second way).
        add({controller("semState", "2"), controller("blockFirstWay", "False"),
             side("Haltelinie West", "forwardMoveState", "False"), side("Haltelinie Sued", "forwardMoveState", "False"),
             controller("semState", "2"), side("Haltelinie Sued", "forwardMoveState", "True"),
             side("Haltelinie Sued", "arrowMoveState", "True"), side("Haltelinie Sued", "standingVehicles", "0"),
             side("Haltelinie Nord", "forwardMoveState", "True"), side("Uebergang Nordost", "waitingPassersbies", "2"),
             controller("greenFlicking", "True"), side("Haltelinie Nord", "forwardMoveState", "True"),
             controller("greenFlicking", "False"), side("Haltelinie Sued", "forwardMoveState", "False")});
        // Pedestrians green at all four corners: nobody waits any more.
        add({controller("semState", "3"), controller("blockFirstWay", "True"), controller("flickType", "PeopleGreen"),
             side("Haltelinie West", "forwardMoveState", "False"), side("Haltelinie Sued", "forwardMoveState", "False"),
             side("Uebergang Suedwest", "peopleMoveState", "True"), side("Uebergang Suedwest", "waitingPassersbies", "0"),
             side("Uebergang Suedost", "waitingPassersbies", "0"), side("Uebergang Nordost", "waitingPassersbies", "0"),
             side("Uebergang Nordwest", "peopleMoveState", "True"), side("Uebergang Nordwest", "waitingPassersbies", "0"),
             controller("greenFlicking", "True"), side("Uebergang Nordost", "peopleMoveState", "True")});
        // Pedestrians red, the rotation back to its start.
        add({controller("semState", "0"), controller("greenFlicking", "False"),
             side("Uebergang Suedwest", "peopleMoveState", "False"), side("Uebergang Nordwest", "peopleMoveState", "False")});
    }
    add({controller("semState", "1"), controller("blockFirstWay", "True")});

    // The pedestrian light on the side street: pedestrians wait through the car phase, a car waits
    // through the pedestrian phase.
    add({side("Haltelinie Seitenstrasse Sued", "forwardMoveState", "False"),
         side("Uebergang Seitenstrasse West", "peopleMoveState", "False"),
         side("Uebergang Seitenstrasse West", "waitingPassersbies", "1"),
         side("Uebergang Seitenstrasse Ost", "waitingPassersbies", "1"),
         side("Haltelinie Seitenstrasse Sued", "forwardMoveState", "True"),
         side("Haltelinie Seitenstrasse Nord", "forwardMoveState", "True"),
         side("Uebergang Seitenstrasse Ost", "peopleMoveState", "False"),
         side("Uebergang Seitenstrasse Ost", "waitingPassersbies", "1"),
         side("Haltelinie Seitenstrasse Sued", "forwardMoveState", "False"),
         side("Haltelinie Seitenstrasse Sued", "standingVehicles", "1"),
         side("Haltelinie Seitenstrasse Sued", "standingVehicles", "1"),
         side("Uebergang Seitenstrasse West", "peopleMoveState", "True"),
         side("Uebergang Seitenstrasse West", "waitingPassersbies", "0"),
         side("Uebergang Seitenstrasse Ost", "peopleMoveState", "True"),
         side("Uebergang Seitenstrasse Ost", "waitingPassersbies", "0")});

    testing_support::expect_in_order(output, expected, 0, /*show_output=*/false);
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
}

} // namespace
} // namespace cw
