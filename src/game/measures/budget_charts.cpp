#include "game/measures/budget_charts.h"

#include <array>
#include <string>

#include "core/log.h"
#include "core/world.h"
#include "engine/ui/ui.h"
#include "game/measures/measure_rules.h"
#include "packages/conversation/conversation.h"
#include "scene/scene_values.h"

namespace cw {

// PieChartBudgetControl ---------------------------------------------------------------------------

void PieChartBudgetControl::on_start() {
    engine_ = &world().service<ConversationEngine>();
    if (!piePartBudget) log::warning("PieChartBudgetControl on " + game_object().path() + ": no piePartBudget");
    draw();
}

void PieChartBudgetControl::on_update() { draw(); }

void PieChartBudgetControl::draw() {
    piechart1Num = engine_->variable_as_float("BudgetPlanung");
    const float whole = engine_->variable_as_float("BudgetPlanungGes");
    if (Image* pie = piePartBudget.get()) pie->set_fill_amount(budget_pie_fill(piechart1Num, whole));
}

// pieChartControl ---------------------------------------------------------------------------------

void pieChartControl::on_start() {
    engine_ = &world().service<ConversationEngine>();
    const Handle<Image>* parts[] = {&piePart1, &piePart2, &piePart3, &piePart4, &piePart5};
    for (std::size_t k = 0; k < kMeasureCount; ++k)
        if (!*parts[k])
            log::warning("pieChartControl on " + game_object().path() + ": no piePart" + std::to_string(k + 1));
    draw();
}

void pieChartControl::on_update() { draw(); }

void pieChartControl::draw() {
    piechart1Num = engine_->variable_as_float("PieChart1Num");
    piechart2Num = engine_->variable_as_float("PieChart2Num");
    piechart3Num = engine_->variable_as_float("PieChart3Num");
    piechart4Num = engine_->variable_as_float("PieChart4Num");
    piechart5Num = engine_->variable_as_float("PieChart5Num");
    const std::array<float, kMeasureCount> values{piechart1Num, piechart2Num, piechart3Num, piechart4Num, piechart5Num};
    std::array<float, kMeasureCount> fills{};
    stacked_fills(values, fills);
    Image* parts[] = {piePart1.get(), piePart2.get(), piePart3.get(), piePart4.get(), piePart5.get()};
    for (std::size_t k = 0; k < kMeasureCount; ++k)
        if (parts[k]) parts[k]->set_fill_amount(fills[k]);
}

// GameObjectValueManager --------------------------------------------------------------------------

void GameObjectValueManager::on_start() {
    show();
    previousStates.assign(gameObjectValuePairs.size(), false);
    for (std::size_t i = 0; i < gameObjectValuePairs.size(); ++i)
        if (const GameObject* o = gameObjectValuePairs[i].targetObject.get()) previousStates[i] = o->active_self();
}

void GameObjectValueManager::on_update() {
    for (std::size_t i = 0; i < gameObjectValuePairs.size(); ++i) {
        const GameObject* o = gameObjectValuePairs[i].targetObject.get();
        if (!o || o->active_self() == previousStates[i]) continue;
        const long long value = gameObjectValuePairs[i].value;
        add_to_count(*this, "currentValue", currentValue, o->active_self() ? -value : value, count_reported_);
        previousStates[i] = o->active_self();
    }
    show();
}

void GameObjectValueManager::show() {
    // The label is rewritten only when the number changed since it was last shown.
    if (has_shown_ && shown_ == currentValue) return;
    if (Text* label = counterText.get()) label->text = std::to_string(currentValue);
    has_shown_ = true;
    shown_ = currentValue;
}

// SpecificToggleGameObjectWithCounter -------------------------------------------------------------

void SpecificToggleGameObjectWithCounter::on_start() {
    show();
    for (std::size_t i = 0; i < buttonGameObjectPairs.size(); ++i) {
        Button* button = buttonGameObjectPairs[i].button.get();
        if (!button) {
            log::error("Stelle sicher, dass der Button im Inspector zugewiesen ist.");
            continue;
        }
        button->onClick.listeners.add([this, i] { Toggle(i); }, this);
    }
}

void SpecificToggleGameObjectWithCounter::on_destroy() {
    for (auto& entry : buttonGameObjectPairs)
        if (Button* button = entry.button.get()) button->onClick.listeners.remove_owner(this);
}

void SpecificToggleGameObjectWithCounter::Toggle(std::size_t index) {
    if (index >= buttonGameObjectPairs.size()) return;
    const ButtonGameObjectPair& entry = buttonGameObjectPairs[index];
    GameObject* target = entry.targetObject.get();
    if (!target) return;
    const long long change = entry.valueChange;
    if (target->active_self()) {
        add_to_count(*this, "currentValue", currentValue, -change, count_reported_);
        log::info("Subtrahiere: " + std::to_string(entry.valueChange));
    } else {
        add_to_count(*this, "currentValue", currentValue, change, count_reported_);
        log::info("Addiere: " + std::to_string(entry.valueChange));
    }
    target->set_active(!target->active_self());
    show();
}

void SpecificToggleGameObjectWithCounter::show() {
    if (Text* label = counterText.get()) label->text = std::to_string(currentValue);
}

} // namespace cw
