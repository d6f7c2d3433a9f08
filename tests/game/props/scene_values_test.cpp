// Prop values from the scene that the props step on: the clock's time, the count of steps off the
// street.
#include <gtest/gtest.h>

#include <string>

#include "common/bad_values.h"
#include "core/component.h"
#include "engine/physics/physics.h"
#include "game/props/sound_and_video.h"

namespace cw {
namespace {

using fixture::BadValue;
using fixture::SceneWorld;

// A clock a hundred times fast: one second a frame, a new minute within 60 frames.
std::string clock(const std::string& fields) {
    return R"({"name": "Uhr", "components": [{"type": "Clock", "clockSpeed": 100, )" + fields + R"(}],
               "children": [{"name": "rotation_axis_pointer_seconds"}, {"name": "rotation_axis_pointer_minutes"},
                            {"name": "rotation_axis_pointer_hour"}]})";
}

TEST(PropSceneValues, EachBadValueIsOneLineAndThePropGoesOn) {
    const BadValue rows[] = {
        {clock(R"("minutes": 2147483647)"),
         R"(object "/Uhr", component Clock, field "minutes": 2147483647 is outside -1 to 59; it stays -1)"},
        {clock(R"("hour": 99)"), R"(component Clock, field "hour": 99 is outside -1 to 23; it stays -1)"},
        {R"({"name": "Spieler", "tag": "Player", "components": [{"type": "BoxCollider", "isTrigger": true}]},
            {"name": "Strasse", "components": [{"type": "AudioSource"},
             {"type": "LeaveStreetSound", "anzahlVergehen": 2147483647}]})",
         "/Strasse: LeaveStreetSound.anzahlVergehen is 2147483647; adding 1 leaves the range of whole numbers",
         [](SceneWorld& w) { Hooks::trigger_enter(*w.at<LeaveStreetSound>("/Strasse"), *w.at<BoxCollider>("/Spieler")); }},
    };
    for (const BadValue& row : rows) fixture::expect_one_line(row);
}

} // namespace
} // namespace cw
