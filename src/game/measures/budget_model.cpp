#include "game/measures/budget_model.h"

#include <array>
#include <string>

#include "core/log.h"
#include "core/world.h"
#include "engine/ui/ui.h"

namespace cw {

namespace {

void set_active(const ObjectRef& ref, bool active) {
    if (GameObject* o = ref.get()) o->set_active(active);
}

bool active_self(const ObjectRef& ref) {
    const GameObject* o = ref.get();
    return o && o->active_self();
}

} // namespace

// WerteAuswertungHolder ---------------------------------------------------------------------------

WerteAuswertungHolder::WerteAuswertungHolder() : werteArray(kMeasureCount, 0.0f) {
    for (const MeasureInfo& m : kMeasures) massnahmenWerteArray.push_back(m.cost);
}

void WerteAuswertungHolder::on_start() {
    const std::string where = "WerteAuswertungHolder on " + game_object().path();
    if (massnahmenArray.size() > kMeasureCount)
        log::warning(where + ": massnahmenArray has more than five entries, the rest is ignored");
    for (std::size_t i = 0; i < massnahmenArray.size() && i < kMeasureCount; ++i)
        if (!massnahmenArray[i]) log::warning(where + ": massnahmenArray[" + std::to_string(i) + "] is empty, it counts as not placed");
}

void WerteAuswertungHolder::on_update() {
    std::array<bool, kMeasureCount> full{};
    const std::size_t n = std::min(massnahmenArray.size(), kMeasureCount);
    for (std::size_t i = 0; i < n; ++i) full[i] = active_self(massnahmenArray[i]);
    const HalfObjects half{active_self(kameraHalb), active_self(gruenHalb), active_self(solarHalb)};
    holder_pass(std::span<const bool>(full.data(), n), half, std::span<float, kMeasureCount>(werteArray.data(), kMeasureCount));
}

// MassnahmeAllesNichtsHalb ------------------------------------------------------------------------

void MassnahmeAllesNichtsHalb::on_update() {
    if (world().input().key_down(tastenCode)) Press();
}

void MassnahmeAllesNichtsHalb::Press() {
    const WerteAuswertungHolder* holder = werteSkript.get();
    if (!holder) {
        log::warning("MassnahmeAllesNichtsHalb on " + game_object().path() + ": no werteSkript, the key does nothing");
        return;
    }
    const int n = ++tastenDruckZahler;
    const float S = holder->total();
    log::info("Auswertsummme 1: " + format_float(S));
    const MeasureKeyStep step = measure_key_rule(n, S, kostenMassnahme);
    if (step.rule == 1) {
        set_active(backgroundBalkenImage, false);
        log::info("Auswertsummme 2: " + format_float(S));
    }
    if (step.before) log::info(step.before);
    apply(step.action);
    if (step.after) log::info(step.after);
}

void MassnahmeAllesNichtsHalb::apply(MeasureAction action) {
    switch (action) {
    case MeasureAction::Full:
        set_active(massnahmenHalter, true);
        set_active(massnahmenHalterHalb, false);
        set_active(symbolActiv, true);
        set_active(symbolInactiv, false);
        set_active(symbolHalb, false);
        log::info(measure_action_line(action));
        break;
    case MeasureAction::None:
        log::info(measure_action_line(action));
        set_active(massnahmenHalter, false);
        set_active(massnahmenHalterHalb, false);
        set_active(symbolActiv, false);
        set_active(symbolInactiv, true);
        set_active(symbolHalb, false);
        tastenDruckZahler = 0;
        break;
    case MeasureAction::Half:
        log::info(measure_action_line(action));
        set_active(massnahmenHalter, false);
        set_active(massnahmenHalterHalb, true);
        set_active(symbolActiv, false);
        set_active(symbolInactiv, false);
        set_active(symbolHalb, true);
        break;
    }
}

// BudgetCounter -----------------------------------------------------------------------------------

void BudgetCounter::on_start() {
    if (!werteSkript) log::warning("BudgetCounter on " + game_object().path() + ": no werteSkript");
}

void BudgetCounter::on_update() {
    const WerteAuswertungHolder* holder = werteSkript.get();
    if (!holder) return;
    currentNumber = kMeasureBudget - holder->total();
    // The label changes only with the number: no text work in a frame where nothing moved.
    if (shown_ && currentNumber == shown_number_) return;
    if (Text* label = budgetCount.get()) label->text = format_float(currentNumber);
    shown_ = true;
    shown_number_ = currentNumber;
}

} // namespace cw
