// Conversations: `ParloConvo` says its `lines` one after another through the dialogue manager,
// each when the one before has ended, and may loop. A line's exit condition (`ParloCondition`, a
// data asset: proximity of two named objects, an object near a point, or the running time) holds
// the conversation until it is met, or picks one of two jumps when it is a branch.
//
// Expects an active `ParloDialogue` in the scene and a `ParloSpeaker` for each line's identity.
#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "game/dialogue/parlo_dialogue.h"
#include "scene/assets.h"

namespace cw {

class World;

// An exit condition, shared by every line that names it; so are the objects it found.
class ParloCondition : public Asset {
public:
    int condType = 0;       // 0 proximity, 1 position, 2 time
    float condFloat = 5.0f; // proximity, position: metres; time: seconds since the start to exceed
    std::string condObj0;   // the object measured from
    std::string condObj1;   // the second object (proximity)
    glm::vec3 condPosition{0.0f};
    ObjectRef obj0, obj1;   // run time: found by name and kept from one check to the next

    // Positions and the game time are read now. Objects are looked up by name among the active
    // ones while their handle is empty; a missing one logs an error and counts as not met. The
    // same fault found again on the next checks is not said again, only counted.
    bool CheckCondition(World& world);
    void ResetObjects();
    int faults_unsaid = 0; // checks that found the fault already said

private:
    bool fail(std::string line);
    std::string last_fault_;
};

// How a condition and an object appear in the dialogue's log lines.
std::string condition_display(const ParloCondition& condition);
std::string object_display(const GameObject& object);

class ParloConvo : public Component {
public:
    bool startOnAwake = true;
    bool loop = false;
    std::vector<Handle<ParloLine>> lines;
    int lineNum = 0;      // the line to say next
    int prevLineNum = -1; // the line said last

    // Says the next line; only the conversation's own object may ask.
    void Converse(GameObject* me);
    Routine ConverseDelay(float delay);
    // Goes on when the line just said ends.
    void WaitForLineEnd();
    // Polls `line`'s condition every `repeatDelay` seconds and goes on once it holds.
    Routine WaitForCondition(Handle<ParloLine> line, float repeatDelay);

protected:
    void on_enable() override;

private:
    // Whether `lineNum` is one of the `count` lines. A line said last that is none of them (a scene
    // value) is reported and forgotten; so is a scene's `lineNum` outside the list.
    bool check_position(int count);
    ListenerId end_listener_ = 0;
};

} // namespace cw
