#include "game/dialogue/parlo_convo.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/world.h"
#include "scene/scene_values.h"

namespace cw {

std::string condition_display(const ParloCondition& condition) {
    return condition.name() + " (ParloCondition)";
}

std::string object_display(const GameObject& object) { return object.path(); }

// ParloCondition ----------------------------------------------------------------------------------

bool ParloCondition::fail(std::string line) {
    // A conversation waiting on the condition checks it again every half second: the same fault
    // is said once and then counted until the condition can be checked again.
    if (line == last_fault_) {
        ++faults_unsaid;
        return false;
    }
    log::error(line);
    last_fault_ = std::move(line);
    return false;
}

bool ParloCondition::CheckCondition(World& world) {
    if (!obj0 && !condObj0.empty()) {
        obj0 = world.find(condObj0);
        if (!obj0) return fail("Condition check could not find " + condObj0 + " - condition: " + condition_display(*this));
    }
    if (condType == 0 && !obj1) {
        obj1 = condObj1.empty() ? nullptr : world.find(condObj1);
        if (!obj1) return fail("Condition check could not find " + condObj1 + " - condition: " + condition_display(*this));
    }
    // Proximity and position measure from condObj0; without one there is nothing to measure.
    if ((condType == 0 || condType == 1) && !obj0)
        return fail("Condition check has no object to measure from (condObj0 is empty) - condition: " +
                    condition_display(*this));
    if (condType < 0 || condType > 2) return fail("Condition type set incorrectly: " + condition_display(*this));
    last_fault_.clear();
    switch (condType) {
    case 0: return glm::distance(obj0->position(), obj1->position()) <= condFloat;
    case 1: return glm::distance(obj0->position(), condPosition) <= condFloat;
    default: return world.clock().time() > condFloat;
    }
}

void ParloCondition::ResetObjects() {
    obj0.reset();
    obj1.reset();
}

// ParloConvo --------------------------------------------------------------------------------------

void ParloConvo::on_enable() {
    if (startOnAwake) start_routine(ConverseDelay(0.2f));
}

Routine ParloConvo::ConverseDelay(float delay) {
    co_await wait_seconds(delay);
    Converse(&game_object());
}

bool ParloConvo::check_position(int count) {
    const auto past_lines = [count](int value, const char* then) {
        return "is " + std::to_string(value) + ", but lines has " + std::to_string(count) +
               (count == 1 ? " entry; " : " entries; ") + then;
    };
    // The conversation itself only ever sets the line said last to one of its lines.
    if (prevLineNum >= count) {
        report_scene_value(*this, "prevLineNum", past_lines(prevLineNum, "it counts as no line said yet"));
        prevLineNum = -1;
    }
    if (lineNum >= 0 && lineNum < count) return true;
    // Past the end after a jump out of the list (reported then) or of an empty conversation, it
    // says nothing more; before any line is said the scene set it so.
    if (prevLineNum < 0 && count > 0)
        report_scene_value(*this, "lineNum", past_lines(lineNum, "the conversation says nothing"));
    return false;
}

void ParloConvo::Converse(GameObject* me) {
    if (me != &game_object()) return;
    const int count = static_cast<int>(lines.size());
    if (!check_position(count)) return;

    if (prevLineNum >= 0) {
        ParloLine* prev = lines[prevLineNum].get();
        if (prev) ParloDialogue::StopListening(ended_line_event(*prev), end_listener_);
        end_listener_ = 0;
        ParloCondition* condition = prev ? prev->condition.get() : nullptr;
        if (!condition) {
            // Just wrapped to the start of a looping conversation: line 0 is next as it stands.
            if (!(lineNum == 0 && prevLineNum == count - 1)) lineNum += 1;
        } else {
            condition->ResetObjects();
            long long next = lineNum; // a jump of any size stays a number
            if (condition->CheckCondition(world())) {
                next += prev->condJump0;
            } else if (prev->conditionIsBranch) {
                next += prev->condJump1;
            } else {
                start_routine(WaitForCondition(lines[prevLineNum], 0.5f));
                return;
            }
            // Outside the list it stays outside, just past an end.
            lineNum = static_cast<int>(std::clamp<long long>(next, -1, count));
            if (lineNum < 0 || lineNum > count - 1) {
                log::warning("Jumped outside of conversation through branching condition " +
                             condition_display(*condition) + ". Stopping convo in " +
                             object_display(game_object()) + " (line " + std::to_string(prevLineNum) + ")");
                return;
            }
        }
    }

    if (lineNum > count - 1) {
        if (!loop) return;
        lineNum = 0;
    }
    ParloLine* line = lines[lineNum].get();
    if (!line) {
        log::error("ParloConvo on " + object_display(game_object()) + ": line " + std::to_string(lineNum) +
                   " is not set");
        return;
    }
    ParloDialogue::SayLine(world(), *line);
    prevLineNum = lineNum;
    if (lineNum + 1 < count) {
        WaitForLineEnd();
    } else if (loop) {
        WaitForLineEnd();
        lineNum = 0;
    }
}

void ParloConvo::WaitForLineEnd() {
    if (prevLineNum < 0 || prevLineNum >= static_cast<int>(lines.size())) return;
    ParloLine* line = lines[prevLineNum].get();
    if (!line) return;
    Handle<ParloConvo> self(this);
    // The listener outlives a disabled conversation (it goes on) but not a destroyed one.
    end_listener_ = ParloDialogue::StartListening(world(), ended_line_event(*line), [self] {
        if (ParloConvo* c = self.get()) c->Converse(&c->game_object());
    });
}

Routine ParloConvo::WaitForCondition(Handle<ParloLine> line, float repeatDelay) {
    while (true) {
        co_await wait_seconds(repeatDelay);
        ParloLine* l = line.get();
        ParloCondition* condition = l ? l->condition.get() : nullptr;
        if (!condition) co_return;
        if (condition->CheckCondition(world())) {
            Converse(&game_object());
            co_return;
        }
    }
}

} // namespace cw
