// Counts from the scene at the end of the range of whole numbers: a press cannot step them on.
#include <gtest/gtest.h>

#include <string>

#include "common/bad_values.h"
#include "engine/input/input_actions.h"
#include "game/counting/counters.h"

namespace cw {
namespace {

using fixture::BadValue;
using fixture::SceneWorld;

void add_buttons(SceneWorld& w) {
    for (const char* name : {"Plus", "Minus"}) w.world.actions().add(name, ActionType::button);
}

// One press of the button, delivered in the next frame's input phase.
auto press(const char* name) {
    return [name](SceneWorld& w) {
        w.world.actions().find(name)->set_override({1, 0, 0, 0});
        w.frames(1);
        w.world.actions().find(name)->set_override({0, 0, 0, 0});
    };
}

TEST(CountingSceneValues, ACountThatCannotStepIsOneLineAndStays) {
    const BadValue rows[] = {
        {R"({"name": "Zaehler", "components": [{"type": "CounterController", "increaseAction": "Plus",
             "decreaseAction": "Minus", "counter": 2147483647}]})",
         "/Zaehler: CounterController.counter is 2147483647; adding 1 leaves the range of whole numbers, so it "
         "stays at 2147483647",
         press("Plus"), add_buttons,
         [](SceneWorld& w) { EXPECT_EQ(w.at<CounterController>("/Zaehler")->counter, 2147483647); }},
        {R"({"name": "Autos", "components": [{"type": "CarCounter", "Trigger": "Plus", "Grip": "Minus",
             "autoanzahl": -2147483648}]})",
         "/Autos: CarCounter.autoanzahl is -2147483648; adding -1 leaves the range of whole numbers", press("Minus"),
         add_buttons},
    };
    for (const BadValue& row : rows) fixture::expect_one_line(row);
}

} // namespace
} // namespace cw
