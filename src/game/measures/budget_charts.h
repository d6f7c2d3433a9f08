// Budget figures that do not come from the value holder: two pies drawn from dialogue variables
// of the conversation engine ("BudgetPlanung", "BudgetPlanungGes", "PieChart1Num".."PieChart5Num"),
// a counter that follows watched objects being switched on and off, and UI buttons that toggle
// objects and move a counter. Both counters start at the budget, 550000.
#pragma once

#include <cstdint>
#include <vector>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"

namespace cw {

class Button;
class ConversationEngine;
class Image;
class Text;
template <class T>
class RecordFields;

// The planned part of the whole budget: "BudgetPlanung" / "BudgetPlanungGes", every frame. While
// the whole reads 0 the pie is empty.
class PieChartBudgetControl : public Component {
public:
    Handle<Image> piePartBudget;
    float piechart1Num = 0.0f;

protected:
    void on_start() override;
    void on_update() override;

private:
    void draw();
    ConversationEngine* engine_ = nullptr;
};

// Five stacked segments whose ends are the running sums of "PieChart1Num".."PieChart5Num"
// (fractions of the whole pie), every frame.
class pieChartControl : public Component {
public:
    Handle<Image> piePart1, piePart2, piePart3, piePart4, piePart5;
    float piechart1Num = 0.0f, piechart2Num = 0.0f, piechart3Num = 0.0f, piechart4Num = 0.0f, piechart5Num = 0.0f;

protected:
    void on_start() override;
    void on_update() override;

private:
    void draw();
    ConversationEngine* engine_ = nullptr;
};

struct GameObjectValuePair {
    ObjectRef targetObject; // may be empty
    std::int32_t value = 0;
    static void describe(RecordFields<GameObjectValuePair>& r);
};

// A counter from 550000: an object of a pair that becomes active takes its value off, one that
// becomes inactive gives it back, whoever switched it. States are measured against the first frame.
// A change that would take the counter past the range of int leaves it where it is (one line).
class GameObjectValueManager : public Component {
public:
    std::vector<GameObjectValuePair> gameObjectValuePairs;
    Handle<Text> counterText; // optional
    std::int32_t currentValue = 550000;
    std::vector<bool> previousStates;

protected:
    void on_start() override;
    void on_update() override;

private:
    void show();
    std::int32_t shown_ = 0;
    bool has_shown_ = false;
    bool count_reported_ = false; // a change that did not fit the counter was reported
};

struct ButtonGameObjectPair {
    Handle<Button> button;
    ObjectRef targetObject;
    std::int32_t valueChange = 0;
    static void describe(RecordFields<ButtonGameObjectPair>& r);
};

// Each entry's button toggles its object: switching it off takes `valueChange` off the counter,
// switching it on adds it back (within the range of int, as above). The click handlers are added
// on the first frame.
class SpecificToggleGameObjectWithCounter : public Component {
public:
    std::vector<ButtonGameObjectPair> buttonGameObjectPairs;
    Handle<Text> counterText; // optional
    std::int32_t currentValue = 550000;

    // A click on entry `index`'s button.
    void Toggle(std::size_t index);

protected:
    void on_start() override;
    void on_destroy() override;

private:
    void show();
    bool count_reported_ = false;
};

} // namespace cw
