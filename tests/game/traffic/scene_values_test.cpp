// Traffic-light values from the scene that pick a step of the light cycle.
#include <gtest/gtest.h>

#include <string>

#include "common/bad_values.h"
#include "game/traffic/traffic_lights.h"

namespace cw {
namespace {

using fixture::BadValue;
using fixture::SceneWorld;

std::string arrow_lights(const std::string& sem_state) {
    return R"({"name": "Ampel", "components": [{"type": "TogetherArrowSemaphoreSystem", "greenTime": 0.2,
               "yellowTime": 0.1, "redTime": 0.1, "peopleTime": 0.2, "flickRate": 0.05, "maxFlickCount": 2,
               "semState": )" + sem_state + "}]}";
}

TEST(TrafficSceneValues, AStateOutsideTheRotationIsOneLineAndTheCycleRuns) {
    // The cycle has moved on to one of its phases.
    const auto cycling = [](SceneWorld& w) {
        const int state = w.at<TogetherArrowSemaphoreSystem>("/Ampel")->semState;
        EXPECT_TRUE(state >= 1 && state <= 3) << state;
    };
    const BadValue rows[] = {
        {arrow_lights("2147483647"),
         R"(object "/Ampel", component TogetherArrowSemaphoreSystem, field "semState": 2147483647 is outside 0 to 3; it stays 0)",
         {}, {}, cycling},
        {arrow_lights("-2"), R"(field "semState": -2 is outside 0 to 3; it stays 0)", {}, {}, cycling},
    };
    for (const BadValue& row : rows) fixture::expect_one_line(row);
}

} // namespace
} // namespace cw
