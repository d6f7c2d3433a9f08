#include "game/measures/register_measures.h"

#include "engine/ui/ui.h"
#include "game/measures/budget_charts.h"
#include "game/measures/budget_model.h"
#include "game/measures/evaluation_charts.h"
#include "game/measures/measure_activation.h"
#include "packages/first_person/first_person.h"
#include "scene/reflect_checks.h"

namespace cw {

void GameObjectValuePair::describe(RecordFields<GameObjectValuePair>& r) {
    r.field("targetObject", &GameObjectValuePair::targetObject).field("value", &GameObjectValuePair::value);
}

void ButtonGameObjectPair::describe(RecordFields<ButtonGameObjectPair>& r) {
    r.field("button", &ButtonGameObjectPair::button)
        .field("targetObject", &ButtonGameObjectPair::targetObject)
        .field("valueChange", &ButtonGameObjectPair::valueChange);
}

namespace {
// The presses of a measure key so far: its cycle has three steps, the counter stands at 0, 1 or 2.
constexpr auto read_press_count = read_int_between<0, 2>;
} // namespace

void register_measures(TypeRegistry& registry) {
    // The budget model. The holder's costs are fixed: not a scene field. The charts read the
    // holder's values and their running sums as five numbers each.
    registry.component<WerteAuswertungHolder>("WerteAuswertungHolder")
        .field_with("werteArray", &WerteAuswertungHolder::werteArray, read_n_numbers<kMeasureCount>, print_numbers)
        .field("massnahmenArray", &WerteAuswertungHolder::massnahmenArray)
        .field("kameraHalb", &WerteAuswertungHolder::kameraHalb)
        .field("gruenHalb", &WerteAuswertungHolder::gruenHalb)
        .field("solarHalb", &WerteAuswertungHolder::solarHalb);
    registry.component<MassnahmeAllesNichtsHalb>("MassnahmeAllesNichtsHalb")
        .field("tastenCode", &MassnahmeAllesNichtsHalb::tastenCode)
        .field("kostenMassnahme", &MassnahmeAllesNichtsHalb::kostenMassnahme)
        .field("werteSkript", &MassnahmeAllesNichtsHalb::werteSkript)
        .field("massnahmenHalter", &MassnahmeAllesNichtsHalb::massnahmenHalter)
        .field("massnahmenHalterHalb", &MassnahmeAllesNichtsHalb::massnahmenHalterHalb)
        .field("symbolActiv", &MassnahmeAllesNichtsHalb::symbolActiv)
        .field("symbolInactiv", &MassnahmeAllesNichtsHalb::symbolInactiv)
        .field("symbolHalb", &MassnahmeAllesNichtsHalb::symbolHalb)
        .field("backgroundBalkenImage", &MassnahmeAllesNichtsHalb::backgroundBalkenImage)
        .field_with("tastenDruckZahler", &MassnahmeAllesNichtsHalb::tastenDruckZahler, read_press_count, print_int);
    registry.component<BudgetCounter>("BudgetCounter")
        .field("budgetCount", &BudgetCounter::budgetCount)
        .field("currentNumber", &BudgetCounter::currentNumber)
        .field("werteSkript", &BudgetCounter::werteSkript);

    // Activation and the key-driven pie.
    registry.component<activateMassnahmen>("activateMassnahmen")
        .field("tastenCode", &activateMassnahmen::tastenCode)
        .field("kostenMassnahme", &activateMassnahmen::kostenMassnahme)
        .field("budgetCount", &activateMassnahmen::budgetCount)
        .field("werteSkript", &activateMassnahmen::werteSkript)
        .field("massnahmenHalter", &activateMassnahmen::massnahmenHalter)
        .field("symbolActiv", &activateMassnahmen::symbolActiv)
        .field("symbolInactiv", &activateMassnahmen::symbolInactiv)
        .field("backgroundBalken", &activateMassnahmen::backgroundBalken)
        .field("deactivationTime", &activateMassnahmen::deactivationTime)
        .field("endwertCount", &activateMassnahmen::endwertCount);
    registry.component<ActivateauswertungNEU>("ActivateauswertungNEU")
        .field("piePartSicherheit", &ActivateauswertungNEU::piePartSicherheit)
        .field("piePartGruenung", &ActivateauswertungNEU::piePartGruenung)
        .field("piePartAbfall", &ActivateauswertungNEU::piePartAbfall)
        .field("piePartSolar", &ActivateauswertungNEU::piePartSolar)
        .field("piePartBeleuchtung", &ActivateauswertungNEU::piePartBeleuchtung)
        .field("nameMassnahme", &ActivateauswertungNEU::nameMassnahme)
        .field("kostenMassnahme", &ActivateauswertungNEU::kostenMassnahme)
        .field("tastenCode", &ActivateauswertungNEU::tastenCode)
        .field_with("tastenDruckZahler", &ActivateauswertungNEU::tastenDruckZahler, read_press_count, print_int);
    registry.component<ActivateMassnahmenInfo>("ActivateMassnahmenInfo")
        .field("tastenCode", &ActivateMassnahmenInfo::tastenCode)
        .field("massnahmenHalter", &ActivateMassnahmenInfo::massnahmenHalter)
        .field("symbolActiv", &ActivateMassnahmenInfo::symbolActiv)
        .field("symbolInactiv", &ActivateMassnahmenInfo::symbolInactiv)
        .field("infoTafel", &ActivateMassnahmenInfo::infoTafel);
    registry.component<CheckMassnahmenActivate>("CheckMassnahmenActivate")
        .field("objectsToCheck", &CheckMassnahmenActivate::objectsToCheck)
        .field("objectToActivate", &CheckMassnahmenActivate::objectToActivate)
        .field("objectToDeactivate", &CheckMassnahmenActivate::objectToDeactivate);

    // Budget pies from dialogue variables, and the value counters.
    registry.component<PieChartBudgetControl>("PieChartBudgetControl")
        .field("piePartBudget", &PieChartBudgetControl::piePartBudget)
        .field("piechart1Num", &PieChartBudgetControl::piechart1Num);
    registry.component<pieChartControl>("pieChartControl")
        .field("piePart1", &pieChartControl::piePart1)
        .field("piePart2", &pieChartControl::piePart2)
        .field("piePart3", &pieChartControl::piePart3)
        .field("piePart4", &pieChartControl::piePart4)
        .field("piePart5", &pieChartControl::piePart5)
        .field("piechart1Num", &pieChartControl::piechart1Num)
        .field("piechart2Num", &pieChartControl::piechart2Num)
        .field("piechart3Num", &pieChartControl::piechart3Num)
        .field("piechart4Num", &pieChartControl::piechart4Num)
        .field("piechart5Num", &pieChartControl::piechart5Num);
    registry.component<GameObjectValueManager>("GameObjectValueManager")
        .field("gameObjectValuePairs", &GameObjectValueManager::gameObjectValuePairs)
        .field("counterText", &GameObjectValueManager::counterText)
        .field("currentValue", &GameObjectValueManager::currentValue);
    registry.component<SpecificToggleGameObjectWithCounter>("SpecificToggleGameObjectWithCounter")
        .field("buttonGameObjectPairs", &SpecificToggleGameObjectWithCounter::buttonGameObjectPairs)
        .field("counterText", &SpecificToggleGameObjectWithCounter::counterText)
        .field("currentValue", &SpecificToggleGameObjectWithCounter::currentValue);

    // Evaluation charts.
    registry.component<ActivateAuswertung>("ActivateAuswertung")
        .field("auswertungsObjekt", &ActivateAuswertung::auswertungsObjekt)
        .field("WerteSkript", &ActivateAuswertung::WerteSkript)
        .field("piePartSicherheit", &ActivateAuswertung::piePartSicherheit)
        .field("piePartGruenung", &ActivateAuswertung::piePartGruenung)
        .field("piePartAbfall", &ActivateAuswertung::piePartAbfall)
        .field("piePartSolar", &ActivateAuswertung::piePartSolar)
        .field("piePartBeleuchtung", &ActivateAuswertung::piePartBeleuchtung)
        .field("MyScript", &ActivateAuswertung::MyScript)
        .field("sicherheitFloat", &ActivateAuswertung::sicherheitFloat)
        .field("greeningFloat", &ActivateAuswertung::greeningFloat)
        .field("abfallFloat", &ActivateAuswertung::abfallFloat)
        .field("solarFloat", &ActivateAuswertung::solarFloat)
        .field("beleuchtungFloat", &ActivateAuswertung::beleuchtungFloat);
    registry.component<BalkenDiagrammSkript>("BalkenDiagrammSkript")
        .field("WerteHolder", &BalkenDiagrammSkript::WerteHolder)
        .field("balkenImages", &BalkenDiagrammSkript::balkenImages)
        .field_with("percentageValues", &BalkenDiagrammSkript::percentageValues, read_n_numbers<kMeasureCount>,
                    print_numbers);
    registry.component<BalkenAuswerter>("BalkenAuswerter")
        .field("WerteSkript", &BalkenAuswerter::WerteSkript)
        .field("balkenImages", &BalkenAuswerter::balkenImages)
        .field("werteArray", &BalkenAuswerter::werteArray);
}

} // namespace cw
