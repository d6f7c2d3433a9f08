/*
 * Tells the type registry which component types the measures offer and which of their members are
 * scene fields. Each component is registered under its class name, followed by its fields one
 * after another. Members holding arrays of fixed length or press counters go through field_with,
 * which names a reader and a printer, because the code using them relies on a certain length or
 * range. Private working state such as index_ or shown_ is left out, since the components set it
 * up themselves. The two pair records describe their fields in functions of their own instead of
 * being registered as components.
 */
#include "game/measures/register_measures.h"

#include "engine/ui/ui.h"
#include "game/measures/budget_charts.h"
#include "game/measures/budget_model.h"
#include "game/measures/evaluation_charts.h"
#include "game/measures/measure_activation.h"
#include "packages/first_person/first_person.h"
#include "scene/reflect_checks.h"

namespace cw {

// A record lists its fields through describe, so a member added to the struct also needs an entry
// here to be included.
void GameObjectValuePair::describe(RecordFields<GameObjectValuePair>& r) {
    r.field(CW_MEMBER(GameObjectValuePair, targetObject)).field(CW_MEMBER(GameObjectValuePair, value));
}

void ButtonGameObjectPair::describe(RecordFields<ButtonGameObjectPair>& r) {
    r.field(CW_MEMBER(ButtonGameObjectPair, button))
        .field(CW_MEMBER(ButtonGameObjectPair, targetObject))
        .field(CW_MEMBER(ButtonGameObjectPair, valueChange));
}

namespace {
// The presses of a measure key so far: its cycle has three steps, the counter stands at 0, 1 or 2.
constexpr auto read_press_count = read_int_between<0, 2>;
} // namespace

// The order of the calls follows the groups of headers, not a dependency between the components.
// The holder's werteArray gets the five-number reader because values() lays a span of five over
// its data without checking the length.
void register_measures(TypeRegistry& registry) {
    // The budget model. The holder's costs are fixed: not a scene field. The charts read the
    // holder's values and their running sums as five numbers each.
    registry.component<WerteAuswertungHolder>("WerteAuswertungHolder")
        .field_with(CW_MEMBER(WerteAuswertungHolder, werteArray), read_n_numbers<kMeasureCount>,
                    print_numbers)
        .field(CW_MEMBER(WerteAuswertungHolder, massnahmenArray))
        .field(CW_MEMBER(WerteAuswertungHolder, kameraHalb))
        .field(CW_MEMBER(WerteAuswertungHolder, gruenHalb))
        .field(CW_MEMBER(WerteAuswertungHolder, solarHalb));
    // The stored count of 0 to 2 is the number of presses already made. The key table has rules
    // for press counts 1 to 3, which is that range after one more press.
    registry.component<MassnahmeAllesNichtsHalb>("MassnahmeAllesNichtsHalb")
        .field(CW_MEMBER(MassnahmeAllesNichtsHalb, tastenCode))
        .field(CW_MEMBER(MassnahmeAllesNichtsHalb, kostenMassnahme))
        .field(CW_MEMBER(MassnahmeAllesNichtsHalb, werteSkript))
        .field(CW_MEMBER(MassnahmeAllesNichtsHalb, massnahmenHalter))
        .field(CW_MEMBER(MassnahmeAllesNichtsHalb, massnahmenHalterHalb))
        .field(CW_MEMBER(MassnahmeAllesNichtsHalb, symbolActiv))
        .field(CW_MEMBER(MassnahmeAllesNichtsHalb, symbolInactiv))
        .field(CW_MEMBER(MassnahmeAllesNichtsHalb, symbolHalb))
        .field(CW_MEMBER(MassnahmeAllesNichtsHalb, backgroundBalkenImage))
        .field_with(CW_MEMBER(MassnahmeAllesNichtsHalb, tastenDruckZahler), read_press_count, print_int);
    // Only the number and the two references are fields; the members that remember what was last
    // shown start at their defaults.
    registry.component<BudgetCounter>("BudgetCounter")
        .field(CW_MEMBER(BudgetCounter, budgetCount))
        .field(CW_MEMBER(BudgetCounter, currentNumber))
        .field(CW_MEMBER(BudgetCounter, werteSkript));

    // Activation and the key-driven pie.
    registry.component<activateMassnahmen>("activateMassnahmen")
        .field(CW_MEMBER(activateMassnahmen, tastenCode))
        .field(CW_MEMBER(activateMassnahmen, kostenMassnahme))
        .field(CW_MEMBER(activateMassnahmen, budgetCount))
        .field(CW_MEMBER(activateMassnahmen, werteSkript))
        .field(CW_MEMBER(activateMassnahmen, massnahmenHalter))
        .field(CW_MEMBER(activateMassnahmen, symbolActiv))
        .field(CW_MEMBER(activateMassnahmen, symbolInactiv))
        .field(CW_MEMBER(activateMassnahmen, backgroundBalken))
        .field(CW_MEMBER(activateMassnahmen, deactivationTime))
        .field(CW_MEMBER(activateMassnahmen, endwertCount));
    // The name is registered but the index is not, because on_start looks it up from
    // nameMassnahme. The limited press count matters here: pie_key_press treats any count other
    // than 0 or 1 as the third press, so a stored 2 makes the next press draw the half part or
    // leave the segment alone.
    registry.component<ActivateauswertungNEU>("ActivateauswertungNEU")
        .field(CW_MEMBER(ActivateauswertungNEU, piePartSicherheit))
        .field(CW_MEMBER(ActivateauswertungNEU, piePartGruenung))
        .field(CW_MEMBER(ActivateauswertungNEU, piePartAbfall))
        .field(CW_MEMBER(ActivateauswertungNEU, piePartSolar))
        .field(CW_MEMBER(ActivateauswertungNEU, piePartBeleuchtung))
        .field(CW_MEMBER(ActivateauswertungNEU, nameMassnahme))
        .field(CW_MEMBER(ActivateauswertungNEU, kostenMassnahme))
        .field(CW_MEMBER(ActivateauswertungNEU, tastenCode))
        .field_with(CW_MEMBER(ActivateauswertungNEU, tastenDruckZahler), read_press_count, print_int);
    // There is no counter or cost here, since a press sets the same states each time and books
    // nothing.
    registry.component<ActivateMassnahmenInfo>("ActivateMassnahmenInfo")
        .field(CW_MEMBER(ActivateMassnahmenInfo, tastenCode))
        .field(CW_MEMBER(ActivateMassnahmenInfo, massnahmenHalter))
        .field(CW_MEMBER(ActivateMassnahmenInfo, symbolActiv))
        .field(CW_MEMBER(ActivateMassnahmenInfo, symbolInactiv))
        .field(CW_MEMBER(ActivateMassnahmenInfo, infoTafel));
    // Just references: the gate's result is worked out again every frame, so there is no state to
    // store.
    registry.component<CheckMassnahmenActivate>("CheckMassnahmenActivate")
        .field(CW_MEMBER(CheckMassnahmenActivate, objectsToCheck))
        .field(CW_MEMBER(CheckMassnahmenActivate, objectToActivate))
        .field(CW_MEMBER(CheckMassnahmenActivate, objectToDeactivate));

    // Budget pies from dialogue variables, and the value counters.
    registry.component<PieChartBudgetControl>("PieChartBudgetControl")
        .field(CW_MEMBER(PieChartBudgetControl, piePartBudget))
        .field(CW_MEMBER(PieChartBudgetControl, piechart1Num));
    // The parts and their numbers are single fields rather than a list, so a further part needs
    // two more lines here.
    registry.component<pieChartControl>("pieChartControl")
        .field(CW_MEMBER(pieChartControl, piePart1))
        .field(CW_MEMBER(pieChartControl, piePart2))
        .field(CW_MEMBER(pieChartControl, piePart3))
        .field(CW_MEMBER(pieChartControl, piePart4))
        .field(CW_MEMBER(pieChartControl, piePart5))
        .field(CW_MEMBER(pieChartControl, piechart1Num))
        .field(CW_MEMBER(pieChartControl, piechart2Num))
        .field(CW_MEMBER(pieChartControl, piechart3Num))
        .field(CW_MEMBER(pieChartControl, piechart4Num))
        .field(CW_MEMBER(pieChartControl, piechart5Num));
    registry.component<GameObjectValueManager>("GameObjectValueManager")
        .field(CW_MEMBER(GameObjectValueManager, gameObjectValuePairs))
        .field(CW_MEMBER(GameObjectValueManager, counterText))
        .field(CW_MEMBER(GameObjectValueManager, currentValue));
    registry.component<SpecificToggleGameObjectWithCounter>("SpecificToggleGameObjectWithCounter")
        .field(CW_MEMBER(SpecificToggleGameObjectWithCounter, buttonGameObjectPairs))
        .field(CW_MEMBER(SpecificToggleGameObjectWithCounter, counterText))
        .field(CW_MEMBER(SpecificToggleGameObjectWithCounter, currentValue));

    // Evaluation charts.
    registry.component<ActivateAuswertung>("ActivateAuswertung")
        .field(CW_MEMBER(ActivateAuswertung, auswertungsObjekt))
        .field(CW_MEMBER(ActivateAuswertung, WerteSkript))
        .field(CW_MEMBER(ActivateAuswertung, piePartSicherheit))
        .field(CW_MEMBER(ActivateAuswertung, piePartGruenung))
        .field(CW_MEMBER(ActivateAuswertung, piePartAbfall))
        .field(CW_MEMBER(ActivateAuswertung, piePartSolar))
        .field(CW_MEMBER(ActivateAuswertung, piePartBeleuchtung))
        .field(CW_MEMBER(ActivateAuswertung, MyScript))
        .field(CW_MEMBER(ActivateAuswertung, sicherheitFloat))
        .field(CW_MEMBER(ActivateAuswertung, greeningFloat))
        .field(CW_MEMBER(ActivateAuswertung, abfallFloat))
        .field(CW_MEMBER(ActivateAuswertung, solarFloat))
        .field(CW_MEMBER(ActivateAuswertung, beleuchtungFloat));
    // The length of percentageValues must be five, because on_update writes five running sums
    // straight into its data. Numbers set in the scene last only until the first update that finds
    // a holder.
    registry.component<BalkenDiagrammSkript>("BalkenDiagrammSkript")
        .field(CW_MEMBER(BalkenDiagrammSkript, WerteHolder))
        .field(CW_MEMBER(BalkenDiagrammSkript, balkenImages))
        .field_with(CW_MEMBER(BalkenDiagrammSkript, percentageValues), read_n_numbers<kMeasureCount>,
                    print_numbers);
    // werteArray can use the plain field form because its length is only logged at the start; the
    // bars are drawn from the holder's own array, and their loop stops at the shorter of the two
    // lists.
    registry.component<BalkenAuswerter>("BalkenAuswerter")
        .field(CW_MEMBER(BalkenAuswerter, WerteSkript))
        .field(CW_MEMBER(BalkenAuswerter, balkenImages))
        .field(CW_MEMBER(BalkenAuswerter, werteArray));
}

} // namespace cw
