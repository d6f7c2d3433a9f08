// Measure values from the scene that size or step something: the holder's and the bar chart's
// five numbers, the value counters at the end of the range of whole numbers, the press counters.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/bad_values.h"
#include "game/measures/budget_charts.h"
#include "game/measures/budget_model.h"
#include "game/measures/measure_activation.h"

namespace cw {
namespace {

using fixture::BadValue;
using fixture::SceneWorld;

// Loads small scenes written as JSON text in which one measure value has the wrong length or sits
// at the edge of the int range, and checks the report that results. Each BadValue row pairs a
// scene with the text expected in that report. Some rows add an action that provokes the overflow,
// such as switching an object or pressing a key, and others a check of the value that remains. The
// scene text here is the plain holder, shared by the rows that need one.
const std::string kHolder = R"({"name": "Werte", "components": [{"type": "WerteAuswertungHolder"}]})";

// Returns objects separated by commas, without enclosing brackets: images B0 to B4, a chart with
// one of its five percentages, then the holder. The chart names its images by root path, so names
// and list must stay in step.
std::string bars() {
    std::string s, list;
    for (int i = 0; i < 5; ++i) {
        s += R"({"name": "B)" + std::to_string(i) + R"(", "components": [{"type": "Image"}]}, )";
        list += std::string(i ? ", " : "") + "\"/B" + std::to_string(i) + "\"";
    }
    return s + R"({"name": "Balken", "components": [{"type": "BalkenDiagrammSkript", "WerteHolder": "/Werte",
               "balkenImages": [)" + list + R"(], "percentageValues": [0.5]}]}, )" + kHolder;
}

// The holder's values as the charts and counters see them.
std::function<void(SceneWorld&)> total(float expected) {
    // Captures the number by value, because the returned function runs after this call has ended.
    return [expected](SceneWorld& w) { EXPECT_FLOAT_EQ(w.at<WerteAuswertungHolder>("/Werte")->total(), expected); };
}

TEST(MeasureSceneValues, EachBadValueIsOneLineAndTheChartsAndCountersGoOn) {
    // Short lists count missing entries as 0 (1 + 2 + 3 = 6) and long ones lose the surplus (1 to
    // 5 give 15). Activating an object worth -1 would push 2147483647 up by one, and switching off
    // one worth -2147483648 would add 2147483648, which an int cannot hold; both counters keep
    // their value. An out-of-range press counter stays 0, so Press() starts from there.
    const BadValue rows[] = {
        {R"({"name": "Werte", "components": [{"type": "WerteAuswertungHolder", "werteArray": [1, 2, 3]}]})",
         R"(object "/Werte", component WerteAuswertungHolder, field "werteArray": has 3 entries, 5 are needed; the missing ones read 0)",
         {}, {}, total(6)},
        {R"({"name": "Werte", "components": [{"type": "WerteAuswertungHolder", "werteArray": [1, 2, 3, 4, 5, 6, 7]}]})",
         R"(field "werteArray": has 7 entries, 5 are used; the rest is dropped)", {}, {}, total(15)},
        {bars(), R"(component BalkenDiagrammSkript, field "percentageValues": has 1 entry, 5 are needed)"},
        {R"({"name": "Ding", "active": false},
            {"name": "Zaehler", "components": [{"type": "GameObjectValueManager", "currentValue": 2147483647,
             "gameObjectValuePairs": [{"targetObject": "/Ding", "value": -1}]}]})",
         "/Zaehler: GameObjectValueManager.currentValue is 2147483647; adding 1 leaves the range of whole numbers, "
         "so it stays at 2147483647",
         [](SceneWorld& w) { w.world.find_path("/Ding")->set_active(true); }},
        {R"({"name": "Ding"}, {"name": "Knopf", "components": [{"type": "Button"}]},
            {"name": "Zaehler", "components": [{"type": "SpecificToggleGameObjectWithCounter",
             "buttonGameObjectPairs": [{"button": "/Knopf", "targetObject": "/Ding", "valueChange": -2147483648}]}]})",
         "/Zaehler: SpecificToggleGameObjectWithCounter.currentValue is 550000; adding 2147483648 leaves",
         [](SceneWorld& w) { w.at<SpecificToggleGameObjectWithCounter>("/Zaehler")->Toggle(0); }},
        {kHolder + R"(, {"name": "Taste", "components": [{"type": "MassnahmeAllesNichtsHalb", "werteSkript": "/Werte",
            "tastenDruckZahler": 2147483647}]})",
         R"(component MassnahmeAllesNichtsHalb, field "tastenDruckZahler": 2147483647 is outside 0 to 2; it stays 0)",
         [](SceneWorld& w) { w.at<MassnahmeAllesNichtsHalb>("/Taste")->Press(); }},
        {R"({"name": "Teil", "components": [{"type": "Image"}]},
            {"name": "Taste", "components": [{"type": "ActivateauswertungNEU", "nameMassnahme": "Abfall",
             "piePartAbfall": "/Teil", "tastenDruckZahler": 2147483647}]})",
         R"(component ActivateauswertungNEU, field "tastenDruckZahler": 2147483647 is outside 0 to 2; it stays 0)",
         [](SceneWorld& w) { w.at<ActivateauswertungNEU>("/Taste")->Press(); }},
    };
    for (const BadValue& row : rows) fixture::expect_one_line(row);
}

} // namespace
} // namespace cw
