// The budget model of the measure scenes: the value holder that turns the measures' active
// objects into values, the full/half/none key of each measure, and the label of the budget left.
//
// The holder's `massnahmenArray` lists each measure's full object in index order (security,
// greening, waste, solar, lighting); the half objects of security, greening and solar are set
// separately. Measures and counters reach the holder through `werteSkript`.
#pragma once

#include <vector>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "engine/input/input.h"
#include "game/measures/measure_rules.h"

namespace cw {

class Text;

// Every frame: each measure's current value, from which of its objects are active. The one
// source of budgets and charts.
class WerteAuswertungHolder : public Component {
public:
    std::vector<float> massnahmenWerteArray; // the measure table's costs, fixed
    std::vector<float> werteArray;           // current values, five
    std::vector<ObjectRef> massnahmenArray;  // full objects in index order, at most five
    ObjectRef kameraHalb, gruenHalb, solarHalb;

    WerteAuswertungHolder();
    // The sum of `werteArray`.
    float total() const { return BerechneWerteArraySumme(werteArray); }
    // The values as a fixed span (five entries).
    std::span<const float, kMeasureCount> values() const { return std::span<const float, kMeasureCount>(werteArray.data(), kMeasureCount); }

protected:
    void on_start() override;
    void on_update() override;
};

// One measure's key: the presses step it through full, half and none within the budget.
class MassnahmeAllesNichtsHalb : public Component {
public:
    Key tastenCode = Key::alpha1;
    float kostenMassnahme = 0.0f;
    Handle<WerteAuswertungHolder> werteSkript;
    ObjectRef massnahmenHalter;     // active while placed in full
    ObjectRef massnahmenHalterHalb; // active while placed at half
    ObjectRef symbolActiv, symbolInactiv, symbolHalb;
    ObjectRef backgroundBalkenImage; // warning behind the entry, hidden at a full placement
    int tastenDruckZahler = 0;

    // One press of the key, as in a frame where it goes down.
    void Press();

protected:
    void on_update() override;

private:
    void apply(MeasureAction action);
};

// The label of the budget left: 550000 minus the holder's total, every frame.
class BudgetCounter : public Component {
public:
    Handle<Text> budgetCount;
    float currentNumber = kMeasureBudget;
    Handle<WerteAuswertungHolder> werteSkript;

protected:
    void on_start() override;
    void on_update() override;

private:
    bool shown_ = false;
    float shown_number_ = 0.0f;
};

} // namespace cw
