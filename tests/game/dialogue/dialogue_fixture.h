// A world with a dialogue manager, speakers made on demand, lines as plain records and a log of
// the line events heard; the program-wide dialogue state starts and ends clean.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "game/dialogue/parlo_dialogue.h"

namespace cw::dialogue_test {

struct DialogueTest : ::testing::Test {
    DialogueTest() {
        log::set_stdout_enabled(false);
        ParloDialogue::reset_program_state();
        world.clock().set_fixed_frame_time(1.0 / 72);
    }
    ~DialogueTest() override {
        ParloDialogue::reset_program_state();
        log::set_stdout_enabled(true);
    }

    World world{fixture::game_types()};
    LogCapture logs;
    GameObject* manager_object = world.create_object("Dialog");
    ParloDialogue* manager = manager_object->add_component<ParloDialogue>();
    std::vector<std::unique_ptr<ParloLine>> owned;
    std::vector<std::string> heard; // "StartedLine_12", "EndedLine_12" in the order raised

    GameObject* speaker(const std::string& identity, glm::vec3 at = glm::vec3(0.0f)) {
        GameObject* o = world.create_object(identity);
        o->set_position(at);
        // Set up while inactive: a speaker registers its identity as it is enabled.
        o->set_active(false);
        o->add_component<ParloSpeaker>()->identity = identity;
        o->set_active(true);
        return o;
    }
    ParloLine& line(const std::string& identity, const std::string& text, float length = 1.0f) {
        owned.push_back(std::make_unique<ParloLine>());
        ParloLine& l = *owned.back();
        l.speakerIdentity = identity;
        l.line = text;
        l.length = length;
        return l;
    }
    // Records both events of the line.
    void hear(const ParloLine& l) {
        for (std::string name : {started_line_event(l), ended_line_event(l)})
            ParloDialogue::StartListening(world, name, [this, name] { heard.push_back(name); });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 72);
    }
    size_t active_count() const { return ParloDialogue::activeLines ? ParloDialogue::activeLines->size() : 0; }
    size_t count_logged(const std::string& fragment) const {
        size_t n = 0;
        for (auto& l : logs.lines()) n += l.text.find(fragment) != std::string::npos;
        return n;
    }
};

} // namespace cw::dialogue_test
